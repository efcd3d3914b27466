// Helpers every thread class uses: naming a thread for debuggers and reading its priority as an index
// into the seven priority classes, so that worker threads can run at their caller's priority.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

namespace ost {

// The seven priority classes in index order. Linux has no per-thread priority classes for normal
// threads; each class is a nice value of the thread instead.
enum TThreadPriorityIndex : int {
  tpIdle = 0, tpLowest = 1, tpLower = 2, tpNormal = 3, tpHigher = 4, tpHighest = 5, tpTimeCritical = 6
};
inline constexpr int kThreadNiceValues[7] = {19, 10, 5, 0, -5, -10, -20};

// The kernel id of the calling thread (the handle the priority routines take).
pid_t GetCurrentThreadHandle();

// Names the calling thread (debuggers and `top -H` show it; Linux keeps at most 15 bytes). A call that
// names another thread does nothing: only a thread may name itself.
void SetThreadName(std::thread::id thread, std::string_view name);
void SetCurrentThreadName(std::string_view name);

// A thread class: it tells its class name and the id of the thread it runs.
template <class T>
concept ThreadObject = requires(const T& thread) {
  { thread.ClassName() } -> std::convertible_to<std::string_view>;
  { thread.ThreadId() } -> std::convertible_to<std::thread::id>;
};

// Names the calling thread after the class of Thread when Thread runs the calling thread (a thread
// class calls it first thing in its run function); otherwise nothing happens.
template <ThreadObject T>
void SetThreadNameToClassName(const T& thread) {
  SetThreadName(thread.ThreadId(), thread.ClassName());
}

// The index (0 to 6) of the thread's nice value; 3 (normal) when the value is none of the table's.
// Raises EThread "Thread-Fehler: %s (%d)" when the thread does not exist.
int GetThreadPriorityIndex(pid_t thread);
int GetCurrentThreadPriorityIndex();

// Sets the thread's nice value from the index. Lowering the nice value (raising the priority) needs
// privileges; when they are missing the thread keeps its value and False is answered.
bool SetThreadPriorityIndex(pid_t thread, int index);

}  // namespace ost
