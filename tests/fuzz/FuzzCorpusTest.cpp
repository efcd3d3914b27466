// Replays the checked-in corpus of every fuzz target through the target's own entry point, so the
// normal suite (with its sanitizers) runs every input the fuzzers start from. The build compiles each
// fuzz/<name>.cpp into this program with its entry point renamed to OstFuzz_<name> and lists the
// targets in FuzzTargets.inc; a new fuzz target is picked up without touching this file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#define OST_FUZZ_TARGET(name) extern "C" int OstFuzz_##name(const std::uint8_t* data, std::size_t size);
#include "FuzzTargets.inc"
#undef OST_FUZZ_TARGET

namespace ost {
namespace {

struct FuzzTarget {
  const char* name;
  int (*entry)(const std::uint8_t* data, std::size_t size);
};

const FuzzTarget kTargets[] = {
#define OST_FUZZ_TARGET(name) {#name, OstFuzz_##name},
#include "FuzzTargets.inc"
#undef OST_FUZZ_TARGET
};

void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

const std::filesystem::path kCorpora = OST_FUZZ_CORPUS_DIR;

class FuzzCorpusTest : public testing::TestWithParam<FuzzTarget> {};

// Each input is handed over the way the fuzzer does: in a buffer of exactly its size, so that a read
// past the end is caught by AddressSanitizer.
TEST_P(FuzzCorpusTest, EveryInputRunsThroughTheEntryPoint) {
  const FuzzTarget& target = GetParam();
  const std::filesystem::path corpus = kCorpora / target.name;
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << "every fuzz target needs a corpus: " << corpus;
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "empty corpus " << corpus;
  for (const std::filesystem::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    EXPECT_EQ(target.entry(exact.get(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzCorpusTest, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

// A corpus whose target was renamed or removed would silently stop being replayed.
TEST(FuzzCorpusFoldersTest, EveryCorpusBelongsToAFuzzTarget) {
  for (const auto& entry : std::filesystem::directory_iterator(kCorpora)) {
    const std::string name = entry.path().filename().string();
    const bool known = std::any_of(std::begin(kTargets), std::end(kTargets),
                                   [&](const FuzzTarget& t) { return name == t.name; });
    EXPECT_TRUE(known) << "fuzz/corpus/" << name << " has no fuzz target fuzz/" << name << ".cpp";
  }
}

}  // namespace
}  // namespace ost
