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
#include <thread>

#include "desktop/DesktopTestTools.h"
#include "desktop/PagesFixture.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/WallpaperSetter.h"
#include "pages/CalendarEventTools.h"
#include "platform/MainThread.h"
#include "platform/UserDialogs.h"

namespace ost {
namespace {

TDateTime D(const char* iso) {
  TDateTime value = 0;
  EXPECT_TRUE(ParseIsoDate(iso, value)) << iso;
  return value;
}

TEST(FindPageForDateTest, SpansRunFromAPageToTheNextAndTheLastToTheEnd) {
  using Dates = std::vector<std::optional<TDateTime>>;
  const Dates months = {D("2026-01-01"), D("2026-02-01"), D("2026-03-01")};
  const TDateTime end = D("2026-03-31") + 0.99999;
  struct Case {
    const char* What;
    Dates Pages;
    const char* Today;
    std::int32_t Page;
  };
  const Case cases[] = {
      {"a page's own date", months, "2026-02-01", 1},
      {"inside a span", months, "2026-02-14", 1},
      {"the first page's date", months, "2026-01-01", 0},
      {"the last day before the end", months, "2026-03-31", 2},
      {"the later page wins the day two pages share",
       {D("2026-01-01"), D("2026-01-15"), D("2026-01-15")}, "2026-01-15", 2},
      {"before the first page", months, "2025-12-31", -1},
      {"after the project's end", months, "2026-04-01", -1},
      {"pages that are no calendar pages are passed over",
       {D("2026-01-01"), std::nullopt, D("2026-03-01")}, "2026-02-14", 0},
      {"no calendar pages at all", {std::nullopt, std::nullopt}, "2026-02-14", -1},
      {"no pages", {}, "2026-02-14", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindPageForDate(c.Pages, end, D(c.Today)), c.Page) << c.What;
}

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

class TRecordingDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TRecordingDialogs, TInterfacedObject)

 public:
  void ShowWaitWindow(const std::string&, const std::string&) override {}
  void HideWaitWindow() override {}
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

// A changer whose pages are rendered by the test.
class TTestChanger : public TPhotoalbumDesktopChanger {
 public:
  bool HasPages() override { return true; }
  std::int32_t GetPageCount() override { return PageCount; }
  std::int32_t FindPageForDate(TDateTime) override { return TodaysPage; }
  Ref<IBitmap32> RenderPage(std::int32_t pageIndex, std::int32_t width, std::int32_t height) override {
    return Render(pageIndex, width, height);
  }

  std::int32_t PageCount = 1;
  std::int32_t TodaysPage = 0;
  std::function<Ref<IBitmap32>(std::int32_t, std::int32_t, std::int32_t)> Render;
};

class ChangerTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    changer_.TickCount = [this] { return clock_.load(); };
    changer_.Screen = Make<TFakeScreen>(TSize{40, 30}, TRect{0, 0, 40, 30});
    changer_.SetWallpaper = [this](const Ref<IBitmap32>& bitmap) {
      std::lock_guard<std::mutex> guard(lock_);
      wallpapers_.push_back(bitmap);
      return true;
    };
    changer_.Render = [this](std::int32_t, std::int32_t width, std::int32_t height) {
      ++renders_;
      return Filled(width, height, 0xFFFF0000);
    };
  }
  void TearDown() override {
    changer_.Stop();
    SetUserDialogs(nullptr);
    TProgramModulesTest::TearDown();
  }
  static Ref<IBitmap32> Filled(std::int32_t width, std::int32_t height, TColor32 color) {
    Ref<IBitmap32> bitmap = GetService<IBitmap32>();
    bitmap->SetSize(width, height);
    bitmap->Clear(color);
    return bitmap;
  }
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
    changer_.Render = [&](std::int32_t, std::int32_t width, std::int32_t height) {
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
        const bool inside = x >= c.WorkArea.Left && x < c.WorkArea.Right && y >= c.WorkArea.Top && y < c.WorkArea.Bottom;
        ASSERT_EQ(wallpaper->GetPixel(x, y), inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
      }
  }
}

TEST_F(ChangerTest, WithoutAPageForTodayTheWallpaperIsTheWhiteMessagePicture) {
  changer_.Screen = Make<TFakeScreen>(TSize{600, 300}, TRect{0, 40, 600, 300});
  changer_.TodaysPage = -1;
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
  EXPECT_NEAR(darkTop + darkBottom, 300, 60);          // and centred vertically
}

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

