#include "SlideShowPlayerFixture.h"

namespace ost::slideshow_player_test {
namespace {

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

}  // namespace
}  // namespace ost::slideshow_player_test
