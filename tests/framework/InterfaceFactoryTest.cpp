/*
 * Tests the interface factory, which maps an interface GUID and a module handle to a registered
 * singleton or on-demand creator, and the plug-in factory that lists registrations. A lookup
 * prefers the asking module's own registration and otherwise takes the first one. Further tests
 * cover refused duplicates, unregistering, and error texts that name the interface through a
 * pluggable registry reader. They also cover the process-wide factories, which each test creates
 * and frees itself so nothing carries into the next. The plug-in tests check the order of
 * singleton lists and how merged lists drop repeated identities.
 */
#include <gtest/gtest.h>

#include "framework/InterfaceFactoryImp.h"
#include "framework/ServiceLookup.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

// Id tells which registration answered a lookup.
class IService : public IInterface {
  OST_INTERFACE(IInterface, "{22222222-0000-0000-0000-000000000001}")
  virtual int Id() = 0;
};
// No class here implements it, so a TService registered under its GUID stands for an object
// lacking the asked interface.
class IOther : public IInterface {
  OST_INTERFACE(IInterface, "{22222222-0000-0000-0000-000000000002}")
};

// Count of live TService objects, raised in the constructor and lowered in the destructor, to
// check that the factory frees what it refuses or holds.
int g_alive = 0;

class TService : public Implements<TInterfaceImp, IService> {
  OST_CLASS(TService, TInterfaceImp)

 public:
  explicit TService(int id = 0) : id_(id) { ++g_alive; }
  ~TService() override { --g_alive; }
  int Id() override { return id_; }

 private:
  int id_;
};

// A plug-in with an identity GUID.
class TIdentPlugin : public Implements<TInterfaceImp, IService, IInterfaceIdent> {
  OST_CLASS(TIdentPlugin, TInterfaceImp)

 public:
  TIdentPlugin(int id, TGUID ident) : id_(id), ident_(ident) {}
  int Id() override { return id_; }
  // Several instances may share one identity; merged lists keep only one per identity.
  TGUID GetGUID() override { return ident_; }

 private:
  int id_;
  TGUID ident_;
};

// Numbers each new service from base upward, so each call's result is recognisable: base 10 yields
// 10, then 11.
class TCountingCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TCountingCreator, TInterfaceImp)

 public:
  explicit TCountingCreator(int base) : next_(base) {}
  Ref<IInterface> CreateInstance() override { return Make<TService>(next_++).As<IInterface>(); }

 private:
  int next_;
};

// Arbitrary handles for the program and two plug-ins; 0 is left out because module 0 has its own
// rules.
constexpr HMODULE kProgram = 1, kPluginA = 100, kPluginB = 200;

int IdOf(const Ref<IInterface>& intf) { return intf.As<IService>()->Id(); }

TEST(InterfaceFactoryTest, LookupPrefersTheAskingModuleElseTheFirstRegistration) {
  // Module 0 must come first: once any module has registered a GUID, module 0 is refused.
  auto withZero = Make<TInterfaceFactory>();
  ASSERT_TRUE(withZero->RegisterSingleton(IService::IID, Make<TService>(3).As<IInterface>(), 0));
  ASSERT_TRUE(withZero->RegisterSingleton(IService::IID, Make<TService>(1).As<IInterface>(), kPluginA));
  ASSERT_TRUE(withZero->RegisterSingleton(IService::IID, Make<TService>(2).As<IInterface>(), kPluginB));
  auto plain = Make<TInterfaceFactory>();
  ASSERT_TRUE(plain->RegisterSingleton(IService::IID, Make<TService>(1).As<IInterface>(), kPluginA));
  ASSERT_TRUE(plain->RegisterSingleton(IService::IID, Make<TService>(2).As<IInterface>(), kPluginB));
  const struct {
    TInterfaceFactory* factory;
    HMODULE asking;
    int expected;
    const char* why;
  } cases[] = {
      {withZero.get(), kPluginA, 1, "own registration"},
      {withZero.get(), kPluginB, 2, "own registration, not the first"},
      {withZero.get(), kProgram, 3, "no own registration: the first one"},
      {withZero.get(), 0, 3, "module 0 selects the module-0 registration"},
      {plain.get(), 0, 1, "module 0 without a module-0 registration: the first one"},
      {plain.get(), kProgram, 1, "no own registration: the first one"},
  };
  for (const auto& c : cases) EXPECT_EQ(IdOf(c.factory->GetInstance(IService::IID, c.asking)), c.expected) << c.why;
}

