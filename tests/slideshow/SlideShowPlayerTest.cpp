#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/Streams.h"
#include "platform/fonts/FontLookup.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/MusicPlayList.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/ThreadedInitialization.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "support/SoundFixtures.h"
#include "support/TempHome.h"
#include "support/TrackerModule.h"

namespace ost {
namespace {

constexpr TColor32 kBlack = 0xFF000000;
constexpr TColor32 kRed = 0xFFFF0000;
constexpr TColor32 kGreen = 0xFF00FF00;
constexpr TColor32 kBlue = 0xFF0000FF;

// An object that fills its area with its colour in every frame and records the times it was drawn.
class TTestPainter : public Implements<TVisibleSlideShowObject, IPlayerFrame> {
  OST_CLASS(TTestPainter, TVisibleSlideShowObject)

 public:
  TTestPainter() { SetStayVisible(false); }
  std::int32_t PlayFrame(TBitmap32& output, TBitmap32* restore, std::int32_t time, bool finalCall) override {
    SetPlayState(kPlayPlaying);
    ClearUpdateRects();
    output.FillRectS(Area, Color);
    AddUpdateRect(Area);
    if (finalCall && restore && GetStayVisible()) restore->FillRectS(Area, Color);
    Frames.push_back(time);
    if (finalCall) ++FinalCalls;
    return GetDuration() - (time - GetShowStartTime());
  }

  TRect Area{0, 0, 10, 10};
  TColor32 Color = kRed;
  std::vector<std::int32_t> Frames;
  int FinalCalls = 0;
};

// A painter that records what the player tells it about jumps and the output device.
class TListeningPainter : public Implements<TTestPainter, IJumpListener, IDeviceLossListener> {
  OST_CLASS(TListeningPainter, TTestPainter)

 public:
  void PlayerJumped(TBaseSlideShowPlayer*, std::int32_t kind, std::int32_t time) override {
    Jumps.push_back({kind, time});
  }
  void DeviceLossChanged(TBaseSlideShowPlayer*, bool lost) override { DeviceLost.push_back(lost); }

  std::vector<std::pair<std::int32_t, std::int32_t>> Jumps;
  std::vector<bool> DeviceLost;
};

// A painter that expands to the painters in its list (taken out by the player).
class TExpandingPainter : public Implements<TTestPainter, IExpandToList> {
  OST_CLASS(TExpandingPainter, TTestPainter)

 public:
  TSlideShowObjectList* ExpandToList(TBaseSlideShowPlayer*) override { return &Expansion; }
  TSlideShowObjectList Expansion{nullptr, true};
};

// An event kind of the tests carrying a number, and an action recording the number its event carries.
class TNumberEvent : public TSlideShowObjectEvent {
  OST_CLASS(TNumberEvent, TSlideShowObjectEvent)

 public:
  void AssignData(TSlideShowObjectEvent* source) override {
    if (auto* other = dynamic_cast<TNumberEvent*>(source)) Number = other->Number;
  }
  int Number = 0;
};

class TOtherNumberEvent : public TNumberEvent {
  OST_CLASS(TOtherNumberEvent, TNumberEvent)
};

class TRecordingAction : public TSlideShowObjectEventAction {
  OST_CLASS(TRecordingAction, TSlideShowObjectEventAction)

 public:
  void Execute(TObject*, TSlideShowObject* obj, TSlideShowObjectEvent* event) override {
    if (Seen) Seen->push_back({obj, static_cast<TNumberEvent*>(event)->Number});
  }
  std::vector<std::pair<TSlideShowObject*, int>>* Seen = nullptr;
};

class TAskingPlayer : public THeadlessSlideShowPlayer {
  OST_CLASS(TAskingPlayer, THeadlessSlideShowPlayer)

 public:
  std::uint8_t QueryEndOfShow() override {
    ++Asked;
    return Answer;
  }
  std::uint8_t Answer = 1;
  int Asked = 0;
};

class SlideShowPlayerTest : public test::TDocumentSetTest {
 protected:
  // Adds a painter of Duration ms in Color over Area to List.
  static TTestPainter* AddPainter(TSlideShowObjectList* list, std::int32_t duration, TColor32 color,
                                  TRect area = {0, 0, 40, 30}) {
    auto* obj = New<TTestPainter>();
    obj->SetDuration(duration);
    obj->Color = color;
    obj->Area = area;
    list->AddObject(obj);
    return obj;
  }
  static TOwned<TSlideShow> NewShow(std::uint8_t endAction = 1) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->ShowProperties()->SetEndAction(endAction);
    return show;
  }
};

TEST_F(SlideShowPlayerTest, UsesHalfTheProcessorsAsWorkersButAtLeastOne) {
  const std::pair<unsigned, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {7, 3}, {16, 8}};
  for (const auto& [processors, workers] : cases)
    EXPECT_EQ(TBaseSlideShowPlayer::WorkerCountFor(processors), workers) << processors;
}

