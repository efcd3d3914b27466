#include "imaging/bitmap/Transforms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "imaging/PixelTestTools.h"
#include "imaging/bitmap/MultiThreadedRasterizer.h"
#include "imaging/bitmap/Resamplers.h"

namespace ost {
namespace {

using test::FillPicture;
using test::FillRandom;
using test::Pixels;

TEST(TransformsTest, IdentityCopiesWithNearestAndLinear) {
  TBitmap32 src(23, 17);
  FillRandom(src, 4, true);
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
      EXPECT_TRUE(test::RunOnEveryPath(draw).Agree()) << "resampler " << number << ", mode " << int{mode};
    }
  }
}

// The routine table and the threading switch are independent: a large transformation runs on the
// workers whenever threading is on, with the plain routines as with SSE2, and in the calling thread
// whenever it is off.
TEST(TransformsTest, ThreadingSwitchAloneDecidesWhereRowsRun) {
  TBitmap32 src(64, 64);
  FillPicture(src, 5);
  src.SetDrawMode(dmCustom);
  std::mutex lock;
  int onCaller = 0, onWorkers = 0;
  const std::thread::id caller = std::this_thread::get_id();
  src.OnPixelCombine = [&](TColor32 f, TColor32& b, TColor32) {
    b = f;
    std::lock_guard<std::mutex> guard(lock);
    ++(std::this_thread::get_id() == caller ? onCaller : onWorkers);
  };
  for (const test::TPath& path : test::kEveryPath) {
    test::TSIMDGuard simd(path.SSE2);
    test::TThreadingGuard threads(4, path.Threads);
    onCaller = onWorkers = 0;
    TBitmap32 dst(100, 100);
    TAffineTransformation t;
    t.Scale(1.5f, 1.5f);
    Transform(dst, src, t);
    EXPECT_EQ(onCaller + onWorkers, 96 * 96) << path.Name;
    EXPECT_EQ(onWorkers > 0, path.Threads) << path.Name;
    EXPECT_EQ(onCaller > 0, !path.Threads) << path.Name;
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
  s.Reverse[0][0] = 2;  // one destination pixel covers both source pixels
  s.SamplingX = 2;
  EXPECT_EQ(s.Sample(0, 0), 0xFF808080u);
  EXPECT_EQ(nearest.GetSampleFloat(src, -0.5f, 0.5f), 0u);
  EXPECT_EQ(nearest.GetSampleFloat(src, 2.5f, 0.5f), 0u);
}

// Every resampler with a four-pixel routine, kernels in both kernel modes: the plain and the SSE2
// routines, each in one thread and on four workers, give the same bytes, also where the source's clip
// rectangle cuts the picture (the kernel then reaches neighbours outside it).
TEST(TransformsTest, FourPixelSamplingOnEveryPathAndThreadCount) {
  struct Resampler {
    const char* what;
    std::function<std::unique_ptr<TCustomResampler>()> make;
  };
  auto kernel = [](std::unique_ptr<TCustomKernel> k, TKernelMode mode) {
    auto r = std::make_unique<TKernelResampler>(std::move(k));
    r->SetKernelMode(mode);
    return r;
  };
  const Resampler resamplers[] = {
      {"super-sampled nearest", [] { return std::make_unique<TSuperSamplerNearest>(); }},
      {"cosine", [&] { return kernel(std::make_unique<TCosineKernel>(), kmTableNearest); }},
      {"spline", [&] { return kernel(std::make_unique<TSplineKernel>(), kmTableNearest); }},
      {"Mitchell", [&] { return kernel(std::make_unique<TMitchellKernel>(), kmTableNearest); }},
      {"Lanczos, dynamic mode", [&] { return kernel(std::make_unique<TLanczosKernel>(), kmDynamic); }},
      {"box", [&] { return kernel(std::make_unique<TBoxKernel>(), kmTableNearest); }},
  };
  struct Transformation {
    const char* what;
    float angle, scaleX, scaleY;
    TRect clip;
  };
  const Transformation transformations[] = {
      {"rotated, enlarged", 33, 1.7f, 1.3f, {0, 0, 120, 80}},
      {"rotated, reduced, clipped source", -71, 0.45f, 0.6f, {7, 5, 101, 66}},
      {"mirrored", 0, -1.0f, 0.8f, {0, 0, 120, 80}},
  };
  TBitmap32 src(120, 80);
  FillRandom(src, 12);
  for (const Resampler& r : resamplers) {
    for (const Transformation& tr : transformations) {
      for (TDrawMode mode : {dmOpaque, dmBlend}) {
        src.SetResampler(r.make());
        src.SetDrawMode(mode);
        src.SetClipRect(tr.clip);
        auto draw = [&] {
          TBitmap32 dst(170, 150);
          FillRandom(dst, 3, true);
          TAffineTransformation t;
          t.Rotate(60, 40, tr.angle);
          t.Scale(tr.scaleX, tr.scaleY);
          t.Translate(tr.scaleX < 0 ? 150 : 10, 30);
          Transform(dst, src, t);
          return Pixels(dst);
        };
        EXPECT_TRUE(test::RunOnEveryPath(draw).Agree()) << r.what << ", " << tr.what << ", mode " << int{mode};
      }
    }
  }
}

// Halving a picture with super-sampled nearest sampling: each destination pixel is the mean of the
// 2 x 2 block it covers, each channel's sum shifted right by 2 (truncated), on both paths.
TEST(TransformsTest, SuperSampledNearestTakesTheMeanOfFourSamples) {
  TBitmap32 src(8, 2);
  for (int x = 0; x < 8; x += 2) {
    src.SetPixel(x, 0, 0xFF000000);
    src.SetPixel(x + 1, 0, 0xFFFFFFFF);
    src.SetPixel(x, 1, 0xFF0000FF);
    src.SetPixel(x + 1, 1, 0x00FF0000 + static_cast<TColor32>(x));
  }
  src.SetResampler(std::make_unique<TSuperSamplerNearest>());
  for (bool sse2 : {false, true}) {
    test::TSIMDGuard simd(sse2);
    TBitmap32 dst(4, 1);
    dst.Clear(0);
    TAffineTransformation t;
    t.Scale(0.5f, 0.5f);
    Transform(dst, src, t);
    for (int x = 0; x < 4; ++x) {
      // blue (0 + 255 + 255 + 2x) >> 2, green 255 >> 2, red 510 >> 2, alpha 765 >> 2
      TColor32 blue = (510u + 2u * static_cast<TColor32>(x)) >> 2;
      EXPECT_EQ(dst.GetPixel(x, 0), 0xBF7F3F00u | blue) << "pixel " << x << (sse2 ? ", SSE2" : ", plain");
    }
  }
}

// Table-nearest kernel samples lie within rounding of the kernel's exact weights (the position is
// taken to 1/256 pixel, the weights to 14 bits); a new kernel gets a new table.
TEST(TransformsTest, KernelTableSamplesAgreeWithTheKernel) {
  TBitmap32 src(40, 30);
  FillRandom(src, 21);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> position(-3.0f, 43.0f);
  std::unique_ptr<TCustomKernel> kernels[] = {std::make_unique<TCosineKernel>(), std::make_unique<TSplineKernel>(),
                                              std::make_unique<TLanczosKernel>(), std::make_unique<TMitchellKernel>(),
                                              std::make_unique<TLinearKernel>()};
  for (auto& k : kernels) {
    TKernelResampler table(k->Clone()), dynamic(k->Clone());
    table.SetKernelMode(kmTableNearest);
    int largest = 0;
    for (int i = 0; i < 2000; ++i) {
      float u = position(random), v = position(random) * 0.75f;
      TColor32 a = table.GetSampleFloat(src, u, v), b = dynamic.GetSampleFloat(src, u, v);
      for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    EXPECT_LE(largest, 2) << k->ClassName();
  }
  TKernelResampler resampler(std::make_unique<TLanczosKernel>());
  resampler.SetKernelMode(kmTableNearest);
  TKernelResampler box;
  box.SetKernelMode(kmTableNearest);
  TColor32 before = resampler.GetSampleFloat(src, 10.3f, 7.9f);
  resampler.SetKernel(std::make_unique<TBoxKernel>());
  EXPECT_EQ(resampler.GetSampleFloat(src, 10.3f, 7.9f), box.GetSampleFloat(src, 10.3f, 7.9f));
  EXPECT_NE(resampler.GetSampleFloat(src, 10.3f, 7.9f), before);
}

// A flat opaque picture stays flat inside when a kernel resampler rotates and scales it: the weights
// of every table entry sum to exactly 1.
TEST(TransformsTest, KernelSamplingKeepsFlatColours) {
  TBitmap32 src(60, 60);
  src.Clear(0xFFC08040);
  for (int number = 3; number <= 6; ++number) {
    SetBitmap32ResamplerIndex(src, number);
    for (float scale : {0.4f, 1.0f, 2.3f}) {
      TBitmap32 dst(160, 160);
      dst.Clear(0);
      TAffineTransformation t;
      t.Rotate(30, 30, 21);
      t.Scale(scale, scale);
      t.Translate(20, 20);
      Transform(dst, src, t);
      // The centre of the picture lies well inside the source.
      TFloatPoint centre = t.Transform(30, 30);
      for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
          ASSERT_EQ(dst.GetPixel(static_cast<int>(centre.X) + dx, static_cast<int>(centre.Y) + dy), 0xFFC08040u)
              << number << " scale " << scale;
    }
  }
}

TEST(TransformsTest, MatrixOperations) {
  TAffineTransformation t;
  t.Scale(2, 3);
  t.Translate(5, 7);
  TFloatPoint p = t.Transform(1, 1);
  EXPECT_FLOAT_EQ(p.X, 7);
  EXPECT_FLOAT_EQ(p.Y, 10);
  TFloatPoint back = t.ReverseTransform(7, 10);
  EXPECT_NEAR(back.X, 1, 1e-5);
  EXPECT_NEAR(back.Y, 1, 1e-5);
  t.SrcRect = {0, 0, 10, 10};
  EXPECT_EQ(t.GetTransformedBounds(), (TRect{5, 7, 25, 37}));
}

}  // namespace
}  // namespace ost
