#include "desktop/PhotoalbumDesktopChanger.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <limits>

#include "desktop/WallpaperSetter.h"
#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Text.h"
#include "pages/CalendarEventTools.h"
#include "framework/OwnerTools.h"
#include "pages/CalendarGridInt.h"
#include "platform/GlobalReference.h"
#include "platform/MainThread.h"
#include "platform/SysUtils.h"
#include "platform/UserDialogs.h"

namespace ost {

namespace {

constexpr TColor32 kMessageBackground = 0xFFFFFFFF;
constexpr TColor32 kScreenBackground = 0xFF000000;
// How long WaitForRender waits for one call to serve before it looks at the thread again.
constexpr int kServeSliceMs = 10;

TGlobalReference<IScreenInfo>& InstalledScreen() {
  static TGlobalReference<IScreenInfo> screen;
  return screen;
}

// SCHED_IDLE, where the system refuses it the lowest nice value for this thread alone.
void SetIdlePriority() {
  sched_param param{};
  param.sched_priority = 0;
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) != 0)
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

// The error of a render shown on the main thread; a failure to show it is dropped.
void ShowRenderError(const std::string& message) {
  try {
    Synchronize([message] { GetUserDialogs()->ShowMessage(message); });
  } catch (...) {
  }
}

}  // namespace

Ref<IScreenInfo> GetScreenInfo() { return InstalledScreen().Get(); }
void SetScreenInfo(Ref<IScreenInfo> screen) { InstalledScreen().Set(std::move(screen)); }

void TDesktopChanger::DoChangeStarted() {
  if (OnChangeStarted) OnChangeStarted(this);
}

void TDesktopChanger::DoChangeFinished() {
  if (OnChangeFinished) OnChangeFinished(this);
}

// ---- the render thread

TChangeBackgroundThread::TChangeBackgroundThread(TPhotoalbumDesktopChanger* changer, std::int32_t pageIndex)
    : Changer(changer), PageIndex(pageIndex) {}

TChangeBackgroundThread::~TChangeBackgroundThread() { Join(); }

void TChangeBackgroundThread::Resume() { thread_ = std::thread([this] { Run(); }); }

void TChangeBackgroundThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TChangeBackgroundThread::Run() {
  SetIdlePriority();
  try {
    Execute();
  } catch (...) {
    // Execute reports its own errors; nothing may leave the thread.
  }
  // Done in every case, so that WaitForRender ends.
  try {
    Synchronize([this] {
      done_.store(true);
      if (OnDone) OnDone();
    });
  } catch (...) {
  }
  done_.store(true);
}

void TChangeBackgroundThread::Execute() {
  Ref<IBitmap32> bitmap;
  TSize screenSize;
  TRect workArea;
  try {
    Ref<IScreenInfo> screen = Changer->GetScreen();
    if (!screen) return;
    screenSize = screen->GetScreenSize();
    workArea = screen->GetWorkArea();
    if (PageIndex < 0 || PageIndex >= Changer->GetPageCount())
      bitmap = CreateMessageBitmap(screenSize.cx, screenSize.cy, SNoMatchingPage);
    else
      bitmap = Changer->RenderPage(PageIndex, workArea.Width(), workArea.Height());
  } catch (const Exception& e) {
    ShowRenderError(e.Message());
    bitmap = nullptr;
  } catch (...) {
    bitmap = nullptr;
  }
  if (!bitmap) return;

  if (bitmap->GetWidth() != screenSize.cx || bitmap->GetHeight() != screenSize.cy) {
    try {
      Ref<IBitmap32> placed = GetInterfaceFactory()->Get<IBitmap32>();
      placed->SetSize(screenSize.cx, screenSize.cy);
      placed->Clear(kScreenBackground);
      bitmap->DrawTo(placed, workArea.Left, workArea.Top);
      bitmap = placed;
    } catch (...) {
      // The rendered picture stays as it is.
    }
  }
  if (Changer->SetWallpaper) {
    try {
      Changer->SetWallpaper(bitmap);
    } catch (...) {
      // A failed wallpaper setting stays silent.
    }
  }
}

// ---- the changer

TPhotoalbumDesktopChanger::TPhotoalbumDesktopChanger() : Today(&TodayDate) {
  SetWallpaper = [](const Ref<IBitmap32>& bitmap) {
    const Ref<IGetTBitmap32> platform = bitmap.As<IGetTBitmap32>();
    return platform && SetDesktopWallpaper(platform->GetTBitmap32(), nullptr);
  };
}

TPhotoalbumDesktopChanger::~TPhotoalbumDesktopChanger() { WaitForRender(); }

