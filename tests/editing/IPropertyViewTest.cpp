// The property view over a recording window and recording sheets: coalesced rebuilds, sheet reuse
// and release, the preferred sheet, list sheets, change subscriptions following the shown object,
// and the index after the last entry went.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "editing/EditingTestTools.h"
#include "editing/IPropertyView.h"
#include "framework/GUIDListInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "persistence/PropertyImp.h"

namespace ost {
namespace {

// Two of these kinds get a sheet registered in the tests below; kNoSheetKind never does.
constexpr TGUID kTextKind{"{0F4C7E21-6B1A-4E53-9C0D-1A2B3C4D5E01}"};
constexpr TGUID kShadowKind{"{0F4C7E21-6B1A-4E53-9C0D-1A2B3C4D5E02}"};
constexpr TGUID kNoSheetKind{"{0F4C7E21-6B1A-4E53-9C0D-1A2B3C4D5E03}"};

// The view picks its sheet from the kinds a property lists as dependencies; this one appends Kinds
// to what the base class lists.
class TKindProperty : public TCustomProperty {
  OST_CLASS(TKindProperty, TCustomProperty)
 public:
  std::vector<TGUID> Kinds;
  Ref<IGUIDList> GetDependencies() override {
    Ref<IGUIDList> list = TCustomProperty::GetDependencies();
    for (const TGUID& kind : Kinds) list->Add(kind);
    return list;
  }
};

// Each call makes a new object, so the tests can compare what sheets received by pointer.
Ref<IInterface> PropertyOf(std::vector<TGUID> kinds) {
  Ref<TKindProperty> p = Make<TKindProperty>();
  p->Kinds = std::move(kinds);
  return p.As<IInterface>();
}

// One log per kind, shared by every sheet its creator makes, so a reused sheet shows as Made
// staying at 1.
struct TSheetLog {
  int Made = 0;
  std::vector<IInterface*> Shown;  // what SetProperty received
  std::vector<int> ListIndexes;    // what SetPropertyList received
  std::vector<TWindowHandle> Embeds;
};

// Log is set by TSheetCreator before the view can call the sheet, so the calls never meet a null
// log.
class TRecordingSheet : public Implements<TInterfacedObject, IPropertySheet> {
  OST_CLASS(TRecordingSheet, TInterfacedObject)
 public:
  TSheetLog* Log = nullptr;
  void SetProperty(const Ref<IInterface>& property) override { Log->Shown.push_back(property.get()); }
  // A released sheet is embedded with a null parent, which the preferred-sheet test reads from the
  // last entry.
  void Embed(TWindowHandle parent, const TRect&) override { Log->Embeds.push_back(parent); }
  void SetEmbeddingCallback(TSheetEmbeddingCallback) override {}
};

// Through IPropertySheetObjects the view hands this sheet the whole list and index; SetProperty is
// then not called, as Shown stays empty.
class TListSheet : public Implements<TRecordingSheet, IPropertySheetObjects> {
  OST_CLASS(TListSheet, TRecordingSheet)
 public:
  void SetPropertyList(const Ref<IInterfaceList>&, std::int32_t index) override { Log->ListIndexes.push_back(index); }
};

template <class TSheet>
class TSheetCreator : public Implements<TInterfacedObject, ICreator> {
  OST_CLASS(TSheetCreator, TInterfacedObject)
 public:
  TSheetLog* Log = nullptr;
  // Each call counts one made sheet.
  Ref<IInterface> CreateInstance() override {
    ++Log->Made;
    Ref<TSheet> sheet = Make<TSheet>();
    sheet->Log = Log;
    // The template keyword is needed because TSheet is a dependent type.
    return sheet.template As<IInterface>();
  }
};

class TRecordingHost : public IPropertyViewHost {
 public:
  // The host object stands for its own window handle.
  TWindowHandle GetWindow() override { return this; }
  TRect GetClientRect() override { return {0, 0, 200, 120}; }
  TAlign GetAlign() override { return alClient; }
  void SetBounds(const TRect& bounds) override { Bounds = bounds; }
  TRect GetBounds() override { return Bounds; }
  // Posted calls wait in Queue until Run, so a test can count them before they run.
  void Post(std::function<void()> call) override { Queue.push_back(std::move(call)); }
  void Invalidate() override {}
  void FitEmbeddedControl(TWindowHandle) override {}
  // Serves the queued calls, as the event loop would.
  void Run() {
    while (!Queue.empty()) {
      // The call is moved out and popped before it runs, so a call that posts again only appends
      // and Run serves that one too.
      auto call = std::move(Queue.front());
      Queue.pop_front();
      call();
    }
  }
  std::deque<std::function<void()>> Queue;
  TRect Bounds{0, 0, 200, 120};
};

class PropertyViewTest : public testing::Test {
 protected:
  template <class TSheet>
  void RegisterSheet(const TGUID& kind, TSheetLog& log) {
    Ref<TSheetCreator<TSheet>> creator = Make<TSheetCreator<TSheet>>();
    creator->Log = &log;
    // Registered on demand under the kind's GUID, so the factory makes a sheet only when the view
    // asks for that kind.
    GetPluginFactory()->RegisterOnDemand(kind, creator.template As<ICreator>(), HInstance(), nullptr);
  }
  test::TEditingServices services;
  TSheetLog text, shadow;
  TRecordingHost host;
};

TEST_F(PropertyViewTest, RequestsBeforeTheLoopTurnsRebuildOnce) {
  RegisterSheet<TRecordingSheet>(kTextKind, text);
  TIPropertyView view(&host);
  for (int i = 0; i < 3; ++i) view.SetProperties(PropertyOf({kTextKind}));
  EXPECT_EQ(view.GetRebuildCount(), 0);
  // Three requests before the loop turns leave a single posted rebuild.
  EXPECT_EQ(host.Queue.size(), 1u);
  host.Run();
  EXPECT_EQ(view.GetRebuildCount(), 1);
  EXPECT_EQ(text.Made, 1);
  EXPECT_EQ(view.GetObjects()->GetCount(), 1) << "each object replaced the shown one";

  // Without decoupling a request rebuilds at once.
  view.DecoupledEmbedding = false;
  view.SetProperties(PropertyOf({kTextKind}));
  EXPECT_EQ(view.GetRebuildCount(), 2);
  EXPECT_TRUE(host.Queue.empty());
}

TEST_F(PropertyViewTest, SheetOfTheSameKindIsReusedOtherKindsReplaceOrDropIt) {
  RegisterSheet<TRecordingSheet>(kTextKind, text);
  RegisterSheet<TRecordingSheet>(kShadowKind, shadow);
  TIPropertyView view(&host);
  view.DecoupledEmbedding = false;
  const Ref<IInterface> a = PropertyOf({kTextKind}), b = PropertyOf({kTextKind, kShadowKind});
  view.SetProperties(a);
  const Ref<IPropertySheet> first = view.GetSheet();
  ASSERT_TRUE(first);
  EXPECT_EQ(view.GetSheetGUID(), kTextKind);
  view.SetProperties(b);
  // b also lists the text kind, so the current sheet is kept rather than made anew.
  EXPECT_EQ(view.GetSheet().get(), first.get());
  EXPECT_EQ(text.Made, 1);
  // The reused sheet got a, then b, in that order.
  EXPECT_EQ(text.Shown, (std::vector<IInterface*>{a.get(), b.get()}));

  // The preferred sheet wins when the shown object lists it.
  view.PreferredSheetGUID = kShadowKind;
  view.SetProperties(b);
  EXPECT_EQ(view.GetSheetGUID(), kShadowKind);
  EXPECT_EQ(text.Embeds.back(), nullptr) << "the released sheet left the window";
  view.SetProperties(a);
  EXPECT_EQ(view.GetSheetGUID(), kTextKind) << "a preferred sheet the object does not list is passed over";

  // A kind without a registered sheet leaves the view empty.
  view.SetProperties(PropertyOf({kNoSheetKind}));
  EXPECT_FALSE(view.GetSheet());
  view.SetProperties(PropertyOf({}));
  EXPECT_FALSE(view.GetSheet());
  // With no sheet shown the sheet GUID falls back to GUID_NULL.
  EXPECT_EQ(view.GetSheetGUID(), GUID_NULL);
}

TEST_F(PropertyViewTest, ListSheetsGetTheWholeListAndIndex) {
  RegisterSheet<TListSheet>(kTextKind, text);
  TIPropertyView view(&host);
  view.DecoupledEmbedding = false;
  Ref<IInterfaceList> objects = Make<TInterfaceList>().As<IInterfaceList>();
  objects->Add(PropertyOf({kTextKind}));
  objects->Add(PropertyOf({kTextKind}));
  view.SetPropertyList(objects, 1);
  EXPECT_EQ(text.ListIndexes, std::vector<int>{1});
  EXPECT_TRUE(text.Shown.empty());
  // A null list drops both the sheet and the object list.
  view.SetPropertyList(nullptr, 0);
  EXPECT_FALSE(view.GetSheet());
  EXPECT_FALSE(view.GetObjects());
}

TEST_F(PropertyViewTest, RemovingTheLastEntryShowsTheFirstAgain) {
  RegisterSheet<TRecordingSheet>(kTextKind, text);
  TIPropertyView view(&host);
  view.DecoupledEmbedding = false;
  const Ref<IInterface> a = PropertyOf({kTextKind}), b = PropertyOf({kTextKind});
  Ref<IInterfaceList> objects = Make<TInterfaceList>().As<IInterfaceList>();
  objects->Add(a);
  objects->Add(b);
  view.SetPropertyList(objects, 1);
  int changes = 0;
  view.OnPropertiesChanged = [&] { ++changes; };

  view.ClearProperties();  // deletes b, the last entry
  // With b gone from index 1, the index moves to 0, the only entry left.
  EXPECT_EQ(view.GetObjectIndex(), 0);
  ASSERT_TRUE(view.GetCurrentProperty());
  EXPECT_EQ(view.GetCurrentProperty().As<IInterface>().get(), a.get());
  // Changed on a reaches OnPropertiesChanged through the view's subscription to the shown object.
  a.As<IProperty>()->Changed();
  EXPECT_EQ(changes, 1) << "the object shown now is listened to";
  b.As<IProperty>()->Changed();
  EXPECT_EQ(changes, 1) << "the removed one no longer";

  view.ClearProperties();
  EXPECT_FALSE(view.GetObjects());
  EXPECT_FALSE(view.GetCurrentProperty());
  // The index stays 0 once the list itself is gone.
  EXPECT_EQ(view.GetObjectIndex(), 0);
}

TEST_F(PropertyViewTest, AnswersToTheWindowAreDirectCalls) {
  TIPropertyView view(&host);
  EXPECT_EQ(view.GetClientRect(), (TRect{0, 0, 200, 120}));
  // Without OnQueryValue the view answers 0.
  EXPECT_EQ(view.QueryValue(), 0);
  view.OnQueryValue = [] { return 42; };
  EXPECT_EQ(view.QueryValue(), 42);
}

}  // namespace
}  // namespace ost
