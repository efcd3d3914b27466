// What the tray form needs of the user interface, free of any toolkit type so that the forms are
// tested without a display: the icon in the notification area with its menu and hint, the form's
// timer, the message boxes and the end of the event loop. The toolkit layer answers
// it (CreateTrayView, platform/ui/UiApplication.h); the view reports menu commands, timer ticks and
// icon clicks back to the form it serves.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"

namespace ost {

enum class TTrayCommand : std::uint8_t { Settings, Autostart, Pause, Next, Previous, About, Exit };

struct TTrayMenuItem {
  TTrayCommand Command = TTrayCommand::Exit;
  std::string Caption;
  bool Visible = true;
  bool Checkable = false;
  bool Checked = false;
  // A separator stands before the item (hidden with it).
  bool SeparatorBefore = false;
};

// What the form gives the view to report to.
class ITrayEvents : public IInterface {
  OST_INTERFACE(IInterface, "{7A3C1E52-9B04-4D6F-8E21-5C0B7D9A3F16}")
  virtual void ExecuteCommand(TTrayCommand command) = 0;
  virtual void TimerTick() = 0;
  virtual void IconClicked() = 0;
};

class ITrayView : public IInterface {
  OST_INTERFACE(IInterface, "{2F8E4B63-1D7A-4C95-A0B3-6E9C2D5F8A41}")
  // The icon with these menu items and this hint; False when the session has no notification
  // area (the program then runs without an icon).
  virtual bool ShowTray(const std::vector<TTrayMenuItem>& items, const std::string& hint,
                        const Ref<ITrayEvents>& events) = 0;
  // Replaces the menu items' captions, visibility and check marks and the hint.
  virtual void UpdateTray(const std::vector<TTrayMenuItem>& items, const std::string& hint) = 0;
  // The rendering animation of the icon, or its resting picture.
  virtual void SetIconAnimated(bool animated) = 0;
  // The form's timer: ticks every IntervalMs while enabled.
  virtual void SetTimer(bool enabled, std::uint32_t intervalMs) = 0;
  // A plain message box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // A message box with the error icon and OK (YesNo false) or Yes and No; True for Yes.
  virtual bool ShowError(const std::string& text, bool yesNo) = 0;
  // An information box with a caption (the about box).
  virtual void ShowInformation(const std::string& caption, const std::string& text) = 0;
  // Ends the event loop once the calls under way have returned.
  virtual void Quit() = 0;
  // Drops the events reference (the form goes).
  virtual void Detach() = 0;
};

}  // namespace ost
