#include <gtest/gtest.h>

#include "framework/AfterInitialization.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

std::vector<std::string> g_log;
TAfterInitialization* g_queue = nullptr;

void A() { g_log.push_back("A"); }
void B() { g_log.push_back("B"); }
void C() { g_log.push_back("C"); }
void D() { g_log.push_back("D"); }
void AddsD() {
  g_log.push_back("+D");
  g_queue->AddProc(&D);
}
void Raises() { throw Exception("Fehler beim Start"); }

struct Listener {
  int heard = 0;
  void OnRun(const Ref<IInterface>&, void*, std::int32_t) { ++heard; }
};

class AfterInitializationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    queue = Make<TAfterInitialization>();
    g_queue = queue.get();
    queue->GetChangeNotifier()->AddListener(0, TChangeNotifyEvent::Of<&Listener::OnRun>(&listener));
  }
  Ref<TAfterInitialization> queue;
  Listener listener;
};

TEST_F(AfterInitializationTest, AnEmptyQueueRunsNothingAndStaysSilent) {
  queue->RunList(true);
  EXPECT_EQ(listener.heard, 0);
  EXPECT_EQ(queue->Items(), nullptr);
}

TEST_F(AfterInitializationTest, ItemsRunInOrderOfAddingAllThreeKinds) {
  struct Obj {
    void M() { g_log.push_back("M"); }
  } obj;
  queue->AddProc(&A);
  queue->AddMethod(TNotifyMethod::Of<&Obj::M>(&obj));
  queue->AddProcRef(MakeProcRef([] { g_log.push_back("R"); }));
  queue->AddProc(&A);  // no duplicate check: runs twice
  queue->RunList(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A", "M", "R", "A"}));
  EXPECT_EQ(listener.heard, 1);
  EXPECT_EQ(queue->Items(), nullptr);
}

TEST_F(AfterInitializationTest, ItemsAddedWhileRunningWaitForTheNextPass) {
  queue->AddProc(&A);
  queue->AddProc(&AddsD);
  queue->AddProc(&C);
  queue->RunList(false);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A", "+D", "C"}));
  g_log.clear();
  queue->RunList(true);  // a kept list runs everything again, now with D
  EXPECT_EQ(g_log, (std::vector<std::string>{"A", "+D", "C", "D"}));
  g_log.clear();
  queue->RunList(true);  // freed: the D added in the last pass is gone unrun
  EXPECT_TRUE(g_log.empty());
  queue->AddProc(&B);
  queue->RunList(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"B"}));
}

TEST_F(AfterInitializationTest, AnItemThatRaisesStopsTheRunAndKeepsTheList) {
  queue->AddProc(&A);
  queue->AddProc(&Raises);
  queue->AddProc(&C);
  EXPECT_THROW(queue->RunList(true), Exception);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A"}));
  EXPECT_EQ(listener.heard, 0);
  ASSERT_NE(queue->Items(), nullptr);
  EXPECT_EQ(queue->Items()->size(), 3u);
}

TEST(AfterInitializationGlobalTest, GlobalQueuesAreCreatedOnFirstUse) {
  Ref<IAfterInitialization> q = GetAfterInitialization();
  EXPECT_EQ(q.get(), GetAfterInitialization().get());
  EXPECT_NE(q.get(), GetUnregisterHooks().get());
  FreeAfterInitialization();
  EXPECT_NE(q.get(), GetAfterInitialization().get());
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
}

// Queues still holding items when the program ends (a start-up that failed before the modules were
// finalized) are not released by the exit handlers, which have destroyed the class information the
// release reads by then.
TEST(AfterInitializationDeathTest, QueuesLeftFilledAtTheProgramsEndDoNotFailTheExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        GetAfterInitialization()->AddProcRef(MakeProcRef([] {}));
        GetUnregisterHooks()->AddProcRef(MakeProcRef([] {}));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ost
