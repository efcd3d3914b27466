/*
 * Checks the pixel blending routines: SSE2 forms against plain forms bit for bit, clear and opaque
 * shortcuts, single-pixel arithmetic with worked numbers, block averages, and the switch that
 * fills the global GPixel routine table. UseSSE2 and GPixel are shared by every test, so tests
 * that turn SSE2 off end with SetSIMDMode(true, true) to restore the table the processor allows.
 */
#include "imaging/bitmap/Blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/bitmap/MultiThreadedRasterizer.h"
#include "imaging/bitmap/MultiThreadedScaler.h"

namespace ost {
namespace {

// Deterministic for a seed; one pixel in four loses its alpha and one in four becomes opaque, so
// the clear and opaque cases occur often.
std::vector<TColor32> RandomLine(std::uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::vector<TColor32> line(static_cast<std::size_t>(count));
  for (auto& c : line) {
    c = random();
    int kind = static_cast<int>(random() % 4);
    if (kind == 0) c &= 0x00FFFFFFu;
    if (kind == 1) c |= 0xFF000000u;
  }
  return line;
}

// Every SSE2 line routine gives the bytes of its plain form, on lengths that exercise the groups of
// four and the single pixels after them, and on groups that are all clear or all opaque.
TEST(BlendTest, SSE2LineRoutinesEqualPlainRoutines) {
  // The skip covers processors without SSE2; the #if covers builds without the SSE2 routines.
  if (!ProcessorHasSSE2()) GTEST_SKIP() << "no SSE2";
#if defined(__SSE2__)
  struct Case {
    const char* name;
    void (*plainFn)(const TColor32*, TColor32*, int, TColor32);
    void (*sseFn)(const TColor32*, TColor32*, int, TColor32);
  };
  // Lambdas fit the routines that take no master alpha into the common signature, ignoring the
  // fourth argument.
  const Case cases[] = {
      {"BlendLine", [](const TColor32* s, TColor32* d, int n, TColor32) { plain::BlendLine(s, d, n); },
       [](const TColor32* s, TColor32* d, int n, TColor32) { sse2::BlendLine(s, d, n); }},
      {"BlendLineEx", plain::BlendLineEx, sse2::BlendLineEx},
      {"MergeLine", [](const TColor32* s, TColor32* d, int n, TColor32) { plain::MergeLine(s, d, n); },
       [](const TColor32* s, TColor32* d, int n, TColor32) { sse2::MergeLine(s, d, n); }},
      {"MergeLineEx", plain::MergeLineEx, sse2::MergeLineEx},
      {"CombineLine", plain::CombineLine, sse2::CombineLine},
  };
  for (const Case& c : cases) {
    // 0, 1 and 3 stay below a group of four, 7 is one group plus three singles, and 1001 ends on
    // one single pixel.
    for (int count : {0, 1, 3, 4, 7, 64, 1001}) {
      for (TColor32 m : {0u, 1u, 128u, 254u, 255u}) {
        auto src = RandomLine(static_cast<std::uint32_t>(count) * 7 + m, count);
        // With eight or more pixels the first two groups are forced all clear and all opaque.
        if (count >= 8) {
          for (int i = 0; i < 4; ++i) src[static_cast<std::size_t>(i)] &= 0x00FFFFFFu;      // a clear group
          for (int i = 4; i < 8; ++i) src[static_cast<std::size_t>(i)] |= 0xFF000000u;      // an opaque group
        }
        auto expected = RandomLine(99 + static_cast<std::uint32_t>(count), count);
        // Both routines start from the same copy of the destination, so any difference comes from
        // the routine.
        auto actual = expected;
        c.plainFn(src.data(), expected.data(), count, m);
        c.sseFn(src.data(), actual.data(), count, m);
        ASSERT_EQ(expected, actual) << c.name << " count " << count << " master alpha " << m;
      }
    }
  }
#endif
}

TEST(BlendTest, BlendOfClearAndOpaquePixels) {
  // Clear foregrounds leave the background bit for bit, opaque ones replace it.
  for (TBlendLine line : {plain::BlendLine, GPixel.BlendLine}) {
    std::vector<TColor32> clear = {0x00FFFFFF, 0x00123456, 0x00000000, 0x00ABCDEF, 0x00FFFFFF};
    std::vector<TColor32> back = {0x80102030, 0xFF405060, 0x00708090, 0x12345678, 0xFFFFFFFF};
    auto result = back;
    line(clear.data(), result.data(), 5);
    EXPECT_EQ(result, back);
    std::vector<TColor32> opaque = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFFFFFFFF};
    line(opaque.data(), result.data(), 5);
    EXPECT_EQ(result, opaque);
  }
}

TEST(BlendTest, SinglePixelArithmetic) {
  struct Case {
    const char* what;
    TColor32 actual, expected;
  };
  const Case cases[] = {
      // (255 * 128 + 0 * 127 + 255) >> 8 = 128 in every colour channel; alpha (128 * 128 + 255 * 127 + 255) >> 8 = 191.
      {"half white over opaque black", plain::BlendReg(0x80FFFFFF, 0xFF000000), 0xBF808080},
      {"master alpha scales the alpha: (255 * 128) >> 8 = 127",
       plain::BlendRegEx(0xFFFFFFFF, 0xFF000000, 128), 0xFF7F7F7F},
      {"combine weight 0 keeps y", plain::CombineReg(0xFFFFFFFF, 0x11223344, 0), 0x11223344},
      {"combine weight 255 gives x", plain::CombineReg(0xFFFFFFFF, 0x11223344, 255), 0xFFFFFFFF},
      {"merge onto a clear background keeps the foreground", plain::MergeReg(0x80FF0000, 0x00000000), 0x80FF0000},
      {"merge of two clear pixels is 0", plain::MergeReg(0x00FF0000, 0x0000FF00), 0x00000000},
      // Ra = 128 + 128 - 64 = 192; red = (255 * 128 + 0 * 64) / 192 = 170, blue = 255 * 64 / 192 = 85.
      {"merge of two half-clear pixels", plain::MergeReg(0x80FF0000, 0x800000FF), 0xC0AA0055},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(BlendTest, BlockAverageFormsAgreeAndKeepFlatColours) {
  std::vector<TColor32> block(7 * 5);
  std::mt19937 random(5);
  for (auto& c : block) c = random();
  // The block has a stride of 7; a width of 0 must average to 0.
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {4, 5}, {7, 5}, {0, 3}}) {
    TColor32 p = plain::BlockAverage(w, h, block.data(), 7);
#if defined(__SSE2__)
    EXPECT_EQ(p, sse2::BlockAverage(w, h, block.data(), 7)) << w << "x" << h;
#endif
    if (w == 0) {
      EXPECT_EQ(p, 0u);
    }
  }
  // Three white pixels average to white, not to 254.
  std::vector<TColor32> white(3, 0xFFFFFFFF);
  // The division must round so that three 255s stay 255.
  EXPECT_EQ(GPixel.BlockAverage(3, 1, white.data(), 3), 0xFFFFFFFFu);
}

TEST(BlendTest, SIMDModeSwitchesTheTable) {
  // Turning SSE2 off makes the table point at the plain routines; turning it back on succeeds only
  // where the processor has SSE2.
  SetSIMDMode(true, false);
  EXPECT_FALSE(UseSSE2);
  EXPECT_EQ(GPixel.BlendLine, &plain::BlendLine);
  SetSIMDMode(true, true);
  EXPECT_EQ(bool{UseSSE2}, ProcessorHasSSE2());
}

// One switch chooses the routines of the blender, the scalers and the rasterizer together, and
// UseSSE2 is that switch: assigning it chooses the table, reading it tells what the table holds.
TEST(BlendTest, UseSSE2ChoosesEveryFamilyOfRoutines) {
  if (!ProcessorHasSSE2()) GTEST_SKIP() << "no SSE2";
#if defined(__SSE2__)
  UseSSE2 = false;
  EXPECT_FALSE(UseSSE2);
  EXPECT_EQ(GPixel.BlendLineOf[cmMerge], &plain::MergeLine);
  EXPECT_EQ(GPixel.KernelVertical, &kernelrows::VerticalPlain);
  EXPECT_EQ(GPixel.PositiveHorizontal, &positiverows::HorizontalPlain);
  EXPECT_EQ(GPixel.SampleLinear4, nullptr) << "the plain rasterizer samples pixel by pixel";
  UseSSE2 = true;
  EXPECT_TRUE(UseSSE2);
  EXPECT_EQ(GPixel.BlendLineOf[cmMerge], &sse2::MergeLine);
  EXPECT_EQ(GPixel.KernelVertical, &kernelrows::VerticalSSE2);
  EXPECT_EQ(GPixel.PositiveHorizontal, &positiverows::HorizontalSSE2);
  EXPECT_EQ(GPixel.SampleLinear4, &rastersse2::SampleLinear4);
  SetSIMDMode(true, false);
  EXPECT_FALSE(UseSSE2) << "SetSIMDMode and UseSSE2 are one switch";
  // Restores the SSE2 table for the tests that follow.
  SetSIMDMode(true, true);
#endif
}

}  // namespace
}  // namespace ost
