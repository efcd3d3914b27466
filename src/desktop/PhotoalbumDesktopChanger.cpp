#include "desktop/PhotoalbumDesktopChanger.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "desktop/WallpaperSetter.h"
#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Text.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageElementCustomImage.h"
#include "platform/CancelScope.h"
#include "platform/FailureReport.h"
#include "platform/GlobalReference.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/SysUtils.h"
#include "platform/UserDialogs.h"

namespace ost {

namespace {

constexpr TColor32 kMessageBackground = 0xFFFFFFFF;
constexpr TColor32 kScreenBackground = 0xFF000000;
// How long WaitForRender waits for one queued call before it looks at the changer again.
constexpr int kServeSliceMs = 10;

TGlobalReference<IScreenInfo>& InstalledScreen() {
  static TGlobalReference<IScreenInfo> screen;
  return screen;
}

// The lowest nice value for this thread alone. Not SCHED_IDLE: that class runs only on a CPU nobody
// else wants, so a desktop kept busy (a build, a video) would leave the wallpaper unrendered for as
// long as the load lasts; at nice 19 the render still gets its small share and ends.
void SetLowPriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19); }

// What failed, for the log and the error dialog.
constexpr const char* SEditFailed = "Die Änderung am Projekt ist fehlgeschlagen";
constexpr const char* SPagesNotBuilt = "Die Seiten konnten nicht erstellt werden";
constexpr const char* SPageNotChosen = "Die Seite zum Datum konnte nicht bestimmt werden";
constexpr const char* SRenderFailed = "Das Hintergrundbild konnte nicht erstellt werden";
constexpr const char* SPlacingFailed = "Das Hintergrundbild konnte nicht eingepasst werden";
constexpr const char* SWallpaperNotSet = "Das Hintergrundbild konnte nicht gesetzt werden";
constexpr const char* SMainThreadNotReached = "Eine Meldung an den Hauptthread ist fehlgeschlagen";
constexpr const char* SErrorNotShown = "Die Fehlermeldung konnte nicht angezeigt werden";

// A render error, on the main thread: the error dialog, which returns at once; a failure to show
// it goes to the log (the message is there already).
void ShowRenderError(const std::string& message) {
  try {
    GetUserDialogs()->ShowError(message);
  } catch (...) {
    ReportCaughtFailure(SErrorNotShown);
  }
}

// Message is in the user interface's language.
void ReportRenderError(const std::string& message, bool toDialog) {
  std::fprintf(stderr, "plenwick: %s\n", message.c_str());
  if (toDialog) QueueOnMainThread([message] { ShowRenderError(message); });
}

bool HandlingCancel() {
  try {
    throw;
  } catch (const ECancelled&) {
    return true;
  } catch (...) {
    // Any other failure is no cancel.
    return false;
  }
}

// Inside a catch block on the render thread: a failure of one step, reported like a render error
// ("What: reason"), the system's own errors also in the dialog when ToDialog; a cancelled step is
// no failure.
void ReportStepFailure(const char* what, bool toDialog) {
  if (HandlingCancel()) return;
  bool systemError = false;
  try {
    throw;
  } catch (const Exception&) {
    systemError = true;
  } catch (...) {
    // No system error; the line below names it all the same.
    systemError = false;
  }
  ReportRenderError(Format(SFailureLogLine, {Tr(what), TrMessage(CurrentExceptionText())}),
                    toDialog && systemError);
}

}  // namespace

Ref<IScreenInfo> GetScreenInfo() { return InstalledScreen().Get(); }
void SetScreenInfo(Ref<IScreenInfo> screen) {
  ReportHookSet(kScreenInfoHook, static_cast<bool>(screen));
  InstalledScreen().Set(std::move(screen));
}

void TDesktopChanger::DoChangeStarted() {
  if (OnChangeStarted) OnChangeStarted(this);
}

void TDesktopChanger::DoChangeFinished() {
  if (OnChangeFinished) OnChangeFinished(this);
}

// ---- the changer

TPhotoalbumDesktopChanger::TPhotoalbumDesktopChanger()
    : Today(&TodayDate), shared_(std::make_shared<TShared>()) {
  shared_->Owner = this;
  SetWallpaper = [](const Ref<IBitmap32>& bitmap) {
    const Ref<IGetTBitmap32> platform = bitmap.As<IGetTBitmap32>();
    return platform && SetDesktopWallpaper(platform->GetTBitmap32(), nullptr);
  };
}

