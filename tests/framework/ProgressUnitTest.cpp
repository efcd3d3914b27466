/*
 * Tests TProgress, a stack of steps whose overall progress nests each inner step inside one unit
 * of the step above it, together with single steps and the counted progress service. A TRecorder
 * logs the events the fixture's TProgress fires, so the tests can check that events follow only
 * real changes. Times are fractions of a day, and tests move StartTime back by multiples of
 * kSecond to simulate elapsed time.
 */
#include "framework/ProgressUnit.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/ProgressImp.h"

namespace ost {
namespace {

// One second as a fraction of a day, the unit of ProgressNow and of the remaining times.
constexpr double kSecond = 1.0 / 86400.0;

// Records which events a progress component fired, in order.
struct TRecorder {
  std::vector<std::string> events;
  void Progress(TObject*, TSingleProgress*) { events.push_back("progress"); }
  void Caption(TObject*, TSingleProgress*) { events.push_back("caption"); }
  void MinMax(TObject*, TSingleProgress*) { events.push_back("minmax"); }
  void Deleting(TObject*, TSingleProgress*) { events.push_back("delete"); }
  void Deleted(TObject*) { events.push_back("deleted"); }
};

class ProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    progress = New<TProgress>();
    progress->OnProgress = TOnProgressNotifyEvent::Of<&TRecorder::Progress>(&recorder);
    progress->OnCaptionChanged = TOnProgressNotifyEvent::Of<&TRecorder::Caption>(&recorder);
    progress->OnMinMaxChanged = TOnProgressNotifyEvent::Of<&TRecorder::MinMax>(&recorder);
    progress->OnProgressDelete = TOnProgressNotifyEvent::Of<&TRecorder::Deleting>(&recorder);
    progress->OnProgressDeleted = TNotifyEvent::Of<&TRecorder::Deleted>(&recorder);
  }
  void TearDown() override { progress->Free(); }

  TRecorder recorder;
  TProgress* progress = nullptr;
};

TEST_F(ProgressTest, OverallProgressSubdividesOneUnitOfTheOuterStep) {
  struct Case {
    const char* why;
    std::vector<std::pair<int, int>> steps;  // (Position, Max), outermost first
    double expected;
  };
  // Worked example: 3 of 10 gives 0.3, and the inner 2 of 4 fills half of one outer unit (0.1 *
  // 0.5), totalling 0.35; 9 of 10 plus a full inner unit gives 1.0.
  const Case cases[] = {
      {"no steps", {}, 0},
      {"a step past its end counts as done", {{12, 10}}, 1},
      {"3 of 10, inside it 2 of 4", {{3, 10}, {2, 4}}, 0.35},
      {"a step with Max 0 is skipped", {{3, 10}, {5, 0}, {2, 4}}, 0.35},
      {"an inner step past its end still adds one unit only", {{9, 10}, {8, 4}}, 1.0},
  };
  for (const Case& c : cases) {
    // Removes the steps of the previous case so each case starts empty.
    while (progress->Steps().GetCount() > 0) {
      TSingleProgress* step = progress->Steps().Step(0);
      progress->FreeStep(step);
    }
    for (const auto& [position, max] : c.steps) progress->AddStep(0, max, "")->SetPosition(position);
    EXPECT_DOUBLE_EQ(progress->GetProgress(), c.expected) << c.why;
  }
}

// With no step, or no progress yet, both remaining times answer -1.
TEST_F(ProgressTest, RemainingTimesFollowTheElapsedTime) {
  EXPECT_EQ(progress->GetTotalRemainingTime(), -1);
  EXPECT_EQ(progress->GetRemainingTime(), -1);
  TSingleProgress* step = progress->AddStep(0, 100, "Bilder");
  EXPECT_EQ(progress->GetTotalRemainingTime(), -1) << "no progress yet";
  EXPECT_EQ(step->GetRemainingTime(), -1) << "Position equals Min";
  // 25 of 100 in 30 seconds leaves 75, which at that rate takes 90 seconds.
  step->StartTime = ProgressNow() - 30 * kSecond;
  step->SetPosition(25);
  EXPECT_NEAR(progress->GetTotalRemainingTime() / kSecond, 90, 1);
  EXPECT_NEAR(progress->GetRemainingTime() / kSecond, 90, 1);
}

TEST_F(ProgressTest, StepTextShowsCaptionStatusAndRemainingTime) {
  struct Case {
    const char* caption;
    const char* status;
    bool showRemaining;
    const char* expected;
  };
  const Case cases[] = {
      {"Seite", "3 von 12", true, "Seite 3 von 12 (verbleibende Zeit: 01:30:00)"},
      {"Seite", "3 von 12", false, "Seite 3 von 12"},
      {"", "3 von 12", false, "3 von 12"},
  };
  for (const Case& c : cases) {
    // Each case adds and frees its own step, so only one step exists at a time.
    TSingleProgress* step = progress->AddStep(0, 4, c.caption);
    step->SetStatusText(c.status);
    step->SetShowRemainingTime(c.showRemaining);
    // One of four done in 30 minutes: three quarters need 90 minutes (plus a little, so that the
    // truncated clock does not fall to 01:29:59).
    step->SetPosition(1);
    // StartTime is set after SetPosition so the step sees the intended elapsed time.
    step->StartTime = ProgressNow() - (30 * 60 + 0.3) * kSecond;
    EXPECT_EQ(step->GetText(), c.expected);
    progress->FreeStep(step);
  }
}

