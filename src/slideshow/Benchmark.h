// Measured costs of initialization steps and the millisecond stop watch.
//
// Objects estimate how long a step will take from what the same step cost before on this machine:
// every timed step adds a measurement (milliseconds against an amount such as a file size or a pixel
// count) to a named series of a TBenchmark, and estimates are interpolated from the series.
//
// Threads: the operations of TBenchmark (AddValue, Estimate, EstimateTime, Clear, SeriesCount) take its
// lock, so initialization workers may add measurements while other threads ask for estimates.
// FindSeries hands out the series itself: use it only while no other thread changes the benchmark.
// A TBenchmarkValueList and a TStopWatch belong to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ost {

class TBenchmarkValue;
using BenchmarkValuePtr = std::unique_ptr<TBenchmarkValue>;

// One measurement: a time in milliseconds against the value's amount (0 in the base class).
class TBenchmarkValue {
 public:
  TBenchmarkValue() = default;
  virtual ~TBenchmarkValue() = default;

  // A new value of the same class with default fields (the virtual constructor).
  virtual BenchmarkValuePtr NewInstance() const;
  // Negative, 0 or positive as A's amount is below, equal to or above B's.
  virtual int Compare(const TBenchmarkValue& a, const TBenchmarkValue& b) const;
  // Copies the time (subclasses also their amount).
  virtual void Assign(const TBenchmarkValue& source);
  virtual std::int32_t GetAmount() const { return 0; }
  // A new value of this value's class and amount whose time lies on the line through A and B:
  // round(B.Time + (Amount - B.Amount) * (B.Time - A.Time) / (B.Amount - A.Amount)), at least 0.
  // A and B must have different amounts.
  virtual BenchmarkValuePtr Interpolate(const TBenchmarkValue& a, const TBenchmarkValue& b) const;

  std::int32_t GetTime() const { return time_; }
  void SetTime(std::int32_t ms) { time_ = ms; }

 private:
  std::int32_t time_ = 0;
};

class TIntegerBenchmarkValue : public TBenchmarkValue {
 public:
  explicit TIntegerBenchmarkValue(std::int32_t amount = 0) : amount_(amount) {}
  static BenchmarkValuePtr Create(std::int32_t amount);

  BenchmarkValuePtr NewInstance() const override;
  int Compare(const TBenchmarkValue& a, const TBenchmarkValue& b) const override;
  // Copies the amount as well when Source is an integer value.
  void Assign(const TBenchmarkValue& source) override;
  std::int32_t GetAmount() const override { return amount_; }

 protected:
  void SetAmount(std::int32_t amount) { amount_ = amount; }

 private:
  std::int32_t amount_;
};

// The amount is a file size (kept as 32 bits, as stored measurements have it).
class TFileSizeBenchmarkValue : public TIntegerBenchmarkValue {
 public:
  using TIntegerBenchmarkValue::TIntegerBenchmarkValue;
  static BenchmarkValuePtr Create(std::int64_t fileSize);
  BenchmarkValuePtr NewInstance() const override;
};

// The amount is the sum of the sizes of some files: a missing file counts -1, and an error ends the
// summing with the partial sum.
class TFilesSizeBenchmarkValue : public TIntegerBenchmarkValue {
 public:
  using TIntegerBenchmarkValue::TIntegerBenchmarkValue;
  static BenchmarkValuePtr Create(const std::vector<std::string>& fileNames);
  BenchmarkValuePtr NewInstance() const override;
};

// The amount is a pixel count, width x height.
class TPicSizeBenchmarkValue : public TIntegerBenchmarkValue {
 public:
  using TIntegerBenchmarkValue::TIntegerBenchmarkValue;
  static BenchmarkValuePtr Create(std::int32_t width, std::int32_t height);
  BenchmarkValuePtr NewInstance() const override;
};

