/*
 * Tests the reference-counting base classes. Objects counted from the start are freed by their
 * last reference. Switchable objects start owned and are freed only by Free, unless switched over.
 * Free on an object that still has references is refused with a message carrying the count, and
 * owner handles and owning lists then leave the object to those references. Further tests cover
 * the class creator and aggregation, where queries reach the implementor first and the controller
 * only when it answers IControlledInterface.
 */
#include <gtest/gtest.h>

#include "framework/InterfaceImp.h"
#include "framework/StringListImp.h"
#include "platform/ObjectList.h"
#include "platform/SysUtils.h"
#include "support/FreeMessage.h"

namespace ost {
namespace {

// Counts destructor runs of TThing and TSelfReferencing objects; each test that checks it resets
// it first.
int g_freed = 0;

// Owned by default: GetRefCounted is false and the count of 1 is the owner's.
class TThing : public TSwitchableReference {
  OST_CLASS(TThing, TSwitchableReference)

 public:
  using TSwitchableReference::TSwitchableReference;
  ~TThing() override { ++g_freed; }
};

// Counted by default, because DefaultRefCounted answers true.
class TCountedThing : public TThing {
  OST_CLASS(TCountedThing, TThing)

 public:
  using TThing::TThing;
  bool DefaultRefCounted() const override { return true; }
};

// Takes and gives back a reference to itself while it is being built.
class TSelfReferencing : public TInterfaceImp {
  OST_CLASS(TSelfReferencing, TInterfaceImp)

