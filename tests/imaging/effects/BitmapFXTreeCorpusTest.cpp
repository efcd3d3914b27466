// Replays the checked-in seed corpus of the effect-tree fuzz target through the same load-and-apply
// path, so the normal suite (with its sanitizers) covers what the fuzzer starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../../fuzz/BitmapFXTreeLoad.h"

namespace ost {
namespace {

class BitmapFXTreeCorpusTest : public testing::Test {
 protected:
  void SetUp() override { fuzz::RegisterEffectServices(); }
  void TearDown() override { FreeInterfaceFactories(); }

  static std::vector<std::uint8_t> Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  const std::filesystem::path dir = std::filesystem::path(OST_TEST_DATA_DIR) / "../../fuzz/corpus/BitmapFXTreeFuzz";
};

TEST_F(BitmapFXTreeCorpusTest, EverySeedIsLoadedAndAppliedWithoutFault) {
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::vector<std::uint8_t> bytes = Read(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    fuzz::LoadAndApplyBitmapFXTree(bytes.data(), bytes.size());
    ++seeds;
  }
  EXPECT_GE(seeds, 5);
}

TEST_F(BitmapFXTreeCorpusTest, EveryPrefixOfATreeWithEveryKindIsLoadedWithoutFault) {
  const std::vector<std::uint8_t> bytes = Read(dir / "every-kind");
  ASSERT_GT(bytes.size(), 1000u);
  for (std::size_t n = 0; n <= bytes.size(); ++n) fuzz::LoadAndApplyBitmapFXTree(bytes.data(), n);
}

}  // namespace
}  // namespace ost
