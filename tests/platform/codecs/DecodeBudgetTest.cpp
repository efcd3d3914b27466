// The decode budget: a picture shown in a small box may not decode to more pixels than the box
// justifies, however small its file.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/codecs/CodecTestSupport.h"
#include "platform/codecs/DecodeBudget.h"
#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/PngCodec.h"
#include "platform/CancelScope.h"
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

// A render that was stopped does not wait for a large picture's decoding: under a cancelled scope
// of its thread the decoders give up with an error; without one they decode as ever.
TEST(DecodeBudgetTest, ADecodeOfACancelledThreadGivesUp) {
  const std::string pngText = test::MakeUniformGreyPng(64, 48, 0x40);
  const std::vector<std::uint8_t> png(pngText.begin(), pngText.end());
  const std::vector<TColor32> grey(64 * 48, Color32(0x40, 0x40, 0x40));
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(TPictureView{grey.data(), 64, 48});
  struct Case {
    const char* Format;
    void (*Decode)(std::span<const std::uint8_t>, TPictureTarget&);
    const std::vector<std::uint8_t>& Bytes;
  } const cases[] = {{"PNG", &DecodePng, png}, {"JPEG", &DecodeJpeg, jpeg}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Format);
    std::atomic<bool> cancel{true};
    {
      const TCancelScope scope(&cancel);
      testing::TRecordingTarget target(64, 48);
      EXPECT_THROW(c.Decode(c.Bytes, target), EInvalidGraphic);
    }
    testing::TRecordingTarget target(64, 48);
    c.Decode(c.Bytes, target);
    EXPECT_EQ(target.Width(), 64);
    EXPECT_EQ(target.Height(), 48);
  }
}

}  // namespace
}  // namespace ost