TEST(InterfaceFactoryTest, OnDemandMakesNewObjectsSingletonAnswersTheSame) {
  auto f = Make<TInterfaceFactory>();
  f->RegisterOnDemand(IService::IID, Make<TCountingCreator>(10), kProgram);
  f->RegisterSingleton(IOther::IID, Make<TService>(5).As<IInterface>(), kProgram);
  auto a = f->GetInstance(IService::IID, kProgram), b = f->GetInstance(IService::IID, kProgram);
  // Each GetInstance on an on-demand registration calls the creator again, giving two objects with
  // ids 10 and 11.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(IdOf(a), 10);
  EXPECT_EQ(IdOf(b), 11);
  EXPECT_EQ(f->GetInstance(IOther::IID, kProgram).get(), f->GetInstance(IOther::IID, kProgram).get());
}

TEST(InterfaceFactoryTest, DuplicatesAreRefusedAndTheRefusedObjectFreed) {
  g_alive = 0;
  auto f = Make<TInterfaceFactory>();
  EXPECT_TRUE(f->RegisterSingleton(IService::IID, Make<TService>(1).As<IInterface>(), kPluginA));
  // Same GUID and module as the first registration, so it is refused, and the passed object is
  // released: g_alive stays 1.
  EXPECT_FALSE(f->RegisterSingleton(IService::IID, Make<TService>(2).As<IInterface>(), kPluginA));
  EXPECT_EQ(g_alive, 1) << "the refused instance is freed";
  EXPECT_FALSE(f->RegisterOnDemand(IService::IID, Make<TCountingCreator>(0), kPluginA));
  EXPECT_FALSE(f->RegisterSingleton(IService::IID, Make<TService>(3).As<IInterface>(), 0))
      << "module 0 collides with any module";
  EXPECT_EQ(IdOf(f->GetInstance(IService::IID, kPluginA)), 1) << "the first registration stays";
  // The same GUID from another module is accepted.
  EXPECT_TRUE(f->RegisterSingleton(IService::IID, Make<TService>(4).As<IInterface>(), kPluginB));
  // Releasing the factory releases both registered services, bringing g_alive back to 0.
  f = nullptr;
  EXPECT_EQ(g_alive, 0);
}

TEST(InterfaceFactoryTest, UnregisterRemovesTheFirstAndUnregisterModuleItsOwn) {
  auto f = Make<TInterfaceFactory>();
  f->RegisterSingleton(IService::IID, Make<TService>(1).As<IInterface>(), kPluginA);
  f->RegisterSingleton(IService::IID, Make<TService>(2).As<IInterface>(), kPluginB);
  f->RegisterSingleton(IOther::IID, Make<TService>(3).As<IInterface>(), kPluginB);
  // Unregister drops the first registration of the GUID, A's, so A's lookup falls back to B's
  // service, id 2.
  f->Unregister(IService::IID);
  EXPECT_EQ(IdOf(f->GetInstance(IService::IID, kPluginA)), 2);
  f->Unregister(IService::IID);
  f->Unregister(IService::IID);  // nothing left: no effect
  // FindInstance answers false where GetInstance would raise.
  EXPECT_FALSE(f->FindInstance(IService::IID, kPluginA));
  f->RegisterSingleton(IService::IID, Make<TService>(4).As<IInterface>(), kPluginA);
  // Only B's IOther registration goes; A's new IService registration stays.
  f->UnregisterModule(kPluginB);
  EXPECT_FALSE(f->FindInstance(IOther::IID, kPluginB));
  EXPECT_TRUE(f->FindInstance(IService::IID, kPluginA));
  // With module 0 the test expects every registration gone, A's included.
  f->UnregisterModule(0);
  EXPECT_TRUE(f->Items().Items.empty());
}

