/*
 * Values compare only by amount, so a series can hold any mix of value classes. A series keeps one
 * value per amount in ascending order and estimates a time by exact match or by linear
 * interpolation between the nearest items, extrapolating beyond either end. TBenchmark takes its
 * lock around each series lookup, and the stop watch keeps its readings in unsigned 32-bit
 * arithmetic.
 */
#include "slideshow/Benchmark.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/StringUtils.h"

namespace ost {

namespace {

int Sign(std::int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Round half to even, as the stored measurements were rounded.
std::int64_t RoundEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

}  // namespace

// --- values ---

BenchmarkValuePtr TBenchmarkValue::NewInstance() const { return std::make_unique<TBenchmarkValue>(); }

int TBenchmarkValue::Compare(const TBenchmarkValue& a, const TBenchmarkValue& b) const {
  // The difference is taken in 64 bits: INT32_MAX - (-1) would overflow a 32-bit int but fits
  // here.
  return Sign(static_cast<std::int64_t>(a.GetAmount()) - b.GetAmount());
}

void TBenchmarkValue::Assign(const TBenchmarkValue& source) { time_ = source.time_; }

BenchmarkValuePtr TBenchmarkValue::Interpolate(const TBenchmarkValue& a, const TBenchmarkValue& b) const {
  BenchmarkValuePtr result = NewInstance();
  // The result keeps this value's amount; only its time is replaced below.
  result->Assign(*this);
  const double slope = (static_cast<double>(b.GetTime()) - a.GetTime()) /
                       (static_cast<double>(b.GetAmount()) - a.GetAmount());
  // Example: A (100, 10 ms), B (200, 30 ms) and an amount of 300 give a slope of 0.2 and 30 + 100
  // x 0.2 = 50 ms. Equal amounts give an infinite or NaN time, which becomes 0.
  const double time = b.GetTime() + (static_cast<double>(GetAmount()) - b.GetAmount()) * slope;
  std::int64_t rounded = std::isfinite(time) ? RoundEven(std::clamp(time, -1e12, 1e12)) : 0;
  rounded = std::clamp<std::int64_t>(rounded, 0, INT32_MAX);
  result->SetTime(static_cast<std::int32_t>(rounded));
  return result;
}

BenchmarkValuePtr TIntegerBenchmarkValue::Create(std::int32_t amount) {
  return std::make_unique<TIntegerBenchmarkValue>(amount);
}

BenchmarkValuePtr TIntegerBenchmarkValue::NewInstance() const { return std::make_unique<TIntegerBenchmarkValue>(); }

int TIntegerBenchmarkValue::Compare(const TBenchmarkValue& a, const TBenchmarkValue& b) const {
  return TBenchmarkValue::Compare(a, b);
}

void TIntegerBenchmarkValue::Assign(const TBenchmarkValue& source) {
  TBenchmarkValue::Assign(source);
  // A source of another class leaves the amount as it was.
  if (auto* integer = dynamic_cast<const TIntegerBenchmarkValue*>(&source)) amount_ = integer->amount_;
}

BenchmarkValuePtr TFileSizeBenchmarkValue::Create(std::int64_t fileSize) {
  // Only the low 32 bits survive, so sizes of 2 GiB and above do not keep their value.
  return std::make_unique<TFileSizeBenchmarkValue>(static_cast<std::int32_t>(fileSize));
}

BenchmarkValuePtr TFileSizeBenchmarkValue::NewInstance() const { return std::make_unique<TFileSizeBenchmarkValue>(); }

BenchmarkValuePtr TFilesSizeBenchmarkValue::Create(const std::vector<std::string>& fileNames) {
  std::int64_t sum = 0;
  for (const std::string& name : fileNames) {
    struct stat st {};
    // A failing stat subtracts 1 and goes on; a directory or other non-regular file stops the
    // loop. Sizes 100, missing, 50 sum to 149.
    if (::stat(name.c_str(), &st) != 0) {
      sum -= 1;
      continue;
    }
    if (!S_ISREG(st.st_mode)) break;  // not a file whose size means anything: keep the partial sum
    sum += st.st_size;
  }
  return std::make_unique<TFilesSizeBenchmarkValue>(static_cast<std::int32_t>(sum));
}

BenchmarkValuePtr TFilesSizeBenchmarkValue::NewInstance() const { return std::make_unique<TFilesSizeBenchmarkValue>(); }

BenchmarkValuePtr TPicSizeBenchmarkValue::Create(std::int32_t width, std::int32_t height) {
  // The product is formed in 64 bits and then reduced to 32 bits; 1920 x 1080 gives 2073600.
  return std::make_unique<TPicSizeBenchmarkValue>(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(width) * height)));
}

