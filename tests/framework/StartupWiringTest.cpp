// The start-up modules held to their declared wiring: what a module's start registers and sets is
// what it declares, what it uses an earlier module provides, and (in the test builds) a lookup of a
// service that no started module declares ends the process.
#include <gtest/gtest.h>

#include <string>

#include "framework/FrameworkModule.h"
#include "framework/InterfaceFactoryImp.h"
#include "framework/StartupModules.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

class IWiredService : public IInterface {
  OST_INTERFACE(IInterface, "{5E1D7A30-2C41-4B8E-9D0F-1A2B3C4D5E01}")
};
class IStrayService : public IInterface {
  OST_INTERFACE(IInterface, "{5E1D7A30-2C41-4B8E-9D0F-1A2B3C4D5E02}")
};
class INobodysService : public IInterface {
  OST_INTERFACE(IInterface, "{5E1D7A30-2C41-4B8E-9D0F-1A2B3C4D5E03}")
};

class TWiredService : public Implements<TInterfaceImp, IWiredService, IStrayService> {
  OST_CLASS(TWiredService, TInterfaceImp)
};

inline constexpr THookId kWiredHook{"SetWiredHook"};
inline constexpr THookId kStrayHook{"SetStrayHook"};

int g_starts = 0;

void RegisterWired() {
  ++g_starts;
  GetInterfaceFactory()->RegisterSingleton(IWiredService::IID, Make<TWiredService>(), HInstance());
}
void RegisterWiredAndStray() {
  RegisterWired();
  GetInterfaceFactory()->RegisterSingleton(IStrayService::IID, Make<TWiredService>(), HInstance());
}
void SetWiredHook() { ReportHookSet(kWiredHook, true); }
void SetStrayHook() { ReportHookSet(kStrayHook, true); }
void ClearHooks() {
  ReportHookSet(kWiredHook, false);
  ReportHookSet(kStrayHook, false);
}

inline constexpr const TStartupModule* kOnFramework[] = {&kFrameworkModule};
inline constexpr TServiceId kWired[] = {ServiceOf<IWiredService>()};
inline constexpr TServiceId kStray[] = {ServiceOf<IStrayService>()};
inline constexpr const THookId* kWiredHooks[] = {&kWiredHook};

// Each case: a module over the framework module, and the message its start fails with ("" = none).
struct TWiringCase {
  const char* What;
  TStartupModule Module;
  const char* Message;
};

const TWiringCase kCases[] = {
    {"declared and registered",
     {.Name = "Wired", .Needs = kOnFramework, .Start = &RegisterWired, .Provides = kWired},
     ""},
    {"declared, not registered",
     {.Name = "Idle", .Needs = kOnFramework, .Start = &SetWiredHook, .Provides = kWired, .Sets = kWiredHooks},
     "Das Modul Idle hat den angegebenen Dienst IWiredService "
     "{5E1D7A30-2C41-4B8E-9D0F-1A2B3C4D5E01} nicht registriert."},
    {"registered, not declared",
     {.Name = "Stray", .Needs = kOnFramework, .Start = &RegisterWiredAndStray, .Provides = kWired},
     "Das Modul Stray hat den nicht angegebenen Dienst "
     "{5E1D7A30-2C41-4B8E-9D0F-1A2B3C4D5E02} registriert."},
    {"uses a service nobody before provides",
     {.Name = "Early", .Needs = kOnFramework, .Start = &RegisterWired, .Provides = kWired, .Uses = kStray},
     "Das Modul Early braucht den Dienst IStrayService "
     "{5E1D7A30-2C41-4B8E-9D0F-1A2B3C4D5E02}, den kein vorher "
     "gestartetes Modul bereitstellt."},
    {"hook declared, not set",
     {.Name = "Unhooked", .Needs = kOnFramework, .Start = &RegisterWired, .Provides = kWired, .Sets = kWiredHooks},
     "Das Modul Unhooked hat den angegebenen Haken SetWiredHook nicht "
     "gesetzt."},
    {"hook set, not declared",
     {.Name = "Hooked", .Needs = kOnFramework, .Start = &SetStrayHook},
     "Das Modul Hooked hat den nicht angegebenen Haken SetStrayHook gesetzt."},
    {"uses a hook nobody before sets",
     {.Name = "Hungry", .Needs = kOnFramework, .Start = &RegisterWired, .Provides = kWired, .UsesHooks = kWiredHooks},
     "Das Modul Hungry braucht den Haken SetWiredHook, den kein vorher "
     "gestartetes Modul setzt."},
};

