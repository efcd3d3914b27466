#include "imaging/bitmap/MultiThreadedScaler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "imaging/PixelTestTools.h"
#include "imaging/bitmap/Resamplers.h"
#include "imaging/bitmap/Transfer.h"
#include "platform/CancelScope.h"

namespace ost {
namespace {

using test::FillPicture;
using test::FillRandom;
using test::Pixels;

// Draws src stretched into dstRect of a fresh destination (filled with a pattern) and answers the
// destination's pixels.
std::vector<TColor32> Stretch(const TBitmap32& src, int number, TSize dstSize, const TRect& dstRect) {
  TBitmap32 dst(dstSize.cx, dstSize.cy);
  FillRandom(dst, 77, true);
  TBitmap32 source;
  source.Assign(src);
  SetBitmap32ResamplerIndex(source, number);
  dst.Draw(dstRect, source.BoundsRect(), source);
  return Pixels(dst);
}

// For every resampler, reductions and enlargements, opaque and blended: the plain and the SSE2
// routines, each in one thread and on four workers, give the same bytes.
TEST(MultiThreadedScalerTest, PathsAndThreadCountsGiveTheSameBytes) {
  struct Case {
    const char* what;
    TSize src, dst;
    TRect rect;
    TDrawMode mode;
    TColor32 masterAlpha;
    TCombineMode combine = cmBlend;
  };
  const Case cases[] = {
      {"reduction", {97, 61}, {40, 30}, {0, 0, 40, 30}, dmOpaque, 255},
      {"enlargement", {13, 9}, {70, 50}, {0, 0, 70, 50}, dmOpaque, 255},
      {"mixed, placed partly outside", {50, 20}, {60, 60}, {-7, 5, 33, 70}, dmOpaque, 255},
      {"blended with master alpha", {80, 80}, {45, 37}, {2, 3, 44, 36}, dmBlend, 200},
      {"merged", {80, 80}, {45, 37}, {0, 0, 45, 37}, dmBlend, 255, cmMerge},
      {"transparent colour skipped", {40, 40}, {90, 90}, {0, 0, 90, 90}, dmTransparent, 255},
      {"opaque with master alpha", {31, 47}, {64, 16}, {0, 0, 64, 16}, dmOpaque, 100},
  };
  for (const Case& c : cases) {
    TBitmap32 src(c.src.cx, c.src.cy);
    FillPicture(src, 3);
    src.FillRectS(5, 5, 20, 20, 0xFF00FF00);
    src.SetOuterColor(0xFF00FF00);
    src.SetDrawMode(c.mode);
    src.SetMasterAlpha(c.masterAlpha);
    src.SetCombineMode(c.combine);
    for (int number = 0; number <= 6; ++number) {
      EXPECT_TRUE(test::RunOnEveryPath([&] { return Stretch(src, number, c.dst, c.rect); }).Agree())
          << c.what << ", resampler " << number;
    }
  }
}

TEST(MultiThreadedScalerTest, WhenScalingIsSplit) {
  TBitmap32 src(64, 64);
  FillPicture(src, 4);
  struct Case {
    const char* what;
    bool sse2;
    TRect dst;
    bool split;
  };
  const Case cases[] = {
      {"large, SSE2", true, {0, 0, 100, 100}, true},
      {"large, plain routines: split as well", false, {0, 0, 100, 100}, true},
      {"20 x 20", true, {0, 0, 20, 20}, false},
      {"21 x 20", true, {0, 0, 21, 20}, true},
      {"one row", true, {0, 0, 1000, 1}, false},
  };
  for (const Case& c : cases) {
    test::TSIMDGuard simd(c.sse2);
    test::TThreadingGuard threads(4, true);
    TBitmap32 dst(c.dst.Right, c.dst.Bottom);
    TMultiThreadedLinearScaler scaler;
    scaler.Scale(src, dst, src.BoundsRect(), c.dst, c.dst, dmOpaque);
    EXPECT_EQ(scaler.LastWorkerCount() > 0, c.split) << c.what;
  }
}

TEST(MultiThreadedScalerTest, TransparentModeSkipsTheOuterColour) {
  TBitmap32 src(4, 4);
  src.Clear(0xFF102030);
  src.FillRect(0, 0, 2, 4, 0xFF00FF00);
  src.SetOuterColor(0xFF00FF00);
  src.SetDrawMode(dmTransparent);
  TBitmap32 dst(8, 8);
  dst.Clear(0xFFFFFFFF);
  dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);  // nearest, doubled
  EXPECT_EQ(dst.GetPixel(3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(dst.GetPixel(4, 3), 0xFF102030u);
}

TEST(MultiThreadedScalerTest, CentreToCentreMappingAgreesToo) {
  FullEdge = false;
  TBitmap32 src(37, 23);
  FillPicture(src, 8);
  for (int number = 0; number <= 6; ++number) {
    for (TSize size : {TSize{1, 1}, TSize{80, 3}, TSize{11, 50}}) {
      EXPECT_TRUE(test::RunOnEveryPath([&] { return Stretch(src, number, size, {0, 0, size.cx, size.cy}); }).Agree())
          << number << " " << size.cx << "x" << size.cy;
    }
  }
  FullEdge = true;
}

TEST(MultiThreadedScalerTest, MappingTableWeightsSumToOne) {
  TCosineKernel cosine;
  TSplineKernel spline;
  TLanczosKernel lanczos;
  TMitchellKernel mitchell;
  TBoxKernel box;
  TLinearKernel linear;
  const TCustomKernel* kernels[] = {&cosine, &spline, &lanczos, &mitchell, &box, &linear};
  for (const TCustomKernel* kernel : kernels) {
    for (auto [src, dst] : {std::pair{100, 33}, {33, 100}, {7, 7}, {6000, 1920}, {2, 5}}) {
      TMappingTable table = BuildMappingTable(0, dst, 0, dst, 0, src, *kernel);
      ASSERT_EQ(table.size(), static_cast<std::size_t>(dst));
      for (std::size_t i = 0; i < table.size(); ++i) {
        ASSERT_FALSE(table[i].empty());
        float sum = 0;
        for (const auto& e : table[i]) {
          sum += e.Weight;
          ASSERT_GE(e.Pos, 0);
          ASSERT_LT(e.Pos, src);
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << kernel->ClassName() << " " << src << "->" << dst << " column " << i;
      }
    }
  }
}

TEST(MultiThreadedScalerTest, MappingTableOfASourceOnePixelWide) {
  TLanczosKernel kernel;
  TMappingTable table = BuildMappingTable(0, 9, 2, 9, 4, 5, kernel);
  ASSERT_EQ(table.size(), 7u);
  for (const auto& cluster : table) {
    ASSERT_EQ(cluster.size(), 1u);
    EXPECT_EQ(cluster[0].Pos, 4) << "the one column of the source rectangle";
    EXPECT_EQ(cluster[0].Weight, 1.0f);
  }
  EXPECT_TRUE(BuildMappingTable(0, 9, 0, 9, 4, 4, kernel).empty());
  // Centre-to-centre mapping onto one pixel: every cluster takes the middle of the source.
  FullEdge = false;
  TMappingTable single = BuildMappingTable(0, 1, 0, 1, 0, 10, kernel);
  FullEdge = true;
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0][0].Pos, 5);
  // And the scaler draws it: a one-pixel column stretched gives its colour everywhere.
  TBitmap32 src(1, 3);
  for (int y = 0; y < 3; ++y) src.SetPixel(0, y, 0xFF204080);
  SetBitmap32ResamplerIndex(src, 5);
  TBitmap32 dst(17, 6);
  dst.Clear(0);
  dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
  EXPECT_EQ(Pixels(dst), std::vector<TColor32>(17 * 6, 0xFF204080));
}

TEST(MultiThreadedScalerTest, KernelScalerKeepsFlatColoursExactly) {
  // Fixed-point weights that sum to exactly one keep a flat picture flat at every size.
  for (int number = 3; number <= 6; ++number) {
    TBitmap32 src(123, 77);
    src.Clear(0xFFC08040);
    SetBitmap32ResamplerIndex(src, number);
    for (auto [w, h] : {std::pair{40, 25}, {300, 200}, {123, 5}}) {
      TBitmap32 dst(w, h);
      dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
      EXPECT_EQ(Pixels(dst), std::vector<TColor32>(static_cast<std::size_t>(w) * h, 0xFFC08040)) << number;
    }
  }
}

TEST(MultiThreadedScalerTest, DraftAveragesBlocks) {
  TBitmap32 src(100, 100);
  FillRandom(src, 11, true);
  SetBitmap32ResamplerIndex(src, 1);
  TBitmap32 dst(50, 50);
  dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
  auto average = [&](int x, int y, int w, int h) { return plain::BlockAverage(w, h, src.PixelPtr(x, y), 100); };
  EXPECT_EQ(dst.GetPixel(0, 0), average(0, 0, 2, 2));
  EXPECT_EQ(dst.GetPixel(17, 23), average(34, 46, 2, 2));
  // The last row averages the 2 x 1 blocks of source row 98 alone: the next row position is held at
  // the last source row.
  EXPECT_EQ(dst.GetPixel(0, 49), average(0, 98, 2, 1));
  EXPECT_EQ(dst.GetPixel(49, 49), average(98, 98, 2, 1));
}

TEST(MultiThreadedScalerTest, LinearFullEdgeMapping) {
  // A 2 x 1 source stretched to 4 x 1 maps to source positions 0 (from -0.25), 0.25, 0.75 and 1.
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, 0xFF000000);
  src.SetPixel(1, 0, 0xFFFFFFFF);
  SetBitmap32ResamplerIndex(src, 2);
  TBitmap32 dst(4, 1);
  dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
  EXPECT_EQ(dst.GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(dst.GetPixel(1, 0), 0xFF3F3F3Fu);  // 255 * 64 >> 8
  EXPECT_EQ(dst.GetPixel(2, 0), 0xFFBFBFBFu);  // 255 * 192 >> 8
  EXPECT_EQ(dst.GetPixel(3, 0), 0xFFFFFFFFu);
}

// Per channel (a x (256 - f) + b x f) >> 8, channel by channel.
TColor32 LerpChannels(TColor32 a, TColor32 b, std::uint32_t f) {
  TColor32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    result |= ((ca * (256 - f) + cb * f) >> 8) << shift;
  }
  return result;
}

// The linear row passes, plain and SSE2, against their formula: every fraction, channels at 0 and
// 255 as well as random ones, and every length of the part after the last group of four; nothing
// is written past the count.
TEST(MultiThreadedScalerTest, LinearRowPassesFollowTheirFormula) {
  using TVertical = void (*)(const TColor32*, const TColor32*, std::uint32_t, int, TColor32*);
  using THorizontal = void (*)(const TColor32*, const std::int32_t*, int, TColor32*);
  std::vector<std::pair<TVertical, THorizontal>> passes = {{linearrows::VerticalPlain, linearrows::HorizontalPlain}};
#if defined(__SSE2__)
  passes.emplace_back(linearrows::VerticalSSE2, linearrows::HorizontalSSE2);
#endif
  std::mt19937 random(5);
  constexpr int kColumns = 40;
  std::vector<TColor32> r0(kColumns + 1), r1(kColumns + 1);
  const TColor32 extremes[] = {0xFFFFFFFF, 0x00000000, 0xFF00FF00, 0x00FF00FF};
  for (int i = 0; i <= kColumns; ++i) {
    r0[static_cast<std::size_t>(i)] = i < 4 ? extremes[i] : static_cast<TColor32>(random());
    r1[static_cast<std::size_t>(i)] = i < 4 ? extremes[3 - i] : static_cast<TColor32>(random());
  }
  constexpr TColor32 kUntouched = 0xDEADBEEF;
  for (const auto& [vertical, horizontal] : passes) {
    for (std::uint32_t f = 0; f < 256; ++f) {
      // Positions anywhere in the row, each with its own fraction; the last column has its right
      // neighbour in r0[kColumns].
      std::vector<std::int32_t> map(kColumns);
      for (int i = 0; i < kColumns; ++i)
        map[static_cast<std::size_t>(i)] = static_cast<std::int32_t>((random() % kColumns) * 256 + (f + 37 * i) % 256);
      map[0] = (kColumns - 1) * 256 + static_cast<std::int32_t>(f);
      for (int count : {0, 1, 2, 3, 5, 6, 7, 8, 9, kColumns}) {
        std::vector<TColor32> out(static_cast<std::size_t>(count) + 4, kUntouched);
        vertical(r0.data(), r1.data(), f, count, out.data());
        for (int i = 0; i < count; ++i)
          ASSERT_EQ(out[static_cast<std::size_t>(i)], LerpChannels(r0[static_cast<std::size_t>(i)], r1[static_cast<std::size_t>(i)], f))
              << "vertical, fraction " << f << ", count " << count << ", column " << i;
        for (std::size_t i = static_cast<std::size_t>(count); i < out.size(); ++i) ASSERT_EQ(out[i], kUntouched);

        std::fill(out.begin(), out.end(), kUntouched);
        horizontal(r0.data(), map.data(), count, out.data());
        for (int i = 0; i < count; ++i) {
          std::int32_t m = map[static_cast<std::size_t>(i)];
          ASSERT_EQ(out[static_cast<std::size_t>(i)],
                    LerpChannels(r0[static_cast<std::size_t>(m >> 8)], r0[static_cast<std::size_t>(m >> 8) + 1],
                                 static_cast<std::uint32_t>(m & 255)))
              << "horizontal, fraction " << f << ", count " << count << ", column " << i;
        }
        for (std::size_t i = static_cast<std::size_t>(count); i < out.size(); ++i) ASSERT_EQ(out[i], kUntouched);
      }
    }
  }
}

// The linear scaler against bilinear interpolation in double precision, pixel edges meeting: both
// fractions are rounded to 1/256 (half a step at most each) and both passes truncate (less than a
// step each), so a channel lies at most one step above the exact value and less than three below.
// Parts of the source at its right and bottom edges, placements partly outside the destination,
// blended and opaque, on every path.
TEST(MultiThreadedScalerTest, LinearScalerFollowsExactBilinearInterpolation) {
  struct Case {
    const char* what;
    TSize src;
    TRect srcRect;
    TSize dst;
    TRect dstRect;
  };
  const Case cases[] = {
      {"enlargement", {23, 17}, {0, 0, 23, 17}, {97, 61}, {0, 0, 97, 61}},
      {"reduction", {150, 90}, {0, 0, 150, 90}, {41, 29}, {0, 0, 41, 29}},
      {"part at the right and bottom edges", {60, 40}, {37, 21, 60, 40}, {70, 50}, {0, 0, 70, 50}},
      {"part inside, placed partly outside", {60, 40}, {5, 3, 31, 29}, {50, 50}, {-13, -7, 61, 45}},
      {"one column and one row wide", {9, 9}, {8, 0, 9, 1}, {6, 5}, {0, 0, 6, 5}},
      {"wider, lower", {64, 64}, {0, 0, 64, 64}, {131, 19}, {0, 0, 131, 19}},
  };
  for (const Case& c : cases) {
    TBitmap32 src(c.src.cx, c.src.cy);
    FillRandom(src, 21);
    auto draw = [&] {
      TBitmap32 dst(c.dst.cx, c.dst.cy);
      dst.Clear(0);
      TMultiThreadedLinearScaler scaler;
      scaler.Scale(src, dst, c.srcRect, c.dstRect, IntersectRect(c.dstRect, dst.BoundsRect()), dmOpaque);
      return Pixels(dst);
    };
    const test::TPathResults results = test::RunOnEveryPath(draw);
    EXPECT_TRUE(results.Agree()) << c.what;
    const std::vector<TColor32>& got = results.Results[0];

    const double scaleX = static_cast<double>(c.srcRect.Width()) / c.dstRect.Width();
    const double scaleY = static_cast<double>(c.srcRect.Height()) / c.dstRect.Height();
    for (int y = std::max(0, c.dstRect.Top); y < std::min(c.dst.cy, c.dstRect.Bottom); ++y) {
      const double sy = std::clamp(c.srcRect.Top - 0.5 + (y - c.dstRect.Top + 0.5) * scaleY, static_cast<double>(c.srcRect.Top),
                                   static_cast<double>(c.srcRect.Bottom - 1));
      const int y0 = static_cast<int>(std::floor(sy)), y1 = std::min(y0 + 1, c.srcRect.Bottom - 1);
      for (int x = std::max(0, c.dstRect.Left); x < std::min(c.dst.cx, c.dstRect.Right); ++x) {
        const double sx = std::clamp(c.srcRect.Left - 0.5 + (x - c.dstRect.Left + 0.5) * scaleX, static_cast<double>(c.srcRect.Left),
                                     static_cast<double>(c.srcRect.Right - 1));
        const int x0 = static_cast<int>(std::floor(sx)), x1 = std::min(x0 + 1, c.srcRect.Right - 1);
        const TColor32 got32 = got[static_cast<std::size_t>(y) * c.dst.cx + x];
        for (int shift = 0; shift < 32; shift += 8) {
          auto channel = [&](int px, int py) { return static_cast<double>((src.GetPixel(px, py) >> shift) & 0xFF); };
          const double fx = sx - x0, fy = sy - y0;
          const double exact = (channel(x0, y0) * (1 - fx) + channel(x1, y0) * fx) * (1 - fy) +
                               (channel(x0, y1) * (1 - fx) + channel(x1, y1) * fx) * fy;
          const double value = (got32 >> shift) & 0xFF;
          ASSERT_LE(value, exact + 1) << c.what << " at " << x << "," << y;
          ASSERT_GT(value, exact - 3) << c.what << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(MultiThreadedScalerTest, PartOfASourceShowsNothingBesideIt) {
  // Source columns 10 and 11 of a row whose other pixels are red: no red may appear.
  TBitmap32 src(20, 3);
  src.Clear(0xFFFF0000);
  for (int y = 0; y < 3; ++y) {
    src.SetPixel(10, y, 0xFF000000);
    src.SetPixel(11, y, 0xFF0000FF);
  }
  for (int number = 0; number <= 6; ++number) {
    SetBitmap32ResamplerIndex(src, number);
    for (int w : {1, 7, 16}) {
      TBitmap32 dst(w, 5);
      dst.Draw(dst.BoundsRect(), {10, 1, 12, 2}, src);
      for (TColor32 c : Pixels(dst)) ASSERT_EQ(RedComponent(c), 0) << "resampler " << number << " width " << w;
    }
  }
}

TEST(MultiThreadedScalerTest, ClipWiderThanTheOldColumnLimit) {
  // 20,000 columns: more than a fixed map of 16,383 entries could hold.
  TBitmap32 src(100, 2);
  for (int x = 0; x < 100; ++x) {
    src.SetPixel(x, 0, Color32(static_cast<std::uint8_t>(x), 0, 0));
    src.SetPixel(x, 1, Color32(static_cast<std::uint8_t>(x), 0, 0));
  }
  for (int number : {0, 1, 2, 5}) {
    SetBitmap32ResamplerIndex(src, number);
    TBitmap32 dst(20000, 2);
    dst.Clear(0);
    dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
    EXPECT_EQ(RedComponent(dst.GetPixel(0, 0)), 0) << number;
    EXPECT_EQ(dst.GetPixel(19999, 1), src.GetPixel(99, 1)) << number;
    EXPECT_EQ(AlphaComponent(dst.GetPixel(17000, 0)), 255) << number;
    EXPECT_NEAR(RedComponent(dst.GetPixel(17000, 0)), 85, 1) << number;  // 17000 / 200 = 85
  }
}

TEST(MultiThreadedScalerTest, EmptyClipDrawsNothing) {
  TBitmap32 src(10, 10);
  src.Clear(0xFFFFFFFF);
  TBitmap32 dst(20, 20);
  dst.Clear(0);
  for (int number = 0; number <= 6; ++number) {
    SetBitmap32ResamplerIndex(src, number);
    TRect clip{5, 5, 5, 15};  // width 0
    TMultiThreadedKernelScaler kernelScaler;
    TLanczosKernel kernel;
    kernelScaler.ScaleWithKernel(dst, dst.BoundsRect(), clip, src, src.BoundsRect(), kernel, dmOpaque);
    TMultiThreadedNearestScaler nearest;
    nearest.Scale(src, dst, src.BoundsRect(), dst.BoundsRect(), clip, dmOpaque);
    TMultiThreadedPositiveKernelScaler positive;
    TSplineKernel spline;
    positive.ScaleWithKernel(dst, dst.BoundsRect(), clip, src, src.BoundsRect(), spline, dmOpaque);
  }
  EXPECT_EQ(Pixels(dst), std::vector<TColor32>(400, 0));
}

TEST(MultiThreadedScalerTest, SourceIsNotChanged) {
  // Sources can be shared between threads: drawing never changes them, whatever the mode asked for.
  TBitmap32 src(30, 30);
  FillPicture(src, 1);
  src.SetDrawMode(dmCustom);
  SetBitmap32ResamplerIndex(src, 6);
  auto before = Pixels(src);
  TBitmap32 dst(13, 13);
  dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
  EXPECT_EQ(src.DrawMode(), dmCustom);
  EXPECT_EQ(Pixels(src), before);
}

// Switches the positive kernel scaler on for the guard's lifetime.
class TPositiveScalerGuard {
 public:
  TPositiveScalerGuard() { UsePositiveKernelScaler = true; }
  ~TPositiveScalerGuard() { UsePositiveKernelScaler = false; }
};

// Scales src with a kernel scaler, positive or not, into dstRect within clip of a fresh destination
// (filled with a pattern) and answers the destination's pixels.
std::vector<TColor32> KernelScale(bool positive, const TBitmap32& src, const TCustomKernel& kernel, TSize dstSize,
                                  const TRect& dstRect, const TRect& clip, TDrawMode mode) {
  TBitmap32 dst(dstSize.cx, dstSize.cy);
  FillRandom(dst, 78, true);
  if (positive) {
    TMultiThreadedPositiveKernelScaler scaler;
    scaler.ScaleWithKernel(dst, dstRect, clip, src, src.BoundsRect(), kernel, mode);
  } else {
    TMultiThreadedKernelScaler scaler;
    scaler.ScaleWithKernel(dst, dstRect, clip, src, src.BoundsRect(), kernel, mode);
  }
  return Pixels(dst);
}

const TBoxKernel kBox;
const TCosineKernel kCosine;
const TSplineKernel kSpline;
const TLinearKernel kLinear;
const TCustomKernel* const kPositiveKernels[] = {&kBox, &kCosine, &kSpline, &kLinear};

// The positive scaler rounds its weights to 1/256 and truncates after both passes (each loses less
// than one step), where the kernel scaler works with 14-bit weights and rounds: its channels lie at
// most three steps from the kernel scaler's and, on average, at most a step and a half below.
TEST(MultiThreadedScalerTest, PositiveKernelScalerStaysCloseToTheKernelScaler) {
  struct Case {
    const char* what;
    TSize src, dst;
    bool noise;
  };
  const Case cases[] = {
      {"reduction", {97, 61}, {40, 30}, false},
      {"strong reduction of noise", {300, 200}, {37, 23}, true},
      {"enlargement", {13, 9}, {70, 50}, false},
      {"enlargement of noise", {20, 20}, {53, 61}, true},
      {"wider, lower", {60, 40}, {61, 300}, true},
  };
  for (const Case& c : cases) {
    TBitmap32 src(c.src.cx, c.src.cy);
    if (c.noise)
      FillRandom(src, 5);
    else
      FillPicture(src, 5);
    for (const TCustomKernel* kernel : kPositiveKernels) {
      TRect all{0, 0, c.dst.cx, c.dst.cy};
      auto exact = KernelScale(false, src, *kernel, c.dst, all, all, dmOpaque);
      auto positive = KernelScale(true, src, *kernel, c.dst, all, all, dmOpaque);
      int largest = 0;
      double below = 0;
      for (std::size_t i = 0; i < exact.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
          int d = static_cast<int>((exact[i] >> shift) & 0xFF) - static_cast<int>((positive[i] >> shift) & 0xFF);
          largest = std::max(largest, std::abs(d));
          below += d;
        }
      below /= static_cast<double>(exact.size() * 4);
      EXPECT_LE(largest, 3) << c.what << ", " << kernel->ClassName();
      EXPECT_GE(below, -0.1) << c.what << ", " << kernel->ClassName();
      EXPECT_LE(below, 1.5) << c.what << ", " << kernel->ClassName();
    }
  }
}

// Plain and SSE2 rows, each in one thread and on four workers, give the same bytes, in every way of
// combining and with a clip that cuts the destination rectangle.
TEST(MultiThreadedScalerTest, PositiveKernelScalerPathsAndThreadCountsGiveTheSameBytes) {
  struct Case {
    const char* what;
    TSize src, dst;
    TRect rect, clip;
    TDrawMode mode;
    TColor32 masterAlpha;
    TCombineMode combine = cmBlend;
  };
  const Case cases[] = {
      {"reduction", {97, 61}, {40, 30}, {0, 0, 40, 30}, {0, 0, 40, 30}, dmOpaque, 255},
      {"enlargement, clipped", {13, 9}, {70, 50}, {-5, -3, 75, 52}, {3, 4, 61, 47}, dmOpaque, 255},
      {"blended with master alpha", {80, 80}, {45, 37}, {2, 3, 44, 36}, {2, 3, 44, 36}, dmBlend, 200},
      {"merged", {80, 80}, {45, 37}, {0, 0, 45, 37}, {0, 0, 45, 37}, dmBlend, 255, cmMerge},
      {"transparent colour skipped", {40, 40}, {90, 90}, {0, 0, 90, 90}, {0, 0, 90, 90}, dmTransparent, 255},
      {"opaque with master alpha", {31, 47}, {64, 16}, {0, 0, 64, 16}, {0, 0, 64, 16}, dmOpaque, 100},
  };
  for (const Case& c : cases) {
    TBitmap32 src(c.src.cx, c.src.cy);
    FillRandom(src, 6);
    src.FillRectS(5, 5, 20, 20, 0xFF00FF00);
    src.SetOuterColor(0xFF00FF00);
    src.SetMasterAlpha(c.masterAlpha);
    src.SetCombineMode(c.combine);
    for (const TCustomKernel* kernel : kPositiveKernels) {
      EXPECT_TRUE(test::RunOnEveryPath([&] { return KernelScale(true, src, *kernel, c.dst, c.rect, c.clip, c.mode); }).Agree())
          << c.what << ", " << kernel->ClassName();
    }
  }
}

// The row passes agree where the sums saturate too (weights above 256 in all, which the scaler itself
// never builds), and at every column count the SSE2 steps of four, two and one column meet.
TEST(MultiThreadedScalerTest, PositiveRowPassesAgreeWhenSaturating) {
  TBitmap32 src(9, 3);
  FillRandom(src, 7, true);
  src.SetPixel(0, 0, 0xFFFFFFFF);
  src.SetPixel(0, 1, 0xFFFFFFFF);
  const std::int32_t rows[] = {0, 9, 18};
  const std::uint16_t vertical[][3] = {{85, 86, 85}, {256, 256, 0}, {200, 200, 200}, {0, 0, 0}};
  for (const auto& w : vertical) {
    for (int count = 1; count <= 9; ++count) {
      std::vector<std::uint16_t> plainOut(static_cast<std::size_t>(count) * 4), sseOut(plainOut.size());
      positiverows::VerticalPlain(src.Bits(), rows, w, 3, 0, count, plainOut.data());
      positiverows::VerticalSSE2(src.Bits(), rows, w, 3, 0, count, sseOut.data());
      ASSERT_EQ(plainOut, sseOut) << w[0] << " " << count;
    }
  }
  // A buffer of three columns; runs of two and four taps, with weights summing to 256 and far above.
  const std::uint16_t buffer[12] = {255, 255, 255, 255, 0, 17, 128, 255, 200, 100, 50, 25};
  const std::int32_t pos[] = {0, 8, 16, 16, 0, 8};
  auto both = [](std::uint32_t w) { return w | w << 16; };
  const std::uint32_t weights[][6] = {{both(128), both(128), both(0), both(0), both(0), both(0)},
                                      {both(256), both(256), both(256), both(256), both(256), both(256)},
                                      {both(3), both(77), both(100), both(76), both(0), both(0)}};
  const TMultiThreadedPositiveKernelScaler::TTapRun runs[] = {{0, 2}, {2, 4}, {0, 6}};
  for (const auto& w : weights) {
    TColor32 plainOut[3], sseOut[3];
    positiverows::HorizontalPlain(reinterpret_cast<const std::byte*>(buffer), pos, w, runs, 3, plainOut);
    positiverows::HorizontalSSE2(reinterpret_cast<const std::byte*>(buffer), pos, w, runs, 3, sseOut);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plainOut[i], sseOut[i]) << (w[0] & 0xFFFF) << " run " << i;
  }
  // Saturation holds the white column at 255 where the weights add up to 512.
  TColor32 out[1];
  const TMultiThreadedPositiveKernelScaler::TTapRun white[] = {{0, 2}};
  const std::int32_t twice[] = {0, 0};
  const std::uint32_t heavy[] = {both(256), both(256)};
  positiverows::HorizontalSSE2(reinterpret_cast<const std::byte*>(buffer), twice, heavy, white, 1, out);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
}

// Kernel resampling takes the positive scaler only when it is switched on and the kernel has no
// negative weights, with the plain routines as with SSE2; the switch is off by default.
TEST(MultiThreadedScalerTest, PositiveKernelScalerIsChosenForPositiveKernelsWhenSwitchedOn) {
  EXPECT_FALSE(UsePositiveKernelScaler);
  TBitmap32 src(57, 43);
  FillPicture(src, 9);
  TSize size{31, 70};
  TRect all{0, 0, size.cx, size.cy};
  const TLanczosKernel lanczos;
  const TMitchellKernel mitchell;
  const TCustomKernel* kernels[] = {&kBox, &kCosine, &kSpline, &kLinear, &lanczos, &mitchell};
  for (const TCustomKernel* kernel : kernels) {
    std::string_view name = kernel->ClassName();
    bool positiveKernel = name != "TLanczosKernel" && name != "TMitchellKernel";
    auto positive = KernelScale(true, src, *kernel, size, all, all, dmOpaque);
    auto exact = KernelScale(false, src, *kernel, size, all, all, dmOpaque);
    if (positiveKernel) {
      ASSERT_NE(positive, exact) << name << ": the two scalers must be told apart";
    }
    for (bool on : {false, true}) {
      TBitmap32 source;
      source.Assign(src);
      source.SetResampler(std::make_unique<TKernelResampler>(kernel->Clone()));
      std::optional<TPositiveScalerGuard> guard;
      if (on) guard.emplace();
      const auto drawn = test::RunOnEveryPath([&] {
        TBitmap32 dst(size.cx, size.cy);
        FillRandom(dst, 78, true);
        dst.Draw(all, source.BoundsRect(), source);
        return Pixels(dst);
      });
      EXPECT_TRUE(drawn.Agree()) << name << (on ? ", on" : ", off");
      EXPECT_EQ(drawn.Results[0], on && positiveKernel ? positive : exact) << name << (on ? ", on" : ", off");
    }
  }
}

// Flat colours stay exact (the weights of every cluster sum to 256), a custom combine operation
// without a combiner copies, and the source keeps its draw mode.
TEST(MultiThreadedScalerTest, PositiveKernelScalerKeepsFlatColoursAndTheSource) {
  for (TColor32 colour : {0xFFFFFFFFu, 0xFFC08040u, 0x80102030u}) {
    TBitmap32 src(123, 77);
    src.Clear(colour);
    src.SetDrawMode(dmCustom);
    for (const TCustomKernel* kernel : kPositiveKernels) {
      for (auto [w, h] : {std::pair{40, 25}, {300, 200}, {123, 5}, {7, 500}}) {
        TBitmap32 dst(w, h);
        dst.Clear(0xFF000000);
        TMultiThreadedPositiveKernelScaler scaler;
        scaler.ScaleWithKernel(dst, dst.BoundsRect(), dst.BoundsRect(), src, src.BoundsRect(), *kernel, dmCustom);
        EXPECT_EQ(Pixels(dst), std::vector<TColor32>(static_cast<std::size_t>(w) * h, colour))
            << kernel->ClassName() << " " << w << "x" << h;
      }
    }
    EXPECT_EQ(src.DrawMode(), dmCustom);
  }
  // With a combiner the custom operation combines like blend, as the other scalers do.
  TBitmap32 src(50, 40);
  FillRandom(src, 8);
  TPixelCombineEvent combiner = [](TColor32, TColor32& b, TColor32) { b = 0; };
  TBitmap32 custom(31, 77), blended(31, 77);
  custom.Clear(0xFF336699);
  blended.Clear(0xFF336699);
  TMultiThreadedPositiveKernelScaler scaler;
  scaler.ScaleWithKernel(custom, custom.BoundsRect(), custom.BoundsRect(), src, src.BoundsRect(), kSpline, dmCustom, combiner);
  scaler.ScaleWithKernel(blended, blended.BoundsRect(), blended.BoundsRect(), src, src.BoundsRect(), kSpline, dmBlend);
  EXPECT_EQ(Pixels(custom), Pixels(blended));
}

// A nearest scaler that counts the rows it scales and sets its caller's cancel flag at the first.
class TCancellingScaler : public TMultiThreadedNearestScaler {
 public:
  explicit TCancellingScaler(std::atomic<bool>& cancel) : cancel_(cancel) {}
  std::atomic<int> Rows{0};

 protected:
  void ScaleRow(int y, TColor32* out, void* work) override {
    ++Rows;
    cancel_.store(true);
    TMultiThreadedNearestScaler::ScaleRow(y, out, work);
  }

 private:
  std::atomic<bool>& cancel_;
};

// A render that was stopped does not wait for a large stretch: under a cancelled scope every
// resampler gives up before its first row and leaves the destination alone; a cancel that comes
// while the rows are scaled stops the workers after the rows they hold. Outside a scope they scale.
TEST(MultiThreadedScalerTest, CancelledScalesGiveUp) {
  TBitmap32 src(40, 30);
  FillPicture(src, 3);
  for (int number = 0; number <= 6; ++number) {
    SCOPED_TRACE(number);
    SetBitmap32ResamplerIndex(src, number);
    TBitmap32 dst(97, 71);
    dst.Clear(0xFF102030);
    {
      std::atomic<bool> cancel{true};
      const TCancelScope scope(&cancel);
      EXPECT_THROW(dst.Draw(dst.BoundsRect(), src.BoundsRect(), src), ECancelled);
    }
    EXPECT_EQ(Pixels(dst), std::vector<TColor32>(97 * 71, 0xFF102030));
    dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
    EXPECT_NE(Pixels(dst), std::vector<TColor32>(97 * 71, 0xFF102030));
  }

  constexpr int kRows = 4000;
  TBitmap32 tall(8, kRows);
  tall.Clear(0);
  std::atomic<bool> cancel{false};
  TCancellingScaler scaler(cancel);
  {
    const TCancelScope scope(&cancel);
    EXPECT_THROW(scaler.Scale(src, tall, src.BoundsRect(), tall.BoundsRect(), tall.BoundsRect(), dmOpaque), ECancelled);
  }
  // Each worker finishes the row it holds; nearest hands rows out one at a time.
  EXPECT_GE(scaler.Rows.load(), 1);
  EXPECT_LE(scaler.Rows.load(), GetProcessorCount() + 1);
}

}  // namespace
}  // namespace ost