TEST_F(ChangerTest, ChangeWaitsForTheRunningRenderAndRendersAgain) {
  std::atomic<bool> release{false};
  std::atomic<int> running{0}, overlapped{0};
  changer_.Render = [&](std::int32_t, std::int32_t width, std::int32_t height) {
    if (++running > 1) ++overlapped;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++renders_;
    --running;
    return Filled(width, height, 0xFF00FF00);
  };
  int started = 0, finished = 0;
  struct TCounter {
    int* Started;
    int* Finished;
    void Start(TObject*) { ++*Started; }
    void Finish(TObject*) { ++*Finished; }
  } counter{&started, &finished};
  changer_.OnChangeStarted = TChangerEvent::Of<&TCounter::Start>(&counter);
  changer_.OnChangeFinished = TChangerEvent::Of<&TCounter::Finish>(&counter);

  changer_.Change(1);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  changer_.Change(1);  // waits for the first thread, then starts the second
  EXPECT_TRUE(release);    // it did not come back before the first render could end
  EXPECT_GE(renders_, 1);  // and the first render had ended
  releaser.join();
  changer_.WaitForRender();
  EXPECT_EQ(renders_, 2);
  EXPECT_EQ(overlapped, 0);
  EXPECT_EQ(started, 2);
  EXPECT_EQ(finished, 4);  // each thread reports done, and each wait that freed it again
  EXPECT_EQ(wallpapers_.size(), 2u);
}

TEST_F(ChangerTest, EveryErrorEndsTheWaitAndOnlyOurExceptionsAreShown) {
  auto dialogs = Make<TRecordingDialogs>();
  SetUserDialogs(dialogs);
  struct Case {
    const char* What;
    std::function<void()> Raise;
    std::vector<std::string> Shown;
  };
  const Case cases[] = {
      {"our exception is shown", [] { throw Exception("Seite kaputt"); }, {"Seite kaputt"}},
      {"a foreign exception still ends the render", [] { throw std::runtime_error("bad"); }, {}},
      {"anything at all", [] { throw 42; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    dialogs->Messages.clear();
    changer_.Render = [&](std::int32_t, std::int32_t, std::int32_t) -> Ref<IBitmap32> {
      c.Raise();
      return nullptr;
    };
    changer_.Change(1);
    changer_.WaitForRender();  // returns: the thread reported done
    EXPECT_FALSE(changer_.Thread);
    EXPECT_EQ(dialogs->Messages, c.Shown);
    EXPECT_TRUE(wallpapers_.empty());
  }
}

TEST_F(ChangerTest, AChangeAskedForDuringTheWaitIsDroppedNotRunOnTheFreedThread) {
  std::atomic<bool> queued{false};
  changer_.Render = [&](std::int32_t, std::int32_t width, std::int32_t height) {
    ++renders_;
    if (!queued.exchange(true)) {
      // Served on the main thread while it waits for this render: a tray command or timer tick.
      QueueOnMainThread([this] {
        changer_.Change(1);
        changer_.Tick();
        changer_.WaitForRender();
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return Filled(width, height, 0xFF0000FF);
  };
  changer_.Change(1);
  changer_.WaitForRender();
  EXPECT_EQ(renders_, 1);
  EXPECT_FALSE(changer_.Thread);
}

TEST_F(ChangerTest, TheRenderThreadRunsAtIdlePriority) {
  std::atomic<bool> idle{false};
  changer_.Render = [&](std::int32_t, std::int32_t width, std::int32_t height) {
    idle = sched_getscheduler(0) == SCHED_IDLE ||
           getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))) == 19;
    return Filled(width, height, 0xFF0000FF);
  };
  changer_.Change(1);
  changer_.WaitForRender();
  EXPECT_TRUE(idle);
}

// The changer over a real page list, the picture engine and the wallpaper setter, whose desktop
// installer records what it is given.
class ChangerPagesTest : public test::TPagesTest {
 protected:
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
    changer_ = std::make_unique<TPhotoalbumDesktopChanger>();
    changer_->Engine = engine_.get();
    changer_->Pages = Pages({{"Januar", "2026-01-01"}, {"Februar", "2026-02-01"}});
    changer_->Screen = Make<TFakeScreen>(TSize{40, 30}, TRect{0, 0, 40, 30});
    SetEndDate("2026-02-28");
  }
  void TearDown() override {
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
  std::unique_ptr<TPhotoalbumDesktopChanger> changer_;
};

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
    changer_->WaitForRender();
    EXPECT_EQ(changer_->PageIndex, c.Page);
    ASSERT_EQ(installed_.size(), 1u);
    EXPECT_NE(installed_[0].find("/Norvik/Ostrevan3/Norvik Plenwick Hintergrundbild"), std::string::npos)
        << installed_[0];
    ASSERT_EQ(pixels_.size(), 40u * 30u);
    EXPECT_EQ(pixels_.front(), c.Color);
    EXPECT_EQ(pixels_.back(), c.Color);
  }
  // The engine was set to the work area in pixels at 96 dpi.
  EXPECT_EQ(settings_->Width, 40);
  EXPECT_EQ(settings_->Height, 30);
  EXPECT_EQ(settings_->Unit, muPixels);
  EXPECT_EQ(settings_->Resolution, 96);
}

}  // namespace
}  // namespace ost
