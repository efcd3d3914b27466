/*
 * Wraps the Linux thread calls: the kernel id of the calling thread, naming that thread, and
 * reading or setting a thread's nice value as an index into kThreadNiceValues.
 */
#include "framework/ThreadTools.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/SysUtils.h"

namespace ost {

namespace {
class EThread : public Exception {
 public:
  using Exception::Exception;
};
}  // namespace

// With PRIO_PROCESS, getpriority and setpriority take this kernel thread id and act on that one
// thread.
pid_t GetCurrentThreadHandle() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void SetCurrentThreadName(std::string_view name) {
  // The kernel keeps 15 bytes and a terminating zero; longer names are cut, never refused.
  std::string shortName(name.substr(0, 15));
  ::pthread_setname_np(::pthread_self(), shortName.c_str());
}

void SetThreadName(std::thread::id thread, std::string_view name) {
  if (thread == std::this_thread::get_id()) SetCurrentThreadName(name);
}

int GetThreadPriorityIndex(pid_t thread) {
  // -1 is a valid nice value, so only a changed errno tells a failure.
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (nice == -1 && errno != 0) {
    int code = errno;
    throw EThread(Format("Thread-Fehler: %s (%d)", {std::strerror(code), std::to_string(code)}));
  }
  // Nice 5 gives index 2; nice 3, which no class holds, gives tpNormal.
  for (int i = 0; i < 7; ++i)
    if (kThreadNiceValues[i] == nice) return i;
  return tpNormal;
}

int GetCurrentThreadPriorityIndex() { return GetThreadPriorityIndex(GetCurrentThreadHandle()); }

bool SetThreadPriorityIndex(pid_t thread, int index) {
  if (index < 0 || index > 6) return false;
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kThreadNiceValues[index]) == 0;
}

}  // namespace ost
