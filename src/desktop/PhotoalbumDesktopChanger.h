// The wallpaper changer: decides when the desktop picture is renewed and which calendar page it
// shows, and renders it on a background thread so the tray program stays responsive.
//
// Every change reads today once (Today), picks the page whose date span holds it (FindPageForDate)
// and puts a request (page and day) into the render thread's request slot. The thread renders the
// page for that day with the picture engine at the size of the screen's work area, with that day
// highlighted, puts it on a black screen-sized picture when the work area is smaller (panels at the
// top or left leave a black band there), and hands it to the wallpaper setter. With no page for today the wallpaper is a white
// picture with a message. A change asked for while a page renders only replaces the request in the
// slot and returns at once; when the render ends the thread takes the newest request, so changes
// that came in between are served by one render of today's page.
//
// Events: OnChangeStarted when the changer becomes busy (a change asked for while idle), and
// OnChangeFinished once when it is idle again (no render running, none asked for): one pair per
// change, and changes asked for while one is under way join it. Render errors of our own
// (Exception) travel to the main thread as queued calls and are shown there in the error dialog
// (GetUserDialogs()->ShowError, which does not wait for the user), and so does, once per file, each
// picture file of a rendered page that cannot be opened (drawn as an empty box otherwise); every
// error is also written to stderr.
//
// Ticks are the system's 64-bit millisecond tick count, which goes on during suspend (replaceable
// for tests), so a change is due when now - LastChange >= Interval, whatever the uptime and however
// long the machine slept. A tick after the date changed under the program (a resume the next
// morning, a clock set forward) renders at once. The render thread runs at nice 19 (below). At the
// program's start the picture of today's page may be decoding already, on a worker started before
// the thread runs (StartPictureDecodeEarly), at the priority of the rest of the program's start; the
// first render of that page takes it.
//
// The page list is laid out again (the project's range moved to a new year) through the same slot
// (ChangeWithNewPages): the render thread runs the layout between two renders, when the project is
// its own, puts the new list in place, picks today's page from it and tells the main thread which
// page that is. Until then the main thread leaves the page list and the project alone, and changes
// asked for meanwhile let the thread pick the page.
//
// Threads: the changer belongs to the main thread (timer, tray commands, settings, closing), which
// never waits for the render thread, not even in Stop: Stop only cancels the render under way and
// drops the waiting one, and the thread itself makes sure that a render stopped so installs nothing.
// Once the thread runs, the project and the page list are the thread's to change: it lays the
// pages out again and applies the main thread's edits (ChangeAfterEdit) between two renders, and the
// main thread only reads them (it picks pages while no layout is pending). The user's calendars are
// read into the render's own copies of the project's event trees (TRenderEventTrees), which travel
// to the render as an argument, so the project stays as loaded. Long steps of a render look at its
// cancel flag inside them (platform/CancelScope.h): a calendar store's import, a picture's decoding,
// the wallpaper's helper processes; a layout gives up only at the changer's end.
//
// Only Shutdown waits for the thread, and only the end waits there: the destructor, which must not
// leave the thread running past the engine and project it reads, and which the program reaches after
// its event loop has ended (the render was cancelled when the form closed, so the wait is short). A
// class derived from the changer that overrides what the thread calls calls Shutdown in its own
// destructor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop/PrintWizardPictureEngine.h"
#include "desktop/ScreenInfoInt.h"
#include "framework/TimerManagerImp.h"
#include "imaging/Bitmap32Int.h"
#include "pages/CalendarDynamicEventTree.h"
#include "pages/CalendarPageRender.h"
#include "platform/FloatTypes.h"
#include "platform/Method.h"
#include "platform/Object.h"
#include "platform/TickCount.h"

namespace ost {

// A file a page or the start needs is missing.
inline constexpr const char* SFileNotFound = "Die Datei \"%s\" kann nicht gefunden werden.";
// A picture of the page that was not drawn (its box stays empty): the file and the reason.
inline constexpr const char* SPictureNotDrawn = "%s: das Bild kann nicht gezeichnet werden: %s";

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

// Answers a picture to install; False when it could not.
using TWallpaperSetter = std::function<bool(const Ref<IBitmap32>& bitmap)>;
// Lays the project out again (on the render thread) and answers the new page list.
using TPageListBuilder = std::function<TOwned<TRenderPageTemplateList>()>;

class TPhotoalbumDesktopChanger : public TDesktopChanger {
  OST_CLASS(TPhotoalbumDesktopChanger, TDesktopChanger)

