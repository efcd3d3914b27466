// The wallpaper changer: decides when the desktop picture is renewed and which calendar page it
// shows, and renders it on a background thread so the tray program stays responsive.
//
// Every change picks the page whose date span holds today (FindPageForDate) and starts one
// TChangeBackgroundThread, after waiting for the one before. The thread renders the page at the size
// of the screen's work area, puts it on a black screen-sized picture when the work area is smaller
// (panels at the top or left leave a black band there), and hands it to the wallpaper setter. With no
// page for today the wallpaper is a white picture with a message.
//
// Ticks are the system's 64-bit millisecond tick count, which goes on during suspend (replaceable
// for tests), so a change is due when now - LastChange >= Interval, whatever the uptime and however
// long the machine slept. A tick after the date changed under the program (a resume the next
// morning, a clock set forward) renders at once. The render thread runs at idle priority.
//
// Threads: the changer belongs to the main thread (timer, tray commands, closing). The render thread
// reads the changer's page list and renderer, writes the engine's picture size, the project's
// calendar events and the page's highlighted day (RenderPage), and reports back on the main thread
// (Synchronize), so WaitForRender serves the main thread's calls while it waits. The main thread
// changes none of these while a render runs: it stops the changer first. A change asked for while the changer
// waits for its thread (a call served during that wait) is dropped: the change under way renders
// today's page anyway.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/PrintWizardPictureEngine.h"
#include "desktop/ScreenInfoInt.h"
#include "framework/TimerManagerImp.h"
#include "imaging/Bitmap32Int.h"
#include "platform/FloatTypes.h"
#include "platform/Method.h"
#include "platform/Object.h"
#include "platform/TickCount.h"

namespace ost {

inline constexpr const char* SNoMatchingPage =
    "Keine passende Seite zum Anzeigen gefunden!\r\n\r\nEvtl. gibt es keine Kalenderseite, für das aktuelle Datum.";

using TChangerEvent = TMethod<void(TObject* sender)>;

class TDesktopChanger : public TObject {
  OST_CLASS(TDesktopChanger, TObject)

 public:
  virtual void Tick() = 0;
  void DoChangeStarted();
  void DoChangeFinished();

  TChangerEvent OnChangeStarted;
  TChangerEvent OnChangeFinished;
};

class TPhotoalbumDesktopChanger;

// The render thread of one change. Created by StartRender, freed by the next WaitForRender.
class TChangeBackgroundThread {
 public:
  TChangeBackgroundThread(TPhotoalbumDesktopChanger* changer, std::int32_t pageIndex);
  virtual ~TChangeBackgroundThread();

  // Starts the thread at idle priority.
  void Resume();
  // Waits for the thread's end (after Done).
  void Join();
  bool Done() const { return done_.load(); }

  TPhotoalbumDesktopChanger* const Changer;
  const std::int32_t PageIndex;
  std::function<void()> OnDone;

 protected:
  // Renders, places and installs the picture, then reports Done on the main thread, whatever happened
  // before.
  virtual void Execute();

 private:
  void Run();
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Answers a picture to install; False when it could not.
using TWallpaperSetter = std::function<bool(const Ref<IBitmap32>& bitmap)>;

class TPhotoalbumDesktopChanger : public TDesktopChanger {
  OST_CLASS(TPhotoalbumDesktopChanger, TDesktopChanger)

 public:
  TPhotoalbumDesktopChanger();
  // Waits for a running render, then frees the pages.
  ~TPhotoalbumDesktopChanger() override;

  // Change(1) when the interval has passed since the last change, or the day changed since.
  void Tick() override;
  // Whether the interval has passed since the last change.
  bool IntervalPassed();
  // Whether today is another day than the day of the last change.
  bool DayChangedSinceLastChange();
  // Renders today's page; Step does not change the choice.
  virtual void Change(std::int32_t step);
  void SetInterval(std::uint32_t milliseconds);
  // The calendar page whose span holds Date, the last one ending at the project's end date; -1 when
  // none.
  virtual std::int32_t FindPageForDate(TDateTime date);
  void StartRender(std::int32_t pageIndex);
  // Serves the main thread's calls until the thread is done, then frees it.
  void WaitForRender();
  void Stop() { WaitForRender(); }

  // Whether a page list is set: without one a change only moves the due time.
  virtual bool HasPages();
  // What the render thread calls. The number of pages; the page rendered at Width x Height pixels
  // at 96 dpi by the engine, after the project's calendar events were computed again (raises on
  // failure; nil without an engine).
  virtual std::int32_t GetPageCount();
  virtual Ref<IBitmap32> RenderPage(std::int32_t pageIndex, std::int32_t width, std::int32_t height);
  // The screen the picture is made for: Screen, else the installed one.
  Ref<IScreenInfo> GetScreen() const;

  // Renders the pages; the form owns it.
  TPrintWizardPictureEngine* Engine = nullptr;
  // The dated pages of the project, owned.
  TOwned<TRenderPageTemplateList> Pages;
  std::int32_t PageIndex = -1;
  std::uint32_t Interval = 300000;
  std::uint64_t LastChange = 0;
  std::uint64_t NextDue = 0;
  std::unique_ptr<TChangeBackgroundThread> Thread;

  // Replaceable for tests and the tray program. The wallpaper setter installs the picture with the
  // global wallpaper setting.
  TTimerTickSource TickCount = &GetTickCount64;
  std::function<TDateTime()> Today;
  TWallpaperSetter SetWallpaper;
  Ref<IScreenInfo> Screen;

 private:
  bool waiting_ = false;
  // The day (day number) of the last change; none before the first.
  std::optional<std::int64_t> lastChangeDay_;
};

// The page whose span holds X, searched from the last page down. PageDates holds each page's date,
// or nothing for a page that is no calendar page; End is the project's end date. A page's span runs
// from its own date to the next calendar page's date (the later page wins the shared day), the last
// one's to End. -1 when no span holds X.
std::int32_t FindPageForDate(const std::vector<std::optional<TDateTime>>& pageDates, TDateTime end, TDateTime x);

// Switches the highlight of Today on in every element of the page item that offers one (the calendar
// grid), so that the page shows the day it is drawn on; an element whose user forbids the highlight
// keeps it off.
void SetPageDate(TRenderPageTemplateListItem& item, TDateTime today);

// A white Width x Height picture with Text in 50-point Arial, centred both ways and word-wrapped;
// nil when it cannot be made (an empty or too large size).
Ref<IBitmap32> CreateMessageBitmap(std::int32_t width, std::int32_t height, const std::string& text);

}  // namespace ost