TPhotoalbumDesktopChanger::~TPhotoalbumDesktopChanger() {
  shared_->Owner = nullptr;
  Shutdown();
}

void TPhotoalbumDesktopChanger::Tick() {
  if (IntervalPassed() || DayChangedSinceLastChange()) Change(1);
}

bool TPhotoalbumDesktopChanger::IntervalPassed() { return TickCount() - LastChange >= Interval; }

bool TPhotoalbumDesktopChanger::DayChangedSinceLastChange() {
  return lastChangeDay_ && Today && DayNumber(Today()) != *lastChangeDay_;
}

TDateTime TPhotoalbumDesktopChanger::BeginChange() {
  LastChange = TickCount();
  NextDue = LastChange + Interval;
  // Read once: the page and the highlighted day are the same day, also across midnight.
  const TDateTime today = Today ? Today() : TodayDate();
  lastChangeDay_ = DayNumber(today);
  return today;
}

void TPhotoalbumDesktopChanger::Change(std::int32_t /*step*/) {
  const TDateTime today = BeginChange();
  if (pagesPending_) {
    // The page list is the render thread's until the new one is in place: it picks the page.
    TRequest request;
    request.ChoosePage = true;
    request.Date = today;
    request.Generation = pagesGeneration_;
    PutRequest(std::move(request));
    return;
  }
  if (!HasPages()) return;
  PageIndex = FindPageForDate(today);
  StartRender(PageIndex, today);
}

void TPhotoalbumDesktopChanger::ChangeWithNewPages(TPageListBuilder build) {
  const TDateTime today = BeginChange();
  pagesPending_ = true;
  TRequest request;
  request.ChoosePage = true;
  request.Date = today;
  request.Build = std::move(build);
  request.Generation = ++pagesGeneration_;
  PutRequest(std::move(request));
}

void TPhotoalbumDesktopChanger::ChangeAfterEdit(std::function<void()> edit) {
  const TDateTime today = BeginChange();
  TRequest request;
  request.Date = today;
  request.Generation = pagesGeneration_;
  request.Edits.push_back(std::move(edit));
  if (pagesPending_)
    request.ChoosePage = true;
  else if (!HasPages())
    request.Render = false;
  else
    request.PageIndex = PageIndex = FindPageForDate(today);
  PutRequest(std::move(request));
}

void TPhotoalbumDesktopChanger::PageChosen(std::uint64_t generation, std::int32_t pageIndex) {
  if (generation != pagesGeneration_) return;
  PageIndex = pageIndex;
  pagesPending_ = false;
}

void TPhotoalbumDesktopChanger::SetInterval(std::uint32_t milliseconds) {
  Interval = milliseconds;
  NextDue = LastChange + milliseconds;
}

std::int32_t TPhotoalbumDesktopChanger::FindPageForDate(TDateTime date) {
  if (!Pages) return -1;
  if (Engine && Engine->Project) return ost::FindPageForDate(*Engine->Project, *Pages, date);
  std::vector<std::optional<TDateTime>> dates;
  for (int i = 0; i < Pages->GetCount(); ++i) {
    const auto* page = dynamic_cast<const TCalendarRenderPageTemplateListItem*>(Pages->Item(i));
    dates.push_back(page ? std::optional<TDateTime>(page->Date) : std::nullopt);
  }
  return ost::FindPageForDate(dates, std::numeric_limits<TDateTime>::max(), date);
}

bool TPhotoalbumDesktopChanger::HasPages() { return static_cast<bool>(Pages); }
std::int32_t TPhotoalbumDesktopChanger::GetPageCount() { return Pages ? Pages->GetCount() : 0; }

void TPhotoalbumDesktopChanger::PrepareRender() {
  if (Engine && Engine->Project) eventTrees_.Refresh(Engine->Project->Settings().CalendarEventTrees);
}

TPrintWizardPictureEngineProperties* TPhotoalbumDesktopChanger::SetEnginePageSize(std::int32_t width,
                                                                                 std::int32_t height) {
  TPrintWizardPictureEngineProperties* settings = Engine ? Engine->PictureSettings() : nullptr;
  if (!settings) return nullptr;
  // The picture engine draws the page at the work area's size in pixels and at the resolution every
  // calendar page is drawn at, so the wallpaper is the page pwttool render draws at that size.
  settings->Width = width;
  settings->Height = height;
  settings->Unit = muPixels;
  settings->Resolution = kCalendarPageResolution;
  return settings;
}