TEST_F(SlideShowPlayerTest, PlayerPropertiesRoundTripAndOlderDataKeepsTheWorkerLookAhead) {
  TOwned<TSlideShowPlayerProperties> written = MakeOwned<TSlideShowPlayerProperties>();
  written->LookAhead = 1234;
  written->CurrentOnly = true;
  written->WorkerLookAhead = 4321;
  TMemoryStream memory;
  ASSERT_TRUE(written->SaveToStream(memory, 0, 0));
  memory.SetPosition(0);
  TOwned<TSlideShowPlayerProperties> read = MakeOwned<TSlideShowPlayerProperties>();
  ASSERT_TRUE(read->LoadFromStream(memory, 0, 0));
  EXPECT_EQ(read->LookAhead, 1234);
  EXPECT_TRUE(read->CurrentOnly);
  EXPECT_EQ(read->WorkerLookAhead, 4321);

  // Older data: the sub-chunk ends after the first two fields.
  struct TOldProperties : TSlideShowPlayerProperties {
    bool SaveToZirpStream(TZirpStream& stream) override {
      if (!TProperties::SaveToZirpStream(stream)) return false;
      TWriteSubChunkScope chunk(stream);
      stream.WriteInteger(777);
      stream.WriteBoolean(false);
      chunk.Close();
      return true;
    }
  };
  TOldProperties old;
  TMemoryStream oldMemory;
  ASSERT_TRUE(old.SaveToStream(oldMemory, 0, 0));
  oldMemory.SetPosition(0);
  TOwned<TSlideShowPlayerProperties> fromOld = MakeOwned<TSlideShowPlayerProperties>();
  ASSERT_TRUE(fromOld->LoadFromStream(oldMemory, 0, 0));
  EXPECT_EQ(fromOld->LookAhead, 777);
  EXPECT_FALSE(fromOld->CurrentOnly);
  EXPECT_EQ(fromOld->WorkerLookAhead, 30000);

  // Truncated data is refused and changes nothing.
  TMemoryStream cut;
  cut.WriteBuffer(memory.GetMemory(), static_cast<std::int32_t>(memory.GetSize()) - 3);
  cut.SetPosition(0);
  TOwned<TSlideShowPlayerProperties> untouched = MakeOwned<TSlideShowPlayerProperties>();
  EXPECT_FALSE(untouched->LoadFromStream(cut, 0, 0));
  EXPECT_EQ(untouched->LookAhead, 10000);
  EXPECT_EQ(untouched->WorkerLookAhead, 30000);
}

// A show that keeps player settings of its own hands them to the player that takes it; one without
// leaves the player's as they are.
TEST_F(SlideShowPlayerTest, TheShowsOwnPlayerSettingsApply) {
  TOwned<TSlideShow> plain = NewShow();
  TOwned<TSlideShow> own = NewShow();
  TOwned<TSlideShowPlayerProperties> settings = MakeOwned<TSlideShowPlayerProperties>();
  settings->LookAhead = 2500;
  settings->CurrentOnly = true;
  settings->WorkerLookAhead = 4000;
  own->PropertyList()->Add(TSlideShow::StaticClass(), settings.detach(), true, "Player");
  THeadlessSlideShowPlayer player;
  player.SetSlideShow(plain.get(), false);
  EXPECT_EQ(player.PlayerProperties()->LookAhead, 10000);
  player.SetSlideShow(own.get(), false);
  EXPECT_EQ(player.PlayerProperties()->LookAhead, 2500);
  EXPECT_TRUE(player.PlayerProperties()->CurrentOnly);
  EXPECT_EQ(player.PlayerProperties()->WorkerLookAhead, 4000);
  EXPECT_NE(player.PlayerProperties(), own->PropertyList()->GetProperties(own->PropertyList()->GetCount() - 1))
      << "the player keeps a copy";
}

// Frames at given times show the objects of that time: colours at known pixels, worked out from the
// objects' areas and durations, not from the player.
TEST_F(SlideShowPlayerTest, FramesShowTheObjectsOfTheirTime) {
  TOwned<TSlideShow> show = NewShow();
  TTestPainter* red = AddPainter(show->Items(), 2000, kRed, {0, 0, 40, 30});
  AddPainter(show->Items(), 2000, kGreen, {40, 30, 80, 60});
  AddPainter(show->Items(), 1000, kBlue, {10, 10, 70, 50});
  THeadlessSlideShowPlayer player;
  player.SetOutputSize(80, 60);
  player.Start(show.get());
  struct TCase {
    std::int32_t time;
    TColor32 at5x5, at60x45, at20x20;
  };
  const TCase cases[] = {
      {0, kRed, kBlack, kRed},       {1000, kRed, kBlack, kRed},     {2500, kBlack, kGreen, kBlack},
      {3999, kBlack, kGreen, kBlack}, {4200, kBlack, kBlue, kBlue},  {4900, kBlack, kBlue, kBlue},
  };
  // The show runs frame by frame, 40 ms apart, through the times checked.
  std::int32_t time = 0;
  for (const TCase& c : cases) {
    for (; time < c.time; time += 40) player.RenderAt(time);
    player.RenderAt(c.time);
    const TBitmap32& out = *player.GetFrontBuffer();
    EXPECT_EQ(out.GetPixel(5, 5), c.at5x5) << c.time;
    EXPECT_EQ(out.GetPixel(60, 45), c.at60x45) << c.time;
    EXPECT_EQ(out.GetPixel(20, 20), c.at20x20) << c.time;
  }
  EXPECT_EQ(red->FinalCalls, 1);
  EXPECT_FALSE(player.IsFinished());
  player.RenderAt(5001);  // past the end: end action 1 finishes the player
  player.RenderAt(5002);
  EXPECT_TRUE(player.IsFinished());
}

TEST_F(SlideShowPlayerTest, OnlyChangedRectanglesArePresented) {
  TOwned<TSlideShow> show = NewShow();
  AddPainter(show->Items(), 2000, kRed, {10, 10, 20, 20});
  THeadlessSlideShowPlayer player;
  player.SetOutputSize(100, 100);
  player.Start(show.get());
  player.RenderAt(0);  // the first frame restores the whole output
  player.RenderAt(40);
  ASSERT_FALSE(player.LastPresented().empty());
  for (const TRect& r : player.LastPresented()) {
    EXPECT_GE(r.Left, 10);
    EXPECT_GE(r.Top, 10);
    EXPECT_LE(r.Right, 20);
    EXPECT_LE(r.Bottom, 20);
  }
}