 public:
  TPhotoalbumDesktopChanger();
  // Shutdown (without events), then frees the pages.
  ~TPhotoalbumDesktopChanger() override;

  // Change(1) when the interval has passed since the last change, or the day changed since.
  void Tick() override;
  // Whether the interval has passed since the last change.
  bool IntervalPassed();
  // Whether today is another day than the day of the last change.
  bool DayChangedSinceLastChange();
  // Renders today's page; Step does not change the choice. Returns at once.
  virtual void Change(std::int32_t step);
  // A change for which the render thread first lays the pages out again with Build (after the
  // render under way, if any), puts the list in place of Pages and picks today's page from it;
  // PageIndex follows when the thread reports it. Returns at once. A layout asked for again before
  // the thread took it replaces it; one a Stop drops runs in Stop.
  void ChangeWithNewPages(TPageListBuilder build);
  // A change for which the render thread first applies Edit to the project (between two renders,
  // when the project is its own), then renders today's page. Returns at once. Edits not yet taken
  // run in the order given, also when a newer change replaces theirs or a Stop drops its render.
  void ChangeAfterEdit(std::function<void()> edit);
  // Whether a layout asked for is not yet in place: the main thread reads neither Pages nor the
  // project meanwhile.
  bool PagesPending() const { return pagesPending_; }
  void SetInterval(std::uint32_t milliseconds);
  // The calendar page whose span holds Date, the last one ending at the project's end date; -1 when
  // none.
  virtual std::int32_t FindPageForDate(TDateTime date);
  // Puts a render of page PageIndex for Date into the request slot (replacing a waiting one) and
  // starts the thread when none runs.
  void StartRender(std::int32_t pageIndex, TDateTime date);
  // For the program's start, as soon as its documents are read: starts decoding, on a worker, the
  // picture of Date's page at the work area's size, which the first render of that page takes
  // instead of decoding it once more (what else the start does meanwhile, reading the settings and
  // handing the first change to the render thread, runs beside the decode). Nothing once the render
  // thread runs (the engine's settings, the project and the pages are the thread's then), nor
  // without pages, engine or screen; a failure is left to that render, which decodes and reports.
  void StartPictureDecodeEarly(TDateTime date);
  // Drops the waiting render, cancels the running one and returns at once; a render stopped so
  // installs nothing. A layout or edits the dropped request carried still run on the thread (the
  // pages must fit the range, the project carry the edit); PagesPending holds until that layout is
  // in place. Then OnChangeFinished when a change was under way.
  void Stop();
  // Ends the render thread and waits for it: a render under way is cancelled first, a waiting
  // request is dropped. A decode StartPictureDecodeEarly began that no render took is cancelled and
  // waited for too. Only for the end (destructors), never on the event path of the GUI. The next
  // change starts a new thread.
  void Shutdown();
  // Whether the render thread has nothing to do: no request waiting and none under way.
  bool ThreadIdle();
  // Whether a change is under way (between OnChangeStarted and OnChangeFinished).
  bool Busy() const { return busy_; }
  // Serves the main thread's queued calls until the changer is idle; False when TimeoutMs passed
  // first (a negative TimeoutMs: no limit). For console runs and tests: the program never waits for
  // a render.
  bool WaitForRender(int timeoutMs = -1);

  // Whether a page list is set: without one a change only moves the due time.
  virtual bool HasPages();
  // What the render thread calls. The number of pages; the render's own copies of the project's
  // calendar events read again before a render; page PageIndex drawn for Date at Width x Height
  // pixels and 96 dpi with those events by the engine (its settings set to that size in pixels,
  // RenderToBitmap; raises on failure; nil without pages, without the engine's settings or when
  // Cancel was set).
  virtual std::int32_t GetPageCount();
  virtual void PrepareRender();
  virtual Ref<IBitmap32> RenderPage(std::int32_t pageIndex, TDateTime date, std::int32_t width,
                                    std::int32_t height, const std::atomic<bool>& cancel);
  // The render thread's copies of the project's calendar events, as its last render read them; only
  // while the thread is idle.
  TCalendarEventTreeList& RenderEventTrees() { return eventTrees_.List(); }
  // The screen the picture is made for: Screen, else the installed one.
  Ref<IScreenInfo> GetScreen() const;

  // The project whose pages are shown is the engine's, and the engine draws them; the form owns the
  // engine and its settings, which the render thread sets before each render.
  TPrintWizardPictureEngine* Engine = nullptr;
  // The dated pages of the project, owned.
  TOwned<TRenderPageTemplateList> Pages;
  std::int32_t PageIndex = -1;
  std::uint32_t Interval = 300000;
  std::uint64_t LastChange = 0;
  std::uint64_t NextDue = 0;

  // Replaceable for tests and the tray program. The wallpaper setter installs the picture with the
  // global wallpaper setting.
  TTimerTickSource TickCount = &GetTickCount64;
  std::function<TDateTime()> Today;
  TWallpaperSetter SetWallpaper;
  Ref<IScreenInfo> Screen;
  // Whether the renders read the desktop's calendar store: a change then starts loading the store's
  // module at the main thread's priority. The main thread's value, set by the owner from what it
  // knows (before the first change from the project's trees, after an edit of the sources from the
  // edited values), never read from the trees, which the render thread changes.
  bool CalendarStoreRead = false;

 private:
  // The day (day number) of the last change; none before the first.
  std::optional<std::int64_t> lastChangeDay_;
  struct TRequest {
    std::int32_t PageIndex = -1;
    // The thread picks the page for Date itself (the page list is being replaced).
    bool ChoosePage = false;
    TDateTime Date = 0;
    // Lays the pages out again before the render; may be empty.
    TPageListBuilder Build;
    // Edits of the project, run first, in order.
    std::vector<std::function<void()>> Edits;
    // False: only the layout and the edits are left (a Stop dropped the render).
    bool Render = true;
    // The count of Stops when the thread took the request: a later Stop keeps it from installing.
    std::uint64_t Stops = 0;
    // The main thread's layout generation when the request was made.
    std::uint64_t Generation = 0;
  };
  // What the main thread and the render thread share; queued calls hold it, so they find the
  // changer gone (Owner nil) instead of a freed changer.
  struct TShared {
    std::mutex Lock;
    std::condition_variable Wake;
    std::optional<TRequest> Request;
    bool Rendering = false;
    bool Quit = false;
    // Counts the Stops.
    std::uint64_t Stops = 0;
    // The render under way is to stop (set by Stop and Shutdown, cleared when a request is taken).
    std::atomic<bool> Cancel{false};
    // The thread is to end (Shutdown): also a layout under way gives up.
    std::atomic<bool> Quitting{false};
    // Read and written on the main thread only.
    TPhotoalbumDesktopChanger* Owner = nullptr;
  };

  // The due time moved on and today read, once for the whole change.
  TDateTime BeginChange();
  void PutRequest(TRequest request);
  void ThreadMain();
  void Execute(TRequest& request);
  // On the render thread: the pages laid out again and put in place; a failure keeps the old ones.
  void ReplacePages(const TPageListBuilder& build);
  // On the render thread: whether no Stop came since it took Request.
  bool StillWanted(const TRequest& request);
  // On the main thread, queued by the render thread: the page it picked for the layout of
  // Generation.
  void PageChosen(std::uint64_t generation, std::int32_t pageIndex);
  // On the render thread: each picture file of the page that cannot be opened, the first time (in
  // a message and on stderr); then each picture the last render could not draw that is not said
  // yet (a name the page holds that no file answers, such as a package's entry beside the bare
  // program, a damaged picture), on stderr with the reason.
  void ReportMissingFiles(std::int32_t pageIndex);
  // On the main thread, queued by the render thread when it found no further request.
  void RenderIdle();
  // The engine's settings set to a page of Width x Height pixels at the calendar pages' resolution;
  // nil without them.
  TPrintWizardPictureEngineProperties* SetEnginePageSize(std::int32_t width, std::int32_t height);

  std::shared_ptr<TShared> shared_;
  std::thread thread_;
  bool busy_ = false;
  bool pagesPending_ = false;
  // Counts the layouts asked for; a report of an older one changes nothing.
  std::uint64_t pagesGeneration_ = 0;
  // The render thread's (one thread at a time): the missing files it has reported, and its own
  // copies of the project's calendar events.
  std::set<std::string> reportedFiles_;
  TRenderEventTrees eventTrees_;
  // The render thread's: the pictures its last render could not draw.
  std::vector<TUndrawnPicture> undrawn_;
};

// A white Width x Height picture with Text in 50-point Arial, centred both ways and word-wrapped;
// nil when it cannot be made (an empty or too large size).
Ref<IBitmap32> CreateMessageBitmap(std::int32_t width, std::int32_t height, const std::string& text);

}  // namespace ost
