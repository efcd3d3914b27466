/*
 * Tests TPhotoalbumDesktopChanger, which picks today's page on each Change, renders it at
 * work-area size on a background thread, places it on a screen-sized bitmap, and hands that to its
 * SetWallpaper hook. The fixture replaces the clock, screen, date, renderer and installer with
 * hooks, so each test can hold a render, count calls and read the wallpaper's pixels. The tests
 * cover interval timing, requests that arrive during a render, new page lists laid out on the
 * render thread, Stop and cancellation, queued edits, error reporting and thread priority. A
 * second fixture runs a real page list through the picture engine to the wallpaper installer.
 */
#include "desktop/PhotoalbumDesktopChanger.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop/DesktopTestTools.h"
#include "desktop/PagesFixture.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/WallpaperSetter.h"
#include "pages/CalendarEventTools.h"
#include "platform/CancelScope.h"
#include "platform/MainThread.h"
#include "platform/UserDialogs.h"

namespace ost {
namespace {

// A date that does not parse fails the test but does not stop it, and gives 0.
TDateTime D(const char* iso) {
  TDateTime value = 0;
  EXPECT_TRUE(ParseIsoDate(iso, value)) << iso;
  return value;
}

// Returns a fixed screen size and work area, so the size of every render is known in advance.
class TFakeScreen : public Implements<TInterfacedObject, IScreenInfo> {
  OST_CLASS(TFakeScreen, TInterfacedObject)

 public:
  TFakeScreen(TSize size, TRect workArea) : size_(size), workArea_(workArea) {}
  TSize GetScreenSize() override { return size_; }
  TRect GetWorkArea() override { return workArea_; }

 private:
  TSize size_;
  TRect workArea_;
};

// Records each message or error with its kind as a prefix, so a test can compare the whole list;
// wait windows are ignored.
class TRecordingDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TRecordingDialogs, TInterfacedObject)

 public:
  void ShowWaitWindow(const std::string&, const std::string&) override {}
  void HideWaitWindow() override {}
  void ShowMessage(const std::string& text) override { Messages.push_back("message " + text); }
  void ShowError(const std::string& text) override { Messages.push_back("error " + text); }
  std::vector<std::string> Messages;
};

// A changer whose pages are rendered by the test: page Offset + N is today's when today is day N
// (none with NoPage).
class TTestChanger : public TPhotoalbumDesktopChanger {
 public:
  // The base destructor runs only after Render and the other members here are gone, so the render
  // thread must be shut down here while they still exist.
  ~TTestChanger() override { Shutdown(); }
  bool HasPages() override { return true; }
  std::int32_t GetPageCount() override { return PageCount; }
  // Page for day d is Offset + d, or -1 with NoPage: with Offset 5 on day 3 the page is 8.
  std::int32_t FindPageForDate(TDateTime date) override {
    return NoPage ? -1 : Offset.load() + static_cast<std::int32_t>(date);
  }
  Ref<IBitmap32> RenderPage(std::int32_t pageIndex, TDateTime date, std::int32_t width, std::int32_t height,
                            const std::atomic<bool>& cancel) override {
    return Render(pageIndex, date, width, height, cancel);
  }

  std::int32_t PageCount = 10;
  bool NoPage = false;
  // Atomic because a layout built by TTestLayout sets it on the render thread while the main
  // thread reads it through FindPageForDate.
  std::atomic<std::int32_t> Offset{0};
  std::function<Ref<IBitmap32>(std::int32_t, TDateTime, std::int32_t, std::int32_t, const std::atomic<bool>&)> Render;
};

// Counts the changer's events.
struct TEventCounter {
  int Started = 0;
  int Finished = 0;
  void Start(TObject*) { ++Started; }
  void Finish(TObject*) { ++Finished; }
  // Binds both changer events to this counter; the counter must outlive every change it watches.
  void Attach(TDesktopChanger& changer) {
    changer.OnChangeStarted = TChangerEvent::Of<&TEventCounter::Start>(this);
    changer.OnChangeFinished = TChangerEvent::Of<&TEventCounter::Finish>(this);
  }
};