 public:
  // The local reference is dropped before construction ends; the first test expects that this does
  // not free the object.
  TSelfReferencing() { Ref<IInterface> self = QueryAs<IInterface>(this); }
  ~TSelfReferencing() override { ++g_freed; }
};

using test::FreeMessage;

TEST(InterfaceImpTest, CountedObjectIsFreedByItsLastReference) {
  g_freed = 0;
  Ref<IInterface> r = QueryAs<IInterface>(New<TSelfReferencing>());
  EXPECT_EQ(g_freed, 0) << "a reference taken in the constructor does not free the object";
  r = nullptr;
  EXPECT_EQ(g_freed, 1);
}

TEST(InterfaceImpTest, FreeingAReferencedCountedObjectRaisesAndKeepsIt) {
  g_freed = 0;
  auto* obj = New<TSelfReferencing>();
  Ref<IInterface> r = QueryAs<IInterface>(obj);
  // FreeMessage answers either the refusal text or "freed"; the number is the reference count, 1
  // here from r.
  EXPECT_EQ(FreeMessage(obj), "Interface wird noch referenziert! 1 TSelfReferencing");
  EXPECT_EQ(g_freed, 0);
  r = nullptr;
  EXPECT_EQ(g_freed, 1);
}

// Where Free() is refused (references remain), the owner handle hands the object to its references
// instead of losing it: under LeakSanitizer nothing leaks, and it is freed exactly once.
TEST(InterfaceImpTest, OwnerHandleHandsARefusedObjectToItsReferences) {
  g_freed = 0;
  TOwned<TSelfReferencing> owner(New<TSelfReferencing>());
  Ref<IInterface> r = QueryAs<IInterface>(owner.get());
  // With the owner handle the count reads 2, where the bare pointer above read 1.
  EXPECT_EQ(FreeMessage(owner.get()), "Interface wird noch referenziert! 2 TSelfReferencing");
  // reset does not destroy the object; r keeps it alive until it is released.
  owner.reset();
  EXPECT_EQ(g_freed, 0);
  r = nullptr;
  EXPECT_EQ(g_freed, 1);
}

TEST(SwitchableReferenceTest, OwnedObjectSurvivesReferencesAndIsFreedByItsOwner) {
  g_freed = 0;
  auto* obj = New<TThing>();
  EXPECT_FALSE(obj->GetRefCounted());
  EXPECT_EQ(obj->GetRefCount(), 1);
  for (int i = 0; i < 3; ++i) {
    Ref<ISwitchableReference> r = QueryAs<ISwitchableReference>(obj);
    // Each query adds one to the owner's count, and its release at the end of the loop body takes
    // it away without freeing.
    EXPECT_EQ(r->GetRefCount(), 2);
  }
  Ref<IInterface> held = QueryAs<IInterface>(obj);
  EXPECT_EQ(FreeMessage(obj), "Interface wird noch referenziert! 2 TThing");
  held = nullptr;
  EXPECT_EQ(g_freed, 0);
  // With no references left, Free destroys the object.
  EXPECT_EQ(FreeMessage(obj), "freed");
  EXPECT_EQ(g_freed, 1);
}

TEST(SwitchableReferenceTest, SwitchingIsIdempotentAndHandsOverOwnership) {
  g_freed = 0;
  auto* obj = New<TThing>();
  obj->DisableRefCounting();
  EXPECT_EQ(obj->GetRefCount(), 1) << "already owned: no change";
  // The returned reference takes over the owner's count, so it stays 1 and releasing the last
  // reference frees the object.
  Ref<IInterface> r = obj->EnableRefCounting();
  EXPECT_TRUE(obj->GetRefCounted());
  EXPECT_EQ(obj->GetRefCount(), 1);
  Ref<IInterface> again = obj->EnableRefCounting();
  EXPECT_EQ(obj->GetRefCount(), 2) << "already counted: only the answered reference adds";
  again = nullptr;
  r = nullptr;
  EXPECT_EQ(g_freed, 1);

  auto* counted = New<TCountedThing>();
  EXPECT_TRUE(counted->GetDefaultRefCounted());
  Ref<IInterface> keep = QueryAs<IInterface>(counted);
  counted->DisableRefCounting();
  counted->DisableRefCounting();
  // The second Disable adds nothing: the owner's count is added once, giving 2 with keep still
  // held.
  EXPECT_EQ(counted->GetRefCount(), 2);
  keep = nullptr;
  EXPECT_EQ(g_freed, 1) << "owned now: the last reference does not free";
  counted->Free();
  EXPECT_EQ(g_freed, 2);
}

TEST(SwitchableReferenceTest, ExplicitStateOverridesTheClassDefault) {
  auto* counted = New<TThing>(true);
  EXPECT_TRUE(counted->GetRefCounted());
  // Counted from the start with no reference taken, so the count is 0.
  EXPECT_EQ(counted->GetRefCount(), 0);
  FreeIfUnreferenced(static_cast<ISwitchableReference*>(counted));  // frees it
  auto* owned = New<TCountedThing>(false);
  EXPECT_FALSE(owned->GetRefCounted());
  owned->Free();
}

TEST(SwitchableReferenceTest, AnOwningListLetsAReferencedItemGoToItsLastReference) {
  g_freed = 0;
  Ref<IInterface> held;
  {
    // true makes the list own its items.
    TObjectList list(true);
    auto* owned = New<TThing>(false);
    list.Add(owned);
    // This reference keeps the item alive past the end of the list.
    held = QueryAs<IInterface>(static_cast<ISwitchableReference*>(owned));
  }
  EXPECT_EQ(g_freed, 0) << "still referenced when the list went";
  held = nullptr;
  EXPECT_EQ(g_freed, 1) << "freed by its last reference, not leaked";
}

TEST(CreatorImplementTest, MakesAnInstanceOfTheClass) {
  Ref<ICreator> creator = Make<TCreatorImplement>(TCountedThing::StaticClass());
  Ref<IInterface> a = creator->CreateInstance(), b = creator->CreateInstance();
  ASSERT_TRUE(a && b);
  // Each call makes a new instance.
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(Supports<ISwitchableReference>(a));
}

TEST(CreatorImplementTest, MakesInstancesOfClassesCountedByAnyBase) {
  // The string list counts itself through the counting mixin, not through TInterfacedObject; the
  // creator must still hand out its interface instead of freeing the new object.
  Ref<ICreator> creator = Make<TCreatorImplement>(TInterfacedStringList::StaticClass());
  Ref<IStringList> list = creator->CreateInstance().As<IStringList>();
  ASSERT_TRUE(list);
  list->Add("eins");
  EXPECT_EQ(list->GetCount(), 1);
}

// Aggregation: an implementor with its own interface, a controller that may answer
// IControlledInterface.
class IInner : public IInterface {
  OST_INTERFACE(IInterface, "{44444444-0000-0000-0000-000000000001}")
};
class IOuterOnly : public IInterface {
  OST_INTERFACE(IInterface, "{44444444-0000-0000-0000-000000000002}")
};

class TInner : public Implements<TInterfaceImp, IInner> {};
class TPlainController : public Implements<TInterfaceImp, IOuterOnly> {};
class TControllingController : public Implements<TInterfaceImp, IOuterOnly, IControlledInterface> {};

TEST(ControlledImplementedInterfaceTest, QueriesReachTheControllerOnlyThroughIControlledInterface) {
  const struct {
    bool controllerAnswersControlled;
    bool expectOuter;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    Ref<IInterface> controller =
        c.controllerAnswersControlled ? QueryAs<IInterface>(New<TControllingController>())
                                      : QueryAs<IInterface>(New<TPlainController>());
    Ref<IInterface> inner = QueryAs<IInterface>(New<TInner>());
    // controller and inner are declared before agg, so they outlive it within each iteration.
    TControlledImplementedInterfaceImp agg(controller.get(), inner.get());
    Ref<IInner> i;
    // The implementor answers IInner whatever the controller supports.
    EXPECT_EQ(agg.QueryInterface(IInner::IID, i.put()), S_OK) << "the implementor answers first";
    Ref<IOuterOnly> o;
    // IOuterOnly is reached only through a controller that answers IControlledInterface.
    EXPECT_EQ(agg.QueryInterface(IOuterOnly::IID, o.put()) == S_OK, c.expectOuter);
    EXPECT_EQ(agg.GetController().get(), controller.get());
  }
}

}  // namespace
}  // namespace ost
