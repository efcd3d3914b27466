/*
 * Keeps one running instance per internal product name: CheckSingleInstance takes the instance
 * channel's lock, or asks the installed question whether the holder is to close, and the instance
 * that goes on stores the channel in the shared state and listens for close requests on it. The
 * question, the terminate action, the close handler and the channel all live in one function-local
 * static behind one mutex. Each reader copies a hook out under the lock and calls it after
 * releasing it. InitSingleInstanceModule queues the check after initialization;
 * FinalizeSingleInstanceModule takes the channel out and destroys it.
 */
#include "desktop/SingleInstance.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>

#include "framework/AfterInitialization.h"
#include "framework/Logging.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/SysUtils.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/desktop/ProductNames.h"

namespace ost {
namespace {

struct TInstanceState {
  std::mutex Lock;
  Ref<ISingleInstanceQuestion> Question;
  std::function<void()> Terminate;
  std::function<void()> OnClose;
  std::unique_ptr<TInstanceChannel> Channel;
};

// Built on the first call, so every hook setter and the check share one state whatever the order
// of static initialization.
TInstanceState& State() {
  static TInstanceState state;
  return state;
}

// Goes to stderr as well as to the log, so a console run sees why the check was skipped.
void LogProblem(const std::string& text) {
  Log::Warning("SingleInstance", "%s", text);
  std::cerr << "Einzelinstanz: " << text << '\n';
}

// _exit runs no atexit handlers or static destructors, so buffered C output is flushed first or it
// would be lost.
void EndNow() {
  std::fflush(nullptr);
  ::_exit(0);
}

std::function<void()> CurrentCloseHandler() {
  std::lock_guard lock(State().Lock);
  return State().OnClose;
}

// The close handler of the running instance: the program's handler on the main thread. The queued
// call looks the handler up when it runs, not when it is queued: a program that removes its handler
// before its form goes must not be reached through a copy still waiting in the queue.
bool QueueClose() {
  // Checked before queueing: false tells the channel's listener that no handler is set.
  if (!CurrentCloseHandler()) return false;
  QueueOnMainThread([] {
    if (const std::function<void()> onClose = CurrentCloseHandler()) onClose();
  });
  return true;
}

void RunQueuedCheck() {
  TProductNames names;
  // Without product names no lock is taken and the instance runs unchecked.
  if (!GetProductNames(names)) return LogProblem("die Produktnamen sind nicht bekannt");
  CheckSingleInstance(names.InternalName, names.CompanyName, names.ProductName);
}

}  // namespace

void SetSingleInstanceQuestion(Ref<ISingleInstanceQuestion> question) {
  ReportHookSet(kSingleInstanceQuestionHook, static_cast<bool>(question));
  std::lock_guard lock(State().Lock);
  State().Question = std::move(question);
}

Ref<ISingleInstanceQuestion> GetSingleInstanceQuestion() {
  std::lock_guard lock(State().Lock);
  if (State().Question) return State().Question;
  return Make<TDeclineSingleInstanceQuestion>();
}

void SetSingleInstanceTerminate(std::function<void()> terminate) {
  ReportHookSet(kSingleInstanceTerminateHook, static_cast<bool>(terminate));
  std::lock_guard lock(State().Lock);
  State().Terminate = std::move(terminate);
}

void SetSingleInstanceCloseHandler(std::function<void()> onClose) {
  ReportHookSet(kSingleInstanceCloseHandlerHook, static_cast<bool>(onClose));
  std::lock_guard lock(State().Lock);
  State().OnClose = std::move(onClose);
}

TInstanceCheck CheckSingleInstance(const std::string& internalName, const std::string& companyName,
                                   const std::string& productName) {
  auto channel = std::make_unique<TInstanceChannel>(kInstanceLockPrefix + internalName);
  TInstanceCheck result = TInstanceCheck::Alone;
  if (!channel->IsUsable()) {
    LogProblem("die Instanzsperre kann nicht angelegt werden (Laufzeitordner)");
    return TInstanceCheck::NoLock;
  }
  if (!channel->TryOwn()) {
    const std::string text = companyName + " " + productName;
    // The name fills both %s of the question, hence the two copies.
    if (!GetSingleInstanceQuestion()->AskCloseRunningInstance(Format(Tr(SProgramAlreadyRunning), {text, text}))) {
      std::function<void()> terminate;
      {
        std::lock_guard lock(State().Lock);
        terminate = State().Terminate;
      }
      (terminate ? terminate : EndNow)();
      // Reached only when the terminate action returns, as a test recorder does; EndNow never
      // returns.
      return TInstanceCheck::Declined;
    }
    std::string error;
    if (!channel->RequestClose(kCloseAnswerLimit, error)) {
      // It will not quit: this instance goes on beside it, as the user chose, without the lock.
      LogProblem(error);
      return TInstanceCheck::TookOver;
    }
    if (!channel->WaitToOwn(kOldInstanceEndLimit)) {
      LogProblem("die laufende Instanz hat nicht geendet; diese läuft ohne Sperre weiter");
      return TInstanceCheck::TookOver;
    }
    // The old instance has let go of the lock; from here the path is the same as Alone, except for
    // the result.
    result = TInstanceCheck::TookOver;
  }
  std::string error;
  // A failed listen is only logged: the instance keeps the lock but cannot be asked to close.
  if (!channel->Listen(QueueClose, error)) LogProblem(error);
  std::lock_guard lock(State().Lock);
  State().Channel = std::move(channel);
  return result;
}

void InitSingleInstanceModule() { GetAfterInitialization()->AddProc(&RunQueuedCheck); }

void FinalizeSingleInstanceModule() {
  std::unique_ptr<TInstanceChannel> channel;
  {
    std::lock_guard lock(State().Lock);
    channel = std::move(State().Channel);
  }
  // The channel is destroyed after the state's mutex is released, so its destructor runs without
  // holding it.
  channel.reset();
}

}  // namespace ost
