/*
 * Tests the interface and object layer: GUID parsing and printing, interface queries across a
 * class that lists several interfaces, reference counting through Ref, owner handles that share an
 * object with references, a refused last release, forced add and release pairs, the interface
 * list, class references and registration, and the Format and Round helpers. The TDog destructor
 * increments the global g_destroyed. Each test that checks freeing resets it first, then compares
 * it with the number of TDog objects that must be gone by then.
 */
#include <gtest/gtest.h>

#include "platform/Interface.h"
#include "platform/InterfaceList.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

// IDog derives from IAnimal, so an object that lists only IDog must still answer a query for
// IAnimal through the ancestor chain.
class IAnimal : public IInterface {
  OST_INTERFACE(IInterface, "{11111111-0000-0000-0000-000000000001}")
  virtual std::string Name() = 0;
};
class IDog : public IAnimal {
  OST_INTERFACE(IAnimal, "{11111111-0000-0000-0000-000000000002}")
  virtual std::string Bark() = 0;
};
// IPet is a separate branch from IInterface, so tests can query from one unrelated interface of an
// object to another.
class IPet : public IInterface {
  OST_INTERFACE(IInterface, "{11111111-0000-0000-0000-000000000003}")
};

// Incremented by every TDog destructor, including TRefusingDog's, so the tests can prove exactly
// when an object was freed.
int g_destroyed = 0;

// Only IDog and IPet are listed; IAnimal and IInterface are reachable only as ancestors.
class TDog : public Implements<TInterfacedObject, IDog, IPet> {
  OST_CLASS(TDog, TInterfacedObject)

 public:
  ~TDog() override { ++g_destroyed; }
  std::string Name() override { return "Rex"; }
  std::string Bark() override { return "Wuff"; }
};

TEST(GuidTest, ParsesAndPrintsTheRegistryForm) {
  // Being constexpr, the braced form is parsed at compile time, and lowercase hex digits are
  // accepted.
  constexpr TGUID g{"{4228f958-d4f2-4cff-8768-4ba35d2cb8e4}"};
  EXPECT_EQ(g.D1, 0x4228F958u);
  EXPECT_EQ(g.D2, 0xD4F2);
  EXPECT_EQ(g.D4[7], 0xE4);
  // ToString prints uppercase hex, so a round trip normalises the case.
  EXPECT_EQ(g.ToString(), "{4228F958-D4F2-4CFF-8768-4BA35D2CB8E4}");
  // The last group has eleven digits instead of twelve, which Parse rejects.
  EXPECT_THROW(TGUID::Parse("{4228F958-D4F2-4CFF-8768-4BA35D2CB8E}"), std::invalid_argument);
  // Here the length is right but 'G' is not a hex digit.
  EXPECT_THROW(TGUID::Parse("{4228F958-D4F2-4CFF-8768-4BA35D2CB8EG}"), std::invalid_argument);
  EXPECT_NE(CreateGUID(), CreateGUID());
}

TEST(InterfaceTest, QueryFindsListedInterfacesTheirAncestorsAndOneIdentity) {
  g_destroyed = 0;
  {
    Ref<IDog> dog = Make<TDog>();
    EXPECT_EQ(dog->Bark(), "Wuff");
    Ref<IAnimal> animal = dog.As<IAnimal>();  // an ancestor of a listed interface
    ASSERT_TRUE(animal);
    EXPECT_EQ(animal->Name(), "Rex");
    Ref<IPet> pet = animal.As<IPet>();
    ASSERT_TRUE(pet);
    // Identity crosses interface types: the IInterface pointer is the same whichever interface it
    // is queried from, as the next line checks.
    EXPECT_TRUE(SameObject(pet, dog));
    EXPECT_EQ(pet.As<IInterface>().get(), dog.As<IInterface>().get());
    // IInterfaceList is neither listed by TDog nor an ancestor of a listed interface, so the query
    // fails.
    EXPECT_FALSE(Supports<IInterfaceList>(dog));
  }
  // Several interface references were taken, yet exactly one object is freed when the last of them
  // goes.
  EXPECT_EQ(g_destroyed, 1);
}

