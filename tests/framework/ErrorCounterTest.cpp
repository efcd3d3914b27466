/*
 * Checks an error counter that keeps one list per error kind, counts each kind and raises events
 * as errors arrive. The fixture routes all four notify events into TErrorEvents, which records
 * each one as "name index kind". Tests therefore compare the announcements as strings. Adding a
 * warning or a hint raises the event for its kind and then the general error event, both with the
 * new entry's index in that kind's list. Kind none raises nothing.
 */
#include "framework/ErrorCounter.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/ErrorCounterImp.h"

namespace ost {
namespace {

struct TErrorEvents {
  std::vector<std::string> events;
  void Record(const char* name, std::int32_t nr, TErrorType kind) {
    // Kinds are written as integers, so "warning 0 2" reads as: warning event, list index 0, kind
    // value 2.
    events.push_back(std::string(name) + " " + std::to_string(nr) + " " + std::to_string(kind));
  }
  void Critical(TObject*, std::int32_t nr, TErrorType kind) { Record("critical", nr, kind); }
  void Warning(TObject*, std::int32_t nr, TErrorType kind) { Record("warning", nr, kind); }
  void Hint(TObject*, std::int32_t nr, TErrorType kind) { Record("hint", nr, kind); }
  void Error(TObject*, std::int32_t nr, TErrorType kind) { Record("error", nr, kind); }
};

class ErrorCounterTest : public testing::Test {
 protected:
  void SetUp() override {
    counter = Make<TErrorCounterImp>();
    // TOnErrorNotify::Of binds a member of TErrorEvents to this events instance. events is
    // declared before counter, so it is destroyed after the counter that calls it.
    counter->OnCriticalError = TOnErrorNotify::Of<&TErrorEvents::Critical>(&events);
    counter->OnWarning = TOnErrorNotify::Of<&TErrorEvents::Warning>(&events);
    counter->OnHint = TOnErrorNotify::Of<&TErrorEvents::Hint>(&events);
    counter->OnError = TOnErrorNotify::Of<&TErrorEvents::Error>(&events);
  }

  TErrorEvents events;
  Ref<TErrorCounterImp> counter;
};

TEST_F(ErrorCounterTest, EachKindIsCountedAndAnnouncedWithItsListIndex) {
  counter->AddError("w0", 1, etWarning);
  counter->AddError("w1", 2, etWarning);
  counter->AddHint("h0");
  EXPECT_EQ(counter->GetCount(etWarning), 2);
  EXPECT_EQ(counter->GetCount(etHint), 1);
  EXPECT_EQ(counter->GetCount(etNone), 0);
  EXPECT_FALSE(counter->HasCriticalErrors());
  EXPECT_TRUE(counter->HasErrors());
  // Indexes are per kind: the hint gets index 0 although two warnings came before it.
  EXPECT_EQ(events.events, (std::vector<std::string>{"warning 0 2", "error 0 2", "warning 1 2", "error 1 2",
                                                     "hint 0 3", "error 0 3"}));
  std::string text = "alt";
  std::int32_t code = 0;
  TObject* data = nullptr;
  ASSERT_TRUE(counter->GetError(0, etHint, text, code, data));
  EXPECT_EQ(text, "h0");
  // AddHint stores code -1 and no data.
  EXPECT_EQ(code, -1);
  EXPECT_EQ(data, nullptr);
  ASSERT_TRUE(counter->GetError(1, etWarning, text, code, data));
  EXPECT_EQ(text, "w1");
  EXPECT_EQ(code, 2);
}

TEST_F(ErrorCounterTest, BadIndexOrKindAnswersFalseWithAnEmptyText) {
  counter->AddError("kritisch", 5, etCriticalError);
  // Index 1 is past the single critical entry and -1 is below zero; the warning and none kinds
  // hold no entries at all.
  const std::pair<int, TErrorType> bad[] = {{1, etCriticalError}, {-1, etCriticalError}, {0, etWarning}, {0, etNone}};
  for (const auto& [index, kind] : bad) {
    std::string text = "alt";
    std::int32_t code = 0;
    TObject* data = nullptr;
    EXPECT_FALSE(counter->GetError(index, kind, text, code, data)) << index << " " << int(kind);
    // A failed GetError still overwrites the text with an empty one.
    EXPECT_EQ(text, "");
  }
}

TEST_F(ErrorCounterTest, KindNoneStoresCountsAndAnnouncesNothing) {
  EXPECT_EQ(counter->AddError("nichts", 0, etNone), nullptr);  // ASan would report a leaked record
  EXPECT_FALSE(counter->HasErrors());
  EXPECT_TRUE(events.events.empty());
}

TEST_F(ErrorCounterTest, ClearEmptiesSilentlyAndFreesTheErrorsData) {
  TError* error = counter->AddError("mit Daten", 0, etCriticalError);
  error->Data = new TObject;  // freed with the error (ASan would report a leak)
  // Clearing the record first isolates any announcement that Clear itself might raise.
  events.events.clear();
  counter->Clear();
  EXPECT_FALSE(counter->HasErrors());
  EXPECT_EQ(counter->GetCount(etCriticalError), 0);
  EXPECT_TRUE(events.events.empty());
}

TEST(ErrorCounterServiceTest, CreatorAnswersANewCountedCounter) {
  const Ref<ICreator> creator(Make<TIErrorCounterCreator>());
  // The created instance is asked for IErrorCounter, and an empty Ref would fail the assert below.
  const Ref<IErrorCounter> counter = creator->CreateInstance().As<IErrorCounter>();
  ASSERT_TRUE(counter);
  counter->AddError("x", 0, etWarning);
  EXPECT_TRUE(counter->HasWarnings());
}

}  // namespace
}  // namespace ost