TEST(InterfaceFactoryTest, ErrorsNameTheGuidOrTheRegistryName) {
  auto f = Make<TInterfaceFactory>();
  try {
    // With nothing registered and no registry reader set, the error text carries the GUID in
    // braces.
    f->GetInstance(IService::IID, kProgram);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Interface konnte nicht erstellt werden. ({22222222-0000-0000-0000-000000000001})");
  }
  Ref<IService> svc;
  EXPECT_FALSE(f->TryGetInterface(IService::IID, svc.put(), kProgram));
  EXPECT_FALSE(f->FindInstance(IService::IID, kProgram));

  // A registered object that lacks the interface.
  f->RegisterSingleton(IOther::IID, Make<TService>(1).As<IInterface>(), kProgram);
  Ref<IOther> other;
  EXPECT_FALSE(f->TryGetInterface(IOther::IID, other.put(), kProgram));
  EXPECT_THROW(f->Get<IOther>(kProgram), Exception);
  // The reader answers only IOther's key. An empty value argument yields the display name, any
  // other yields "OtherInt", which ReadInterfaceInfo stores as the declaring unit.
  SetInterfaceRegistryReader([](const std::string& key, const std::string& value, bool& exists, std::string& out) {
    exists = key == "\\Software\\Norvik\\InterfaceRegistry\\Interfaces\\{22222222-0000-0000-0000-000000000002}";
    out = value.empty() ? "IOther" : "OtherInt";
    return exists;
  });
  try {
    f->Get<IOther>(kProgram);
    FAIL();
  } catch (const Exception& e) {
    // With the reader set, the error names the interface instead of the GUID.
    EXPECT_STREQ(e.what(), "Interface konnte nicht erstellt werden. (IOther)");
  }
  TInterfaceInfo info;
  EXPECT_TRUE(ReadInterfaceInfo(IOther::IID, info));
  EXPECT_EQ(info.DeclaringUnit, "OtherInt");
  EXPECT_FALSE(ReadInterfaceInfo(IService::IID, info));
  // Without a reader, names fall back to the GUID text.
  SetInterfaceRegistryReader(nullptr);
  EXPECT_EQ(GetInterfaceName(IOther::IID), IOther::IID.ToString());
}

TEST(InterfaceFactoryTest, ExceptionsOfACreatorReachTheCaller) {
  class TFailing : public Implements<TInterfaceImp, ICreator> {
   public:
    Ref<IInterface> CreateInstance() override { throw Exception("kaputt"); }
  };
  auto f = Make<TInterfaceFactory>();
  f->RegisterOnDemand(IService::IID, Make<TFailing>(), kProgram);
  EXPECT_THROW(f->GetInstance(IService::IID, kProgram), Exception);
}

TEST(InterfaceFactoryTest, GlobalFactoriesAndTypedHelpers) {
  // No process-wide factory exists until CreateInterfaceFactories runs.
  EXPECT_FALSE(InterfaceFactoryAssigned());
  CreateInterfaceFactories();
  EXPECT_TRUE(InterfaceFactoryAssigned());
  RegisterSingletonInterface<IService>(Make<TService>(7).As<IInterface>());
  EXPECT_EQ(GetService<IService>()->Id(), 7);
  // TCreatorImplement makes TService objects, which lack IOther, so TryGet answers nil rather than
  // raising.
  RegisterOnDemandInterface<IOther>(Make<TCreatorImplement>(TService::StaticClass()));
  EXPECT_FALSE(GetInterfaceFactory()->TryGet<IOther>()) << "TService does not answer IOther";
  FreeInterfaceFactories();
  EXPECT_FALSE(InterfaceFactoryAssigned());
}

TEST(InterfaceFactoryTest, AServiceNobodyRegisteredIsNamedByItsInterface) {
  const std::string expected =
      "Interface konnte nicht erstellt werden. (IOther {22222222-0000-0000-0000-000000000002})";
  // Before the start-up made any factory, and once it has, with another service registered only.
  for (const bool withFactory : {false, true}) {
    SCOPED_TRACE(withFactory);
    if (withFactory) {
      CreateInterfaceFactories();
      RegisterSingletonInterface<IService>(Make<TService>(1).As<IInterface>());
    }
    try {
      GetService<IOther>();
      ADD_FAILURE() << "IOther is registered nowhere";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), expected);
    }
  }
  // Frees the factories made in the second run so the next test starts without them.
  FreeInterfaceFactories();
}

// A service the start-up is to register but whose absence the caller survives: nil and one line on
// stderr naming the interface, however often it is asked for; a registered one answers silently.
class IMissing : public IInterface {
  OST_INTERFACE(IInterface, "{22222222-0000-0000-0000-000000000003}")
};