TEST(InterfaceTest, CountIsOneDuringConstructionAndTheLastReferenceFrees) {
  g_destroyed = 0;
  // After New the count is 0 because no reference holds the object yet. The first Ref brings it to
  // 1, so that Ref's release can free it.
  TDog* raw = New<TDog>();
  EXPECT_EQ(raw->RefCount(), 0);
  {
    Ref<IDog> a(raw);
    Ref<IDog> b = a;
    // The copy adds one count. Leaving the scope drops both, and the second release reaches zero
    // and frees the object.
    EXPECT_EQ(raw->RefCount(), 2);
  }
  EXPECT_EQ(g_destroyed, 1);
}

// Letting go of an owner handle frees the object at once when nothing references it, and otherwise
// leaves it to the references that remain; meanwhile references come and go without freeing it.
TEST(OwnedTest, LettingGoFreesOrHandsTheObjectToItsReferences) {
  struct Case {
    const char* what;
    bool referenced;
  };
  for (const Case c : {Case{"no reference left", false}, Case{"one reference left", true}}) {
    SCOPED_TRACE(c.what);
    g_destroyed = 0;
    // The owner handle itself holds one unit of the count, so references taken and given back
    // never bring it to zero.
    TOwned<TDog> owner(New<TDog>());
    EXPECT_TRUE(owner->OwnerManaged());
    EXPECT_EQ(owner->RefCount(), 1) << "the owner's unit";
    { Ref<IDog> passing(owner.get()); }
    EXPECT_EQ(g_destroyed, 0) << "a reference given back does not free an owned object";
    Ref<IDog> kept = c.referenced ? Ref<IDog>(owner.get()) : nullptr;
    TOwned<TDog> moved = std::move(owner);
    EXPECT_FALSE(owner);
    // Dropping the owner's unit brings the count to zero and frees the object when no reference is
    // kept. With kept it goes from 2 to 1, and kept becomes the sole holder.
    moved.reset();
    EXPECT_EQ(g_destroyed, c.referenced ? 0 : 1);
    if (c.referenced) {
      EXPECT_EQ(kept->Bark(), "Wuff");
      kept = nullptr;
      EXPECT_EQ(g_destroyed, 1) << "the last reference frees the handed-over object";
    }
  }
}

TEST(OwnedTest, PlainObjectsAreFreedAndDetachedOnesKept) {
  g_destroyed = 0;
  TDog* detached = nullptr;
  {
    // TObject has no count; the handle frees it directly, and g_destroyed is untouched because it
    // is not a TDog.
    TOwned<TObject> plain(New<TObject>());  // freed without any counting
    TOwned<TDog> owner(New<TDog>());
    // detach empties the handle without freeing, so the object outlives the scope until
    // ReleaseOwnedObject is called.
    detached = owner.detach();
  }
  EXPECT_EQ(g_destroyed, 0);
  ReleaseOwnedObject(detached);
  EXPECT_EQ(g_destroyed, 1);
}

// An object whose BeforeDestruction refuses at its last release stays, and the log says why: one
// line with what failed and the object's own reason.
class TRefusingDog : public TDog {
  OST_CLASS(TRefusingDog, TDog)

 public:
  bool Refuse = true;
  void BeforeDestruction() override {
    // An exception here at the last release keeps the object alive. Its message ends up in the
    // line written to stderr.
    if (Refuse) throw Exception("Der Hund bellt noch");
    TDog::BeforeDestruction();
  }
};

TEST(RefCountedTest, ARefusedLastReleaseIsReportedAndTheObjectStays) {
  g_destroyed = 0;
  Ref<IDog> dog = Make<TRefusingDog>();
  IDog* raw = dog.get();
  auto* refusing = static_cast<TRefusingDog*>(raw);
  ::testing::internal::CaptureStderr();
  // The exception from BeforeDestruction does not propagate out of this assignment; it turns into
  // one stderr line.
  dog = nullptr;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Ein Objekt konnte nicht freigegeben werden: Der Hund bellt noch\n");
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(raw->Bark(), "Wuff");
  // Once it agrees, its next last release frees it.
  refusing->Refuse = false;
  // The pair creates a new last release, and this time BeforeDestruction agrees.
  ForceAddRef(raw);
  ForceRelease(raw);
  EXPECT_EQ(g_destroyed, 1);
}