// The cost of applying effect trees: round(sqrt(width x height) / 20 + 1) (1 when that cannot be
// computed), multiplied by half the number of nodes of all trees, rounded.
class TBitmapFXApplyBenchmarkValue : public TIntegerBenchmarkValue {
 public:
  using TIntegerBenchmarkValue::TIntegerBenchmarkValue;
  static BenchmarkValuePtr Create(std::int32_t width, std::int32_t height, std::int32_t treeNodeCount);
  BenchmarkValuePtr NewInstance() const override;
};

// One named series: values sorted by amount ascending, at most one per amount.
class TBenchmarkValueList {
 public:
  // The name is kept upper-cased.
  explicit TBenchmarkValueList(const std::string& name);

  const std::string& GetName() const { return name_; }
  std::int32_t GetCount() const { return static_cast<std::int32_t>(items_.size()); }
  const TBenchmarkValue& GetItem(std::int32_t index) const { return *items_.at(static_cast<std::size_t>(index)); }

  // Whether an item has Value's amount.
  bool Contains(const TBenchmarkValue& value) const;
  // The item with Value's amount, nil when none.
  const TBenchmarkValue* Find(const TBenchmarkValue& value) const;
  // An item with the same amount takes Value's time and the answer is false (Value goes); otherwise
  // the series takes Value, stays sorted and the answer is true.
  bool AddValue(BenchmarkValuePtr value);
  // The estimated time for Value's amount as a new value of Value's class; nil when the series cannot
  // tell (empty, or fewer than two items and no exact match).
  BenchmarkValuePtr Estimate(const TBenchmarkValue& value) const;

 private:
  std::string name_;
  std::vector<BenchmarkValuePtr> items_;
};

class TBenchmark {
 public:
  TBenchmark() = default;
  virtual ~TBenchmark() = default;
  TBenchmark(const TBenchmark&) = delete;
  TBenchmark& operator=(const TBenchmark&) = delete;

  // The series of Name (made and appended when missing) takes Value.
  virtual void AddValue(const std::string& name, BenchmarkValuePtr value);
  // The series whose name equals Name without regard to case; nil when none.
  virtual TBenchmarkValueList* FindSeries(const std::string& name);
  // The series' estimate, nil when there is no such series or no estimate.
  virtual BenchmarkValuePtr Estimate(const std::string& name, const TBenchmarkValue& value);
  // The estimated time, or Default when there is none. Value goes in every case.
  virtual std::int32_t EstimateTime(const std::string& name, BenchmarkValuePtr value, std::int32_t defaultTime);
  virtual void Clear();
  std::int32_t SeriesCount();

 private:
  TBenchmarkValueList* FindSeriesLocked(const std::string& name);
  std::mutex lock_;
  std::vector<std::unique_ptr<TBenchmarkValueList>> series_;
};

// The program-wide benchmark of the object kinds (the player keeps its own).
TBenchmark& GetGlobalBenchmark();

// A millisecond stop watch on a monotonic clock; readings are 32-bit and wrap around as the stored
// measurements expect.
class TStopWatch {
 public:
  TStopWatch();
  virtual ~TStopWatch() = default;

  // Start now with Value as the time, running.
  virtual void Restart(std::int32_t value);
  // Stops and answers the time reached.
  virtual std::int32_t Stop();
  // The time: frozen while stopped.
  virtual std::int32_t GetTime();
  // Continues from the time it stopped at.
  virtual void Resume();
  // The time becomes Value; running or stopped stays as it was.
  virtual void SetTime(std::int32_t value);
  bool IsStopped() const { return stopped_; }

 protected:
  // Milliseconds of the monotonic clock, as 32 bits. A subclass with its own clock calls Restart(0)
  // in its constructor (the base constructor reads the base clock).
  virtual std::uint32_t Now();

 private:
  std::int32_t offset_ = 0;
  std::uint32_t start_ = 0;
  std::int32_t stoppedSpan_ = 0;
  bool stopped_ = false;
};

}  // namespace ost
