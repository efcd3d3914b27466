// The player's object lists and sound made without a player: hooks of the test's own turn the clock,
// and the test tells each part the show as the run does.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DocumentSetFixture.h"
#include "slideshow/Benchmark.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerHooks.h"
#include "slideshow/SlideShowPlayerObjectLists.h"
#include "slideshow/SlideShowPlayerSound.h"
#include "slideshow/ThreadedInitialization.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {
namespace {

// Two clocks the test sets; everything else does nothing.
class TTestHooks final : public TSlideShowPlayerHooks {
 public:
  void SetTime(std::int32_t time) override { Time = time; }
  // The lists read this as the show clock, so setting Time to 1500 in the test is what moves them
  // from the first object to the second.
  std::int32_t GetTime() override { return Time; }
  void SetRealTime(std::int32_t time) override { RealTime = time; }
  std::int32_t GetRealTime() override { return RealTime; }
  void StartClock(std::int32_t) override {}
  void StopClock() override {}
  void RestartClock() override {}
  std::unique_ptr<TStopWatch> MakeStopWatch() override { return std::make_unique<TStopWatch>(); }
  std::int64_t ProcessClockMicroseconds() override { return 0; }
  TBitmap32* GetFrontBuffer() override { return nullptr; }
  TBitmap32* GetBackBuffer() override { return nullptr; }
  void StartOutput(std::int32_t) override {}
  void StopOutput() override {}
  void PresentFrame(TRectList&) override {}
  void PresentRect(TRectList&, const TRect&) override {}
  void PresentRects(TRectList&, const TRectList&) override {}
  void AfterFrame() override {}
  void WaitFrameInterval(std::int32_t) override {}
  std::int32_t GetFrameInterval() override { return 33; }
  std::int32_t PlayObject(TSlideShowObject*, bool, bool& everyFrame) override {
    everyFrame = false;
    return -1;
  }
  void Log(const std::string& line) override { Lines.push_back(line); }
  bool ProcessTick(std::int32_t&) override { return false; }
  std::int32_t RenderFrame() override { return -1; }
  void PauseNow() override {}
  void DoPause(bool) override {}
  void DoResume(bool) override {}
  void DoJumpTo(std::int32_t, bool) override {}
  std::uint8_t QueryEndOfShow() override { return 1; }
  std::uint8_t HandleShowEnd(bool) override { return 1; }
  void Restart() override {}
  void SetFinished() override {}
  void InitSlideShow(std::int32_t, TSlideShowObject*) override {}
  void DoneSlideShow() override {}
  void InitSoundSystem() override {}
  void DoneSoundSystem() override {}

  std::int32_t Time = 0;
  std::int32_t RealTime = 0;
  std::vector<std::string> Lines;
};

// Every member returns zero, null or does nothing. The music times checked later (9000 and 700)
// therefore come from the hooks and not from GetMusicTime here.
class TTestSoundPlayer final : public Implements<TInterfacedObject, ISoundPlayer> {
 public:
  std::int32_t GetTime() override { return 0; }
  std::int32_t GetMusicTime() override { return 0; }
  // With no sound system, the case at SetListsPaused(true) is the one without a sound system, so
  // pausing the lists leaves the events running.
  Ref<ISoundSystem> GetSoundSystem() override { return nullptr; }
  void AddHighPriorityEvent(THighPriorityEvent*) override {}
  void RemoveHighPriorityEvent(THighPriorityEvent*) override {}
  void FadeSounds(std::int32_t, std::int32_t) override {}
  void FadeMusic(std::int32_t, std::int32_t) override {}
  void FadeAllSounds(std::int32_t, std::int32_t) override {}
};

// A high-priority event that counts its steps and never finishes.
class TCountingEvent final : public THighPriorityEvent {
 public:
  TCountingEvent() : THighPriorityEvent(nullptr) {}
  // Each ProcessHighPriorityEvents call that runs the event adds one to Steps. Because it returns
  // false, the event is still listed for the next call, which lets Steps reach 2; the test removes
  // it itself at the end.
  bool Execute() override {
    ++Steps;
    return false;
  }
  int Steps = 0;
};

using SlideShowPlayerPartsTest = test::TDocumentSetTest;

// Two objects of 1000 ms one after the other, with the start times a run gives them.
TOwned<TSlideShow> TwoObjectShow(TVisibleSlideShowObject*& first, TVisibleSlideShowObject*& second) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  std::int32_t start = 0;
  // Start is advanced after each object, so the first gets 0 and the second 1000. Their spans are
  // then 0–1000 and 1000–2000, and a clock of 1500 falls only into the second.
  for (TVisibleSlideShowObject** obj : {&first, &second}) {
    *obj = New<TVisibleSlideShowObject>();
    (*obj)->SetDuration(1000);
    show->Items()->AddObject(*obj);
    QueryAs<IPlayable>(*obj)->SetShowStartTime(start);
    start += 1000;
  }
  return show;
}