BenchmarkValuePtr TPicSizeBenchmarkValue::NewInstance() const { return std::make_unique<TPicSizeBenchmarkValue>(); }

BenchmarkValuePtr TBitmapFXApplyBenchmarkValue::Create(std::int32_t width, std::int32_t height,
                                                       std::int32_t treeNodeCount) {
  const double pixels = static_cast<double>(width) * height;
  std::int64_t base = 1;
  // A negative product, from a negative side, keeps base 1. Example: 400 x 400 gives sqrt 400, /20
  // + 1 = 21; with 3 nodes 21 x 3 / 2 = 31.5 rounds to 32.
  if (pixels >= 0) base = RoundEven(std::sqrt(pixels) / 20 + 1);
  const std::int64_t amount = RoundEven(static_cast<double>(base) * treeNodeCount / 2);
  return std::make_unique<TBitmapFXApplyBenchmarkValue>(
      static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, INT32_MIN, INT32_MAX)));
}

BenchmarkValuePtr TBitmapFXApplyBenchmarkValue::NewInstance() const {
  return std::make_unique<TBitmapFXApplyBenchmarkValue>();
}

// --- one series ---

TBenchmarkValueList::TBenchmarkValueList(const std::string& name) : name_(UpperCase(name)) {}

const TBenchmarkValue* TBenchmarkValueList::Find(const TBenchmarkValue& value) const {
  for (const auto& item : items_)
    if (value.Compare(*item, value) == 0) return item.get();
  return nullptr;
}

bool TBenchmarkValueList::Contains(const TBenchmarkValue& value) const { return Find(value) != nullptr; }

bool TBenchmarkValueList::AddValue(BenchmarkValuePtr value) {
  if (!value) return false;
  for (auto& item : items_)
    if (value->Compare(*item, *value) == 0) {
      item->SetTime(value->GetTime());
      return false;
    }
  const TBenchmarkValue& key = *value;
  // No equal item remains at this point, so the new value lands between its smaller and larger
  // neighbours and the order holds.
  const auto at = std::upper_bound(items_.begin(), items_.end(), key,
                                   [](const TBenchmarkValue& v, const BenchmarkValuePtr& item) {
                                     return v.Compare(v, *item) < 0;
                                   });
  items_.insert(at, std::move(value));
  return true;
}

BenchmarkValuePtr TBenchmarkValueList::Estimate(const TBenchmarkValue& value) const {
  const std::size_t count = items_.size();
  // Above the largest amount the last two items extrapolate; a single item gives null.
  if (count > 0 && value.Compare(value, *items_.back()) > 0)
    return count >= 2 ? value.Interpolate(*items_[count - 2], *items_[count - 1]) : nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const int order = value.Compare(value, *items_[i]);
    if (order == 0) {
      BenchmarkValuePtr exact = value.NewInstance();
      exact->Assign(value);
      exact->SetTime(items_[i]->GetTime());
      return exact;
    }
    if (order < 0) {
      if (count < 2) return nullptr;
      // Example: items (100, 10 ms) and (200, 30 ms) and an amount of 150 give 30 + (150 - 200) x
      // 0.2 = 20 ms. Below the first item the first two extrapolate.
      return i == 0 ? value.Interpolate(*items_[0], *items_[1]) : value.Interpolate(*items_[i - 1], *items_[i]);
    }
  }
  // Reached only for an empty series.
  return nullptr;
}

