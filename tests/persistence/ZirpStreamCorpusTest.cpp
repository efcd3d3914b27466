// Replays the checked-in seed corpus of the chunked-stream fuzz target through the same walk, so the
// normal suite (with its sanitizers) covers what the fuzzer starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/ZirpStreamWalk.h"

namespace ost {
namespace {

TEST(ZirpStreamCorpusTest, EverySeedIsWalkedWithoutFault) {
  const std::filesystem::path dir = std::filesystem::path(OST_TEST_DATA_DIR) / "../../fuzz/corpus/ZirpStreamFuzz";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    fuzz::WalkZirpBytes(bytes.data(), bytes.size());
    ++seeds;
  }
  EXPECT_GE(seeds, 10);
}

// Truncating a valid file at every length must fail cleanly at each cut.
TEST(ZirpStreamCorpusTest, EveryPrefixOfAValidFileIsWalkedWithoutFault) {
  const std::filesystem::path seed =
      std::filesystem::path(OST_TEST_DATA_DIR) / "../../fuzz/corpus/ZirpStreamFuzz/values";
  std::ifstream in(seed, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), 100u);
  for (std::size_t n = 0; n <= bytes.size(); ++n) fuzz::WalkZirpBytes(bytes.data(), n);
}

}  // namespace
}  // namespace ost
