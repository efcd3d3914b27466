// What the tray form needs of the user interface, free of any toolkit type so that the forms are
// tested without a display: the icon in the notification area with its menu and hint, the form's
// timer, the message boxes and the end of the event loop. The toolkit layer answers
// it (CreateTrayView, platform/ui/UiApplication.h); the view reports menu commands, timer ticks and
// icon clicks back to the form it serves.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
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

// The refresh settings as the settings dialog edits them. The dialog shows Interval as minutes and
// seconds (SplitRefreshInterval) and stores the edits back (JoinRefreshInterval); Defaults, when set,
// answers the values of the "Standardwerte" button.
struct TRefreshSettingsEdit {
  std::string Caption;
  std::int32_t Interval = 0;  // milliseconds
  std::uint8_t Mode = 0;      // 0 at the interval, 1 at program start, 2 not automatically
  // Whether mode 2 is offered (a stored mode 2 is shown all the same).
  bool OfferNoAutoChange = false;
  // The least interval the dialog accepts (milliseconds).
  std::int32_t MinInterval = 60000;
  std::function<void(TRefreshSettingsEdit&)> Defaults;
};

inline void SplitRefreshInterval(std::int32_t interval, std::int32_t& minutes, std::int32_t& seconds) {
  minutes = interval / 60000;
  seconds = (interval / 1000) % 60;
}
inline std::int32_t JoinRefreshInterval(std::int32_t minutes, std::int32_t seconds) {
  return minutes * 60000 + seconds * 1000;
}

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
  // The settings dialog, modal and on top; True when the user confirmed it (Edit then holds the
  // values).
  virtual bool EditRefreshSettings(TRefreshSettingsEdit& edit) = 0;
  // An information box with a caption (the about box).
  virtual void ShowInformation(const std::string& caption, const std::string& text) = 0;
  // The screen point where notices about the icon stand (the icon's centre); False without an icon.
  virtual bool GetIconPoint(TPoint& point) {
    static_cast<void>(point);
    return false;
  }
  // Ends the event loop once the calls under way have returned.
  virtual void Quit() = 0;
  // Drops the events reference (the form goes).
  virtual void Detach() = 0;
};

}  // namespace ost