// Waits up to a minute for Condition; False when it never held.
template <class F>
bool Eventually(F condition) {
  // Polls every millisecond for up to 60000 tries, then checks once more, so a condition that
  // turns true on the last try still counts.
  for (int i = 0; i < 60000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

class ChangerTest : public test::TProgramModulesTest {
 protected:
  // Defaults for every test: a 40x30 screen with nothing taken from the work area, day 0, and a
  // renderer that counts its calls and fills red. SetWallpaper is called on the render thread, so
  // it records under the lock.
  void SetUp() override {
    TProgramModulesTest::SetUp();
    changer_.TickCount = [this] { return clock_.load(); };
    changer_.Screen = Make<TFakeScreen>(TSize{40, 30}, TRect{0, 0, 40, 30});
    changer_.SetWallpaper = [this](const Ref<IBitmap32>& bitmap) {
      std::lock_guard<std::mutex> guard(lock_);
      wallpapers_.push_back(bitmap);
      return true;
    };
    changer_.Today = [] { return TDateTime(0); };
    changer_.Render = [this](std::int32_t, TDateTime, std::int32_t width, std::int32_t height,
                             const std::atomic<bool>&) {
      ++renders_;
      return Filled(width, height, 0xFFFF0000);
    };
  }
  void TearDown() override {
    // The thread is shut down first, so no late callback reaches the dialogs or fixture members
    // that are being reset.
    changer_.Shutdown();
    SetUserDialogs(nullptr);
    TProgramModulesTest::TearDown();
  }
  // Each call takes a new bitmap from the service and fills it completely with one colour.
  static Ref<IBitmap32> Filled(std::int32_t width, std::int32_t height, TColor32 color) {
    Ref<IBitmap32> bitmap = GetService<IBitmap32>();
    bitmap->SetSize(width, height);
    bitmap->Clear(color);
    return bitmap;
  }
  // Expects exactly one installed wallpaper; gives nil when there is none, so the caller's ASSERT
  // stops the test.
  Ref<IBitmap32> OnlyWallpaper() {
    std::lock_guard<std::mutex> guard(lock_);
    EXPECT_EQ(wallpapers_.size(), 1u);
    return wallpapers_.empty() ? nullptr : wallpapers_.front();
  }

  std::atomic<std::uint64_t> clock_{0};
  std::atomic<int> renders_{0};
  std::mutex lock_;
  std::vector<Ref<IBitmap32>> wallpapers_;
  TTestChanger changer_;
};

// The first render sets NextDue to clock + interval. A Tick renders only once the clock reaches
// NextDue, and the next due time counts from that tick: at +1000 a render makes +2000 due, so
// +1500 renders nothing.
TEST_F(ChangerTest, TickChangesOnlyOnceTheIntervalHasPassedIn64Bits) {
  // Far beyond 2^32 ms: a 32-bit tick count would have wrapped long ago.
  const std::uint64_t start = 5'000'000'000'000ull;
  clock_ = start;
  changer_.SetInterval(1000);
  changer_.Change(0);
  changer_.WaitForRender();
  EXPECT_EQ(renders_, 1);
  EXPECT_EQ(changer_.NextDue, start + 1000);
  struct Case {
    std::uint64_t Now;
    int Renders;
  };
  const Case cases[] = {{start + 1, 1}, {start + 999, 1}, {start + 1000, 2}, {start + 1500, 2}, {start + 2000, 3}};
  for (const Case& c : cases) {
    clock_ = c.Now;
    changer_.Tick();
    changer_.WaitForRender();
    EXPECT_EQ(renders_, c.Renders) << c.Now - start;
  }
}

// The page is rendered at work-area size and placed at the work area's corner on a black
// screen-sized bitmap: with a panel at the top, {0,6,40,30}, a 40x24 page covers rows 6 to 29 and
// rows 0 to 5 stay 0xFF000000.
TEST_F(ChangerTest, AnInsetWorkAreaLeavesABlackBandAndThePageAtItsCorner) {
  struct Case {
    const char* What;
    TRect WorkArea;
  };
  const Case cases[] = {
      {"panel at the top", TRect{0, 6, 40, 30}},
      {"panel at the left", TRect{8, 0, 40, 30}},
      {"panel at the bottom", TRect{0, 0, 40, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    wallpapers_.clear();
    changer_.Screen = Make<TFakeScreen>(TSize{40, 30}, c.WorkArea);
    std::int32_t renderedWidth = 0, renderedHeight = 0;
    changer_.Render = [&](std::int32_t, TDateTime, std::int32_t width, std::int32_t height, const std::atomic<bool>&) {
      renderedWidth = width;
      renderedHeight = height;
      return Filled(width, height, 0xFFFF0000);
    };
    changer_.Change(1);
    changer_.WaitForRender();
    EXPECT_EQ(renderedWidth, c.WorkArea.Width());
    EXPECT_EQ(renderedHeight, c.WorkArea.Height());
    Ref<IBitmap32> wallpaper = OnlyWallpaper();
    ASSERT_TRUE(wallpaper);
    ASSERT_EQ(wallpaper->GetWidth(), 40);
    ASSERT_EQ(wallpaper->GetHeight(), 30);
    for (std::int32_t y = 0; y < 30; ++y)
      for (std::int32_t x = 0; x < 40; ++x) {
        // Right and Bottom are exclusive, so a 40-wide work area covers x from 0 to 39.
        const bool inside = x >= c.WorkArea.Left && x < c.WorkArea.Right && y >= c.WorkArea.Top && y < c.WorkArea.Bottom;
        ASSERT_EQ(wallpaper->GetPixel(x, y), inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
      }
  }
}

// Without a page no render is made; the wallpaper is a white picture of screen size with dark
// text.
TEST_F(ChangerTest, WithoutAPageForTodayTheWallpaperIsTheWhiteMessagePicture) {
  changer_.Screen = Make<TFakeScreen>(TSize{600, 300}, TRect{0, 40, 600, 300});
  changer_.NoPage = true;
  changer_.Change(1);
  changer_.WaitForRender();
  EXPECT_EQ(renders_, 0);
  Ref<IBitmap32> wallpaper = OnlyWallpaper();
  ASSERT_TRUE(wallpaper);
  ASSERT_EQ(wallpaper->GetWidth(), 600);  // screen-sized, not work-area-sized
  ASSERT_EQ(wallpaper->GetHeight(), 300);
  EXPECT_EQ(wallpaper->GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(wallpaper->GetPixel(599, 299), 0xFFFFFFFFu);
  int dark = 0, darkTop = 300, darkBottom = 0;
  for (std::int32_t y = 0; y < 300; ++y)
    for (std::int32_t x = 0; x < 600; ++x)
      if ((wallpaper->GetPixel(x, y) & 0xFF) < 0x80) {
        ++dark;
        darkTop = std::min(darkTop, y);
        darkBottom = std::max(darkBottom, y);
      }
  EXPECT_GT(dark, 500);                                // the text is there
  // A sum near 300 puts the text's middle row near row 150, the middle of the whole screen.
  EXPECT_NEAR(darkTop + darkBottom, 300, 60);          // and centred vertically
}

// CreateMessageBitmap gives nil for a zero, negative or too large size rather than a bitmap it
// cannot make.
TEST_F(ChangerTest, AMessagePictureThatCannotBeMadeIsNil) {
  struct Case {
    std::int32_t Width, Height;
    bool Made;
  };
  const Case cases[] = {{0, 0, false}, {-5, 10, false}, {70000, 10, false}, {100, 50, true}};
  for (const Case& c : cases) {
    Ref<IBitmap32> bitmap = CreateMessageBitmap(c.Width, c.Height, "Text");
    EXPECT_EQ(static_cast<bool>(bitmap), c.Made) << c.Width << "x" << c.Height;
    if (bitmap) {
      EXPECT_EQ(bitmap->GetPixel(0, 0), 0xFFFFFFFFu);
    }
  }
}

// A Change during a render comes back at once: it sets PageIndex on the main thread, and each
// later request replaces the waiting one. After the held render only day 4 is drawn, and the whole
// run reports one pair of started and finished events.
TEST_F(ChangerTest, AChangeDuringARenderReturnsAtOnceAndTheNewestRequestIsRenderedNext) {
  std::atomic<bool> release{false}, first{true};
  std::atomic<int> running{0}, overlapped{0};
  std::vector<std::pair<std::int32_t, TDateTime>> rendered;
  changer_.Render = [&](std::int32_t page, TDateTime date, std::int32_t width, std::int32_t height,
                        const std::atomic<bool>&) {
    // running goes above 1 only when two renders run at the same time; overlapped must stay 0.
    if (++running > 1) ++overlapped;
    // The first render is held until the test lets it go.
    if (first.exchange(false)) Eventually([&] { return release.load(); });
    {
      std::lock_guard<std::mutex> guard(lock_);
      rendered.emplace_back(page, date);
    }
    ++renders_;
    --running;
    return Filled(width, height, 0xFF00FF00);
  };
  TEventCounter events;
  events.Attach(changer_);
  TDateTime day = 1;
  changer_.Today = [&day] { return day; };

  changer_.Change(1);
  ASSERT_TRUE(Eventually([&] { return running.load() == 1; }));
  for (TDateTime later : {2.0, 3.0, 4.0}) {
    day = later;
    changer_.Change(1);  // comes back while the first render is held
    // With Offset 0, the page chosen on the main thread is the day itself.
    EXPECT_EQ(changer_.PageIndex, static_cast<std::int32_t>(later));
  }
  EXPECT_EQ(renders_, 0);
  EXPECT_TRUE(changer_.Busy());
  release = true;
  ASSERT_TRUE(changer_.WaitForRender());

  const std::vector<std::pair<std::int32_t, TDateTime>> expected = {{1, 1.0}, {4, 4.0}};
  EXPECT_EQ(rendered, expected) << "the first render, then only the newest request";
  EXPECT_EQ(overlapped, 0);
  // Two wallpapers: one from the held render and one from the newest request.
  EXPECT_EQ(wallpapers_.size(), 2u);
  EXPECT_EQ(events.Started, 1);
  EXPECT_EQ(events.Finished, 1);

  changer_.Change(1);  // a change on its own: one pair of events
  ASSERT_TRUE(changer_.WaitForRender());
  EXPECT_EQ(events.Started, 2);
  EXPECT_EQ(events.Finished, 2);
}

// A layout for the test changer: its pages are numbered from 5 on; it notes the thread it ran on
// and whether a render was under way.
struct TTestLayout {
  std::atomic<int> Runs{0};
  std::thread::id RanOn;
  std::atomic<bool> DuringRender{false};
  TPageListBuilder For(TTestChanger& changer, const std::atomic<int>& running) {
    return [this, &changer, &running] {
      ++Runs;
      RanOn = std::this_thread::get_id();
      if (running.load() > 0) DuringRender = true;
      changer.Offset = 5;
      return TOwned<TRenderPageTemplateList>(New<TRenderPageTemplateList>());
    };
  }
};

// ChangeWithNewPages during a render only queues the layout. Later changes leave PageIndex alone
// until the render thread has laid the pages out and picked today's page from the new list: day 3
// plus Offset 5 gives page 8.
TEST_F(ChangerTest, PagesLaidOutAgainDuringARenderAreLaidOutOnTheRenderThreadAfterIt) {
  std::atomic<bool> release{false}, first{true};
  std::atomic<int> running{0};
  std::vector<std::pair<std::int32_t, TDateTime>> rendered;
  changer_.Render = [&](std::int32_t page, TDateTime date, std::int32_t width, std::int32_t height,
                        const std::atomic<bool>&) {
    ++running;
    if (first.exchange(false)) Eventually([&] { return release.load(); });
    {
      std::lock_guard<std::mutex> guard(lock_);
      rendered.emplace_back(page, date);
    }
    --running;
    return Filled(width, height, 0xFF00FF00);
  };
  TEventCounter events;
  events.Attach(changer_);
  TDateTime day = 1;
  changer_.Today = [&day] { return day; };
  TTestLayout layout;

  changer_.Change(1);
  ASSERT_TRUE(Eventually([&] { return running.load() == 1; }));
  day = 2;
  changer_.ChangeWithNewPages(layout.For(changer_, running));
  // Back at once: the render is still held and nothing is laid out yet.
  EXPECT_EQ(layout.Runs, 0);
  EXPECT_TRUE(changer_.PagesPending());
  // Still page 1 from day 1; picking from the old list would be wrong once the new one is in
  // place.
  EXPECT_EQ(changer_.PageIndex, 1) << "the main thread chose no page from a list not yet in place";
  day = 3;
  changer_.Change(1);  // meanwhile: the layout still comes first, and the thread picks the page
  EXPECT_EQ(layout.Runs, 0);
  release = true;
  ASSERT_TRUE(changer_.WaitForRender());

  EXPECT_EQ(layout.Runs, 1);
  EXPECT_NE(layout.RanOn, std::this_thread::get_id()) << "laid out on the main thread";
  EXPECT_FALSE(layout.DuringRender);
  const std::vector<std::pair<std::int32_t, TDateTime>> expected = {{1, 1.0}, {8, 3.0}};
  EXPECT_EQ(rendered, expected) << "the held render, then today's page of the new list";
  EXPECT_EQ(changer_.PageIndex, 8);
  EXPECT_FALSE(changer_.PagesPending());
  EXPECT_EQ(events.Started, 1);
  EXPECT_EQ(events.Finished, 1);
  // The main thread picks pages again.
  changer_.Change(1);
  // Day 3 is still current, and the main thread's own pick matches the thread's: 5 + 3.
  EXPECT_EQ(changer_.PageIndex, 8);
  ASSERT_TRUE(changer_.WaitForRender());
}

// The render waits for its cancel flag, so only Stop lets it end. Stop drops the waiting render
// but not the layout: the thread still runs it and reports page 5 + 2 = 7, and the cancelled
// render installs nothing.
TEST_F(ChangerTest, AStopDropsTheWaitingRenderButTheThreadStillLaysThePagesOut) {
  std::atomic<bool> started{false};
  std::atomic<int> running{0};
  changer_.Render = [&](std::int32_t, TDateTime, std::int32_t width, std::int32_t height,
                        const std::atomic<bool>& cancel) {
    ++renders_;
    started = true;
    Eventually([&] { return cancel.load(); });
    return Filled(width, height, 0xFF00FF00);
  };
  TTestLayout layout;
  changer_.Today = [] { return TDateTime(2); };
  changer_.Change(1);
  ASSERT_TRUE(Eventually([&] { return started.load(); }));
  changer_.ChangeWithNewPages(layout.For(changer_, running));
  changer_.Stop();
  EXPECT_TRUE(changer_.PagesPending()) << "the layout is the thread's";
  // The thread lays the pages out after the cancelled render and reports today's page of them.
  ASSERT_TRUE(Eventually([&] {
    // CheckSynchronize runs the thread's queued report on this thread, and only that clears
    // PagesPending.
    CheckSynchronize(0);
    return !changer_.PagesPending();
  }));
  EXPECT_EQ(renders_, 1) << "the waiting render was dropped";
  EXPECT_EQ(layout.Runs, 1);
  EXPECT_NE(layout.RanOn, std::this_thread::get_id());
  EXPECT_EQ(changer_.PageIndex, 7);
  ASSERT_TRUE(Eventually([&] { return changer_.ThreadIdle(); }));
  EXPECT_TRUE(wallpapers_.empty());
  // The next change picks from the new pages on the main thread.
  changer_.Render = [this](std::int32_t, TDateTime, std::int32_t width, std::int32_t height, const std::atomic<bool>&) {
    ++renders_;
    return Filled(width, height, 0xFF0000FF);
  };
  changer_.Change(1);
  EXPECT_EQ(changer_.PageIndex, 7);
  ASSERT_TRUE(changer_.WaitForRender());
  EXPECT_EQ(wallpapers_.size(), 1u);
}

// An Exception reaches the error dialog with its message; other thrown types show nothing. Every
// error still ends the change, so Finished rises once for each case.
TEST_F(ChangerTest, OurRenderErrorsReachTheErrorDialogAndEveryErrorEndsTheChange) {
  auto dialogs = Make<TRecordingDialogs>();
  SetUserDialogs(dialogs);
  struct Case {
    const char* What;
    std::function<void()> Raise;
    std::vector<std::string> Shown;
  };
  const Case cases[] = {
      {"our exception is shown", [] { throw Exception("Datei \"/bilder/a.jpg\" fehlt"); },
       {"error Datei \"/bilder/a.jpg\" fehlt"}},
      {"a foreign exception still ends the render", [] { throw std::runtime_error("bad"); }, {}},
      {"anything at all", [] { throw 42; }, {}},
  };
  TEventCounter events;
  events.Attach(changer_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    dialogs->Messages.clear();
    // The lambda refers to c, which stays alive because WaitForRender returns only after the
    // render has thrown.
    changer_.Render = [&](std::int32_t, TDateTime, std::int32_t, std::int32_t, const std::atomic<bool>&) -> Ref<IBitmap32> {
      c.Raise();
      return nullptr;
    };
    changer_.Change(1);
    ASSERT_TRUE(changer_.WaitForRender());
    EXPECT_EQ(dialogs->Messages, c.Shown);
    EXPECT_TRUE(wallpapers_.empty());
  }
  EXPECT_EQ(events.Finished, 3);
}

// Stop comes back while the render is still held, leaves the changer not busy, and reports
// Finished at once. The held render then sees cancel, and its result is discarded together with
// the queued request.
TEST_F(ChangerTest, StopReturnsDuringARenderWhichThenInstallsNothingAndDropsTheWaitingRequest) {
  std::atomic<bool> started{false}, release{false}, ended{false}, sawCancel{false};
  changer_.Render = [&](std::int32_t, TDateTime, std::int32_t width, std::int32_t height,
                        const std::atomic<bool>& cancel) {
    ++renders_;
    started = true;
    // Held until the test lets it go, after Stop came back; it then draws its page anyway.
    Eventually([&] { return release.load(); });
    sawCancel = cancel.load();
    ended = true;
    return Filled(width, height, 0xFF00FF00);
  };
  TEventCounter events;
  events.Attach(changer_);
  changer_.Change(1);
  ASSERT_TRUE(Eventually([&] { return started.load(); }));
  changer_.Change(1);  // waits in the slot
  changer_.Stop();
  EXPECT_FALSE(ended) << "Stop waited for the render";
  EXPECT_FALSE(changer_.Busy());
  EXPECT_EQ(events.Finished, 1);
  release = true;
  // ThreadIdle is also awaited, so the render thread has finished with the cancelled render before
  // anything is checked.
  ASSERT_TRUE(Eventually([&] { return ended.load() && changer_.ThreadIdle(); }));
  EXPECT_TRUE(sawCancel);
  // The stopped render installs nothing, and the dropped request never runs.
  CheckSynchronize(0);
  EXPECT_EQ(renders_, 1);
  EXPECT_TRUE(wallpapers_.empty());
  // A second Finished here would mean the report queued by the thread after Stop was counted.
  EXPECT_EQ(events.Finished, 1) << "the thread's late report changes nothing";

  // The changer goes on after a stop.
  changer_.Render = [this](std::int32_t, TDateTime, std::int32_t width, std::int32_t height, const std::atomic<bool>&) {
    ++renders_;
    return Filled(width, height, 0xFF0000FF);
  };
  changer_.Change(1);
  ASSERT_TRUE(changer_.WaitForRender());
  EXPECT_EQ(renders_, 2);
  EXPECT_EQ(wallpapers_.size(), 1u);
}

// The wallpaper's install runs in the render's cancel scope: its helper processes see a Stop that
// comes while they run (and are killed), and the installing thread goes on to the next change.
TEST_F(ChangerTest, AStopReachesTheWallpaperInstallUnderWay) {
  std::atomic<bool> installing{false}, sawCancel{false};
  std::atomic<int> installs{0};
  // The first install waits until its thread reports cancellation, which only Stop brings about;
  // the second runs normally, so installs reaches 2.
  changer_.SetWallpaper = [&](const Ref<IBitmap32>&) {
    if (++installs == 1) {
      installing = true;
      sawCancel = Eventually([] { return ThreadCancelled(); });
    }
    return true;
  };
  changer_.Change(1);
  ASSERT_TRUE(Eventually([&] { return installing.load(); }));
  changer_.Stop();
  ASSERT_TRUE(Eventually([&] { return changer_.ThreadIdle(); }));
  EXPECT_TRUE(sawCancel);
  changer_.Change(1);
  ASSERT_TRUE(changer_.WaitForRender());
  EXPECT_EQ(installs, 2);
}

// Edits of the project run on the render thread before its next render, in the order given, also
// when a newer change replaces theirs or a Stop drops its render.
TEST_F(ChangerTest, EditsRunOnTheRenderThreadInOrderBeforeTheRender) {
  std::atomic<bool> release{false}, started{false};
  std::vector<std::string> log;
  std::vector<std::thread::id> threads;
  changer_.Render = [&](std::int32_t, TDateTime, std::int32_t width, std::int32_t height, const std::atomic<bool>&) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      log.push_back("render");
    }
    started = true;
    Eventually([&] { return release.load(); });
    return Filled(width, height, 0xFF0000FF);
  };
  // Each edit keeps its own name and appends to log under the lock, together with the id of the
  // thread that ran it.
  auto edit = [&](const char* name) {
    return [&, name] {
      std::lock_guard<std::mutex> guard(lock_);
      log.push_back(name);
      threads.push_back(std::this_thread::get_id());
    };
  };
  changer_.Change(1);
  ASSERT_TRUE(Eventually([&] { return started.load(); }));
  changer_.ChangeAfterEdit(edit("a"));
  changer_.Stop();  // drops the render, keeps the edit
  changer_.ChangeAfterEdit(edit("b"));
  changer_.Change(1);  // replaces the request; the edits stay in it
  release = true;
  ASSERT_TRUE(changer_.WaitForRender());
  ASSERT_TRUE(Eventually([&] { return changer_.ThreadIdle(); }));
  std::lock_guard<std::mutex> guard(lock_);
  // The first render was held, then Stop dropped it; edits a and b run in the order given, then
  // the request that replaced the change is rendered.
  EXPECT_EQ(log, (std::vector<std::string>{"render", "a", "b", "render"}));
  for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

// The render returns only once it is cancelled, so leaving this block depends on the changer's
// destructor stopping its thread.
TEST_F(ChangerTest, AChangerFreedWithARenderUnderWayEndsItsThreadFirst) {
  std::atomic<bool> started{false};
  {
    TTestChanger changer;
    changer.Screen = Make<TFakeScreen>(TSize{40, 30}, TRect{0, 0, 40, 30});
    changer.Today = [] { return TDateTime(1); };
    changer.SetWallpaper = [](const Ref<IBitmap32>&) { return true; };
    changer.Render = [&](std::int32_t, TDateTime, std::int32_t width, std::int32_t height,
                         const std::atomic<bool>& cancel) {
      started = true;
      Eventually([&] { return cancel.load(); });
      return Filled(width, height, 0xFF00FF00);
    };
    changer.Change(1);
    ASSERT_TRUE(Eventually([&] { return started.load(); }));
  }
  // The queued report of the freed changer's thread finds no changer.
  CheckSynchronize(0);
}

TEST_F(ChangerTest, TheRenderThreadRunsAtTheLowestNiceValue) {
  std::atomic<int> nice{0};
  changer_.Render = [&](std::int32_t, TDateTime, std::int32_t width, std::int32_t height, const std::atomic<bool>&) {
    // Asks for the nice value of the calling thread by its kernel thread id, so the value read is
    // the render thread's.
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    return Filled(width, height, 0xFF0000FF);
  };
  changer_.Change(1);
  ASSERT_TRUE(changer_.WaitForRender());
  EXPECT_EQ(nice, 19);
}

// The changer over a real page list, the picture engine and the wallpaper setter, whose desktop
// installer records what it is given; the changer notes which page it drew for which day.
class TRecordingChanger : public TPhotoalbumDesktopChanger {
 public:
  ~TRecordingChanger() override { Shutdown(); }
  Ref<IBitmap32> RenderPage(std::int32_t pageIndex, TDateTime date, std::int32_t width, std::int32_t height,
                            const std::atomic<bool>& cancel) override {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Rendered.emplace_back(pageIndex, date);
    }
    return TPhotoalbumDesktopChanger::RenderPage(pageIndex, date, width, height, cancel);
  }
  std::mutex Lock;
  std::vector<std::pair<std::int32_t, TDateTime>> Rendered;
};

class ChangerPagesTest : public test::TPagesTest {
 protected:
  // The installer hook copies Width*Height pixels of the request. The changer gets two pages,
  // January and February, and the end date is 28 February, so any later day has no page.
  void SetUp() override {
    TPagesTest::SetUp();
    SetWallpaperInstaller([this](const TWallpaperRequest& request, std::string&) {
      std::lock_guard<std::mutex> guard(lock_);
      installed_.push_back(request.FileName);
      pixels_.assign(request.Image.Pixels, request.Image.Pixels + request.Image.Width * request.Image.Height);
      return true;
    });
    settings_.reset(New<TPrintWizardPictureEngineProperties>());
    engine_ = Make<TPrintWizardPictureEngine>();
    engine_->SetProperties(settings_.get());
    engine_->Project = project_.get();
    StartApplication({.LoadPlugins = false, .ShowLogo = false});  // lists the wallpaper setting
    changer_ = MakeOwned<TRecordingChanger>();
    changer_->Engine = engine_.get();
    changer_->Pages = Pages({{"Januar", "2026-01-01"}, {"Februar", "2026-02-01"}});
    changer_->Screen = Make<TFakeScreen>(TSize{40, 30}, TRect{0, 0, 40, 30});
    SetEndDate("2026-02-28");
  }
  void TearDown() override {
    // The changer is freed first, because its destructor stops the thread that uses the engine and
    // the installer, which are released after it.
    changer_.reset();
    engine_ = nullptr;
    settings_.reset();
    SetWallpaperInstaller(nullptr);
    TPagesTest::TearDown();
  }
  std::mutex lock_;
  std::vector<std::string> installed_;
  std::vector<TColor32> pixels_;
  TOwned<TPrintWizardPictureEngineProperties> settings_;
  Ref<TPrintWizardPictureEngine> engine_;
  TOwned<TRecordingChanger> changer_;
};

// 20 January gives page 0, the first and last days of February give page 1, and 1 March is past
// the end date, so it gives -1 and the white message picture.
TEST_F(ChangerPagesTest, TodaysPageGoesThroughTheEngineToTheWallpaperFile) {
  struct Case {
    const char* Today;
    std::int32_t Page;
    TColor32 Color;  // of the whole wallpaper
  };
  const Case cases[] = {
      {"2026-01-20", 0, test::kJanuaryColor},
      {"2026-02-01", 1, test::kFebruaryColor},
      {"2026-02-28", 1, test::kFebruaryColor},
      {"2026-03-01", -1, 0xFFFFFFFF},  // after the end: the white message picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Today);
    installed_.clear();
    const TDateTime today = D(c.Today);
    changer_->Today = [today] { return today; };
    changer_->Change(1);
    ASSERT_TRUE(changer_->WaitForRender());
    EXPECT_EQ(changer_->PageIndex, c.Page);
    ASSERT_EQ(installed_.size(), 1u);
    // The installed file name must contain the expected wallpaper path.
    EXPECT_NE(installed_[0].find("/Norvik/Ostrevan3/Norvik Plenwick Hintergrundbild"), std::string::npos)
        << installed_[0];
    ASSERT_EQ(pixels_.size(), 40u * 30u);
    EXPECT_EQ(pixels_.front(), c.Color);
    EXPECT_EQ(pixels_.back(), c.Color);
  }
  // The engine was set to the work area's size in pixels at 96 dpi, and keeps no page.
  EXPECT_EQ(settings_->Unit, muPixels);
  EXPECT_EQ(settings_->GetPixelWidth(), 40);
  EXPECT_EQ(settings_->GetPixelHeight(), 30);
  EXPECT_EQ(settings_->Resolution, 96);
  EXPECT_FALSE(engine_->PageBitmap);
}

// The first change reads the clock just before midnight and draws January; the second reads 1
// February. Rendered shows that each page was drawn with the date read for its own change, not
// with a later reading of the clock.
TEST_F(ChangerPagesTest, AChangeAcrossMidnightAtAMonthsEndDrawsOnePageForOneDay) {
  // Each reading of the clock is a little later: the first change is asked for on the last
  // second of January, everything after it reads 1 February.
  int readings = 0;
  changer_->Today = [&readings] { return ++readings == 1 ? D("2026-01-31") + 0.99999 : D("2026-02-01"); };
  changer_->Change(1);
  ASSERT_TRUE(changer_->WaitForRender());
  EXPECT_EQ(changer_->PageIndex, 0);
  ASSERT_EQ(pixels_.size(), 40u * 30u);
  EXPECT_EQ(pixels_.front(), test::kJanuaryColor);

  changer_->Change(1);
  ASSERT_TRUE(changer_->WaitForRender());
  EXPECT_EQ(changer_->PageIndex, 1);
  EXPECT_EQ(pixels_.front(), test::kFebruaryColor);

  const std::vector<std::pair<std::int32_t, TDateTime>> expected = {{0, D("2026-01-31") + 0.99999},
                                                                    {1, D("2026-02-01")}};
  EXPECT_EQ(changer_->Rendered, expected) << "each page drawn for the day it was chosen for";
}

}  // namespace
}  // namespace ost
