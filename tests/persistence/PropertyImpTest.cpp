#include "persistence/PropertyImp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/PersistenceModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

constexpr TGUID kBlurKind{"{3F2A1B0C-5D6E-4F70-8192-A3B4C5D6E7F8}"};

// An effect's settings: layout version 3 with a size and a name.
class TBlurProperty : public TProperty {
  OST_CLASS(TBlurProperty, TProperty)

 public:
  std::int32_t GetVersion() const override { return 3; }
  bool SaveData(IZirpStream& stream, TPropertyHeader&) override {
    stream.WriteInteger(Radius);
    stream.WriteString(Name);
    return SaveResult;
  }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override {
    LoadedVersion = header.Version;
    Radius = stream.ReadInteger();
    Name = stream.ReadString();
    return true;
  }
  Ref<IGUIDList> GetDependencies() override {
    Ref<IGUIDList> list = TProperty::GetDependencies();
    list->Add(kBlurKind);
    return list;
  }
  void SetRadius(std::int32_t value) {
    Radius = value;
    Changed();
  }

  std::int32_t Radius = 4;
  std::string Name = "weich";
  bool SaveResult = true;
  std::int32_t LoadedVersion = -1;
};

// The same, owned by the object that holds it.
class TOwnedBlurProperty : public TObjectProperty {
  OST_CLASS(TOwnedBlurProperty, TObjectProperty)

 public:
  bool SaveData(IZirpStream& stream, TPropertyHeader&) override {
    stream.WriteInteger(Radius);
    return true;
  }
  bool LoadData(IZirpStream& stream, TPropertyHeader&) override {
    Radius = stream.ReadInteger();
    return true;
  }
  std::int32_t Radius = 4;
};

TBlurProperty* Blur(const Ref<IProperty>& p) { return dynamic_cast<TBlurProperty*>(p.get()); }

class PropertyTest : public test::TLayerSetTest<kPersistenceModule> {
 protected:
  // The property's stream form in hex.
  static std::string StreamForm(IProperty& property) {
    TMemoryStream memory;
    TZirpStream stream(&memory, zmNoHeader);
    property.SaveToZirpStream(stream);
    return Hex(memory);
  }
  bool Load(IProperty& property, const std::string& hex) {
    test::Fill(memory, hex);
    TZirpStream stream(&memory, zmNoHeader);
    return property.LoadFromZirpStream(stream);
  }
  TMemoryStream memory;
};

TEST_F(PropertyTest, StoredFormIsTheVersionHeaderThenTheData) {
  const Ref<TBlurProperty> blur = Make<TBlurProperty>();
  EXPECT_EQ(StreamForm(*blur), H("08 00 00 00 03 00 00 00"  // header sub-chunk: Version 3
                                 "04 00 00 00"              // Radius
                                 "08 00 00 00 EF BB BF 77 65 69 63 68"));  // Name "weich"
  const Ref<TBlurProperty> loaded = Make<TBlurProperty>();
  ASSERT_TRUE(Load(*loaded, StreamForm(*blur)));
  EXPECT_EQ(loaded->LoadedVersion, 3);
}

TEST_F(PropertyTest, HeaderFieldsOfNewerWritersAreSkipped) {
  const Ref<TBlurProperty> blur = Make<TBlurProperty>();
  ASSERT_TRUE(Load(*blur, "0C 00 00 00 05 00 00 00 63 00 00 00"  // header: Version 5 and one more field
                          "09 00 00 00"                          // Radius
                          "05 00 00 00 EF BB BF 61 62"));        // Name "ab"
  EXPECT_EQ(blur->LoadedVersion, 5);
  EXPECT_EQ(blur->Radius, 9);
  EXPECT_EQ(blur->Name, "ab");
}

TEST_F(PropertyTest, UnreadableHeaderLoadsNoData) {
  struct Row {
    const char* bytes;
    const char* why;
  } rows[] = {
      {"04 00 00 00 09 00 00 00", "a header sub-chunk too short to hold the version"},
      {"40 00 00 00 03 00 00 00", "a header reaching past the stream's end"},
      {"08 00", "a truncated header"},
  };
  for (const Row& row : rows) {
    const Ref<TBlurProperty> blur = Make<TBlurProperty>();
    EXPECT_FALSE(Load(*blur, row.bytes)) << row.why;
    EXPECT_EQ(blur->LoadedVersion, -1) << row.why;
    EXPECT_EQ(blur->Radius, 4) << row.why;
  }
}