TEST_F(SlideShowPlayerTest, AnEmptyListRepaintsOnceAndThenPresentsNothing) {
  TOwned<TSlideShow> show = NewShow();
  TAskingPlayer player;
  player.Background = kBlue;
  player.SetOutputSize(30, 20);
  player.GetFrontBuffer()->Clear(kRed);
  player.Start(show.get());
  player.GetFrontBuffer()->Clear(kRed);
  player.RenderAt(0);
  EXPECT_EQ(player.FramesPresented(), 1);
  ASSERT_EQ(player.LastPresented().size(), 1u);
  EXPECT_EQ(player.LastPresented()[0], (TRect{0, 0, 30, 20}));
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(29, 19), kBlue);  // restored from the restore buffer
  player.RenderAt(0);
  player.RenderAt(0);
  EXPECT_EQ(player.FramesPresented(), 1);
  EXPECT_FALSE(player.IsFinished());
}

TEST_F(SlideShowPlayerTest, HandleShowEndFollowsTheEndActionAndTheAnswer) {
  struct TCase {
    const char* why;
    std::uint8_t action;
    bool option;
    bool flag;
    std::uint8_t answer;
    std::uint8_t result;
    bool finished;
    int asked;
  };
  const TCase cases[] = {
      {"restart after the end", 0, true, false, 1, kShowEndRestart, false, 0},
      {"finish", 1, true, false, 1, kShowEndFinish, true, 0},
      {"ask: the base answer finishes", 2, true, false, 1, kShowEndFinish, true, 1},
      {"ask: answer 0 restarts", 2, true, false, 0, kShowEndRestart, false, 1},
      {"ask: answer 0 with the flag restarts as asked", 3, true, true, 0, kShowEndRestartAsked, false, 1},
      {"ask: answer 2 restarts", 3, true, false, 2, kShowEndRestart, false, 1},
      {"the flag with the second option off finishes at once", 0, false, true, 0, kShowEndFinish, true, 0},
      {"the flag finishes a restarting show", 0, true, true, 0, kShowEndFinish, true, 0},
  };
  for (const TCase& c : cases) {
    TOwned<TSlideShow> show = NewShow(c.action);
    show->ShowProperties()->SetEndOption(c.option);
    AddPainter(show->Items(), 1000, kRed);
    TAskingPlayer player;
    player.Answer = c.answer;
    player.Start(show.get());
    EXPECT_EQ(player.HandleShowEnd(c.flag), c.result) << c.why;
    EXPECT_EQ(player.IsFinished(), c.finished) << c.why;
    EXPECT_EQ(player.Asked, c.asked) << c.why;
    EXPECT_TRUE(player.IsInitialized()) << c.why;  // a restart sets the run up again
    if (c.finished) {
      EXPECT_EQ(player.HandleShowEnd(false), kShowEndFinish) << c.why;
    }
  }
}

TEST_F(SlideShowPlayerTest, APausedPlayerDrawsNothingUntilItResumes) {
  TOwned<TSlideShow> show = NewShow();
  TTestPainter* painter = AddPainter(show->Items(), 5000, kRed);
  THeadlessSlideShowPlayer player;
  std::vector<bool> changes;
  player.OnPauseChanged = [&](bool paused) { changes.push_back(paused); };
  player.Start(show.get());
  player.RenderAt(100);
  const std::size_t drawn = painter->Frames.size();
  player.Pause();
  EXPECT_TRUE(player.IsPaused());
  player.RenderAt(200);
  player.RenderAt(300);
  EXPECT_EQ(painter->Frames.size(), drawn);
  player.Resume();
  player.RenderAt(400);
  EXPECT_EQ(painter->Frames.size(), drawn + 1);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(SlideShowPlayerTest, JumpsMoveToTheNeighbouringStarts) {
  TOwned<TSlideShow> show = NewShow();
  TTestPainter* a = AddPainter(show->Items(), 2000, kRed);
  TTestPainter* b = AddPainter(show->Items(), 3000, kGreen);
  TTestPainter* c = AddPainter(show->Items(), 1000, kBlue);
  THeadlessSlideShowPlayer player;
  player.Start(show.get());
  player.RenderAt(500);
  // An object ending at the time jumped to still gets its last frame; then only the next plays.
  player.JumpNext(false, true);
  EXPECT_EQ(player.GetTime(), 2000);
  player.RenderAt(2040);
  EXPECT_EQ(player.ActiveObjects(), (std::vector<TSlideShowObject*>{b}));
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(1, 1), kGreen);
  player.JumpNext(false, true);
  EXPECT_EQ(player.GetTime(), 5000);
  player.RenderAt(5040);
  EXPECT_EQ(player.ActiveObjects(), (std::vector<TSlideShowObject*>{c}));
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(1, 1), kBlue);
  player.JumpPrevious(true);
  EXPECT_EQ(player.GetTime(), 2000);
  player.RenderAt(2040);
  EXPECT_EQ(player.ActiveObjects(), (std::vector<TSlideShowObject*>{b}));
  player.JumpToObject(a, true);
  EXPECT_EQ(player.GetTime(), 0);
  EXPECT_EQ(player.ActiveObjects(), (std::vector<TSlideShowObject*>{a}));
  player.RenderAt(10);
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(1, 1), kRed);
}

// Paused, a jump to the next start plays until the end of the shortest object starting there and
// pauses again.
TEST_F(SlideShowPlayerTest, StepModePlaysOneRangeAndPausesAgain) {
  TOwned<TSlideShow> show = NewShow();
  AddPainter(show->Items(), 2000, kRed);
  TTestPainter* b = AddPainter(show->Items(), 3000, kGreen);
  AddPainter(show->Items(), 1000, kBlue);
  THeadlessSlideShowPlayer player;
  player.Start(show.get());
  player.RenderAt(500);
  player.Pause();
  player.JumpNext(false, true);
  EXPECT_EQ(player.GetTime(), 2000);
  EXPECT_TRUE(player.IsPaused());
  EXPECT_TRUE(player.IsPausePositionPending());
  EXPECT_EQ(player.GetPausePosition(), 5000);
  player.RenderAt(3000);
  EXPECT_EQ(b->Frames.back(), 3000);  // it plays on to the pause position
  player.RenderAt(5040);
  EXPECT_TRUE(player.IsPaused());
  EXPECT_FALSE(player.IsPausePositionPending());
  EXPECT_EQ(player.GetTime(), 5000);
}

TEST_F(SlideShowPlayerTest, LookAheadQueuesOnlyObjectsWithinTheWorkerHorizon) {
  struct TCase {
    std::int32_t lookAhead, workerLookAhead, begin;
    bool touched;
  };
  const TCase cases[] = {
      {10000, 30000, 25000, true},   // queued for the workers
      {10000, 30000, 35000, false},  // beyond every horizon
      {10000, 10000, 15000, false},  // beyond both horizons
      {20000, 10000, 15000, true},   // the larger horizon counts
  };
  for (const TCase& c : cases) {
    TOwned<TSlideShow> show = NewShow();
    TTestPainter* first = AddPainter(show->Items(), c.begin, kRed);
    TTestPainter* later = AddPainter(show->Items(), 1000, kGreen);
    THeadlessSlideShowPlayer player;
    player.PlayerProperties()->LookAhead = c.lookAhead;
    player.PlayerProperties()->WorkerLookAhead = c.workerLookAhead;
    player.Start(show.get());
    player.Workers()->WaitForAllJobs();
    EXPECT_EQ(first->GetInitState(), kInitDone) << c.begin;
    EXPECT_EQ(later->GetInitState() != kInitNone, c.touched) << c.begin;
    EXPECT_EQ(player.ActiveObjects(), (std::vector<TSlideShowObject*>{first})) << c.begin;
    // Once due, it plays whether it was prepared ahead or not.
    player.RenderAt(c.begin + 10);
    player.RenderAt(c.begin + 20);
    EXPECT_EQ(player.ActiveObjects(), (std::vector<TSlideShowObject*>{later})) << c.begin;
    EXPECT_FALSE(later->Frames.empty()) << c.begin;
  }
}

TEST_F(SlideShowPlayerTest, StartTimesFollowSequenceChaptersAndCollages) {
  TOwned<TSlideShow> show = NewShow();
  auto add = [](TSlideShowObjectList* list, auto* obj, std::int32_t duration, std::int32_t track = 0) {
    obj->SetDuration(duration);
    list->AddObject(obj);
    obj->SetTrack(track);
    return obj;
  };
  auto* a = add(show->Items(), New<test::TTestPlayable>(), 1000);
  auto* chapter = add(show->Items(), New<test::TTestChapter>(), 3000);
  auto* x = add(chapter->CreateItems(), New<test::TTestPlayable>(), 2000, 0);
  auto* y = add(chapter->CreateItems(), New<test::TTestPlayable>(), 1000, 1);
  y->SetOffset(500);
  auto* collage = add(show->Items(), New<test::TTestCollage>(), 2000);
  auto* p = add(collage->CreateItems(), New<test::TTestPlayable>(), 700);
  auto* q = add(collage->CreateItems(), New<test::TTestPlayable>(), 900);
  auto* b = add(show->Items(), New<test::TTestPlayable>(), 100);
  THeadlessSlideShowPlayer player;
  player.Start(show.get());
  const std::pair<TPlayableSlideShowObject*, std::int32_t> expected[] = {
      {a, 0}, {chapter, 1000}, {x, 1000}, {y, 1500}, {collage, 4000}, {p, 4000}, {q, 4000}, {b, 6000}};
  for (const auto& [obj, start] : expected) EXPECT_EQ(obj->GetShowStartTime(), start) << obj->GetName();
  // Every run gives every object a new run id.
  const std::int32_t firstRun = a->GetRunID();
  player.Stop();
  player.Start(show.get());
  EXPECT_NE(a->GetRunID(), firstRun);
  EXPECT_NE(a->GetRunID(), b->GetRunID());
}

TEST_F(SlideShowPlayerTest, AnObjectThatCannotBePreparedLeavesTheRunAndTheShowGoesOn) {
  struct TFailing : TTestPainter {
    std::int32_t GetMaxInitLevel() override { return 0; }
    void AddInitSteps(TObject* player, std::int32_t level) override {
      TTestPainter::AddInitSteps(player, level);
      if (GetInitList()) GetInitList()->Add({0, 0, 1});
    }
    bool InitializeStep(const Ref<IBitmap32>&, TObject*, std::int32_t) override { return false; }
  };
  TOwned<TSlideShow> show = NewShow();
  auto* broken = New<TFailing>();
  broken->SetDuration(1000);
  show->Items()->AddObject(broken);
  TTestPainter* next = AddPainter(show->Items(), 1000, kGreen);
  THeadlessSlideShowPlayer player;
  player.Start(show.get());
  EXPECT_EQ(player.TimeList().FindItem(broken), nullptr);
  player.RenderAt(500);
  EXPECT_TRUE(broken->Frames.empty());
  player.RenderAt(1500);
  EXPECT_FALSE(next->Frames.empty());
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(1, 1), kGreen);
}

// A playable object the frame thread prepares (it does not answer IInitializable). Its steps are
// given as (level, cost); a step moves the player's show clock on by its cost, as if it had taken
// that long, so the budget is measured on a clock the test controls.
class TSteppedObject : public TTestPainter {
  OST_CLASS(TSteppedObject, TTestPainter)