class StartupWiringTest : public ::testing::TestWithParam<TWiringCase> {
 protected:
  void TearDown() override { ClearHooks(); }
};

TEST_P(StartupWiringTest, StartHoldsTheModuleToItsDeclarations) {
  const TWiringCase& c = GetParam();
  g_starts = 0;
  if (*c.Message == '\0') {
    StartModule(c.Module);
    EXPECT_TRUE(ModuleStarted(c.Module));
    EXPECT_TRUE(ServiceDeclared(IWiredService::IID));
    FinishModule(c.Module);
  } else {
    try {
      StartModule(c.Module);
      ADD_FAILURE() << "the start did not fail";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    // A needed service or hook missing stops the start before the module's own routine runs.
    if (!c.Module.Uses.empty() || !c.Module.UsesHooks.empty()) {
      EXPECT_EQ(g_starts, 0);
    }
  }
  // Failed or ended: nothing of the module stays, and the framework below ended with it.
  EXPECT_FALSE(ModuleStarted(c.Module));
  EXPECT_FALSE(ModuleStarted(kFrameworkModule));
  EXPECT_FALSE(ServiceDeclared(IWiredService::IID));
  EXPECT_FALSE(InterfaceFactoryAssigned());
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupWiringTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(StartupWiringTest, ServiceAndHookOfAnEarlierModuleSatisfyTheUser) {
  static constexpr TStartupModule kProvider{
      .Name = "Provider", .Needs = kOnFramework, .Start = &SetWiredHook, .Finish = &ClearHooks, .Sets = kWiredHooks};
  static constexpr const TStartupModule* kOnProvider[] = {&kProvider};
  static constexpr TStartupModule kUser{
      .Name = "User", .Needs = kOnProvider, .Start = &RegisterWired, .Provides = kWired, .UsesHooks = kWiredHooks};
  StartModule(kUser);
  EXPECT_TRUE(ModuleStarted(kProvider));
  EXPECT_TRUE(GetInterfaceFactory()->TryGet<IWiredService>());
  FinishModule(kUser);
  EXPECT_FALSE(ModuleStarted(kProvider));
}

using StartupWiringDeathTest = StartupWiringTest;

// In the builds that run the tests, a lookup of a service no started module declares ends the
// process with a message naming it; a declared service a test took away still answers nil.
TEST(StartupWiringDeathTest, UndeclaredLookupAbortsDeclaredRemovedOneAnswersNil) {
  if (!ServiceLookupsChecked()) GTEST_SKIP() << "the lookup check is on only in the builds that run the tests";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static constexpr TStartupModule kWiredModule{
      .Name = "Wired", .Needs = kOnFramework, .Start = &RegisterWired, .Provides = kWired};
  TStartupScope scope(kWiredModule);
  RemoveService<IWiredService>();
  EXPECT_FALSE(GetInterfaceFactory()->TryGet<IWiredService>());
  EXPECT_DEATH(GetInterfaceFactory()->TryGet<INobodysService>(),
               "the service \\{5E1D7A30-2C41-4B8E-9D0F-1A2B3C4D5E03\\} was "
               "looked up, but no started start-up "
               "module declares it \\(started: Framework, Wired\\)");
  EXPECT_DEATH(GetInterfaceFactory()->FindInstance(INobodysService::IID, HInstance()),
               "5E1D7A30-2C41-4B8E-9D0F-1A2B3C4D5E03");
}

}  // namespace
}  // namespace ost
