// The logo window the start-up can show: a borderless window on top of the others with the product's
// logo picture (the program folder's logo file, or a picture given), closing itself after its display
// time or at a click. Its timing and size are kept here without a toolkit; the tray program installs
// the window that shows it (SetLogoWindow). The program starts with the logo switched off.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/Bitmap32Int.h"
#include "platform/Geometry.h"
#include "platform/HookId.h"
#include "platform/Interface.h"

namespace ost {

inline constexpr std::uint32_t kLogoTimerInterval = 100;      // milliseconds
inline constexpr std::int32_t kLogoDefaultDisplayTime = 4000;  // milliseconds
inline constexpr std::uint32_t kLogoWaitStep = 50;             // milliseconds
inline constexpr const char* kLogoMissingText = "Logo konnte nicht geladen werden";
// The window's size when there is no picture.
inline constexpr TSize kLogoEmptySize{320, 120};

// Milliseconds of a steady clock.
std::uint64_t LogoTickCount();

class TLogoForm {
 public:
  // Picture := Graphic, or the logo file GetLogoFileName from the folder "HomeDir" without one (nil
  // when it does not load).
  void LoadPicture(const Ref<IBitmap32>& graphic);
  // The picture's size, 2 more each way with a border and the extra panel's height below when it is
  // shown; kLogoEmptySize without a picture.
  TSize WindowSize() const;
  bool TimerRunning() const { return DisplayTime != 0; }
  // The first activation starts the display time.
  void Activated(std::uint64_t now);
  // The timer's tick: True when the window is to close (more than DisplayTime since the start).
  bool TimerTick(std::uint64_t now) const;
  // Whether DisplayTime has passed since the start (a window never activated has not started).
  bool DisplayTimePassed(std::uint64_t now) const;

  std::int32_t DisplayTime = kLogoDefaultDisplayTime;
  std::uint64_t StartTick = 0;
  bool Started = false;
  Ref<IBitmap32> Picture;
  bool HasBorder = false;
  bool FreeOnClose = false;
  bool ExtraPanelVisible = false;
  std::int32_t ExtraPanelHeight = 0;
};

// The window that shows a logo form.
class ILogoWindow : public IInterface {
  OST_INTERFACE(IInterface, "{E2B85F03-7C41-4A9D-8D16-90F3C5A7B2E8}")
  // Shows Form at its window size, centred; without a picture white with kLogoMissingText in black at
  // (2, 2). Reports its first activation, ticks kLogoTimerInterval while Form's timer runs and closes
  // when a tick or a click says so. Modal: returns when it closed. The window holds Form while open.
  virtual void Show(const std::shared_ptr<TLogoForm>& form, bool modal) = 0;
  // Handles pending window events (WaitUntilShown waits with it).
  virtual void ProcessEvents() = 0;
};

Ref<ILogoWindow> GetLogoWindow();
inline constexpr THookId kLogoWindowHook{"SetLogoWindow"};
void SetLogoWindow(Ref<ILogoWindow> window);

// Creates a logo form with DisplayTime, Graphic (or the logo file) and FreeOnClose and shows it in the
// installed window (nothing is shown without one). The form is answered unless FreeOnClose gave it
// to the window.
std::shared_ptr<TLogoForm> ShowLogo(bool modal, std::int32_t displayTime, const Ref<IBitmap32>& graphic,
                                    bool freeOnClose);
// Waits in steps of kLogoWaitStep, handling window events, until Form's display time has passed.
void WaitUntilShown(TLogoForm& form);

}  // namespace ost