 public:
  struct TStep {
    std::int32_t Level, Cost;
  };
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    if (iid == IInitializable::IID) {
      *obj = nullptr;
      return E_NOINTERFACE;
    }
    return TTestPainter::QueryInterface(iid, obj);
  }
  std::int32_t GetMaxInitLevel() override {
    std::int32_t level = -1;
    for (const TStep& step : Steps) level = std::max(level, step.Level);
    return level;
  }
  void AddInitSteps(TObject* player, std::int32_t level) override {
    TTestPainter::AddInitSteps(player, level);
    for (std::size_t i = 0; i < Steps.size(); ++i)
      if (Steps[i].Level == level) GetInitList()->Add({static_cast<std::int32_t>(i), level, Steps[i].Cost});
  }
  bool InitializeStep(const Ref<IBitmap32>&, TObject* player, std::int32_t id) override {
    Ran.push_back(id);
    auto* headless = dynamic_cast<THeadlessSlideShowPlayer*>(player);
    headless->SetTime(headless->GetTime() + Steps[static_cast<std::size_t>(id)].Cost);
    return id != FailAt;
  }

  std::vector<TStep> Steps;
  std::vector<std::int32_t> Ran;
  std::int32_t FailAt = -1;
};

class FrameThreadStepsTest : public SlideShowPlayerTest {
 protected:
  // A painter from 0 to 5000 ms, then the stepped object for 1000 ms. The horizons are short, so the
  // stepped object is taken up only from 4000 ms on and the start prepares nothing of it.
  void SetUp() override {
    SlideShowPlayerTest::SetUp();
    show_ = NewShow();
    AddPainter(show_->Items(), 5000, kRed);
    stepped_ = New<TSteppedObject>();
    stepped_->SetDuration(1000);
    stepped_->Color = kGreen;
    stepped_->Steps = {{0, 30}, {0, 20}, {1, 200}};
    show_->Items()->AddObject(stepped_);
    player_.PlayerProperties()->LookAhead = 1000;
    player_.PlayerProperties()->WorkerLookAhead = 1000;
    player_.Start(show_.get());
  }
  void TearDown() override {
    player_.Stop();
    SlideShowPlayerTest::TearDown();
  }
  // Sets the clock to Time and takes the stepped object into the initializing list.
  void TakeUpAt(std::int32_t time) {
    player_.SetTime(time);
    player_.UpdateObjectLists(false, false);
    ASSERT_EQ(player_.InitializingObjects(), (std::vector<TSlideShowObject*>{stepped_}));
  }

  TOwned<TSlideShow> show_;
  TSteppedObject* stepped_ = nullptr;
  THeadlessSlideShowPlayer player_;
};

// With 150 ms to the next frame the budget is 100 ms: the first level's two steps (cheaper first)
// fit, the 200 ms step of the next level does not and waits, round after round, until its object is
// due; then it runs whatever it costs. Every step runs exactly once.
TEST_F(FrameThreadStepsTest, AStepOverTheBudgetWaitsForALaterRoundAndNoneIsLost) {
  EXPECT_TRUE(stepped_->Ran.empty());
  TakeUpAt(4200);
  player_.InitializeObjects(150);
  EXPECT_EQ(stepped_->Ran, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(player_.GetTime(), 4250);
  for (int round = 0; round < 3; ++round) {
    player_.InitializeObjects(150);
    EXPECT_EQ(stepped_->Ran, (std::vector<std::int32_t>{1, 0})) << round;
  }
  EXPECT_FALSE(stepped_->IsInitialized());
  player_.SetTime(5000);
  player_.InitializeObjects(150);
  EXPECT_EQ(stepped_->Ran, (std::vector<std::int32_t>{1, 0, 2}));
  // Prepared, it plays in its time, and nothing runs twice.
  player_.RenderAt(5300);
  EXPECT_EQ(stepped_->Ran, (std::vector<std::int32_t>{1, 0, 2}));
  EXPECT_TRUE(stepped_->IsInitialized());
  EXPECT_EQ(player_.ActiveObjects(), (std::vector<TSlideShowObject*>{stepped_}));
  EXPECT_EQ(player_.GetFrontBuffer()->GetPixel(1, 1), kGreen);
}

// The budget is the time to the next frame less 50 ms; a paused player (without a pause position)
// and a call without a limit prepare everything.
TEST_F(FrameThreadStepsTest, TheBudgetLeavesFiftyMillisecondsAndPauseLiftsIt) {
  struct TCase {
    const char* why;
    std::int32_t available;
    bool paused;
    std::vector<std::int32_t> ran;
  };
  const TCase cases[] = {
      {"40 ms leave no time", 40, false, {}},
      {"70 ms leave 20 ms: too little for the 20 ms step", 70, false, {}},
      {"71 ms leave 21 ms: room for the 20 ms step only", 71, false, {1}},
      {"while paused there is no limit", 40, true, {1, 0, 2}},
      {"no limit", -1, false, {1, 0, 2}},
  };
  for (const TCase& c : cases) {
    player_.Stop();
    stepped_->Ran.clear();
    player_.Start(show_.get());
    if (c.paused) player_.Pause();
    TakeUpAt(4200);
    player_.InitializeObjects(c.available);
    EXPECT_EQ(stepped_->Ran, c.ran) << c.why;
  }
}

TEST_F(FrameThreadStepsTest, AFailingStepTakesItsObjectOutOfTheRun) {
  stepped_->FailAt = 0;
  TakeUpAt(4200);
  player_.InitializeObjects(-1);
  EXPECT_EQ(stepped_->Ran, (std::vector<std::int32_t>{1, 0}));
  EXPECT_TRUE(player_.InitializingObjects().empty());
  EXPECT_EQ(player_.TimeList().FindItem(stepped_), nullptr);
  player_.RenderAt(5300);
  EXPECT_TRUE(stepped_->Frames.empty());
  EXPECT_EQ(stepped_->Ran, (std::vector<std::int32_t>{1, 0}));
}

// A picture whose file is missing shows the placeholder for its time (a white cross with black
// edges in a white frame with a black inner edge, over the whole output), and the show goes on.
TEST_F(SlideShowPlayerTest, APictureThatCannotBeLoadedShowsItsPlaceholderForItsTime) {
  test::TTempHome home;
  TOwned<TSlideShow> show = NewShow();
  auto* picture = New<TPicSlideShowObject>();
  picture->SetFileName(home.Temp() + "/fehlt.jpg");
  picture->SetDuration(1000);
  show->Items()->AddObject(picture);
  TTestPainter* next = AddPainter(show->Items(), 1000, kGreen);
  THeadlessSlideShowPlayer player;
  constexpr TColor32 kGrey = 0xFF808080;
  player.Background = kGrey;
  player.SetOutputSize(320, 240);
  player.Start(show.get());
  ASSERT_NE(player.TimeList().FindItem(picture), nullptr);
  player.RenderAt(500);
  EXPECT_EQ(player.ActiveObjects(), (std::vector<TSlideShowObject*>{picture}));
  const TBitmap32& frame = *player.GetFrontBuffer();
  EXPECT_EQ(frame.GetPixel(160, 0), 0xFFFFFFFF) << "the white frame";
  EXPECT_EQ(frame.GetPixel(160, 1), kBlack) << "its black inner edge";
  EXPECT_EQ(frame.GetPixel(0, 120), 0xFFFFFFFF);
  EXPECT_EQ(frame.GetPixel(1, 120), kBlack);
  EXPECT_EQ(frame.GetPixel(40, 30), 0xFFFFFFFF) << "the cross";
  EXPECT_EQ(frame.GetPixel(279, 30), 0xFFFFFFFF) << "the cross";
  EXPECT_EQ(frame.GetPixel(5, 60), kGrey) << "the rest is not painted";
  player.RenderAt(1500);
  EXPECT_FALSE(next->Frames.empty());
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(1, 1), kGreen);
  EXPECT_EQ(player.GetFrontBuffer()->GetPixel(160, 120), kGrey) << "the placeholder has gone with its time";
  player.Stop();
}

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

