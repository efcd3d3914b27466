// The few dialogs that code below the user interface must show: the shared wait window (a small
// window with a text that stays while a long operation runs), a plain message box and an error
// message. The tray program installs its windows with SetUserDialogs; until then (console runs,
// tests) the default writes messages and errors to stderr, so that none is lost, and shows no wait
// window.
//
// Threads: GetUserDialogs and SetUserDialogs may be called from any thread; the dialogs themselves
// belong to the main thread.
#pragma once

#include <string>

#include "platform/HookId.h"
#include "platform/Interface.h"
#include "platform/Object.h"

namespace ost {

class IUserDialogs : public IInterface {
  OST_INTERFACE(IInterface, "{A0241381-D63F-43E4-BB7F-F5785AF39111}")
  // Shows the wait window with Text (and Caption, when not empty) until HideWaitWindow.
  virtual void ShowWaitWindow(const std::string& text, const std::string& caption) = 0;
  virtual void HideWaitWindow() = 0;
  // A plain message box with an OK button; returns when the user closed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // A message dialog with the error icon, Text and an OK button. Returns at once: the dialog stays
  // open in the main thread's own event loop (no nested one, so nothing waits for the user).
  virtual void ShowError(const std::string& text) = 0;
};

// The dialogs of a process without windows: a message or an error is one line (or its lines) on
// stderr; the wait window shows nothing.
class TConsoleUserDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TConsoleUserDialogs, TInterfacedObject)

 public:
  void ShowWaitWindow(const std::string&, const std::string&) override {}
  void HideWaitWindow() override {}
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
};

// The installed dialogs, or the console's when none are installed.
Ref<IUserDialogs> GetUserDialogs();
// Installs Dialogs; nil goes back to the console's.
inline constexpr THookId kUserDialogsHook{"SetUserDialogs"};
void SetUserDialogs(Ref<IUserDialogs> dialogs);

}  // namespace ost
