// Only one instance of the program changes the wallpaper. At start-up (an after-initialization
// step) the new instance tries to take the instance lock "Desktop_" + the internal product name (the
// same in every language, so instances in different languages meet); when another instance holds
// it, the user is asked whether the running one is to end in favour of the new one:
//   Yes: the running instance is asked through the instance socket to save and quit
//        (platform/desktop/InstanceChannel.h); the new one waits for its lock and goes on (at once
//        and without the lock when the running one does not answer or refuses).
//   No:  the new instance ends at once, before it renders or writes anything.
// The instance that goes on answers close requests of later instances through its close handler,
// which the program sets (its main form saves its settings and quits).
//
// Threads: the check runs on the main thread during start-up; a close request is handed to the main
// thread (QueueOnMainThread) and answered without waiting for the program's end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/HookId.h"
#include "platform/Interface.h"
#include "platform/Object.h"

namespace ost {

inline constexpr const char* SProgramAlreadyRunning =
    "%s läuft bereits. Wollen Sie das bereits laufende Programm %s beenden und das neu erstellte installieren?";
inline constexpr const char* kInstanceLockPrefix = "Desktop_";
// How long a new instance waits for the running one to answer and to end.
inline constexpr std::chrono::milliseconds kCloseAnswerLimit{5000};
inline constexpr std::chrono::milliseconds kOldInstanceEndLimit{15000};

// The Yes/No question; the tray program installs the dialog.
class ISingleInstanceQuestion : public IInterface {
  OST_INTERFACE(IInterface, "{5E0B8A52-2C77-4B1B-9C0E-6F3F2A7D1C44}")
  // True for Yes.
  virtual bool AskCloseRunningInstance(const std::string& text) = 0;
};

// Nobody to ask (console runs): the running instance is left alone.
class TDeclineSingleInstanceQuestion : public Implements<TInterfacedObject, ISingleInstanceQuestion> {
  OST_CLASS(TDeclineSingleInstanceQuestion, TInterfacedObject)
 public:
  bool AskCloseRunningInstance(const std::string&) override { return false; }
};

// Nil goes back to the declining default.
inline constexpr THookId kSingleInstanceQuestionHook{"SetSingleInstanceQuestion"};
void SetSingleInstanceQuestion(Ref<ISingleInstanceQuestion> question);
Ref<ISingleInstanceQuestion> GetSingleInstanceQuestion();

// What ends the instance after "No": by default the process ends at once with exit code 0, without
// running anything that could save or write (tests put a recorder here). Nil restores the default.
inline constexpr THookId kSingleInstanceTerminateHook{"SetSingleInstanceTerminate"};
void SetSingleInstanceTerminate(std::function<void()> terminate);

// What the running instance does when a later one asks it to quit: save and close, run on the main
// thread. Without a handler close requests are refused. A request already queued for the main thread
// runs the handler set when it runs, so after the handler is removed (nil) no queued request
// reaches what it pointed to.
inline constexpr THookId kSingleInstanceCloseHandlerHook{"SetSingleInstanceCloseHandler"};
void SetSingleInstanceCloseHandler(std::function<void()> onClose);

enum class TInstanceCheck {
  Alone,     // no other instance ran
  TookOver,  // the user chose Yes: the old instance was asked to quit
  Declined,  // the user chose No: this instance ends
  NoLock,    // the lock could not be made (no runtime folder): the instance runs unchecked
};

// The check of the after-initialization step, with the lock name "Desktop_" + InternalName and the
// question's text made from CompanyName and ProductName. On Declined the terminate action has run.
// The instance that goes on keeps the lock and answers close requests until
// FinalizeSingleInstanceModule.
TInstanceCheck CheckSingleInstance(const std::string& internalName, const std::string& companyName,
                                   const std::string& productName);

// The module's start-up queues the check (with the product names of platform/desktop/ProductNames.h)
// as an after-initialization step; the end lets go of the lock and the socket.
void InitSingleInstanceModule();
void FinalizeSingleInstanceModule();

}  // namespace ost