// ---- fades and the background music

// A player reduced to what events need: a clock the test sets and the sound system.
class TClockPlayer : public Implements<TInterfacedObject, ISoundPlayer> {
  OST_CLASS(TClockPlayer, TInterfacedObject)

 public:
  std::int32_t GetTime() override { return Time; }
  std::int32_t GetMusicTime() override { return Time; }
  Ref<ISoundSystem> GetSoundSystem() override { return System; }
  void AddHighPriorityEvent(THighPriorityEvent* event) override { Events.Add(event); }
  void RemoveHighPriorityEvent(THighPriorityEvent* event) override { Events.Remove(event); }
  void FadeSounds(std::int32_t, std::int32_t) override {}
  void FadeMusic(std::int32_t, std::int32_t) override {}
  void FadeAllSounds(std::int32_t, std::int32_t) override {}

  std::int32_t Time = 0;
  Ref<ISoundSystem> System;
  THighPriorityEventList Events;
};

class BackgroundMusicTest : public SlideShowPlayerTest {
 protected:
  void SetUp() override {
    SlideShowPlayerTest::SetUp();
    system_ = Make<TSoundSystem>(std::string(), false);
    ASSERT_TRUE(system_->Initialize(false, 5, 48000, 0, 0, 0, 1, 0, 0) == 0 || system_->IsInitialized());
    player_ = Make<TClockPlayer>();
    player_->System = Ref<ISoundSystem>(static_cast<ISoundSystem*>(system_.get()));
  }
  std::string Sine(const std::string& name, double seconds) {
    const std::string path = (std::filesystem::path(home_.Root()) / name).string();
    test::WriteSineWav(path, 440, seconds, 8000);
    return path;
  }
  int MusicSounds() {
    Ref<ISoundListLock> lock = system_->LockSoundLists();
    return lock->GetMusicList()->GetCount();
  }
  std::int32_t MusicVolume() {
    Ref<ISoundListLock> lock = system_->LockSoundLists();
    return lock->GetMusicList()->GetVolume();
  }
  // Plays Show headless up to UntilMs, one frame per mix buffer of System (a wave-writer system).
  static void PlayIntoWaveWriter(const Ref<TSoundSystem>& system, TSlideShow* show, double untilMs) {
    THeadlessSlideShowPlayer player;
    player.SoundSystem = Ref<ISoundSystem>(static_cast<ISoundSystem*>(system.get()));
    player.Start(show);
    for (double clock = 0; clock < untilMs; clock += system->GetMixBufferTime()) {
      player.RenderAt(static_cast<std::int32_t>(clock));
      system->Update();
    }
    player.Stop();
    player.SoundSystem = nullptr;
  }

  test::TTempHome home_;
  Ref<TSoundSystem> system_;
  Ref<TClockPlayer> player_;
};

