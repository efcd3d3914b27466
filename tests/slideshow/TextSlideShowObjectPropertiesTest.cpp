// The text objects' property objects: the text property's stored form and comparison, changes
// signalled on the object, the transparency comparison, and which property objects each page gets.
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "DocumentBytes.h"
#include "SlideShowTestTools.h"
#include "editing/BaseMultiPropEditorSrcListInt.h"
#include "imaging/FakeGlyphSource.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/PluginTask.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/TextSlideShowObjectProperties.h"

namespace ost {
namespace {

using test::Bytes;
using test::I32;
using test::Put;
using test::Sub;
using test::TDocBytes;

// Each test starts with one text, "Hallo", in the show. The change list is cleared, so tests see
// only the changes they cause.
class TextSlideShowObjectPropertiesTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    show = MakeOwned<test::TTestShow>();
    text = AddText("Hallo");
    show->Changes.clear();
  }
  void TearDown() override {
    show.reset();
    SetTextGlyphSourceFactory(nullptr);
    TDocumentSetTest::TearDown();
  }
  // The new text goes at the end of the root list, which owns it. The raw pointer stays valid
  // until the show is reset.
  TTextSlideShowObject* AddText(const std::string& value) {
    auto* obj = New<TTextSlideShowObject>();
    show->GetRootList()->AddObject(obj);
    obj->SetWideText(value);
    return obj;
  }
  // Compare and the interface lists take an object by its interface, not by its class pointer.
  static Ref<IInterface> Identity(TObject* obj) { return Ref<IInterface>(obj->ObjectInterface()); }

  TOwned<test::TTestShow> show;
  TTextSlideShowObject* text = nullptr;
};

TDocBytes WideText(const std::u16string& s) {
  TDocBytes b = I32(static_cast<std::int32_t>(s.size()));
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c & 0xFF));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return b;
}

// The bytes go into a headerless stream marked with the slide show's format type and version.
// LoadFromZirpStream reads them as a current document would.
bool LoadProperty(const Ref<IProperty>& property, const TDocBytes& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // Writing leaves the position at the end, so the stream is rewound before the load reads it.
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(kSlideShowVersion);
  return property->LoadFromZirpStream(z);
}

TEST_F(TextSlideShowObjectPropertiesTest, TheTextPropertyStoresTheObjectsTextAndGivesItToAnother) {
  text->SetWideText("H\xC3\xA4");
  TDocBytes expected = Sub(I32(0));   // the property header: version 0
  Put(expected, Sub(WideText(u"H\u00e4")));  // the text: count, then UTF-16LE
  const std::string written = test::WrittenHex([&](IZirpStream& z) {
    EXPECT_TRUE(text->GetTextProperty()->SaveToZirpStream(z));
  });
  EXPECT_EQ(written, test::Hex(expected.data(), expected.size()));

  TTextSlideShowObject* other = AddText("Tschüss");
  show->Changes.clear();
  // Loading into another object's property replaces that object's text and reports exactly one
  // change, kChangeEffectAndText, from that object.
  EXPECT_TRUE(LoadProperty(other->GetTextProperty(), expected));
  EXPECT_EQ(other->GetWideText(), "H\xC3\xA4");
  ASSERT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(show->Changes[0].Sender, other);
  EXPECT_EQ(show->Changes[0].Kind, kChangeEffectAndText);

  // Copying goes through the same form.
  TTextSlideShowObject* third = AddText("x");
  // Assign copies the text from one object's property to another's.
  third->GetTextProperty()->Assign(text->GetTextProperty());
  EXPECT_EQ(third->GetWideText(), "H\xC3\xA4");

  // A record cut inside the text gives False and leaves the text as it was.
  TDocBytes cut(expected.begin(), expected.end() - 2);
  EXPECT_FALSE(LoadProperty(other->GetTextProperty(), TDocBytes(cut)));
  other->SetWideText("bleibt");
  // The text was set just before, so an unchanged value shows that the failed load wrote nothing.
  EXPECT_FALSE(LoadProperty(other->GetTextProperty(), cut));
  EXPECT_EQ(other->GetWideText(), "bleibt");
}

TEST_F(TextSlideShowObjectPropertiesTest, TextPropertiesAgreeOnTheSameTextOnly) {
  TTextSlideShowObject* same = AddText("Hallo");
  TTextSlideShowObject* otherCase = AddText("hallo");
  auto* picture = New<test::TTestPlayable>();
  show->GetRootList()->AddObject(picture);
  const Ref<IComparableProperty> property = text->GetTextProperty().As<IComparableProperty>();
  ASSERT_TRUE(property);
  // Compare reads the text of the object passed in. The texts must match exactly, letter case
  // included. An object without a text and a null interface both compare false.
  EXPECT_TRUE(property->Compare(Identity(same)));
  EXPECT_FALSE(property->Compare(Identity(otherCase))) << "letter case counts";
  EXPECT_FALSE(property->Compare(Identity(picture))) << "an object without a text";
  EXPECT_FALSE(property->Compare(nullptr));

  // The dependency list names kTextDependency, and the item GUID identifies the property as a text
  // property.
  const Ref<IGUIDList> dependencies = text->GetTextProperty()->GetDependencies();
  EXPECT_GE(dependencies->IndexOf(TTextProperty::kTextDependency), 0);
  EXPECT_EQ(QueryAs<IItemGUID>(text->GetTextProperty().get())->GetItemGUID(), TTextProperty::kItemGUID);
}