void TPhotoalbumDesktopChanger::StartPictureDecodeEarly(TDateTime date) {
  if (thread_.joinable() || !Engine || !Engine->Project || !Pages) return;
  try {
    const Ref<IScreenInfo> screen = GetScreen();
    if (!screen) return;
    const TRect workArea = screen->GetWorkArea();
    const std::int32_t pageIndex = FindPageForDate(date);
    if (pageIndex < 0 || pageIndex >= Pages->GetCount() || !SetEnginePageSize(workArea.Width(), workArea.Height()))
      return;
    // The page RenderPage draws for the day, at its size and in its context.
    TRect pageRect;
    Engine->GetPageRect(pageRect);
    Engine->StartEarlyPictureDecode(*Pages->Item(pageIndex), pageRect, CalendarPageContext(*Engine->Project, date));
  } catch (...) {
    // Nothing is lost: the render decodes the picture in its turn, and a failure there is reported
    // with its reason like any other of the page.
  }
}

Ref<IBitmap32> TPhotoalbumDesktopChanger::RenderPage(std::int32_t pageIndex, TDateTime date, std::int32_t width,
                                                     std::int32_t height, const std::atomic<bool>& cancel) {
  TPrintWizardPictureEngineProperties* settings = SetEnginePageSize(width, height);
  if (!settings || !Engine->Project || !Pages) return nullptr;
  const auto draw = [this](TRenderPageTemplateListItem& item, const TRenderContext& context) {
    Ref<IBitmap32> bitmap;
    Engine->RenderToBitmap(item, bitmap, context);
    // The page goes to the desktop; the engine keeps no copy of it until the next render.
    Engine->PageBitmap = nullptr;
    return bitmap;
  };
  TCalendarPageRender render =
      RenderCalendarPageForDate(*Engine->Project, *Pages, date, draw, &cancel, &eventTrees_.List());
  undrawn_ = std::move(render.UndrawnPictures);
  // The page was chosen for the same day from the same list, so the render draws that page.
  return render.PageIndex == pageIndex ? render.Bitmap : nullptr;
}

Ref<IScreenInfo> TPhotoalbumDesktopChanger::GetScreen() const { return Screen ? Screen : GetScreenInfo(); }

void TPhotoalbumDesktopChanger::StartRender(std::int32_t pageIndex, TDateTime date) {
  TRequest request;
  request.PageIndex = pageIndex;
  request.Date = date;
  request.Generation = pagesGeneration_;
  PutRequest(std::move(request));
}

void TPhotoalbumDesktopChanger::PutRequest(TRequest request) {
  {
    std::lock_guard<std::mutex> guard(shared_->Lock);
    if (shared_->Request) {
      // A layout and edits not yet taken go with the newer request: they still come first.
      TRequest& waiting = *shared_->Request;
      if (!request.Build && waiting.Build) request.Build = std::move(waiting.Build);
      waiting.Edits.insert(waiting.Edits.end(), std::make_move_iterator(request.Edits.begin()),
                           std::make_move_iterator(request.Edits.end()));
      request.Edits = std::move(waiting.Edits);
    }
    shared_->Request = std::move(request);
  }
  shared_->Wake.notify_one();
  // The render thread runs at the lowest priority; the store's libraries are loaded at ours. Whether
  // the renders read the store is the main thread's own value: the project's trees are the render
  // thread's to change (ChangeAfterEdit) and are not read here.
  if (CalendarStoreRead) PreloadCalendarStore();
  if (!thread_.joinable()) thread_ = std::thread([this] { ThreadMain(); });
  if (!busy_) {
    busy_ = true;
    DoChangeStarted();
  }
}

void TPhotoalbumDesktopChanger::Shutdown() {
  {
    std::lock_guard<std::mutex> guard(shared_->Lock);
    shared_->Request.reset();
    shared_->Quit = true;
    shared_->Quitting.store(true);
    shared_->Cancel.store(true);
  }
  shared_->Wake.notify_one();
  // The end's one wait: a render needs nothing of this thread, and the cancel reaches inside its
  // long steps, so the join is a plain and a short one.
  if (thread_.joinable()) thread_.join();
  // The start's decode, when no render took it: cancelled, so this wait is short too.
  DropEarlyPictureDecode();
  std::lock_guard<std::mutex> guard(shared_->Lock);
  shared_->Quit = false;
  shared_->Quitting.store(false);
  shared_->Cancel.store(false);
}

