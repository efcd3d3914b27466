// The decode budget: a picture shown in a small box may not decode to more pixels than the box
// justifies, however small its file.
#include <gtest/gtest.h>

#include "platform/codecs/CodecTestSupport.h"
#include "platform/codecs/DecodeBudget.h"
#include "platform/codecs/PngCodec.h"
#include "support/PngBomb.h"

namespace ost {
namespace {

TEST(DecodeBudgetTest, GrowsWithTheBoxBetweenTheFloorAndTheAbsoluteLimit) {
  struct Case {
    std::int64_t Width, Height;
    std::uint64_t Budget;
    const char* What;
  } const cases[] = {
      {0, 0, kMaxPicturePixels, "no box: only the absolute limit"},
      {640, 0, kMaxPicturePixels, "one side unknown"},
      {-5, 480, kMaxPicturePixels, "a negative side"},
      {8, 6, kMinDecodeBudget, "a tiny box still takes a camera picture"},
      {1920, 1080, 1920ull * 1080 * kDecodeBudgetFactor, "a screen"},
      {40000, 40000, kMaxPicturePixels, "past the largest side"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBudget(c.Width, c.Height), c.Budget) << c.What;
}

TEST(DecodeBudgetTest, BombIsRefusedBeforeAnyPixelIsAllocated) {
  const std::string png = test::MakeUniformGreyPng(16000, 16000);
  // The file really is the small bomb it claims to be.
  EXPECT_LT(png.size(), 300u * 1024);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  testing::TRecordingTarget target(400, 300);
  try {
    DecodePng(bytes, target);
    FAIL() << "decoded " << target.Width() << " x " << target.Height();
  } catch (const EInvalidGraphic& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("16000 × 16000"), std::string::npos) << message;
    EXPECT_NE(message.find("400 × 300"), std::string::npos) << message;
  }
  EXPECT_EQ(target.Allocations, 0);
  EXPECT_TRUE(target.Empty());
}

TEST(DecodeBudgetTest, PictureWithinTheFloorDecodesForATinyBox) {
  const std::string png = test::MakeUniformGreyPng(2000, 1500, 0x40);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  testing::TRecordingTarget target(8, 6);
  DecodePng(bytes, target);
  ASSERT_EQ(target.Width(), 2000);
  ASSERT_EQ(target.Height(), 1500);
  EXPECT_EQ(target.Pixel(1999, 1499), Color32(0x40, 0x40, 0x40));
}

}  // namespace
}  // namespace ost
