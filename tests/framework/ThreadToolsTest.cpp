#include "framework/ThreadTools.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <thread>

#include "platform/Object.h"

namespace ost {
namespace {

std::string NameOf(pthread_t thread) {
  char name[32] = {};
  pthread_getname_np(thread, name, sizeof(name));
  return name;
}

TEST(ThreadToolsTest, OnlyAThreadNamesItself) {
  std::thread::id mainId = std::this_thread::get_id();
  pthread_t mainHandle = pthread_self();
  std::string before = NameOf(mainHandle);
  std::thread other([mainId] { SetThreadName(mainId, "Fremd"); });
  other.join();
  EXPECT_EQ(NameOf(mainHandle), before);
  std::string inside;
  std::thread self([&inside] {
    SetThreadName(std::this_thread::get_id(), "TWorkThreadWithALongName");
    inside = NameOf(pthread_self());
  });
  self.join();
  EXPECT_EQ(inside, "TWorkThreadWith") << "cut to 15 bytes";
}

// A thread class as the program's thread classes are: a class name and the id of the thread it runs.
class TSlideInitializationThread : public TObject {
  OST_CLASS(TSlideInitializationThread, TObject)

 public:
  explicit TSlideInitializationThread(std::thread::id id) : id_(id) {}
  std::thread::id ThreadId() const { return id_; }

 private:
  std::thread::id id_;
};

TEST(ThreadToolsTest, ThreadsAreNamedAfterTheirClass) {
  std::string inside;
  std::thread self([&inside] {
    TSlideInitializationThread thread(std::this_thread::get_id());
    SetThreadNameToClassName(thread);
    inside = NameOf(pthread_self());
  });
  self.join();
  EXPECT_EQ(inside, "TSlideInitializ") << "the class name, cut to the 15 bytes Linux keeps";

  // An object for another thread names nothing: the main thread keeps its name.
  const std::string before = NameOf(pthread_self());
  std::thread other([] {});
  TSlideInitializationThread foreign(other.get_id());
  SetThreadNameToClassName(foreign);
  other.join();
  EXPECT_EQ(NameOf(pthread_self()), before);
}

TEST(ThreadToolsTest, PriorityIndexFromNiceValues) {
  // In a thread of its own: a lowered priority cannot always be raised again.
  if (getpriority(PRIO_PROCESS, 0) != 0) GTEST_SKIP() << "the tests run at a changed priority";
  int normal = -1, lowered = -1, between = -1;
  std::thread t([&] {
    normal = GetCurrentThreadPriorityIndex();
    SetThreadPriorityIndex(GetCurrentThreadHandle(), tpLower);
    lowered = GetCurrentThreadPriorityIndex();
    setpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadHandle()), 7);  // between table values
    between = GetCurrentThreadPriorityIndex();
  });
  t.join();
  EXPECT_EQ(normal, tpNormal);
  EXPECT_EQ(lowered, tpLower);
  EXPECT_EQ(between, tpNormal);
  EXPECT_ANY_THROW(GetThreadPriorityIndex(0x7FFFFFF0));
}

}  // namespace
}  // namespace ost