TEST_F(PropertyTest, CloneResetAndAssignWorkThroughTheStreamForm) {
  const Ref<TBlurProperty> blur = Make<TBlurProperty>();
  const std::string defaults = StreamForm(*blur);
  blur->Radius = 12;
  blur->Name = "stark";

  const Ref<IProperty> copy = blur->Clone();
  ASSERT_TRUE(Blur(copy));
  EXPECT_EQ(StreamForm(*copy), StreamForm(*blur));
  EXPECT_NE(copy.get(), static_cast<IProperty*>(blur.get()));

  blur->ResetToDefaults();
  EXPECT_EQ(StreamForm(*blur), defaults);

  blur->Assign(copy);
  EXPECT_EQ(StreamForm(*blur), StreamForm(*copy));

  // A source whose saving fails leaves the object as it was.
  const Ref<TBlurProperty> failing = Make<TBlurProperty>();
  failing->Radius = 99;
  failing->SaveResult = false;
  blur->Assign(failing);
  EXPECT_EQ(StreamForm(*blur), StreamForm(*copy));
  blur->Assign(nullptr);
  EXPECT_EQ(StreamForm(*blur), StreamForm(*copy));
}

TEST_F(PropertyTest, OwnedPropertiesAreFreedByTheirOwnerAndCloneIntoCountedCopies) {
  TOwnedBlurProperty* owned = New<TOwnedBlurProperty>();
  owned->Radius = 7;
  {
    const Ref<IProperty> copy = owned->Clone();
    EXPECT_EQ(dynamic_cast<TOwnedBlurProperty*>(copy.get())->Radius, 7);
    EXPECT_TRUE(copy.As<ISwitchableReference>()->GetRefCounted());
    owned->ResetToDefaults();
    EXPECT_EQ(owned->Radius, 4);
  }
  EXPECT_FALSE(owned->GetRefCounted());
  EXPECT_NO_THROW(owned->Free());
}

struct TReceived {
  std::vector<IInterface*> Senders;
  void OnChange(const Ref<IInterface>& sender, void*, std::int32_t) { Senders.push_back(sender.get()); }
};

TEST_F(PropertyTest, ChangedReachesEverySubscriberWithTheNotifierAsSender) {
  const Ref<TBlurProperty> blur = Make<TBlurProperty>();
  TReceived first, second;
  blur->GetChangeNotifier()->AddListener(1, TChangeNotifyEvent::Of<&TReceived::OnChange>(&first));
  blur->GetChangeNotifier()->AddListener(2, TChangeNotifyEvent::Of<&TReceived::OnChange>(&second));
  blur->SetRadius(5);
  IInterface* notifier = QueryAs<IInterface>(blur->GetChangeNotifier().get()).get();
  EXPECT_EQ(first.Senders, std::vector<IInterface*>{notifier});
  EXPECT_EQ(second.Senders, std::vector<IInterface*>{notifier});
  // NotifyChanged passes its own sender on.
  blur->NotifyChanged(nullptr, Ref<IInterface>(QueryAs<IInterface>(blur.get())));
  EXPECT_EQ(first.Senders.back(), QueryAs<IInterface>(blur.get()).get());
}

TEST_F(PropertyTest, BaseAnswersOfTheFurtherInterfaces) {
  const Ref<TBlurProperty> blur = Make<TBlurProperty>();
  EXPECT_THROW(blur->GetItemGUID(), EAbstractError);
  EXPECT_EQ(blur->GetUsedFiles()->GetCount(), 0);
  EXPECT_TRUE(Supports<IPropertyReserved>(blur));
  EXPECT_EQ(blur.As<IImplementingModule>()->GetModule(), HInstance());

  TGUID first;
  EXPECT_TRUE(GetFirstPropertyGUID(Ref<IProperty>(blur), first));
  EXPECT_EQ(first, kBlurKind);
  TOwnedBlurProperty* independent = New<TOwnedBlurProperty>();
  EXPECT_FALSE(GetFirstPropertyGUID(Ref<IProperty>(independent), first));
  independent->Free();
  EXPECT_EQ(first, GUID_NULL);
  EXPECT_FALSE(GetFirstPropertyGUID(nullptr, first));
}