TEST_F(BackgroundMusicTest, FadesRunAlongTheMusicClock) {
  struct TCase {
    const char* why;
    std::int32_t duration, endTime;
    std::vector<std::pair<std::int32_t, std::int32_t>> steps;  // time, volume after the step
    std::int32_t finishedAt;
  };
  const TCase cases[] = {
      {"a 0 ms fade runs as 1 ms and finishes at once", 0, -1, {{5000, 0}}, 5000},
      {"linear over its duration", 2000, -1, {{1000, 200}, {2000, 100}, {3000, 0}}, 3000},
      {"a late fade still ends at its end time", 2000, 2000, {{1000, 100}, {1500, 50}, {2000, 0}}, 2000},
  };
  for (const TCase& c : cases) {
    {
      Ref<ISoundListLock> lock = system_->LockSoundLists();
      lock->GetMusicList()->SetVolume(200);
    }
    TFadeBackgroundMusicHighPriorityEvent fade(player_.get(), c.endTime, kFadeModeMusicList, nullptr, 0, c.duration);
    for (const auto& [time, volume] : c.steps) {
      player_->Time = time;
      const bool finished = fade.Execute();
      EXPECT_EQ(MusicVolume(), volume) << c.why << " at " << time;
      EXPECT_EQ(finished, time >= c.finishedAt) << c.why << " at " << time;
    }
  }
}

TEST_F(BackgroundMusicTest, APlaylistPlaysItsItemsInRoundsAndStopsWithoutTheLoop) {
  for (bool loop : {true, false}) {
    TOwned<TSlideShow> show = NewShow();
    TMusicProperties* music = show->MusicProperties();
    music->Loop = loop;
    TMusicPlayListItem* first = music->PlayList()->Add(Sine("a.wav", 10));
    TMusicPlayListItem* second = music->PlayList()->Add(Sine("b.wav", 10));
    first->GapAfter = 1000;
    second->GapAfter = 1000;
    TBackgroundMusicHighPriorityEvent event(player_.get(), show.get());
    event.PrepareItems();
    EXPECT_EQ(event.Data(0).StartTime, 0);
    EXPECT_EQ(event.Data(1).StartTime, 11000);
    struct TStep {
      std::int32_t time;
      bool first, second;
    };
    for (const TStep& s : {TStep{0, true, false}, TStep{10500, false, false}, TStep{11000, false, true},
                           TStep{20900, false, true}}) {
      player_->Time = s.time;
      EXPECT_FALSE(event.Execute()) << s.time;
      EXPECT_EQ(event.IsPlaying(0), s.first) << s.time;
      EXPECT_EQ(event.IsPlaying(1), s.second) << s.time;
      EXPECT_EQ(MusicSounds(), (s.first ? 1 : 0) + (s.second ? 1 : 0)) << s.time;
    }
    // 21 s make a round: at 21.5 s the second round begins, or the music ends.
    player_->Time = 21500;
    EXPECT_EQ(event.Execute(), !loop) << loop;
    EXPECT_EQ(event.Rounds(), 1);
    EXPECT_EQ(event.IsPlaying(0), loop);
    EXPECT_EQ(MusicSounds(), loop ? 1 : 0);
  }
}

// An item whose length cannot be known (its file is missing) ends where it really ends; the items
// after it play one after the other from there, never together.
TEST_F(BackgroundMusicTest, ItemsAfterOneOfUnknownLengthPlayOneAfterTheOther) {
  TOwned<TSlideShow> show = NewShow();
  TMusicProperties* music = show->MusicProperties();
  music->Loop = false;
  TMusicPlayListItem* missing = music->PlayList()->Add((std::filesystem::path(home_.Root()) / "gone.wav").string());
  TMusicPlayListItem* a = music->PlayList()->Add(Sine("a.wav", 2));
  TMusicPlayListItem* b = music->PlayList()->Add(Sine("b.wav", 2));
  for (TMusicPlayListItem* item : {missing, a, b}) item->GapAfter = 0;
  TBackgroundMusicHighPriorityEvent event(player_.get(), show.get());
  event.PrepareItems();
  EXPECT_EQ(event.Data(0).StartTime, 0);
  EXPECT_EQ(event.Data(1).StartTime, -1);
  EXPECT_EQ(event.Data(2).StartTime, -1);
  struct TStep {
    std::int32_t time;
    bool a, b;
  };
  for (const TStep& s : {TStep{0, false, false}, TStep{40, true, false}, TStep{1000, true, false},
                         TStep{2100, false, true}, TStep{3000, false, true}}) {
    player_->Time = s.time;
    event.Execute();
    EXPECT_EQ(event.IsPlaying(1), s.a) << s.time;
    EXPECT_EQ(event.IsPlaying(2), s.b) << s.time;
    EXPECT_LE(MusicSounds(), 1) << s.time;
  }
  EXPECT_EQ(event.Data(1).StartTime, 0);
  EXPECT_EQ(event.Data(2).StartTime, 2000);
}

TEST_F(BackgroundMusicTest, AnItemWithFadeInStartsSilentAndGetsAFade) {
  TOwned<TSlideShow> show = NewShow();
  TMusicProperties* music = show->MusicProperties();
  TMusicPlayListItem* item = music->PlayList()->Add(Sine("a.wav", 5));
  item->FadeIn = 2000;
  item->FadeOut = 1000;
  music->Loop = false;
  TBackgroundMusicHighPriorityEvent event(player_.get(), show.get());
  event.PrepareItems();
  player_->Time = 0;
  event.Execute();
  ASSERT_TRUE(event.IsPlaying(0));
  EXPECT_TRUE(event.Data(0).FadingIn);
  ASSERT_NE(event.Data(0).Fade, nullptr);
  EXPECT_TRUE(player_->Events.Contains(event.Data(0).Fade.get()));
  EXPECT_EQ(item->Sound()->GetVolume(), 0);
  // The fade-out that follows replaces the fade-in and ends at the item's end.
  player_->Time = 4200;
  event.Execute();
  EXPECT_EQ(event.Data(0).PlayLength, 5000);
  EXPECT_TRUE(event.Data(0).FadingOut);
  ASSERT_NE(event.Data(0).Fade, nullptr);
  EXPECT_EQ(event.Data(0).Fade->EndTime, 5000);
  EXPECT_EQ(player_->Events.Count(), 1);
  player_->Time = 5000;
  EXPECT_TRUE(event.Execute());  // the round has ended, and there is no loop
  EXPECT_FALSE(event.IsPlaying(0));
  EXPECT_EQ(player_->Events.Count(), 0);
}