// --- the benchmark ---

TBenchmarkValueList* TBenchmark::FindSeriesLocked(const std::string& name) {
  // Series store upper-cased names, so lookups ignore case.
  const std::string key = UpperCase(name);
  for (auto& series : series_)
    if (series->GetName() == key) return series.get();
  return nullptr;
}

void TBenchmark::AddValue(const std::string& name, BenchmarkValuePtr value) {
  std::lock_guard guard(lock_);
  TBenchmarkValueList* series = FindSeriesLocked(name);
  // A new series is appended; its pointer stays valid as the vector grows because each series is
  // held by unique_ptr.
  if (!series) series = series_.emplace_back(std::make_unique<TBenchmarkValueList>(name)).get();
  series->AddValue(std::move(value));
}

TBenchmarkValueList* TBenchmark::FindSeries(const std::string& name) {
  std::lock_guard guard(lock_);
  return FindSeriesLocked(name);
}

BenchmarkValuePtr TBenchmark::Estimate(const std::string& name, const TBenchmarkValue& value) {
  std::lock_guard guard(lock_);
  TBenchmarkValueList* series = FindSeriesLocked(name);
  return series ? series->Estimate(value) : nullptr;
}

std::int32_t TBenchmark::EstimateTime(const std::string& name, BenchmarkValuePtr value, std::int32_t defaultTime) {
  if (!value) return defaultTime;
  // The lock is held only inside Estimate; the value itself is read without it.
  BenchmarkValuePtr estimate = Estimate(name, *value);
  return estimate ? estimate->GetTime() : defaultTime;
}

void TBenchmark::Clear() {
  std::lock_guard guard(lock_);
  series_.clear();
}

std::int32_t TBenchmark::SeriesCount() {
  std::lock_guard guard(lock_);
  return static_cast<std::int32_t>(series_.size());
}

TBenchmark& GetGlobalBenchmark() {
  static TBenchmark benchmark;
  return benchmark;
}

// --- stop watch ---

TStopWatch::TStopWatch() { Restart(0); }

std::uint32_t TStopWatch::Now() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Readings wrap after 2^32 ms, about 49.7 days.
  return static_cast<std::uint32_t>(ms.count());
}

void TStopWatch::Restart(std::int32_t value) {
  start_ = Now();
  stoppedSpan_ = 0;
  offset_ = value;
  stopped_ = false;
}

std::int32_t TStopWatch::Stop() {
  const std::uint32_t now = Now();
  // Unsigned subtraction stays right across a wrap: a start of 4294967000 and a now of 200 give
  // 496.
  stoppedSpan_ = static_cast<std::int32_t>(now - start_);
  stopped_ = true;
  return static_cast<std::int32_t>(now + static_cast<std::uint32_t>(offset_) - start_);
}

std::int32_t TStopWatch::GetTime() {
  // While stopped, the reading stays at the span up to the stop plus the offset.
  if (stopped_) return static_cast<std::int32_t>(static_cast<std::uint32_t>(stoppedSpan_) + static_cast<std::uint32_t>(offset_));
  return static_cast<std::int32_t>(Now() + static_cast<std::uint32_t>(offset_) - start_);
}

void TStopWatch::Resume() {
  // Folding the stopped span into the offset lets the time continue from the reading at which it
  // stopped.
  offset_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset_) + static_cast<std::uint32_t>(stoppedSpan_));
  stoppedSpan_ = 0;
  start_ = Now();
  stopped_ = false;
}

void TStopWatch::SetTime(std::int32_t value) {
  start_ = Now();
  // The stopped flag is left alone: a stopped watch then reads Value until it is resumed.
  stoppedSpan_ = 0;
  offset_ = value;
}

}  // namespace ost
