// Cuts a seed of the effect-tree fuzz target at every length and loads each prefix through the
// fuzzer's load-and-apply path (the whole corpus is replayed by test_fuzz).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../../fuzz/BitmapFXTreeLoad.h"
#include "imaging/effects/EffectsModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"

namespace ost {
namespace {

class BitmapFXTreeCorpusTest : public test::TLayerSetTest<kEffectsModule> {
 protected:

  static std::vector<std::uint8_t> Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  const std::filesystem::path dir = std::filesystem::path(OST_TEST_DATA_DIR) / "../../fuzz/corpus/BitmapFXTreeFuzz";
};

TEST_F(BitmapFXTreeCorpusTest, EveryPrefixOfATreeWithEveryKindIsLoadedWithoutFault) {
  const std::vector<std::uint8_t> bytes = Read(dir / "every-kind");
  ASSERT_GT(bytes.size(), 1000u);
  for (std::size_t n = 0; n <= bytes.size(); ++n) fuzz::LoadAndApplyBitmapFXTree(bytes.data(), n);
}

}  // namespace
}  // namespace ost