// The headless player plays a show of 6 s with background music into the sound system's wave writer,
// one frame per mix buffer. The music is one 2 s sine with a fade-in and a fade-out of 500 ms each;
// a round lasts as long as its items (the gap after the last one is not part of it), so rounds start
// at 0, 2, 4 and 6 s. After the last object the end fade-out of 1000 ms takes every sound down to
// silence. The RMS of the written samples, as a share of the level of the sine at full volume,
// follows that schedule; every round's fade-out runs its whole length.
TEST_F(BackgroundMusicTest, TheWrittenMusicRisesAndFallsInItsRoundsAndFadesOutAtTheEnd) {
  const std::string out = (std::filesystem::path(home_.Root()) / "mix.wav").string();
  {
    Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
    system->SoundProperties()->WaveWriterFile = out;
    system->Initialize(false, 5, 48000, 0, 0, 0, 1, 0, 0);
    ASSERT_TRUE(system->IsInitialized());
    TOwned<TSlideShow> show = NewShow();
    AddPainter(show->Items(), 6000, kRed);
    TMusicProperties* music = show->MusicProperties();
    music->Loop = true;
    music->EndFadeOut = 1000;
    TMusicPlayListItem* item = music->PlayList()->Add(Sine("sine.wav", 2));
    item->FadeIn = 500;
    item->FadeOut = 500;
    item->GapAfter = 500;
    PlayIntoWaveWriter(system, show.get(), 7600);
  }
  const test::TWavData wav = test::ReadWav(out);
  const double full = 0.5 / std::sqrt(2.0);
  const auto level = [&](int fromMs, int toMs) { return test::Rms(wav, 0, fromMs * 48, toMs * 48) / full; };
  struct TSpan {
    const char* what;
    int from, to;
    double expected, tolerance;
  };
  // A linear ramp from a to b has the RMS sqrt((a² + ab + b²) / 3).
  const auto ramp = [](double a, double b) { return std::sqrt((a * a + a * b + b * b) / 3); };
  const TSpan spans[] = {
      {"round 1 fades in", 100, 200, ramp(0.2, 0.4), 0.1},
      {"round 1 fades in", 300, 400, ramp(0.6, 0.8), 0.1},
      {"round 1 at full volume", 600, 1400, 1.0, 0.05},
      {"round 1 fades out", 1600, 1700, ramp(0.8, 0.6), 0.1},
      {"round 1 fades out", 1800, 1900, ramp(0.4, 0.2), 0.1},
      {"round 2 fades in", 2100, 2200, ramp(0.2, 0.4), 0.1},
      {"round 2 at full volume", 2600, 3400, 1.0, 0.05},
      {"round 2 fades out", 3600, 3700, ramp(0.8, 0.6), 0.1},
      {"round 2 fades out", 3800, 3900, ramp(0.4, 0.2), 0.1},
      {"round 3 fades in", 4300, 4400, ramp(0.6, 0.8), 0.1},
      {"round 3 at full volume", 4600, 5400, 1.0, 0.05},
      {"round 3 fades out", 5800, 5900, ramp(0.4, 0.2), 0.1},
      {"round 4 fades in under the end fade-out", 6300, 6400, ramp(0.6 * 0.7, 0.8 * 0.6), 0.1},
      {"the end fade-out", 6800, 6900, ramp(0.2, 0.1), 0.08},
      {"after the end", 7100, 7900, 0.0, 0.02},
  };
  for (const TSpan& span : spans)
    EXPECT_NEAR(level(span.from, span.to), span.expected, span.tolerance) << span.what << " " << span.from;
}

// A WMA file (made with ffmpeg) and a tracker module as background music, written through the wave
// writer: the WMA's 2 s sine (peak 1/8), the gap of 1000 ms, then the module's note, which is cut
// after 16 of its 64 rows (1.92 s). The module starts a few milliseconds into its first row, where
// its note must already sound.
TEST_F(BackgroundMusicTest, AWmaAndATrackerModulePlayAsMusic) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
  const std::filesystem::path root(home_.Root());
  const std::string wma = (root / "sine.wma").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=f=440:d=2:r=44100 -c:a wmav2 " + wma).c_str()), 0);
  const std::string mod = (root / "note.mod").string();
  test::WriteTrackerModule(mod, 16);
  const std::string out = (root / "mix.wav").string();
  {
    Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
    system->SoundProperties()->WaveWriterFile = out;
    system->Initialize(false, 5, 48000, 0, 0, 0, 1, 0, 0);
    ASSERT_TRUE(system->IsInitialized());
    TOwned<TSlideShow> show = NewShow();
    AddPainter(show->Items(), 7000, kRed);
    TMusicProperties* music = show->MusicProperties();
    music->Loop = false;
    music->EndFadeOut = 0;
    music->PlayList()->Add(wma)->GapAfter = 1000;
    music->PlayList()->Add(mod);
    PlayIntoWaveWriter(system, show.get(), 6500);
  }
  const test::TWavData wav = test::ReadWav(out);
  const auto rms = [&](int fromMs, int toMs) { return test::Rms(wav, 0, fromMs * 48, toMs * 48); };
  EXPECT_GT(rms(100, 1900), 0.05) << "the WMA plays first";
  EXPECT_LT(rms(2150, 2850), 0.01) << "the gap";
  EXPECT_GT(rms(3150, 4700), 0.05) << "the module's note";
  EXPECT_LT(rms(5200, 6400), 0.01) << "the module's rows after the cut";
}

}  // namespace
}  // namespace ost
