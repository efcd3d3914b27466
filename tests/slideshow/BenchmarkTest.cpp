/*
 * Tests the timing benchmark. A named series keeps measured values sorted by amount and estimates
 * a time along the line through its points, both between and beyond them, never below zero. Adding
 * an amount that is already present replaces its time. The registry finds series regardless of
 * case and answers a default for unknown series or null values. The tests also cover the amount
 * each value kind reports, one thread adding while another estimates, and a stop watch whose clock
 * the test moves by hand.
 */
#include "slideshow/Benchmark.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/TempHome.h"

namespace ost {
namespace {

// The series (1000 px, 10 ms), (3000 px, 30 ms).
TBenchmarkValueList TwoPointSeries() {
  TBenchmarkValueList series("Pic2Bmp");
  auto a = TPicSizeBenchmarkValue::Create(1000, 1);
  a->SetTime(10);
  auto b = TPicSizeBenchmarkValue::Create(3000, 1);
  b->SetTime(30);
  // The larger amount goes in first, so the check that item 0 has amount 1000 shows the list sorts
  // itself.
  series.AddValue(std::move(b));
  series.AddValue(std::move(a));
  return series;
}

TEST(BenchmarkTest, EstimatesInterpolateAndExtrapolateAndNeverGoNegative) {
  const TBenchmarkValueList series = TwoPointSeries();
  ASSERT_EQ(series.GetCount(), 2);
  EXPECT_EQ(series.GetItem(0).GetAmount(), 1000) << "kept sorted by amount";
  // The line through (1000, 10) and (3000, 30) gives 10 + (p - 1000) / 100 ms: 1500 gives 15, and
  // 5000 extrapolates to 50.
  const struct {
    std::int32_t pixels, expected;
  } cases[] = {{2000, 20}, {5000, 50}, {0, 0}, {-1000, 0} /* -10 raised to 0 */, {1000, 10}, {3000, 30}, {1500, 15}};
  for (const auto& c : cases) {
    const auto value = TPicSizeBenchmarkValue::Create(c.pixels, 1);
    const auto estimate = series.Estimate(*value);
    // Estimate answers a nullable pointer, so the test stops here before it is dereferenced.
    ASSERT_TRUE(estimate) << c.pixels;
    EXPECT_EQ(estimate->GetTime(), c.expected) << c.pixels;
    EXPECT_EQ(estimate->GetAmount(), c.pixels) << "the estimate keeps the asked amount";
    EXPECT_TRUE(dynamic_cast<TPicSizeBenchmarkValue*>(estimate.get())) << "and the asked class";
  }
}

// One point cannot define a line, so only its own amount gets an estimate; an empty series answers
// nothing.
TEST(BenchmarkTest, OnePointAnswersOnlyItsOwnAmount) {
  TBenchmarkValueList series("x");
  auto a = TIntegerBenchmarkValue::Create(100);
  a->SetTime(7);
  series.AddValue(std::move(a));
  EXPECT_EQ(series.Estimate(*TIntegerBenchmarkValue::Create(100))->GetTime(), 7);
  EXPECT_FALSE(series.Estimate(*TIntegerBenchmarkValue::Create(50)));
  EXPECT_FALSE(series.Estimate(*TIntegerBenchmarkValue::Create(150)));
  EXPECT_FALSE(TBenchmarkValueList("empty").Estimate(*TIntegerBenchmarkValue::Create(1)));
}

TEST(BenchmarkTest, SameAmountReplacesTheTime) {
  TBenchmarkValueList series = TwoPointSeries();
  auto again = TPicSizeBenchmarkValue::Create(1000, 1);
  again->SetTime(12);
  // False means no value was inserted: the existing amount 1000 took the new time 12 instead.
  EXPECT_FALSE(series.AddValue(std::move(again)));
  EXPECT_EQ(series.GetCount(), 2);
  EXPECT_EQ(series.GetItem(0).GetTime(), 12);
  // The probe is a fresh object, so Contains matches by amount, not by identity.
  EXPECT_TRUE(series.Contains(*TPicSizeBenchmarkValue::Create(3000, 1)));
  EXPECT_FALSE(series.Contains(*TPicSizeBenchmarkValue::Create(2000, 1)));
}

TEST(BenchmarkTest, SeriesAreFoundWithoutRegardToCaseAndUnknownOnesGiveTheDefault) {
  TBenchmark benchmark;
  auto v = TFileSizeBenchmarkValue::Create(4096);
  v->SetTime(120);
  benchmark.AddValue("LoadFile", std::move(v));
  ASSERT_TRUE(benchmark.FindSeries("loadfile"));
  // The series keeps its name in upper case.
  EXPECT_EQ(benchmark.FindSeries("loadfile")->GetName(), "LOADFILE");
  EXPECT_EQ(benchmark.EstimateTime("LOADFILE", TFileSizeBenchmarkValue::Create(4096), 500), 120);
  // No series has this name, so the passed default of 50 comes back.
  EXPECT_EQ(benchmark.EstimateTime("Pic2Bmp", TFileSizeBenchmarkValue::Create(4096), 50), 50);
  // A null value gives the default even for a series that exists.
  EXPECT_EQ(benchmark.EstimateTime("LoadFile", nullptr, 500), 500);
  benchmark.Clear();
  EXPECT_EQ(benchmark.SeriesCount(), 0);
}

TEST(BenchmarkTest, AmountsOfTheValueKinds) {
  test::TTempHome home;
  const std::string a = home.Root() + "/a.bin", b = home.Root() + "/b.bin";
  std::ofstream(a) << std::string(100, 'x');
  std::ofstream(b) << std::string(23, 'y');
  EXPECT_EQ(TFilesSizeBenchmarkValue::Create({a, b})->GetAmount(), 123);
  // The missing file takes one off the sum: 100 + 23 - 1 = 122.
  EXPECT_EQ(TFilesSizeBenchmarkValue::Create({a, home.Root() + "/missing", b})->GetAmount(), 122);
  // The root is a directory, not a file, so only the 100 bytes before it are counted.
  EXPECT_EQ(TFilesSizeBenchmarkValue::Create({a, home.Root(), b})->GetAmount(), 100) << "an error ends the sum";
  EXPECT_EQ(TPicSizeBenchmarkValue::Create(640, 480)->GetAmount(), 307200);
  // 1000 x 1000: round(1000 / 20 + 1) = 51, times 3 nodes / 2 = 76.5 -> 76 (half to even)
  EXPECT_EQ(TBitmapFXApplyBenchmarkValue::Create(1000, 1000, 3)->GetAmount(), 76);
  // With four nodes the 51 from the comment above becomes 51 * 4 / 2 = 102.
  EXPECT_EQ(TBitmapFXApplyBenchmarkValue::Create(1000, 1000, 4)->GetAmount(), 102);
  EXPECT_EQ(TFileSizeBenchmarkValue::Create(4096)->GetAmount(), 4096);
}

TEST(BenchmarkTest, WorkersMayAddWhileOthersEstimate) {
  TBenchmark benchmark;
  std::thread writer([&] {
    for (int i = 1; i <= 2000; ++i) {
      auto v = TIntegerBenchmarkValue::Create(i % 300);
      v->SetTime(i);
      benchmark.AddValue(i % 2 ? "LoadFile" : "Scale", std::move(v));
    }
  });
  std::int32_t seen = 0;
  // Each of the 2000 estimates must come back as at least 0, the default, while the writer adds
  // values.
  for (int i = 0; i < 2000; ++i) seen += benchmark.EstimateTime("loadfile", TIntegerBenchmarkValue::Create(150), 0) >= 0;
  writer.join();
  EXPECT_EQ(seen, 2000);
  // Odd i go to LoadFile, and because 300 is even, i % 300 is odd too: 1, 3, ..., 299 gives 150
  // distinct amounts, and repeats only replace times.
  EXPECT_EQ(benchmark.FindSeries("LoadFile")->GetCount(), 150);
}

// A stop watch on a clock the test moves.
class TManualStopWatch : public TStopWatch {
 public:
  // Restarting at 0 makes the watch count from the clock's value at construction.
  explicit TManualStopWatch(std::uint32_t* clock) : clock_(clock) { Restart(0); }

