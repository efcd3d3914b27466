/*
 * Checks how whole bitmaps and rectangles are copied and blended from one TBitmap32 into another,
 * through Draw and the free BlockTransfer and CheckSrcRect functions. Most tests fill bitmaps with
 * FillRandom from fixed seeds and compare whole pixel vectors from Pixels, so any byte difference
 * fails. Guards from the test tools switch SSE2 routines and worker threads on or off for one
 * scope, and RunOnEveryPath runs the same drawing lambda under each setting. Change counts are
 * taken through OnChange, which shows whether a draw reported work at all.
 */
#include "imaging/bitmap/Transfer.h"

#include <gtest/gtest.h>

#include "imaging/PixelTestTools.h"
#include "imaging/bitmap/MultiThreadedBlender.h"
#include "imaging/bitmap/Resamplers.h"

namespace ost {
namespace {

using test::FillRandom;
using test::Pixels;

// The table fixes both sides of the splitting rule. 128 x 4 and 8 x 16 split, but 100 x 5 does not
// even though it has more pixels, and 7 x 16 and 511 x 1 do not.
TEST(TransferTest, BlenderSplitRule) {
  struct Case {
    int count, lines;
    bool split;
  };
  const Case cases[] = {{100, 5, false}, {128, 4, true}, {8, 16, true}, {7, 16, false}, {511, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TMultiThreadedBlender::WorthSplitting(c.count, c.lines), c.split) << c.count << " x " << c.lines;
  // The guard switches threading off for its scope, so even 1000 x 1000 is not split. The answer
  // depends on the switch as well as on the size.
  test::TThreadingGuard guard(4, false);
  EXPECT_FALSE(TMultiThreadedBlender::WorthSplitting(1000, 1000));
}

// Block transfers of every draw mode: plain and SSE2, each in one thread and on four workers, give the
// same bytes.
TEST(TransferTest, BlockTransferPathsAgree) {
  // This gives twelve combinations. A master alpha of 130 makes source alpha scaling matter, while
  // 255 leaves it unscaled.
  for (TDrawMode mode : {dmOpaque, dmBlend, dmTransparent}) {
    for (TCombineMode combine : {cmBlend, cmMerge}) {
      for (TColor32 alpha : {255u, 130u}) {
        TBitmap32 src(150, 90);
        FillRandom(src, 21);
        src.SetDrawMode(mode);
        src.SetCombineMode(combine);
        src.SetMasterAlpha(alpha);
        // Using a colour taken from the source makes sure at least one source pixel equals the
        // outer colour.
        src.SetOuterColor(src.GetPixel(3, 3));
        // Each call builds a new destination from the same seed, so every path starts from
        // identical bytes. At (-9, 17) the 150 x 90 source hangs past the left and bottom edges of
        // the 160 x 100 destination, so clipping is exercised too.
        auto draw = [&] {
          TBitmap32 dst(160, 100);
          FillRandom(dst, 22);
          dst.Draw(-9, 17, src);
          return Pixels(dst);
        };
        EXPECT_TRUE(test::RunOnEveryPath(draw).Agree()) << int(mode) << " " << int(combine) << " " << alpha;
      }
    }
  }
}

// With master alpha 0, neither the stretched Draw nor the block Draw may touch a pixel or fire
// OnChange.
TEST(TransferTest, MasterAlphaZeroLeavesTheDestination) {
  TBitmap32 src(20, 20);
  src.Clear(0xFFFFFFFF);
  src.SetDrawMode(dmBlend);
  src.SetMasterAlpha(0);
  TBitmap32 dst(20, 20);
  dst.Clear(0xFF000000);
  int changes = 0;
  dst.OnChange = [&changes](TBitmap32&, const TRect&) { ++changes; };
  dst.Draw({0, 0, 10, 10}, src.BoundsRect(), src);
  dst.Draw(0, 0, src);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Pixels(dst), std::vector<TColor32>(400, 0xFF000000));
}

TEST(TransferTest, CustomModeUsesTheCombinerOrCopies) {
  TBitmap32 src(4, 4);
  src.Clear(0x80FF0000);
  src.SetDrawMode(dmCustom);
  TBitmap32 dst(4, 4);
  dst.Clear(0xFF00FF00);
  dst.Draw(0, 0, src);
  EXPECT_EQ(Pixels(dst), std::vector<TColor32>(16, 0x80FF0000)) << "no combiner: copied like opaque";
  // The combiner receives the foreground f and writes the background b, so 0x80FF0000 | 0xFF gives
  // 0x80FF00FF.
  src.OnPixelCombine = [](TColor32 f, TColor32& b, TColor32) { b = f | 0x000000FF; };
  dst.Draw(0, 0, src);
  EXPECT_EQ(Pixels(dst), std::vector<TColor32>(16, 0x80FF00FF));
}

// The destination rectangle is 30 x 20, exactly the source size. Resampler 5 would alter pixels if
// it ran, so exact equality shows a direct copy. OnChange must fire once, with exactly that
// rectangle.
TEST(TransferTest, EqualSizeStretchCopiesWithoutResampling) {
  TBitmap32 src(30, 20);
  FillRandom(src, 8, true);
  SetBitmap32ResamplerIndex(src, 5);
  TBitmap32 dst(40, 30);
  dst.Clear(0);
  int changes = 0;
  TRect changedArea;
  dst.OnChange = [&](TBitmap32&, const TRect& area) {
    ++changes;
    changedArea = area;
  };
  dst.Draw({5, 5, 35, 25}, src.BoundsRect(), src);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(dst.GetPixel(x + 5, y + 5), src.GetPixel(x, y));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(changedArea, (TRect{5, 5, 35, 25}));
}

TEST(TransferTest, DrawingABitmapOntoItself) {
  TBitmap32 b(40, 30);
  FillRandom(b, 6, true);
  TBitmap32 original;
  original.Assign(b);
  TBitmap32 expected;
  expected.Assign(original);
  // The expected picture reads from the untouched copy, so drawing b onto itself at (3, 2) must
  // give what a copy taken before the draw would give. Rows above 2 and columns left of 3 keep
  // their values.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (x >= 3 && y >= 2) expected.SetPixel(x, y, original.GetPixel(x - 3, y - 2));
  test::TThreadingGuard threads(4, true);
  b.Draw(3, 2, b);
  EXPECT_EQ(Pixels(b), Pixels(expected));
  b.Assign(original);
  SetBitmap32ResamplerIndex(b, 5);
  // This is compared only at two corners with a shrink from a separate bitmap with the same
  // resampler.
  b.Draw({0, 0, 20, 15}, b.BoundsRect(), b);  // a shrunken copy into its own corner
  TBitmap32 shrunk(20, 15);
  SetBitmap32ResamplerIndex(original, 5);
  shrunk.Draw(shrunk.BoundsRect(), original.BoundsRect(), original);
  EXPECT_EQ(b.GetPixel(19, 14), shrunk.GetPixel(19, 14));
  EXPECT_EQ(b.GetPixel(0, 0), shrunk.GetPixel(0, 0));
}

// The source rectangle is placed at (DstX, DstY); of it, only what lies inside the source is drawn,
// each pixel where the whole rectangle puts it, also when the rectangle starts left of or above the
// source.
TEST(TransferTest, BlockTransferKeepsPixelsInPlaceWhenTheSourceRectangleIsCut) {
  struct Case {
    const char* what;
    int dstX, dstY;
    TRect srcRect;
  };
  const Case cases[] = {
      {"inside", 4, 4, {2, 3, 7, 8}},
      {"starting left of the source", 4, 4, {-3, 0, 5, 5}},
      {"starting above the source", 4, 4, {0, -2, 5, 5}},
      {"starting left of and above the source", 6, 5, {-3, -2, 4, 4}},
      {"reaching past the right and bottom", 4, 4, {6, 6, 14, 14}},
      {"cut by the source and by the destination", -1, 2, {-3, -4, 5, 5}},
  };
  TBitmap32 src(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      src.SetPixel(x, y, Color32(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap32 dst(20, 20);
    dst.Clear(0);
    BlockTransfer(&dst, c.dstX, c.dstY, dst.BoundsRect(), &src, c.srcRect, dmOpaque, {});
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        // In the case starting left of the source, dstX is 4 and Left is -3. Pixel x = 4 maps to
        // sx = -3 and stays 0, while x = 7 maps to sx = 0 and gets that source pixel.
        const int sx = x - c.dstX + c.srcRect.Left, sy = y - c.dstY + c.srcRect.Top;
        const bool drawn = sx >= std::max(c.srcRect.Left, 0) && sx < std::min(c.srcRect.Right, 10) &&
                           sy >= std::max(c.srcRect.Top, 0) && sy < std::min(c.srcRect.Bottom, 10);
        ASSERT_EQ(dst.GetPixel(x, y), drawn ? src.GetPixel(sx, sy) : 0u) << x << "," << y;
      }
  }
}

// Null bitmaps throw, and an empty source rectangle (width 0) is rejected without an exception. A
// rectangle reaching past the source throws, both in CheckSrcRect and in a stretched Draw.
TEST(TransferTest, BadArguments) {
  TBitmap32 src(10, 10);
  TBitmap32 dst(10, 10);
  EXPECT_THROW(BlockTransfer(nullptr, 0, 0, {}, &src, {}, dmOpaque, {}), EBitmapException);
  EXPECT_THROW(BlockTransfer(&dst, 0, 0, {}, nullptr, {}, dmOpaque, {}), EBitmapException);
  EXPECT_FALSE(CheckSrcRect(src, {3, 3, 3, 8}));
  EXPECT_TRUE(CheckSrcRect(src, {0, 0, 10, 10}));
  EXPECT_THROW(CheckSrcRect(src, {0, 0, 11, 10}), ESrcInvalidException);
  EXPECT_THROW(dst.Draw({0, 0, 5, 5}, {-1, 0, 5, 5}, src), ESrcInvalidException);
  // Block transfers cut the source rectangle instead.
  dst.Draw(0, 0, {-5, -5, 50, 50}, src);
  // Coordinates at the ends of the integer range draw nothing and do not overflow.
  dst.Clear(0);
  src.Clear(0xFFFFFFFF);
  // Here x plus the source width of 10 would pass INT32_MAX.
  dst.Draw(INT32_MAX - 3, INT32_MIN + 2, src);
  dst.Draw({INT32_MIN, 0, INT32_MAX, 10}, src.BoundsRect(), src);
  dst.Draw(0, 0, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, src);
  EXPECT_EQ(Pixels(dst), std::vector<TColor32>(100, 0));
}

}  // namespace
}  // namespace ost