TEST_F(SlideShowPlayerPartsTest, TheListsFollowTheClockAndSayWhenAnObjectBecameActive) {
  TTestHooks hooks;
  TSlideShowPlayerOptions options;
  TSlideShowPlayerPauseState pause;
  TObject player;
  // The lists get no clock other than these hooks, and a bare TObject stands as the player.
  TSlideShowPlayerObjectLists lists(hooks, options, pause, player);
  TVisibleSlideShowObject* first = nullptr;
  TVisibleSlideShowObject* second = nullptr;
  TOwned<TSlideShow> show = TwoObjectShow(first, second);

  // Without a show nothing is updated: the run's set-up is not over yet.
  lists.BeginInitialUpdate();
  lists.UpdateObjectLists(false, true);
  EXPECT_TRUE(lists.InInitialUpdate());
  EXPECT_FALSE(lists.TakeActivated());

  // SetShow and LoadTimeList both come before the update. At hooks.Time 0 that update takes the
  // first object, whose start is 0, as active and ends the initial update.
  lists.SetShow(show.get());
  lists.LoadTimeList(show.get());
  lists.UpdateObjectLists(false, true);
  EXPECT_FALSE(lists.InInitialUpdate());
  EXPECT_EQ(lists.ActiveObjects(), std::vector<TSlideShowObject*>{first});
  // TakeActivated reports an activation once and then clears it, as the next two checks show.
  EXPECT_TRUE(lists.TakeActivated());
  EXPECT_FALSE(lists.TakeActivated()) << "told once";
  lists.UpdateObjectLists(false, true);
  EXPECT_FALSE(lists.TakeActivated()) << "an object already active is no news";

  hooks.Time = 1500;
  lists.UpdateObjectLists(false, true);
  EXPECT_TRUE(lists.TakeActivated());
  // ReleaseStaleObjects is called before the check, so at 1500 the expected active list holds only
  // the second object.
  lists.ReleaseStaleObjects();
  EXPECT_EQ(lists.ActiveObjects(), std::vector<TSlideShowObject*>{second});
  lists.EndRun();
}

TEST_F(SlideShowPlayerPartsTest, TheSoundRunsItsEventsOnlyWhileResumedAndPicksTheShowsMusicClock) {
  TTestHooks hooks;
  // The two clocks get different values so each MusicTime result shows which one was picked: 9000
  // is real time, 700 is show time.
  hooks.Time = 700;
  hooks.RealTime = 9000;
  Ref<TTestSoundPlayer> soundPlayer = Make<TTestSoundPlayer>();
  TSlideShowPlayerSound sound(hooks, *soundPlayer);
  TCountingEvent event;
  // The event is added while events are still suspended, so the first processing call leaves Steps
  // at 0.
  sound.HighPriorityEvents().Add(&event);

  // Suspended until the run starts playing.
  sound.ProcessHighPriorityEvents();
  EXPECT_EQ(event.Steps, 0);
  sound.ResumeEvents();
  sound.ProcessHighPriorityEvents();
  EXPECT_EQ(event.Steps, 1);
  // Without a sound system pausing the lists leaves the events alone.
  sound.SetListsPaused(true);
  sound.ProcessHighPriorityEvents();
  EXPECT_EQ(event.Steps, 2);
  // Once suspended, processing no longer runs the event, even though the lists are still paused.
  sound.SuspendEvents();
  sound.ProcessHighPriorityEvents();
  EXPECT_EQ(event.Steps, 2);

  // The music clock: real time without a show or when the music does not follow the show.
  EXPECT_EQ(sound.MusicTime(), 9000);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  sound.SetShow(show.get());
  EXPECT_EQ(sound.MusicTime(), 9000);
  // FollowShow is read at each MusicTime call, so changing it on the show already set switches the
  // result to the hooks' show time without calling SetShow again.
  show->MusicProperties()->FollowShow = true;
  EXPECT_EQ(sound.MusicTime(), 700);
  // The sound was declared before the show and the event, so it outlives both. Both are detached
  // here before their destructors run at the end of the test.
  sound.SetShow(nullptr);
  sound.HighPriorityEvents().Remove(&event);
}

}  // namespace
}  // namespace ost