TEST_F(ProgressTest, EventsFireOnlyOnChange) {
  TSingleProgress* step = progress->AddStep(0, 10, "a");
  // Repeating the current position with an unchanged empty status fires nothing.
  step->SetPosition(0);
  step->SetPositionAndStatus(0, "");
  EXPECT_TRUE(recorder.events.empty());
  step->SetPositionAndStatus(0, "neu");
  EXPECT_EQ(recorder.events, std::vector<std::string>{"progress"});
  step->StepBy("neu", 2);
  step->SetCaption("b");
  step->SetMax(20, 7);
  step->SetMin(0, 7);
  step->Finish();
  // StepBy and Finish each fire progress, SetCaption fires caption and SetMax fires minmax; SetMin
  // to the current minimum fires nothing.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress", "progress", "caption", "minmax", "progress"}));
  EXPECT_EQ(step->GetPosition(), 20);
  progress->FreeStep(step);
  // FreeStep sets the caller's pointer to null and fires the deleted event last.
  EXPECT_EQ(step, nullptr);
  EXPECT_EQ(recorder.events.back(), "deleted");
}

TEST(SingleProgressTest, PercentIsZeroForAnEmptyRange) {
  struct Case {
    int min, max, position;
    float expected;
  };
  // 5 in 0..10 and 15 in 10..20 are both 50 percent; an empty range answers 0 even when the
  // position lies outside it.
  const Case cases[] = {{0, 10, 5, 50}, {10, 20, 15, 50}, {5, 5, 5, 0}, {5, 5, 9, 0}};
  for (const Case& c : cases) {
    TSingleProgress* step = New<TSingleProgress>(c.min, c.max, "");
    step->SetPosition(c.position);
    EXPECT_FLOAT_EQ(step->GetPercent(), c.expected) << c.min << ".." << c.max;
    step->Free();
  }
}

TEST(ProgressServiceTest, AddProgressKeepsParamAndRemovedStepsLiveUntilTheirLastReference) {
  Ref<IProgress> service(static_cast<IProgress*>(New<TProgressImp>()));
  Ref<ISingleProgress> step = service->AddProgress(0, 10, "Laden", 42);
  EXPECT_EQ(step->GetData(), 42);
  step->SetPosition(5);
  EXPECT_DOUBLE_EQ(service->GetProgress(), 0.5);
  // Removing a step takes it out of the text, but the client's reference keeps it alive.
  service->RemoveProgress(step);
  EXPECT_EQ(service->GetText("|"), "");
  EXPECT_EQ(step->GetPosition(), 5) << "still alive through the client's reference";
  step = nullptr;  // frees it (ASan reports a leak otherwise)

  bool cancelled = false;
  struct TCancel {
    bool* flag;
    void Fire(TObject*) { *flag = true; }
  } cancel{&cancelled};
  // Cancel fires the handler and sets the cancelled flag.
  service->SetOnCancel(TNotifyEvent::Of<&TCancel::Fire>(&cancel));
  service->Cancel();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(service->GetCancelled());
}

TEST(ProgressServiceTest, StepsHeldByClientsOutliveTheProgress) {
  Ref<IProgress> service(static_cast<IProgress*>(New<TProgressImp>()));
  const Ref<ISingleProgress> held = service->AddProgress(0, 10, "gehalten", 0);
  service->AddProgress(0, 5, "frei", 0);
  // Dropping the progress frees the step nobody holds, while held outlives it.
  service = nullptr;  // frees the unheld step with the progress (ASan reports a leak otherwise)
  held->SetPosition(3);  // no progress left to tell
  EXPECT_EQ(held->GetPosition(), 3);
}

TEST(ProgressServiceTest, CreatorAnswersANewCountedProgressEachTime) {
  TIProgressCreator* creator = New<TIProgressCreator>();
  Ref<ICreator> keep(creator);
  // Each CreateInstance call yields a different counted progress object.
  const Ref<IProgress> a = keep->CreateInstance().As<IProgress>();
  const Ref<IProgress> b = keep->CreateInstance().As<IProgress>();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  a->AddProgress(0, 2, "x", 0)->SetPosition(1);
  // A single step with caption x and an empty status gives "x ", so no separator appears.
  EXPECT_EQ(a->GetText(", "), "x ");
}

}  // namespace
}  // namespace ost
