// Writing and reading back through the chunked stream object, against a plain memcpy writer and
// reader that produce and consume the same bytes: 1 million Integers, 100,000 short strings.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "persistence/ZirpStreamImp.h"

namespace ost {
namespace {

constexpr int kIntegers = 1'000'000;
constexpr int kStrings = 100'000;

// Built once and shared by both string benchmarks; entry i holds i * 7919, so entry 2 reads
// "Eintrag 15838".
const std::vector<std::string>& ShortStrings() {
  static const std::vector<std::string> strings = [] {
    std::vector<std::string> s;
    for (int i = 0; i < kStrings; ++i) s.push_back("Eintrag " + std::to_string(i * 7919));
    return s;
  }();
  return strings;
}

// The baseline: appends with memcpy into a growing buffer and reads back with memcpy.
class TMemcpyWriter {
 public:
  void Put(const void* p, std::size_t n) {
    // Grows to twice the capacity or to what is needed plus 8192 bytes, whichever is more: the
    // first 4-byte Put on an empty buffer allocates 8196 bytes, and the one at size 8196 grows it
    // to 16392.
    if (size_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, size_ + n + 8192));
    std::memcpy(buf_.data() + size_, p, n);
    size_ += n;
  }
  // Reads from pos_ in the order and sizes written, so callers must ask for no more than size_ -
  // pos_.
  void Get(void* p, std::size_t n) {
    std::memcpy(p, buf_.data() + pos_, n);
    pos_ += n;
  }
  // size_ counts written bytes, which can be fewer than buf_.size(); pos_ is the read cursor.
  std::size_t size_ = 0, pos_ = 0;
  std::vector<char> buf_;
};

void BM_ZirpIntegers(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream memory;
    Ref<IZirpStream> z = Make<TZirpStreamImp>(&memory, zmNoHeader);
    for (int i = 0; i < kIntegers; ++i) z->WriteInteger(i);
    // Rewinds so the reads start at the first integer written; reading needs the same count and
    // order as writing.
    z->Seek(0);
    std::int64_t sum = 0;
    for (int i = 0; i < kIntegers; ++i) sum += z->ReadInteger();
    benchmark::DoNotOptimize(sum);
    // Counts the stream's own encoded size, not 4 bytes per integer, so bytes per second compare
    // encodings as written.
    bytes += memory.GetSize();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ZirpIntegers)->Unit(benchmark::kMillisecond);

void BM_MemcpyIntegers(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TMemcpyWriter w;
    // Fixed 4 bytes each: 4,000,000 bytes per iteration.
    for (std::int32_t i = 0; i < kIntegers; ++i) w.Put(&i, 4);
    std::int64_t sum = 0;
    for (int i = 0; i < kIntegers; ++i) {
      std::int32_t v;
      w.Get(&v, 4);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
    bytes += static_cast<std::int64_t>(w.size_);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemcpyIntegers)->Unit(benchmark::kMillisecond);

void BM_ZirpShortStrings(benchmark::State& state) {
  const auto& strings = ShortStrings();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream memory;
    Ref<IZirpStream> z = Make<TZirpStreamImp>(&memory, zmNoHeader);
    for (const auto& s : strings) z->WriteString(s);
    z->Seek(0);
    std::size_t total = 0;
    for (int i = 0; i < kStrings; ++i) total += z->ReadString().size();
    benchmark::DoNotOptimize(total);
    bytes += memory.GetSize();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ZirpShortStrings)->Unit(benchmark::kMillisecond);

void BM_MemcpyShortStrings(benchmark::State& state) {
  const auto& strings = ShortStrings();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TMemcpyWriter w;
    for (const auto& s : strings) {
      // Each string is a 4-byte count of mark plus text, the 3-byte mark, then the text: "Eintrag
      // 0" (9 characters) gives n = 12 and 16 bytes in all.
      const std::int32_t n = static_cast<std::int32_t>(s.size()) + 3;
      w.Put(&n, 4);
      w.Put("\xEF\xBB\xBF", 3);
      w.Put(s.data(), s.size());
    }
    std::size_t total = 0;
    for (int i = 0; i < kStrings; ++i) {
      std::int32_t n;
      w.Get(&n, 4);
      char mark[3];
      w.Get(mark, 3);
      // Subtracting the mark's 3 bytes recovers the text length written above.
      std::string s(static_cast<std::size_t>(n - 3), '\0');
      w.Get(s.data(), s.size());
      total += s.size();
    }
    benchmark::DoNotOptimize(total);
    bytes += static_cast<std::int64_t>(w.size_);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemcpyShortStrings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost
