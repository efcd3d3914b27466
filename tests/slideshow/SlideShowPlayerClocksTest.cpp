// The player's clocks, frame-rate overlay, listeners, queued events, expanding objects, the show's
// own fonts and random order.
#include "SlideShowPlayerFixture.h"

namespace ost::slideshow_player_test {
namespace {

// A show clock that moves on by 7 ms at every reading once ticking.
class TTickingPlayer : public THeadlessSlideShowPlayer {
  OST_CLASS(TTickingPlayer, THeadlessSlideShowPlayer)

 public:
  std::int32_t GetTime() override { return Ticking ? (Ticks += 7) : THeadlessSlideShowPlayer::GetTime(); }
  bool Ticking = false;
  std::int32_t Ticks = 0;
};

// A process clock the test sets.
class TClockedPlayer : public THeadlessSlideShowPlayer {
  OST_CLASS(TClockedPlayer, THeadlessSlideShowPlayer)

 public:
  std::int64_t ProcessClockMicroseconds() override { return Us; }
  std::int64_t Us = 0;
};

// The stop watches read the player's clocks: the show clock, or the real-time clock.
TEST_F(SlideShowPlayerTest, StopWatchesRunOnThePlayersClocks) {
  THeadlessSlideShowPlayer player;
  player.SetTime(1000);
  player.SetRealTime(50000);
  TSlideShowPlayerStopWatch show(&player);
  TRealTimeSlideShowPlayerStopWatch real(&player);
  show.Restart(100);
  player.SetTime(1500);
  EXPECT_EQ(show.GetTime(), 600);
  player.SetTime(1700);
  EXPECT_EQ(show.Stop(), 800);
  player.SetTime(2500);
  EXPECT_EQ(show.GetTime(), 800) << "stopped";
  show.Resume();
  player.SetTime(2600);
  EXPECT_EQ(show.GetTime(), 900);
  show.SetTime(0);
  player.SetTime(2700);
  EXPECT_EQ(show.GetTime(), 100);
  EXPECT_EQ(real.GetTime(), 0) << "the real-time clock has not moved";
  player.SetRealTime(50250);
  EXPECT_EQ(real.GetTime(), 250);
}

// The CPU benchmark is timed on the show clock; a clock that stands still gives 1 ms, not 0.
TEST_F(SlideShowPlayerTest, TheCpuBenchmarkGoesIntoThePlayersBenchmark) {
  TTickingPlayer player;
  TBenchmarkValueList* cpu = player.Benchmark().FindSeries("cpu");
  ASSERT_NE(cpu, nullptr);
  ASSERT_EQ(cpu->GetCount(), 1);
  EXPECT_EQ(cpu->GetItem(0).GetAmount(), 1000000);
  EXPECT_EQ(cpu->GetItem(0).GetTime(), 1);
  player.Ticking = true;
  player.RunCPUBenchmark();
  ASSERT_EQ(cpu->GetCount(), 1);
  EXPECT_EQ(cpu->GetItem(0).GetTime(), 7);
}

TEST_F(SlideShowPlayerTest, TheFrameRateTextCountsFramesOverTheMeasuredTime) {
  struct TCase {
    std::int64_t frames, elapsedUs;
    const char* text;
  };
  for (const TCase& c : {TCase{3, 0, "? fps"}, TCase{1, 1000000, "1.00 fps"}, TCase{30, 1000000, "30.00 fps"},
                         TCase{1, 3000000, "0.33 fps"}, TCase{1, 33000, "30.30 fps"}})
    EXPECT_EQ(FormatFrameRate(c.frames, c.elapsedUs), c.text) << c.frames << " " << c.elapsedUs;
}

// With the overlay on, every frame fills a 100-pixel box at the top left, writes the rate in it and
// presents the box; the rest of the frame is the show's.
TEST_F(SlideShowPlayerTest, TheFrameRateOverlaySitsAtTheTopLeftOfEveryFrame) {
  TOwned<TSlideShow> show = NewShow();
  AddPainter(show->Items(), 5000, kGreen, {0, 0, 320, 240});
  TClockedPlayer player;
  player.ShowFrameRate = true;
  player.Start(show.get());
  for (std::int32_t time : {100, 133}) {
    player.Us += 33000;
    player.RenderAt(time);
    const std::vector<TRect>& presented = player.LastPresented();
    ASSERT_FALSE(presented.empty());
    const TRect box = presented.back();
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Top, 0);
    EXPECT_EQ(box.Right, 100);
    EXPECT_GT(box.Bottom, 5);
    EXPECT_LT(box.Bottom, 60);
    const TBitmap32& frame = *player.GetFrontBuffer();
    int white = 0, dark = 0;
    for (int y = 0; y < box.Bottom; ++y)
      for (int x = 0; x < 100; ++x) {
        const TColor32 c = frame.GetPixel(x, y);
        white += c == 0xFFFFFFFF;
        dark += (c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40;
      }
    EXPECT_GT(white, 100 * box.Bottom / 2) << time;
    EXPECT_GT(dark, 20) << time << ": the text";
    EXPECT_EQ(frame.GetPixel(150, 5), kGreen) << time;
    EXPECT_EQ(frame.GetPixel(50, box.Bottom + 2), kGreen) << time;
  }
  player.Stop();
}

TEST_F(SlideShowPlayerTest, ALostDeviceKeepsThePauseStateItFound) {
  TOwned<TSlideShow> show = NewShow();
  AddPainter(show->Items(), 1000, kRed);
  for (bool pausedBefore : {false, true}) {
    THeadlessSlideShowPlayer player;
    player.Start(show.get());
    player.SetPaused(pausedBefore);
    player.HandleDeviceLost();
    EXPECT_TRUE(player.IsPaused());
    bool called = false;
    player.HandleDeviceRestore([&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(player.IsPaused(), pausedBefore);
    player.Stop();
  }
}

TEST_F(SlideShowPlayerTest, JumpAndDeviceListenersAreTold) {
  TOwned<TSlideShow> show = NewShow();
  const auto add = [&](std::int32_t duration) {
    auto* obj = New<TListeningPainter>();
    obj->SetDuration(duration);
    show->Items()->AddObject(obj);
    return obj;
  };
  TListeningPainter* a = add(2000);
  TListeningPainter* b = add(3000);
  // Starts beyond every look-ahead: never prepared in this test.
  add(60000);
  TListeningPainter* late = add(1000);
  THeadlessSlideShowPlayer player;
  player.Start(show.get());
  player.RenderAt(100);
  player.JumpTo(2500, true);
  // Only what is active after the jump hears of it.
  EXPECT_TRUE(a->Jumps.empty());
  EXPECT_EQ(b->Jumps, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 2500}}));
  EXPECT_TRUE(late->Jumps.empty());

  // A lost device is told to the objects whose preparation has ended; its restore to every listener.
  player.HandleDeviceLost();
  EXPECT_TRUE(a->DeviceLost.empty());
  EXPECT_EQ(b->DeviceLost, (std::vector<bool>{true}));
  EXPECT_TRUE(late->DeviceLost.empty());
  player.HandleDeviceRestore({});
  EXPECT_EQ(a->DeviceLost, (std::vector<bool>{false}));
  EXPECT_EQ(b->DeviceLost, (std::vector<bool>{true, false}));
  EXPECT_EQ(late->DeviceLost, (std::vector<bool>{false}));
  player.Stop();
}

// Events raised for a frame run the actions of the active objects' events of the same class, each
// with the raised event's data, once; the next frame has an empty queue.
TEST_F(SlideShowPlayerTest, QueuedEventsFireOnTheActiveObjectsOfTheirFrame) {
  TOwned<TSlideShow> show = NewShow();
  std::vector<std::pair<TSlideShowObject*, int>> seen;
  const auto listen = [&](TTestPainter* obj, TSlideShowObjectEvent* event) {
    auto* action = New<TRecordingAction>();
    action->Seen = &seen;
    event->CreateActions()->Add(action);
    if (!obj->GetEvents()) obj->CreateEvents();
    obj->GetEvents()->Add(event);
  };
  TTestPainter* a = AddPainter(show->Items(), 2000, kRed);
  TTestPainter* b = AddPainter(show->Items(), 2000, kGreen);
  listen(a, New<TNumberEvent>());
  listen(b, New<TNumberEvent>());
  THeadlessSlideShowPlayer player;
  player.Start(show.get());
  player.RenderAt(100);
  for (int number : {1, 2}) {
    auto* event = New<TNumberEvent>();
    event->Number = number;
    player.QueueObjectEvent(event);
  }
  auto* other = New<TOtherNumberEvent>();
  other->Number = 9;
  player.QueueObjectEvent(other);
  player.RenderAt(140);
  EXPECT_EQ(seen, (std::vector<std::pair<TSlideShowObject*, int>>{{a, 1}, {a, 2}}));
  EXPECT_EQ(player.QueuedObjectEvents().GetCount(), 0);
  player.RenderAt(180);
  EXPECT_EQ(seen.size(), 2u);
  player.Stop();
}

// Before the first run an object that expands is put into a chapter of its own at its place, with
// the objects it expands to on the following tracks; they play at the object's time. A watermark
// wraps the show in a chapter unless the player's watermark is switched off.
TEST_F(SlideShowPlayerTest, ExpandingObjectsBecomeChaptersAndWatermarksWrapTheShow) {
  TOwned<TSlideShow> show = NewShow();
  TTestPainter* first = AddPainter(show->Items(), 1000, kRed);
  auto* expanding = New<TExpandingPainter>();
  expanding->SetDuration(2000);
  expanding->Color = kGreen;
  show->Items()->AddObject(expanding);
  auto* part = New<TTestPainter>();
  part->SetDuration(2000);
  part->Color = kBlue;
  part->Area = {50, 0, 60, 10};
  expanding->Expansion.AddObject(part);

  THeadlessSlideShowPlayer player;
  player.SetOutputSize(80, 40);
  player.Start(show.get());
  ASSERT_EQ(show->Items()->GetCount(), 2);
  EXPECT_EQ(show->Items()->Item(0), first);
  auto* chapter = dynamic_cast<TParallelSlideShowObject*>(show->Items()->Item(1));
  ASSERT_NE(chapter, nullptr);
  TSlideShowObjectList* children = chapter->GetChildObjectList();
  ASSERT_EQ(children->GetCount(), 2);
  EXPECT_EQ(children->Item(0), expanding);
  EXPECT_EQ(children->Item(1), part);
  EXPECT_EQ(expanding->GetTrack(), 0);
  EXPECT_EQ(part->GetTrack(), 1);
  EXPECT_EQ(expanding->Expansion.GetCount(), 0);
  player.RenderAt(1500);
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(1, 1), kGreen);
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(55, 5), kBlue);
  EXPECT_EQ(part->GetShowStartTime(), 1000);
  player.Stop();
  // A second run plays the prepared show as it is.
  player.Start(show.get());
  EXPECT_EQ(show->Items()->GetCount(), 2);
  player.Stop();

  // The watermark's picture applies its effects through the effect tree.
  for (bool allowed : {true, false}) {
    TOwned<TSlideShow> marked = NewShow();
    AddPainter(marked->Items(), 1000, kRed);
    marked->WatermarkProperties()->Add("zeichen.png");
    marked->WatermarkProperties()->WatermarksOn = true;
    THeadlessSlideShowPlayer watermarking;
    watermarking.SetWatermarkEnabled(allowed);
    watermarking.Start(marked.get());
    EXPECT_EQ(watermarking.ObjectsToPlay() != marked->Items(), allowed);
    EXPECT_EQ(marked->Items()->GetCount(), 1);
    EXPECT_EQ(Supports<IChapter>(marked->Items()->Item(0)), allowed);
    watermarking.Stop();
  }
}

// The fonts in the folder "Fonts" beside the show (subfolders included) are installed for the run
// and removed again at the next run and at the player's end; a file that is no font is passed over.
TEST_F(SlideShowPlayerTest, AShowsOwnFontsAreInstalledForItsRuns) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("playerfonts-" + CreateGUID().ToString());
  fs::create_directories(dir / "Fonts" / "Fett");
  const std::string system = FindFontFile("DejaVu Sans", false, false).Path;
  ASSERT_FALSE(system.empty());
  const std::string font = (dir / "Fonts" / "Fett" / "Eigene.ttf").string();
  fs::copy_file(system, font);
  std::ofstream(dir / "Fonts" / "liesmich.txt") << "keine Schrift";
  const auto installed = [&] {
    const std::vector<std::string> files = ApplicationFontFiles();
    return std::count(files.begin(), files.end(), font);
  };
  TOwned<TSlideShow> show = NewShow();
  show->SetFileName((dir / "liste.qvs").string());
  AddPainter(show->Items(), 1000, kRed);
  {
    THeadlessSlideShowPlayer player;
    player.Start(show.get());
    EXPECT_EQ(player.ShowFonts(), (std::vector<std::string>{font}));
    EXPECT_EQ(installed(), 1);
    player.Stop();
    // A second run installs them once again, not twice.
    player.Start(show.get());
    EXPECT_EQ(installed(), 1);
    player.Stop();
  }
  EXPECT_EQ(installed(), 0);
  fs::remove_all(dir);
}

TEST_F(SlideShowPlayerTest, RandomOrderShufflesTheShowBeforeTheRun) {
  TOwned<TSlideShow> show = NewShow();
  TTestPainter* a = AddPainter(show->Items(), 1000, kRed);
  TTestPainter* b = AddPainter(show->Items(), 1000, kGreen);
  TTestPainter* c = AddPainter(show->Items(), 1000, kBlue);
  THeadlessSlideShowPlayer player;
  player.RandomOrder = true;
  // Always the first entry left: each pick moves to the front, so the order turns round.
  player.Random = [](std::int32_t) { return 0; };
  player.Start(show.get());
  EXPECT_EQ(show->Items()->Item(0), c);
  EXPECT_EQ(show->Items()->Item(1), b);
  EXPECT_EQ(show->Items()->Item(2), a);
  // The run plays the new order.
  player.RenderAt(500);
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(1, 1), kBlue);
  player.RenderAt(2500);
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(1, 1), kRed);
  player.Stop();
}

}  // namespace
}  // namespace ost::slideshow_player_test