TEST_F(TextSlideShowObjectPropertiesTest, AChangeReportedThroughTheTextPropertyIsTheObjectsTextChange) {
  int ownNotifications = 0;
  struct TCounter {
    int* Count;
    void Changed(const Ref<IInterface>&, void*, std::int32_t) { ++*Count; }
  } counter{&ownNotifications};
  const Ref<IProperty> property = text->GetTextProperty();
  property->GetChangeNotifier()->AddListener(0, TChangeNotifyEvent::Of<&TCounter::Changed>(&counter));
  // A change sent through IPropertyNotify is reported by the text object as kChangeText. The
  // counter on the property's own notifier stays at 0.
  QueryAs<IPropertyNotify>(property.get())->NotifyChanged(nullptr, nullptr);
  ASSERT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(show->Changes[0].Sender, text);
  EXPECT_EQ(show->Changes[0].Kind, kChangeText);
  EXPECT_EQ(ownNotifications, 0) << "the object, not the property's own notifier, tells the change";
}

TEST_F(TextSlideShowObjectPropertiesTest, TransparencyPropertiesCompareStayVisibleAndKeyTimesAndEdges) {
  // Adds one key to the object's transparency curve, made through CreateTransparencyCurve, with a
  // time, a value and an edge type.
  auto key = [](TTextSlideShowObject* obj, double time, std::int32_t value, std::uint8_t edge) {
    TTimeInteger* k = obj->CreateTransparencyCurve()->AddKey();
    k->SetTime(time);
    k->SetValue(0, value);
    k->SetEdgeType(edge);
  };
  const Ref<IComparableProperty> property = text->GetTransparencyProperty().As<IComparableProperty>();
  ASSERT_TRUE(property);
  struct TRow {
    const char* what;
    std::function<void(TTextSlideShowObject*)> other;
    bool same;
  } rows[] = {
      {"neither has a curve", [](TTextSlideShowObject*) {}, true},
      {"an empty curve counts as none", [](TTextSlideShowObject* o) { o->CreateTransparencyCurve(); }, true},
      {"stay visible differs", [](TTextSlideShowObject* o) { o->SetStayVisible(!o->GetStayVisible()); }, false},
      {"one key more", [&](TTextSlideShowObject* o) { key(o, 0, 255, 0); }, false},
  };
  for (const TRow& row : rows) {
    // A new object for each row, so one row's curve or flag never carries into the next.
    TTextSlideShowObject* other = AddText("x");
    row.other(other);
    EXPECT_EQ(property->Compare(Identity(other)), row.same) << row.what;
  }

  // The reference text gets keys at 0 and 1000 ms. In every row below, the other object's first
  // key has a different value, 10 against 255.
  key(text, 0, 255, 0);
  key(text, 1000, 0, 2);
  struct TKeyRow {
    const char* what;
    double time;
    std::int32_t value;
    std::uint8_t edge;
    bool same;
  } keyRows[] = {
      {"same times and edges, other values", 1000, 77, 2, true},
      {"another time", 1500, 0, 2, false},
      {"another edge type", 1000, 0, 1, false},
  };
  for (const TKeyRow& row : keyRows) {
    TTextSlideShowObject* other = AddText("x");
    key(other, 0, 10, 0);
    key(other, row.time, row.value, row.edge);
    EXPECT_EQ(property->Compare(Identity(other)), row.same) << row.what;
  }
  auto* plain = New<test::TTestPlayable>();
  show->GetRootList()->AddObject(plain);
  EXPECT_FALSE(property->Compare(Identity(plain))) << "an object without transparency";
}

TEST_F(TextSlideShowObjectPropertiesTest, ATransparencyPropertyForAPageDependsOnItAndItsCopyKeepsIt) {
  const TGUID page = kTextTransparencyPropertyPage;
  const Ref<TSlideShowObjectTransparencyProperty> property =
      Make<TSlideShowObjectTransparencyProperty>(static_cast<ITransparency*>(text), page);
  EXPECT_GE(property->GetDependencies()->IndexOf(page), 0);
  const Ref<IProperty> copy = property->Clone();
  auto* own = dynamic_cast<TSlideShowObjectTransparencyProperty*>(copy.get());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->GetPageID(), page);
  // The object's own transparency property is made without a page, so no zero GUID appears in its
  // dependencies.
  EXPECT_EQ(text->GetTransparencyProperty()->GetDependencies()->IndexOf(TGUID{}), -1)
      << "a property without a page adds none";
}