void TPhotoalbumDesktopChanger::Stop() {
  {
    std::lock_guard<std::mutex> guard(shared_->Lock);
    ++shared_->Stops;
    shared_->Cancel.store(true);
    if (shared_->Request) {
      // The render goes; a layout and edits stay for the thread, which owns the pages and the
      // project while it runs.
      TRequest& waiting = *shared_->Request;
      if (waiting.Build || !waiting.Edits.empty())
        waiting.Render = false;
      else
        shared_->Request.reset();
    }
  }
  if (busy_) {
    busy_ = false;
    DoChangeFinished();
  }
}

bool TPhotoalbumDesktopChanger::ThreadIdle() {
  std::lock_guard<std::mutex> guard(shared_->Lock);
  return !shared_->Rendering && !shared_->Request;
}

bool TPhotoalbumDesktopChanger::StillWanted(const TRequest& request) {
  std::lock_guard<std::mutex> guard(shared_->Lock);
  return request.Stops == shared_->Stops && !shared_->Quit;
}

void TPhotoalbumDesktopChanger::ReplacePages(const TPageListBuilder& build) {
  try {
    TOwned<TRenderPageTemplateList> pages = build();
    if (pages) Pages = std::move(pages);
  } catch (const ECancelled&) {
    // The changer ends: nobody will see the pages.
  } catch (const Exception& e) {
    ReportRenderError(e.Message(), true);
  } catch (const std::exception& e) {
    ReportRenderError(TrMessage(e.what()), false);
  } catch (...) {
    // ReportStepFailure names the failure's own text.
    ReportStepFailure(SPagesNotBuilt, false);
  }
}

bool TPhotoalbumDesktopChanger::WaitForRender(int timeoutMs) {
  const std::uint64_t end = GetMonotonicTickCount() + static_cast<std::uint64_t>(std::max(0, timeoutMs));
  while (busy_) {
    if (timeoutMs >= 0 && GetMonotonicTickCount() >= end) return false;
    CheckSynchronize(kServeSliceMs);
  }
  return true;
}

void TPhotoalbumDesktopChanger::ReportMissingFiles(std::int32_t pageIndex) {
  if (!Pages || pageIndex < 0 || pageIndex >= Pages->GetCount()) return;
  for (const std::string& name : FindMissingPageFiles(*Pages->Item(pageIndex)))
    if (reportedFiles_.insert(name).second) ReportRenderError(Format(Tr(SFileNotFound), {name}), true);
  std::vector<TUndrawnPicture> undrawn;
  undrawn.swap(undrawn_);
  for (const TUndrawnPicture& picture : undrawn)
    if (reportedFiles_.insert(picture.FileName).second)
      ReportRenderError(Format(Tr(SPictureNotDrawn), {picture.FileName, TrMessage(picture.Reason)}), false);
}

void TPhotoalbumDesktopChanger::RenderIdle() {
  {
    std::lock_guard<std::mutex> guard(shared_->Lock);
    // A change asked for after the thread looked: its own report follows.
    if (shared_->Rendering || shared_->Request) return;
  }
  if (!busy_) return;
  busy_ = false;
  DoChangeFinished();
}

void TPhotoalbumDesktopChanger::ThreadMain() {
  SetLowPriority();
  const std::shared_ptr<TShared> shared = shared_;
  for (;;) {
    TRequest request;
    {
      std::unique_lock<std::mutex> lock(shared->Lock);
      shared->Wake.wait(lock, [&] { return shared->Quit || shared->Request.has_value(); });
      if (shared->Quit) return;
      request = std::move(*shared->Request);
      shared->Request.reset();
      shared->Rendering = true;
      // A request put after a Stop is wanted again.
      request.Stops = shared->Stops;
      shared->Cancel.store(false);
    }
    try {
      Execute(request);
    } catch (...) {
      // Execute reports its own errors; what still comes out is said here, as nothing may leave
      // the thread.
      ReportCaughtFailure(SRenderFailed);
    }
    bool idle = false;
    {
      std::lock_guard<std::mutex> guard(shared->Lock);
      shared->Rendering = false;
      idle = !shared->Request && !shared->Quit;
    }
    if (idle) {
      try {
        QueueOnMainThread([shared] {
          if (shared->Owner) shared->Owner->RenderIdle();
        });
      } catch (...) {
        ReportCaughtFailure(SMainThreadNotReached);
      }
    }
  }
}

