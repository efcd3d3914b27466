// A per-thread cancel flag for long steps deep below the code that decides to stop them: a render
// thread sets the scope around a piece of work, and the steps inside it that can take long (a
// helper process, a calendar store's import, a picture's decoding) look at it and give up early.
// Code that runs without a scope is never cancelled.
//
// Threads: the scope and ThreadCancelled belong to the calling thread; the flag itself is set by
// any thread.
#pragma once

#include <atomic>
#include <exception>

namespace ost {

// While it lives, ThreadCancelled on the creating thread answers Cancel's value. Scopes nest; the
// innermost one counts.
class TCancelScope {
 public:
  explicit TCancelScope(const std::atomic<bool>* cancel);
  ~TCancelScope();
  TCancelScope(const TCancelScope&) = delete;
  TCancelScope& operator=(const TCancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// Whether the calling thread's work was asked to stop; False outside a scope.
bool ThreadCancelled();
// The flag of the calling thread's innermost scope (nil outside one), for a worker thread it starts
// for the same work to open a scope of its own with.
const std::atomic<bool>* ThreadCancelFlag();

// Raised by a step that gave up because its work was cancelled; no error to show anyone.
class ECancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "abgebrochen"; }
};

}  // namespace ost