// A pair keeps an object alive across a span where no Ref holds it.
TEST(ForceAddRefTest, PairsKeepAnObjectAliveWithoutARef) {
  g_destroyed = 0;
  Ref<IDog> dog = Make<TDog>();
  IDog* raw = dog.get();
  // This adds a count that no Ref holds, so clearing dog leaves the count at 1 and the object
  // alive.
  ForceAddRef(dog);
  dog = nullptr;
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(raw->Bark(), "Wuff");
  ForceRelease(raw);
  EXPECT_EQ(g_destroyed, 1);
  // A null pointer and an empty Ref are accepted without effect.
  ForceAddRef(static_cast<IInterface*>(nullptr));
  ForceRelease(Ref<IDog>());
}

TEST(InterfaceListTest, KeepsOrderAndFindsByIdentity) {
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  Ref<IDog> a = Make<TDog>(), b = Make<TDog>();
  list->Add(a.As<IInterface>());
  list->Add(b.As<IInterface>());
  EXPECT_EQ(list->GetCount(), 2);
  // Lookup is by identity: b queried as IPet matches the entry added for b as IInterface.
  EXPECT_EQ(list->IndexOf(b.As<IPet>()), 1);
  list->Exchange(0, 1);
  EXPECT_EQ(list->IndexOf(a.As<IInterface>()), 1);
  // Remove returns the index the entry had before removal, here 1 after the exchange.
  EXPECT_EQ(list->Remove(a.As<IInterface>()), 1);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_THROW(list->Get(5), Exception);
}

TEST(ClassTest, ClassReferencesKnowNameParentAndConstruct) {
  TClass cls = TDog::StaticClass();
  EXPECT_EQ(cls->ClassName(), "TDog");
  EXPECT_EQ(cls->ClassParent(), TInterfacedObject::StaticClass());
  EXPECT_TRUE(cls->InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(TObject::StaticClass()->InheritsFrom(cls));
  g_destroyed = 0;
  // Create builds the object through the class reference with no Ref, so Free destroys it
  // directly.
  TObject* obj = cls->Create();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ClassType(), cls);
  obj->Free();
  EXPECT_EQ(g_destroyed, 1);

  RegisterClass(cls);
  // Lookup by name ignores case; after UnRegisterClass it yields nullptr.
  EXPECT_EQ(GetClass("tdog"), cls);
  UnRegisterClass(cls);
  EXPECT_EQ(GetClass("TDog"), nullptr);
}

// An object whose AfterConstruction fails is destroyed before the failure reaches the caller.
class TFailingObject : public TObject {
 public:
  // A counter of its own, because this class is not a TDog.
  static inline int destroyed = 0;
  ~TFailingObject() override { ++destroyed; }
  void AfterConstruction() override { throw Exception("Fehler beim Erzeugen"); }
};

TEST(ClassTest, AFailedAfterConstructionLeavesNoObjectBehind) {
  TFailingObject::destroyed = 0;
  // The exception from AfterConstruction reaches the caller only after the destructor has run
  // once.
  EXPECT_THROW(New<TFailingObject>(), Exception);
  EXPECT_EQ(TFailingObject::destroyed, 1);
}

TEST(FormatTest, FillsPlaceholdersInOrder) {
  // Each %s or %d takes the next argument as given text, in order, and %% yields a single percent
  // sign.
  EXPECT_EQ(Format("a %s b %d c %%", {"x", "7"}), "a x b 7 c %");
  // A placeholder with no argument left becomes empty.
  EXPECT_EQ(Format("(%s)", {}), "()");
}

TEST(RoundTest, HalvesGoToTheEvenNeighbour) {
  const struct {
    double in;
    std::int64_t out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {0.5, 0}, {1.5, 2}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ost