// The item GUIDs of the property objects in a source list, in order.
std::vector<TGUID> SourceGUIDs(const Ref<IInterfaceList>& list) {
  // Walks each source item and then that item's objects, collecting the GUIDs of the objects that
  // have one in order. A null list, item or object list gives nothing.
  std::vector<TGUID> guids;
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<IBaseMultiPropEditorSrcListItem> item = list->Get(i).As<IBaseMultiPropEditorSrcListItem>();
    const Ref<IInterfaceList> objects = item ? item->GetObjects() : nullptr;
    for (int k = 0; objects && k < objects->GetCount(); ++k)
      if (const Ref<IItemGUID> id = objects->Get(k).As<IItemGUID>()) guids.push_back(id->GetItemGUID());
  }
  return guids;
}

TEST_F(TextSlideShowObjectPropertiesTest, EachPageGetsItsPropertyObjects) {
  const TGUID textID = TTextProperty::kItemGUID, transparencyID = TSlideShowObjectTransparencyProperty::kItemGUID;
  const TGUID baseID{"{3651EB1F-BE2B-4923-93C4-0BA48748A195}"};
  struct TRow {
    const char* what;
    TGUID page;
    std::vector<TGUID> sources;
  } rows[] = {
      {"the text page", kTextPropertyPage, {textID}},
      {"the transparency page", kTextTransparencyPropertyPage, {transparencyID}},
      {"all pages: transparency, text, then the object's own", kCommonPropertyPage, {transparencyID, textID, baseID}},
      {"the motion page has none", kTextMotionPropertyPage, {}},
  };
  for (const TRow& row : rows) {
    Ref<IInterfaceList> list;
    // The list starts empty and AddPropertySources fills it for the page.
    text->AddPropertySources(row.page, list);
    ASSERT_TRUE(list) << row.what;
    EXPECT_EQ(SourceGUIDs(list), row.sources) << row.what;
  }
}

// A task that has only a caption. It gives no image, empty anchor and hint, and does nothing when
// executed.
class TTextEntryTask : public Implements<TInterfacedObject, IPluginTask> {
  OST_CLASS(TTextEntryTask, TInterfacedObject)

 public:
  Ref<IBitmap32> GetImage() override { return nullptr; }
  std::string GetAnchorName() override { return {}; }
  std::string GetHint() override { return {}; }
  std::string GetCaption() override { return "Beschriften"; }
  void Execute(std::uintptr_t) override {}
};

class TTextEntryTaskPlugin : public TPluginTaskDescriptorPlugin {
  OST_CLASS(TTextEntryTaskPlugin, TPluginTaskDescriptorPlugin)
};

TEST_F(TextSlideShowObjectPropertiesTest, ThePropertyInfoNamesTheTextPageAndTheTaskKinds) {
  TPropertyInfoRecord info;
  info.Size = 19;
  // For kind 1 the record needs room for a GUID: a size of 19 fails and 20 succeeds.
  EXPECT_FALSE(text->GetPropertyInfo(kTextPropertyPage, 1, info)) << "too small for a GUID";
  info.Size = 20;
  ASSERT_TRUE(text->GetPropertyInfo(kTextPropertyPage, 1, info));
  EXPECT_EQ(info.Guid, kTextPropertyPage);

  TPropertyInfoRecord task;
  // Kind 3 on the text-entry task gives a size of 46 even with no plug-in registered. Kind 2 needs
  // a plug-in, and kind 3 fails on the text page.
  ASSERT_TRUE(text->GetPropertyInfo(kTextEntryTask, 3, task));
  EXPECT_EQ(task.Size, 46u);
  EXPECT_FALSE(text->GetPropertyInfo(kTextEntryTask, 2, task)) << "no plug-in serves the text-entry task";
  EXPECT_FALSE(text->GetPropertyInfo(kTextPropertyPage, 3, task));

  // With a plug-in of its own serving the task, its descriptor's answer gives the task's caption.
  auto* plugin = New<TTextEntryTaskPlugin>();
  plugin->SetTask(Make<TTextEntryTask>(), kTextEntryTask);
  ASSERT_TRUE(RegisterObjectPlugin(plugin));
  TPropertyInfoRecord served;
  // With the plug-in registered, kind 2 fills a 36-byte record whose text is "Text eingeben", not
  // the task's own GetCaption.
  EXPECT_TRUE(text->GetPropertyInfo(kTextEntryTask, 2, served));
  EXPECT_EQ(served.Size, 36u);
  EXPECT_EQ(served.Text, "Text eingeben");
  // The plug-in is unregistered so that later tests again find no plug-in for the task.
  UnregisterObjectPlugin(TTextEntryTaskPlugin::StaticClass(), true);

  // The supported pages include the text, text-entry, motion and transparency pages.
  const Ref<IGUIDList> pages = text->GetSupportedProperties();
  for (const TGUID& page : {kTextPropertyPage, kTextEntryTask, kTextMotionPropertyPage, kTextTransparencyPropertyPage})
    EXPECT_GE(pages->IndexOf(page), 0);
}

}  // namespace
}  // namespace ost
