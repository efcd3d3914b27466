/*
 * Tests Transform, which draws src into dst through a TAffineTransformation with the resampler
 * chosen on the source. Its results are compared pixel by pixel with an exact copy, a 90 degree
 * rotation and an untouched destination. Runs under the different SIMD and threading guards must
 * also give the same bytes. The sampler and the matrix are also checked on their own.
 */
#include "imaging/bitmap/Transforms.h"

#include <gtest/gtest.h>

#include "PixelTestTools.h"
#include "imaging/MultiThreadedRasterizer.h"
#include "imaging/bitmap/Resamplers.h"

namespace ost {
namespace {

using test::FillPicture;
using test::FillRandom;
using test::Pixels;

TEST(TransformsTest, IdentityCopiesWithNearestAndLinear) {
  TBitmap32 src(23, 17);
  FillRandom(src, 4, true);
  // Resampler indexes 0 and 2 both give an exact copy under the identity.
  for (int number : {0, 2}) {
    SetBitmap32ResamplerIndex(src, number);
    TBitmap32 dst(23, 17);
    dst.Clear(0);
    TAffineTransformation t;
    Transform(dst, src, t);
    EXPECT_EQ(Pixels(dst), Pixels(src)) << number;
  }
}

TEST(TransformsTest, QuarterTurnMatchesRotate90) {
  TBitmap32 src(6, 4);
  FillRandom(src, 9, true);
  TBitmap32 expected;
  src.Rotate270(&expected);  // counter-clockwise
  TAffineTransformation t;
  t.Rotate(0, 0, 90);
  // The quarter turn about (0, 0) leaves the picture at Y -6 to 0. The shift by the source width
  // of 6 brings it into the 4 by 6 destination.
  t.Translate(0, 6);
  TBitmap32 dst(4, 6);
  dst.Clear(0);
  Transform(dst, src, t);
  EXPECT_EQ(Pixels(dst), Pixels(expected));
}

TEST(TransformsTest, SourceOutsideWritesNothing) {
  TBitmap32 src(10, 10);
  src.Clear(0xFFFFFFFF);
  TBitmap32 dst(20, 20);
  dst.Clear(0x11223344);
  TAffineTransformation t;
  // Shifted 100 pixels to the right, the 10 by 10 source lies wholly outside the 20 by 20
  // destination.
  t.Translate(100, 5);
  for (bool sse2 : {false, true}) {
    test::TSIMDGuard simd(sse2);
    Transform(dst, src, t);
    EXPECT_EQ(Pixels(dst), std::vector<TColor32>(400, 0x11223344));
  }
}

TEST(TransformsTest, PathsAndThreadCountsGiveTheSameBytes) {
  TBitmap32 src(120, 80);
  FillPicture(src, 2);
  for (int number : {0, 2, 5}) {
    for (TDrawMode mode : {dmOpaque, dmBlend}) {
      SetBitmap32ResamplerIndex(src, number);
      src.SetDrawMode(mode);
      auto draw = [&] {
        TBitmap32 dst(150, 140);
        FillRandom(dst, 3, true);
        TAffineTransformation t;
        t.Rotate(60, 40, 33);
        t.Scale(1.1f, 0.9f);
        t.Translate(10, 30);
        Transform(dst, src, t);
        return Pixels(dst);
      };
      std::vector<TColor32> plainResult, single, multi;
      {
        test::TSIMDGuard simd(false);
        plainResult = draw();
      }
      {
        test::TThreadingGuard threads(4, false);
        single = draw();
      }
      {
        test::TThreadingGuard threads(4, true);
        multi = draw();
      }
      EXPECT_EQ(plainResult, single) << number;
      EXPECT_EQ(single, multi) << number;
    }
  }
}

TEST(TransformsTest, SuperSamplingAveragesAndSamplesOutsideAreClear) {
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, 0xFF000000);
  src.SetPixel(1, 0, 0xFFFFFFFF);
  TNearestResampler nearest;
  TTransformSampler s;
  s.Src = &src;
  s.Resampler = &nearest;
  // A reverse scale of 2 with two samples in X makes one destination pixel read both source
  // pixels. Black and white then average to 0x80 in each colour channel.
  s.Reverse[0][0] = 2;  // one destination pixel covers both source pixels
  s.SamplingX = 2;
  EXPECT_EQ(s.Sample(0, 0), 0xFF808080u);
  // Points outside the 2 by 1 source sample as 0.
  EXPECT_EQ(nearest.GetSampleFloat(src, -0.5f, 0.5f), 0u);
  EXPECT_EQ(nearest.GetSampleFloat(src, 2.5f, 0.5f), 0u);
}

TEST(TransformsTest, MatrixOperations) {
  TAffineTransformation t;
  t.Scale(2, 3);
  t.Translate(5, 7);
  // (1, 1) scaled to (2, 3) and then moved by (5, 7) gives (7, 10).
  TFloatPoint p = t.Transform(1, 1);
  EXPECT_FLOAT_EQ(p.X, 7);
  EXPECT_FLOAT_EQ(p.Y, 10);
  TFloatPoint back = t.ReverseTransform(7, 10);
  EXPECT_NEAR(back.X, 1, 1e-5);
  EXPECT_NEAR(back.Y, 1, 1e-5);
  t.SrcRect = {0, 0, 10, 10};
  // The corners (0, 0) and (10, 10) map to (5, 7) and (25, 37).
  EXPECT_EQ(t.GetTransformedBounds(), (TRect{5, 7, 25, 37}));
}

}  // namespace
}  // namespace ost
