// Replays the checked-in seed corpus of the package fuzz target through the same walk, so the normal
// suite (with its sanitizers) covers what the fuzzer starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/PackageWalk.h"

namespace ost {
namespace {

std::vector<std::uint8_t> ReadSeed(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kCorpus = std::filesystem::path(OST_TEST_DATA_DIR) / "../../fuzz/corpus/PackageFuzz";

TEST(PackageCorpusTest, EverySeedIsWalkedWithoutFault) {
  ASSERT_TRUE(std::filesystem::is_directory(kCorpus)) << kCorpus;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    const std::vector<std::uint8_t> bytes = ReadSeed(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    fuzz::WalkPackageBytes(bytes.data(), bytes.size());
    ++seeds;
  }
  EXPECT_GE(seeds, 8);
}

// The hand-made seeds open as their names say, so the fuzzer starts from packages that work.
TEST(PackageCorpusTest, HandMadeSeedsOpen) {
  struct Case {
    const char* seed;
    int items;  // -1: refused
  };
  const Case cases[] = {
      {"one_file", 1}, {"empty_file", 1}, {"three_files", 3}, {"type_1295", -1}, {"unknown_class", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const std::vector<std::uint8_t> bytes = ReadSeed(kCorpus / c.seed);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    TPackager packager;
    EXPECT_EQ(packager.OpenPackage(&m), c.items >= 0);
    EXPECT_EQ(packager.Items().GetCount(), std::max(c.items, 0));
  }
  TPackager packager;
  ASSERT_TRUE(packager.OpenAppendedPackage((kCorpus / "appended").string()));
  EXPECT_EQ(packager.Items().GetCount(), 2);
}

// Cutting an appended package at every length fails cleanly at each cut.
TEST(PackageCorpusTest, EveryPrefixOfAnAppendedPackageIsWalkedWithoutFault) {
  const std::vector<std::uint8_t> bytes = ReadSeed(kCorpus / "appended");
  ASSERT_GT(bytes.size(), 200u);
  for (std::size_t n = 0; n <= bytes.size(); ++n) fuzz::WalkPackageBytes(bytes.data(), n);
}

}  // namespace
}  // namespace ost