void TPhotoalbumDesktopChanger::Execute(TRequest& request) {
  const std::atomic<bool>& cancel = shared_->Cancel;
  {
    // The project's own changes are not cut short by a Stop, only by the changer's end.
    const TCancelScope quitting(&shared_->Quitting);
    for (std::function<void()>& edit : request.Edits) {
      try {
        edit();
      } catch (...) {
        // An edit that fails leaves the project as it was; the others still run.
        ReportStepFailure(SEditFailed, true);
      }
    }
    request.Edits.clear();
    if (request.Build) {
      ReplacePages(request.Build);
      request.Build = nullptr;
    }
  }
  if (shared_->Quitting.load()) return;
  if (request.ChoosePage) {
    try {
      request.PageIndex = FindPageForDate(request.Date);
    } catch (...) {
      // The render shows that no page matches.
      ReportStepFailure(SPageNotChosen, false);
      request.PageIndex = -1;
    }
    try {
      QueueOnMainThread([shared = shared_, generation = request.Generation, page = request.PageIndex] {
        if (shared->Owner) shared->Owner->PageChosen(generation, page);
      });
    } catch (...) {
      ReportCaughtFailure(SMainThreadNotReached);
    }
  }
  if (!request.Render || !StillWanted(request)) return;
  // The render's long steps (the calendars' import, a picture's decoding, the wallpaper's helper
  // processes) look at the cancel flag inside them.
  const TCancelScope cancelScope(&cancel);
  Ref<IBitmap32> bitmap;
  TSize screenSize;
  TRect workArea;
  try {
    Ref<IScreenInfo> screen = GetScreen();
    if (!screen) return;
    screenSize = screen->GetScreenSize();
    workArea = screen->GetWorkArea();
    if (request.PageIndex < 0 || request.PageIndex >= GetPageCount()) {
      bitmap = CreateMessageBitmap(screenSize.cx, screenSize.cy, Tr(SNoMatchingPage));
    } else {
      PrepareRender();
      bitmap = RenderPage(request.PageIndex, request.Date, workArea.Width(), workArea.Height(), cancel);
      // A decode the start began for a page this render did not draw is of no more use.
      DropEarlyPictureDecode();
      ReportMissingFiles(request.PageIndex);
    }
  } catch (const Exception& e) {
    ReportRenderError(e.Message(), true);
    bitmap = nullptr;
  } catch (const std::exception& e) {
    ReportRenderError(TrMessage(e.what()), false);
    bitmap = nullptr;
  } catch (...) {
    // ReportStepFailure names the failure's own text.
    ReportStepFailure(SRenderFailed, false);
    bitmap = nullptr;
  }
  if (!bitmap || !StillWanted(request)) return;

  if (bitmap->GetWidth() != screenSize.cx || bitmap->GetHeight() != screenSize.cy) {
    try {
      Ref<IBitmap32> placed = GetInterfaceFactory()->Get<IBitmap32>();
      placed->SetSize(screenSize.cx, screenSize.cy);
      placed->Clear(kScreenBackground);
      bitmap->DrawTo(placed, workArea.Left, workArea.Top);
      bitmap = placed;
    } catch (...) {
      // The rendered picture stays as it is.
      ReportStepFailure(SPlacingFailed, false);
    }
  }
  // A Stop that came while the page was drawn or placed keeps it from the desktop.
  if (SetWallpaper && StillWanted(request)) {
    try {
      SetWallpaper(bitmap);
    } catch (...) {
      // ReportStepFailure names the failure's own text.
      ReportStepFailure(SWallpaperNotSet, true);
    }
  }
}

// ---- free routines

Ref<IBitmap32> CreateMessageBitmap(std::int32_t width, std::int32_t height, const std::string& text) {
  if (width <= 0 || height <= 0) return nullptr;
  try {
    Ref<IBitmap32> bitmap = GetInterfaceFactory()->Get<IBitmap32>();
    bitmap->SetSize(width, height);
    bitmap->Clear(kMessageBackground);
    Ref<IFont> font;
    bitmap->GetFont(font);
    font->SetName("Arial");
    font->SetSize(50);
    bitmap->Textout(TRect{0, 0, width, height}, kDTCenter | kDTVCenter | kDTWordBreak, text);
    return bitmap;
  } catch (...) {
    // No picture of the message: the desktop keeps its picture, and nothing was asked of the user.
    return nullptr;
  }
}

}  // namespace ost
