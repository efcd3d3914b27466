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

// A target that takes a reduced decode of a picture beyond its budget, as the slide-show player's.
class TReducingTarget : public TReducingPictureTarget {
 public:
  TReducingTarget(int width, int height, bool fit) : width_(width), height_(height), fit_(fit) {}
  TColor32* Allocate(int width, int height) override {
    if (width > 0 && height > 0) ++Allocations;
    return pixels_.Allocate(width, height);
  }
  int DesiredWidth() const override { return width_; }
  int DesiredHeight() const override { return height_; }
  bool FitsInsideDesired() const override { return fit_; }
  int Width() const { return pixels_.Width(); }
  int Height() const { return pixels_.Height(); }
  TColor32 Pixel(int x, int y) const { return pixels_.Pixel(x, y); }
  int Allocations = 0;

 private:
  TPixelBuffer pixels_;
  int width_, height_;
  bool fit_;
};

// Beyond the budget a target that accepts it gets the picture at the largest integer fraction that
// still covers its box (both sides, or one for a picture fitted inside), each pixel a block's average.
TEST(DecodeBudgetTest, PictureBeyondTheBudgetIsReducedForATargetThatTakesIt) {
  // 6001 x 4001 pixels just pass the budget's floor of 6000 x 4000.
  const std::string png = test::MakeUniformGreyPng(6001, 4001, 0x60);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  struct Case {
    bool Fit;
    int Width, Height;  // a tenth covers 300 x 400 on both sides; a twentieth still reaches 300 across
  } const cases[] = {{false, 601, 401}, {true, 301, 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fit ? "fitted inside" : "covering");
    TReducingTarget target(300, 400, c.Fit);
    DecodePng(bytes, target);
    EXPECT_EQ(target.Allocations, 1);
    ASSERT_EQ(target.Width(), c.Width);
    ASSERT_EQ(target.Height(), c.Height);
    EXPECT_EQ(target.Pixel(0, 0), Color32(0x60, 0x60, 0x60));
    EXPECT_EQ(target.Pixel(c.Width - 1, c.Height - 1), Color32(0x60, 0x60, 0x60));
  }
}

// The average weighs colours by their alpha: rows of opaque white between rows of transparent black
// give white at half opacity, not grey. A block cut by the picture's edge averages what it holds, and
// a block of nothing but transparency stays transparent.
TEST(DecodeBudgetTest, AReducedDecodeWeighsColoursByAlpha) {
  const std::uint8_t grey[2] = {0xFF, 0x00}, alpha[2] = {0xFF, 0x00};
  const std::string striped = test::MakeStripedGreyPng(6001, 4001, grey, &alpha);
  TReducingTarget target(600, 400, false);
  DecodePng({reinterpret_cast<const std::uint8_t*>(striped.data()), striped.size()}, target);
  // 6001 x 4001 = 24 million pixels passes the floor: the factor 10 leaves 601 x 401.
  ASSERT_EQ(target.Width(), 601);
  ASSERT_EQ(target.Height(), 401);
  EXPECT_EQ(target.Pixel(300, 200), 0x80FFFFFFu);
  // The last column holds one stored column, the last row one stored row (an even one: opaque).
  EXPECT_EQ(target.Pixel(600, 200), 0x80FFFFFFu);
  EXPECT_EQ(target.Pixel(300, 400), 0xFFFFFFFFu);

  const std::uint8_t clear[2] = {0x00, 0x00};
  const std::string transparent = test::MakeStripedGreyPng(6001, 4001, grey, &clear);
  TReducingTarget empty(600, 400, false);
  DecodePng({reinterpret_cast<const std::uint8_t*>(transparent.data()), transparent.size()}, empty);
  ASSERT_EQ(empty.Width(), 601);
  EXPECT_EQ(empty.Pixel(300, 200), 0u);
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