 protected:
  // The watch reads the test's clock instead of a real one.
  std::uint32_t Now() override { return *clock_; }

 private:
  std::uint32_t* clock_;
};

TEST(BenchmarkTest, StopWatchStopsResumesAndWraps) {
  std::uint32_t clock = 0xFFFFFF00u;  // 256 ms before the 32-bit clock wraps
  TManualStopWatch watch(&clock);
  clock += 1000;
  EXPECT_EQ(watch.GetTime(), 1000) << "across the wrap";
  EXPECT_EQ(watch.Stop(), 1000);
  clock += 500;
  EXPECT_EQ(watch.GetTime(), 1000) << "a stopped watch keeps its time";
  watch.Resume();
  clock += 250;
  EXPECT_EQ(watch.GetTime(), 1250);
  // SetTime on a running watch sets the elapsed time and keeps it running, so 5 ms later it reads
  // 15.
  watch.SetTime(10);
  EXPECT_FALSE(watch.IsStopped());
  clock += 5;
  EXPECT_EQ(watch.GetTime(), 15);
  watch.Stop();
  watch.SetTime(40);
  EXPECT_TRUE(watch.IsStopped()) << "SetTime keeps the running state";
  EXPECT_EQ(watch.GetTime(), 40);
  // Starting at -20, the watch reaches 10 after 30 ms.
  watch.Restart(-20);
  clock += 30;
  EXPECT_EQ(watch.GetTime(), 10);
}

}  // namespace
}  // namespace ost