// Contained properties: a controller that hands out an interface the property lacks.
class IFrameSource : public IInterface {
  OST_INTERFACE(IInterface, "{9A8B7C6D-5E4F-4031-A2B3-C4D5E6F70819}")
  virtual int FrameCount() = 0;
};

class TController : public Implements<TInterfacedObject, IFrameSource> {
  OST_CLASS(TController, TInterfacedObject)

 public:
  int FrameCount() override { return 24; }
};

class TDelegatingController : public Implements<TController, IControlledInterface> {
  OST_CLASS(TDelegatingController, TController)
};

class TFrameProperty : public TContainedProperty {
  OST_CLASS(TFrameProperty, TContainedProperty)

 public:
  using TContainedProperty::TContainedProperty;
  bool SaveData(IZirpStream& stream, TPropertyHeader&) override {
    stream.WriteInteger(Speed);
    return true;
  }
  bool LoadData(IZirpStream& stream, TPropertyHeader&) override {
    Speed = stream.ReadInteger();
    return true;
  }
  std::int32_t Speed = 1;
};

TEST_F(PropertyTest, ContainedPropertiesAskTheirControllerOnlyWhenItAgrees) {
  const Ref<IInterface> delegating = QueryAs<IInterface>(New<TDelegatingController>());
  const Ref<IInterface> closed = QueryAs<IInterface>(New<TController>());

  const Ref<TFrameProperty> open = Make<TFrameProperty>(delegating.get(), nullptr);
  const Ref<IFrameSource> source = open.As<IFrameSource>();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->FrameCount(), 24);
  EXPECT_TRUE(Supports<IProperty>(open)) << "own interfaces first";

  const Ref<TFrameProperty> refusing = Make<TFrameProperty>(closed.get(), nullptr);
  EXPECT_FALSE(Supports<IFrameSource>(refusing));

  open->Speed = 3;
  const Ref<IProperty> copy = open->Clone();
  EXPECT_EQ(dynamic_cast<TFrameProperty*>(copy.get())->Speed, 3);
  EXPECT_TRUE(Supports<IFrameSource>(copy)) << "the clone keeps controller and implementor";
}

// Multi-object editing: a property that compares its own values, under a controller that would answer
// the comparison too.
class TComparableFrameProperty : public Implements<TFrameProperty, IComparableProperty> {
  OST_CLASS(TComparableFrameProperty, TFrameProperty)

 public:
  using Implements::Implements;
  bool Compare(const Ref<IInterface>& other) override {
    auto* frame = dynamic_cast<TFrameProperty*>(other.As<IProperty>().get());
    return frame && frame->Speed == Speed;
  }
};

class TAgreeingController : public Implements<TDelegatingController, IComparableProperty> {
  OST_CLASS(TAgreeingController, TDelegatingController)

 public:
  bool Compare(const Ref<IInterface>&) override { return true; }
};

TEST_F(PropertyTest, AContainedPropertyComparesItsOwnValues) {
  const Ref<IInterface> controller = QueryAs<IInterface>(New<TAgreeingController>());
  const Ref<TComparableFrameProperty> mine = Make<TComparableFrameProperty>(controller.get(), nullptr);
  const Ref<TFrameProperty> same = Make<TFrameProperty>(controller.get(), nullptr);
  const Ref<TFrameProperty> faster = Make<TFrameProperty>(controller.get(), nullptr);
  mine->Speed = same->Speed = 3;
  faster->Speed = 4;

  void* byGuid = nullptr;
  ASSERT_EQ(mine->QueryInterface(TGUID{"{EFC2AD92-3FF4-4B8B-843D-BCB9DCF47E52}"}, &byGuid), S_OK);
  const Ref<IComparableProperty> comparable = Ref<IComparableProperty>::Adopt(static_cast<IComparableProperty*>(byGuid));
  EXPECT_TRUE(comparable->Compare(QueryAs<IInterface>(same.get())));
  EXPECT_FALSE(comparable->Compare(QueryAs<IInterface>(faster.get()))) << "its own comparison, not the controller's";
  EXPECT_FALSE(comparable->Compare(controller)) << "an object without the values";
}

}  // namespace
}  // namespace ost
