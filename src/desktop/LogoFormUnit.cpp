/*
 * Implements the logo form's picture loading, size and timing, and keeps the installed logo
 * window. ShowLogo builds a form, loads its picture and hands it to the window. The window reports
 * activation through Activated and polls TimerTick, while WaitUntilShown polls DisplayTimePassed.
 * All times are LogoTickCount milliseconds of a steady clock, so they do not jump when the wall
 * clock is changed.
 */
#include "desktop/LogoFormUnit.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "framework/ApplicationInfoInt.h"
#include "framework/DirManagerInt.h"
#include "imaging/Bitmap32Imp.h"
#include "platform/GlobalReference.h"

namespace ost {

namespace {

TGlobalReference<ILogoWindow>& InstalledLogoWindow() {
  static TGlobalReference<ILogoWindow> window;
  return window;
}

}  // namespace

std::uint64_t LogoTickCount() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void TLogoForm::LoadPicture(const Ref<IBitmap32>& graphic) {
  // Cleared first so that a failed load below leaves no older picture behind.
  Picture = nullptr;
  if (graphic) {
    Picture = graphic;
    return;
  }
  try {
    Ref<IApplicationInfo> info = FindApplicationInfo();
    Ref<IDirManager> dirs = GetDirManager();
    if (!info || !dirs) return;
    Ref<IBitmap32> picture = NewBitmap32();
    picture->LoadFromFile(dirs->GetDir("HomeDir", HInstance()) + info->GetLogoFileName());
    // An empty bitmap counts as no picture, so WindowSize falls back to kLogoEmptySize.
    if (!picture->Empty()) Picture = picture;
  } catch (const std::exception&) {
    Picture = nullptr;
  }
}

TSize TLogoForm::WindowSize() const {
  if (!Picture) return kLogoEmptySize;
  // A border adds one pixel on each side. For example, a 300×100 picture with a border and a
  // visible 20-pixel panel gives 302×122.
  const std::int32_t border = HasBorder ? 2 : 0;
  return {Picture->GetWidth() + border,
          Picture->GetHeight() + border + (ExtraPanelVisible ? ExtraPanelHeight : 0)};
}

void TLogoForm::Activated(std::uint64_t now) {
  // Only the first activation counts; later activations do not restart the display time.
  if (Started) return;
  Started = true;
  StartTick = now;
}

bool TLogoForm::TimerTick(std::uint64_t now) const {
  // The time must be strictly more than DisplayTime. With DisplayTime 4000 and StartTick 1000, a
  // tick at 5000 keeps the window open and a tick at 5100 closes it. A DisplayTime of 0 stops the
  // timer, so only a click closes the window.
  return TimerRunning() && Started && now - StartTick > static_cast<std::uint64_t>(DisplayTime);
}

bool TLogoForm::DisplayTimePassed(std::uint64_t now) const {
  // Negative display times count as zero here, so a started form with DisplayTime -1 has passed at
  // once.
  return Started && now - StartTick >= static_cast<std::uint64_t>(std::max<std::int32_t>(DisplayTime, 0));
}

Ref<ILogoWindow> GetLogoWindow() { return InstalledLogoWindow().Get(); }

void SetLogoWindow(Ref<ILogoWindow> window) {
  ReportHookSet(kLogoWindowHook, static_cast<bool>(window));
  InstalledLogoWindow().Set(std::move(window));
}

std::shared_ptr<TLogoForm> ShowLogo(bool modal, std::int32_t displayTime, const Ref<IBitmap32>& graphic,
                                    bool freeOnClose) {
  auto form = std::make_shared<TLogoForm>();
  form->DisplayTime = displayTime;
  form->FreeOnClose = freeOnClose;
  Ref<ILogoWindow> window = GetLogoWindow();
  // Without a window the picture is never loaded. A caller without FreeOnClose still gets a form
  // that is never activated.
  if (!window) return freeOnClose ? nullptr : form;
  form->LoadPicture(graphic);
  window->Show(form, modal);
  return freeOnClose ? nullptr : form;
}

void WaitUntilShown(TLogoForm& form) {
  Ref<ILogoWindow> window = GetLogoWindow();
  // A form that was never activated ends the wait at once. Otherwise events are handled between
  // sleeps so that the window can activate, tick and close.
  while (form.Started && !form.DisplayTimePassed(LogoTickCount())) {
    if (window) window->ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(kLogoWaitStep));
  }
}

}  // namespace ost