void TPhotoalbumDesktopChanger::Tick() {
  if (waiting_) return;
  if (IntervalPassed() || DayChangedSinceLastChange()) Change(1);
}

bool TPhotoalbumDesktopChanger::IntervalPassed() { return TickCount() - LastChange >= Interval; }

bool TPhotoalbumDesktopChanger::DayChangedSinceLastChange() {
  return lastChangeDay_ && Today && DayNumber(Today()) != *lastChangeDay_;
}

void TPhotoalbumDesktopChanger::Change(std::int32_t /*step*/) {
  if (waiting_) return;
  LastChange = TickCount();
  if (Today) lastChangeDay_ = DayNumber(Today());
  NextDue = LastChange + Interval;
  if (!HasPages()) return;
  PageIndex = FindPageForDate(Today());
  StartRender(PageIndex);
}

void TPhotoalbumDesktopChanger::SetInterval(std::uint32_t milliseconds) {
  Interval = milliseconds;
  NextDue = LastChange + milliseconds;
}

std::int32_t TPhotoalbumDesktopChanger::FindPageForDate(TDateTime date) {
  if (!Pages) return -1;
  std::vector<std::optional<TDateTime>> dates;
  dates.reserve(static_cast<std::size_t>(Pages->GetCount()));
  for (int i = 0; i < Pages->GetCount(); ++i) {
    const auto* page = dynamic_cast<const TCalendarRenderPageTemplateListItem*>(Pages->Item(i));
    dates.push_back(page ? std::optional<TDateTime>(page->Date) : std::nullopt);
  }
  TDateTime end = std::numeric_limits<TDateTime>::max();
  if (Engine && Engine->Project) end = Engine->Project->Settings().EndDate->GetDate(nullptr);
  return ost::FindPageForDate(dates, end, date);
}

bool TPhotoalbumDesktopChanger::HasPages() { return static_cast<bool>(Pages); }
std::int32_t TPhotoalbumDesktopChanger::GetPageCount() { return Pages ? Pages->GetCount() : 0; }

Ref<IBitmap32> TPhotoalbumDesktopChanger::RenderPage(std::int32_t pageIndex, std::int32_t width, std::int32_t height) {
  if (!Engine || !Pages) return nullptr;
  if (TPrintWizardPictureEngineProperties* settings = Engine->PictureSettings()) {
    settings->Width = width;
    settings->Height = height;
    settings->Unit = muPixels;
    settings->Resolution = 96;
  }
  if (Engine->Project) Engine->Project->Settings().CalendarEventTrees.RefreshAll();
  SetPageDate(*Pages->Item(pageIndex), Today());
  Ref<IBitmap32> bitmap;
  Engine->RenderToBitmap(*Pages->Item(pageIndex), bitmap);
  return bitmap;
}

Ref<IScreenInfo> TPhotoalbumDesktopChanger::GetScreen() const { return Screen ? Screen : GetScreenInfo(); }

void TPhotoalbumDesktopChanger::StartRender(std::int32_t pageIndex) {
  if (waiting_) return;
  WaitForRender();
  Thread = std::make_unique<TChangeBackgroundThread>(this, pageIndex);
  Thread->OnDone = [this] { DoChangeFinished(); };
  Thread->Resume();
  DoChangeStarted();
}

void TPhotoalbumDesktopChanger::WaitForRender() {
  if (!Thread || waiting_) return;
  waiting_ = true;
  try {
    while (!Thread->Done()) CheckSynchronize(kServeSliceMs);
  } catch (...) {
    waiting_ = false;
    throw;
  }
  Thread.reset();
  waiting_ = false;
  DoChangeFinished();
}

// ---- free routines

std::int32_t FindPageForDate(const std::vector<std::optional<TDateTime>>& pageDates, TDateTime end, TDateTime x) {
  for (std::size_t n = pageDates.size(); n-- > 0;) {
    if (!pageDates[n]) continue;
    const TDateTime date = *pageDates[n];
    if (x > end || x < date) {
      end = date;
      continue;
    }
    return static_cast<std::int32_t>(n);
  }
  return -1;
}

void SetPageDate(TRenderPageTemplateListItem& item, TDateTime today) {
  const TRenderPageElementList& elements = item.Elements();
  for (int i = 0; i < elements.GetCount(); ++i) {
    TPageElement* element = elements.Item(i)->Element;
    if (const Ref<ICalendarHighlight> highlight = element ? ObjectAs<ICalendarHighlight>(element) : nullptr) {
      highlight->SetHighlightEnabled(true);
      highlight->SetHighlightDate(today);
    }
  }
}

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
    return nullptr;
  }
}

}  // namespace ost