TEST(InterfaceFactoryTest, AMissingServiceFoundWithoutRaisingIsReportedOnce) {
  CreateInterfaceFactories();
  RegisterSingletonInterface<IService>(Make<TService>(3).As<IInterface>());
  // Capturing stderr counts the reports: three failed lookups of IMissing must print one line, and
  // the found IService none.
  testing::internal::CaptureStderr();
  const Ref<IService> found = FindService<IService>();
  const bool missing[] = {!FindService<IMissing>(), !FindService<IMissing>(), !FindService<IMissing>()};
  const std::string err = testing::internal::GetCapturedStderr();
  // Freed before the ASSERT, which would return early and leave the global factories for the next
  // test.
  FreeInterfaceFactories();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Id(), 3);
  EXPECT_TRUE(missing[0] && missing[1] && missing[2]);
  EXPECT_EQ(err, "Interface konnte nicht erstellt werden. (IMissing {22222222-0000-0000-0000-000000000003})\n");
}

// Collects the Id of each list entry in list order.
std::vector<int> Ids(const Ref<IInterfaceList>& list) {
  std::vector<int> ids;
  for (int i = 0; i < list->GetCount(); ++i) ids.push_back(IdOf(list->Get(i)));
  return ids;
}

TEST(PluginFactoryTest, PlainListsPutTheProgramsOwnFirstNewestFirst) {
  auto f = Make<TPluginInterfaceFactory>();
  f->RegisterSingleton(IService::IID, Make<TService>(1).As<IInterface>(), kPluginA);
  f->RegisterSingleton(IService::IID, Make<TService>(2).As<IInterface>(), kProgram);
  f->RegisterSingleton(IService::IID, Make<TService>(3).As<IInterface>(), kPluginB);
  f->RegisterSingleton(IService::IID, Make<TService>(4).As<IInterface>(), kProgram);
  f->RegisterOnDemand(IService::IID, Make<TCountingCreator>(50), kPluginA, nullptr);
  // The program's own come first, newest first (4, 2); then the other modules' follow in
  // registration order (1, 3).
  EXPECT_EQ(Ids(f->GetSingletonList(IService::IID)), (std::vector<int>{4, 2, 1, 3}));
  EXPECT_EQ(Ids(f->GetModuleSingletonList(IService::IID, kPluginA)), (std::vector<int>{1}));
  // Each request for the on-demand list calls the creator again, so the ids advance from 50 to 51.
  EXPECT_EQ(Ids(f->GetOnDemandList(IService::IID)), (std::vector<int>{50}));
  EXPECT_EQ(Ids(f->GetOnDemandList(IService::IID)), (std::vector<int>{51})) << "a new object each time";
  f->UnregisterModule(kProgram);
  // Removing the program's registrations leaves 1 and 3 in their order.
  EXPECT_EQ(Ids(f->GetSingletonList(IService::IID)), (std::vector<int>{1, 3}));
}

TEST(PluginFactoryTest, MergedListsKeepOneInstancePerIdentity) {
  // Two identities shared by several TIdentPlugin instances below; the plain TService entries have
  // none.
  const TGUID identX{"{33333333-0000-0000-0000-00000000000A}"}, identY{"{33333333-0000-0000-0000-00000000000B}"};
  auto f = Make<TPluginInterfaceFactory>();
  f->RegisterSingleton(IService::IID, Make<TIdentPlugin>(1, identX).As<IInterface>(), kPluginA);
  f->RegisterSingleton(IService::IID, Make<TIdentPlugin>(2, identX).As<IInterface>(), kPluginB);
  f->RegisterSingleton(IService::IID, Make<TIdentPlugin>(3, identY).As<IInterface>(), kPluginB);
  f->RegisterSingleton(IService::IID, Make<TService>(4).As<IInterface>(), kPluginA);
  f->RegisterSingleton(IService::IID, Make<TService>(5).As<IInterface>(), kPluginB);
  f->RegisterSingleton(IService::IID, Make<TIdentPlugin>(6, identX).As<IInterface>(), kPluginB);

  // Asking as A: A's own (walked backwards: 4, 1) come first; of the rest, backwards, identity X is
  // already taken by 1, so 6 and 2 drop; 5 has no identity and stays; 3 is the first Y.
  EXPECT_EQ(Ids(f->GetMergedSingletonList(IService::IID, kPluginA)), (std::vector<int>{4, 1, 5, 3}));
  // Asking as B: B's own all stay, even the two with identity X.
  EXPECT_EQ(Ids(f->GetMergedSingletonList(IService::IID, kPluginB)), (std::vector<int>{6, 5, 3, 2, 4}));
  // Asking as a module without registrations: backwards, the first X met wins (6).
  EXPECT_EQ(Ids(f->GetMergedSingletonList(IService::IID, kProgram)), (std::vector<int>{6, 5, 4, 3}));
}

}  // namespace
}  // namespace ost
