/*
 * Exercises TBitmap32 through its public calls: sizing and its limits, change and resize
 * notifications, clip rectangles and the outer colour, resampler numbers, blending by combine
 * mode, lines, frames, rotations and sub-pixel access. Each test builds its own bitmaps and checks
 * pixels against hand-worked values or against the plain blend routines. TChangeLog is the one
 * shared helper; it records the areas OnChange reports, so a test can tell whether a call notified
 * at all.
 */
#include "imaging/bitmap/Bitmap32.h"

#include <gtest/gtest.h>

#include "imaging/PixelTestTools.h"
#include "imaging/bitmap/Resamplers.h"

namespace ost {
namespace {

using test::Pixels;

// Keeps every rectangle OnChange reports; the lambda captures this, so the log must stay alive
// while the bitmap can still call back.
struct TChangeLog {
  std::vector<TRect> areas;
  void Attach(TBitmap32& b) {
    b.OnChange = [this](TBitmap32&, const TRect& area) { areas.push_back(area); };
  }
};

TEST(Bitmap32Test, SizeAndNotifications) {
  TBitmap32 b;
  TChangeLog log;
  log.Attach(b);
  int resized = 0;
  b.OnResize = [&resized](TBitmap32&) { ++resized; };
  // A negative width becomes 0 and the call still counts as a change, so a 0 by 10 bitmap is
  // Empty.
  EXPECT_TRUE(b.SetSize(-5, 10));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 10);
  EXPECT_TRUE(b.Empty());
  EXPECT_TRUE(b.SetSize(4, 3));
  // The pixel memory is expected to start on a 64-byte boundary.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.Bits()) % 64, 0u);
  log.areas.clear();
  resized = 0;
  // The log and counter are cleared first, so this checks that repeating the current size answers
  // false and fires neither OnChange nor OnResize.
  EXPECT_FALSE(b.SetSize(4, 3));
  EXPECT_TRUE(log.areas.empty());
  EXPECT_EQ(resized, 0);
  // Both refusals throw EBitmapException and must not touch the bitmap, so the width stays 4.
  EXPECT_THROW(b.SetSize(70000, 1), EBitmapException);
  EXPECT_THROW(b.SetSize(60000, 60000), EBitmapException);
  EXPECT_EQ(b.Width(), 4) << "a refused size leaves the bitmap as it was";
}

// Setting the values the bitmap already holds sends nothing.
TEST(Bitmap32Test, ModeSettersNotifyOnlyOnChange) {
  TBitmap32 b(2, 2);
  TChangeLog log;
  log.Attach(b);
  b.SetDrawMode(dmOpaque);
  b.SetCombineMode(cmBlend);
  b.SetMasterAlpha(255);
  EXPECT_TRUE(log.areas.empty());
  b.SetDrawMode(dmBlend);
  // 300 is clamped to 255, the value already set, so only the draw mode change logs an area.
  b.SetMasterAlpha(300);
  EXPECT_EQ(b.MasterAlpha(), 255u);
  EXPECT_EQ(log.areas.size(), 1u);
}

TEST(Bitmap32Test, ClippedPixelsAndClear) {
  TBitmap32 b(10, 10);
  b.Clear(0xFF000000);
  b.SetOuterColor(0x12345678);
  // From here GetPixelS answers the outer colour outside the clip rectangle as well as outside the
  // bitmap, and SetPixelS ignores such points.
  b.SetClipRect({2, 2, 5, 5});
  EXPECT_TRUE(b.Clipping());
  EXPECT_EQ(b.GetPixelS(-1, 0), 0x12345678u);
  EXPECT_EQ(b.GetPixelS(0, 0), 0x12345678u) << "outside the clip rectangle";
  EXPECT_EQ(b.GetPixelS(3, 3), 0xFF000000u);
  b.SetPixelS(0, 0, 0xFFFFFFFF);
  b.SetPixelS(100, 3, 0xFFFFFFFF);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFF000000u);
  b.Clear(0xFFFFFFFF);
  int white = 0;
  for (TColor32 c : Pixels(b)) white += c == 0xFFFFFFFF;
  // The clip rectangle {2, 2, 5, 5} holds 3 by 3 pixels, so exactly 9 turn white.
  EXPECT_EQ(white, 9) << "Clear fills only the clip rectangle";
  // A clip rectangle larger than the bitmap is cut down to its bounds.
  b.SetClipRect({-5, -5, 50, 50});
  EXPECT_EQ(b.ClipRect(), b.BoundsRect());
}

TEST(Bitmap32Test, ResamplerNumbersRoundTrip) {
  TBitmap32 b(1, 1);
  EXPECT_EQ(b.Resampler().ClassName(), "TFastNearestResampler");
  EXPECT_EQ(GetBitmap32ResamplerIndex(b), 0);
  // Numbers 0 to 6 round-trip, 0 being TFastNearestResampler; Assign carries the resampler over to
  // the copy.
  for (int n = 0; n <= 6; ++n) {
    SetBitmap32ResamplerIndex(b, n);
    EXPECT_EQ(GetBitmap32ResamplerIndex(b), n);
  }
  SetBitmap32ResamplerIndex(b, 9);
  EXPECT_EQ(GetBitmap32ResamplerIndex(b), 6) << "unknown numbers change nothing";
  TBitmap32 copy;
  copy.Assign(b);
  EXPECT_EQ(GetBitmap32ResamplerIndex(copy), 6);
}

TEST(Bitmap32Test, BlendedPixelsFollowTheCombineMode) {
  TBitmap32 b(1, 1);
  b.Clear(0x00000000);
  // With the default combine mode the pixel equals BlendReg onto the clear background.
  b.SetPixelT(0, 0, 0x80FF0000);
  EXPECT_EQ(b.GetPixel(0, 0), plain::BlendReg(0x80FF0000, 0));
  b.Clear(0x00000000);
  b.SetCombineMode(cmMerge);
  b.SetPixelT(0, 0, 0x80FF0000);
  EXPECT_EQ(b.GetPixel(0, 0), 0x80FF0000u) << "merge onto clear keeps the colour";
}

TEST(Bitmap32Test, LinesAndRectangles) {
  TBitmap32 b(8, 8);
  b.Clear(0);
  // The span -3..6 is clipped to 0..6; x = 7 stays clear.
  b.HorzLineS(6, 1, -3, 0xFFFFFFFF);  // either direction, clipped, both ends included
  for (int x = 0; x <= 6; ++x) EXPECT_EQ(b.GetPixel(x, 1), 0xFFFFFFFFu) << x;
  EXPECT_EQ(b.GetPixel(7, 1), 0u);
  b.Clear(0);
  b.LineS(0, 0, 7, 7, 0xFF00FF00, false);
  EXPECT_EQ(b.GetPixel(3, 3), 0xFF00FF00u);
  EXPECT_EQ(b.GetPixel(7, 7), 0u) << "the last point only with L";
  b.LineS(0, 0, 7, 7, 0xFF00FF00, true);
  EXPECT_EQ(b.GetPixel(7, 7), 0xFF00FF00u);
  // Far-away ends are cut first: the visible part is drawn at once.
  b.Clear(0);
  // Ends near the int32 limits must be clipped before stepping, otherwise the loop would run
  // billions of steps.
  b.LineS(INT32_MIN + 1, 3, INT32_MAX - 1, 3, 0xFFFFFFFF, true);
  b.LineTS(-1000000000, -1000000000, 1000000000, 1000000000, 0xFF0000FF, true);
  for (int x = 0; x < 8; ++x) EXPECT_NE(b.GetPixel(x, 3), 0u) << x;
  EXPECT_EQ(b.GetPixel(5, 5), 0xFF0000FFu);
  EXPECT_EQ(b.GetPixel(6, 5), 0u);
  b.Clear(0);
  // FrameRectS treats right and bottom as exclusive, so the frame covers x 1..4 and y 1..3 and (5,
  // 1) stays clear.
  b.FrameRectS(1, 1, 5, 4, 0xFFFFFFFF);
  EXPECT_EQ(b.GetPixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(b.GetPixel(4, 3), 0xFFFFFFFFu);
  EXPECT_EQ(b.GetPixel(2, 2), 0u);
  EXPECT_EQ(b.GetPixel(5, 1), 0u);
  b.Clear(0xFF000000);
  // Clipped to 0..2 and blended; (3, 3) lies outside the exclusive right and bottom edges.
  b.FillRectTS(-2, -2, 3, 3, 0x80FFFFFF);
  EXPECT_EQ(b.GetPixel(2, 2), plain::BlendReg(0x80FFFFFF, 0xFF000000));
  EXPECT_EQ(b.GetPixel(3, 3), 0xFF000000u);
}

TEST(Bitmap32Test, RaisedAndSunkenFrames) {
  TBitmap32 b(6, 6);
  b.Clear(0xFF808080);
  // A positive contrast whitens the top and left edges and blackens the bottom and right, the top
  // right corner counting as right; a negative one swaps them.
  b.RaiseRectTS(0, 0, 6, 6, 100);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(b.GetPixel(0, 4), 0xFFFFFFFFu);
  EXPECT_EQ(b.GetPixel(5, 5), 0xFF000000u);
  EXPECT_EQ(b.GetPixel(5, 0), 0xFF000000u);
  EXPECT_EQ(b.GetPixel(2, 2), 0xFF808080u);
  b.RaiseRectTS(0, 0, 6, 6, -100);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(b.GetPixel(5, 5), 0xFFFFFFFFu);
}

TEST(Bitmap32Test, AntialiasedLinesSpreadCoverage) {
  TBitmap32 b(10, 10);
  b.Clear(clBlack32);
  // A horizontal line half way between rows 2 and 3 covers both rows by half.
  b.LineFS(1.0f, 2.5f, 8.0f, 2.5f, 0xFFFFFFFF, true);
  EXPECT_NEAR(RedComponent(b.GetPixel(4, 2)), 128, 2);
  EXPECT_NEAR(RedComponent(b.GetPixel(4, 3)), 128, 2);
  EXPECT_EQ(b.GetPixel(4, 5), clBlack32);
  // A line far outside costs nothing and draws nothing.
  b.Clear(0);
  b.LineFS(-1e9f, -5.0f, 1e9f, -5.0f, 0xFFFFFFFF);
  b.LineX(ToFixed(-30000), ToFixed(-20), ToFixed(30000), ToFixed(-1), 0xFFFFFFFF);  // long and unclipped
  EXPECT_EQ(Pixels(b), std::vector<TColor32>(100, 0));
}

TEST(Bitmap32Test, StippleColoursInterpolateAndAdvance) {
  TBitmap32 b(4, 1);
  b.SetStipple({0xFF000000, 0xFFFFFFFF});
  // A step of 0.5 reads stipple positions 0, 0.5 and 1; the middle one mixes both colours with
  // weight 127.
  b.SetStippleStep(0.5f);
  EXPECT_EQ(b.GetStippleColor(), 0xFF000000u);
  EXPECT_EQ(b.GetStippleColor(), plain::CombineReg(0xFFFFFFFF, 0xFF000000, 127));
  EXPECT_EQ(b.GetStippleColor(), 0xFFFFFFFFu);
  TBitmap32 empty(1, 1);
  // Without a stipple the colour is clBlack32.
  EXPECT_EQ(empty.GetStippleColor(), clBlack32);
}

TEST(Bitmap32Test, FlipsAndRotations) {
  TBitmap32 b(3, 2);
  // The pixel values 10 * y + x let each expected vector show where each source pixel went.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, static_cast<TColor32>(10 * y + x));
  TBitmap32 r;
  b.Rotate90(&r);  // clockwise
  ASSERT_EQ(r.Width(), 2);
  ASSERT_EQ(r.Height(), 3);
  EXPECT_EQ(Pixels(r), (std::vector<TColor32>{10, 0, 11, 1, 12, 2}));
  b.Rotate270(&r);
  EXPECT_EQ(Pixels(r), (std::vector<TColor32>{2, 12, 1, 11, 0, 10}));
  b.Rotate180(&r);
  EXPECT_EQ(Pixels(r), (std::vector<TColor32>{12, 11, 10, 2, 1, 0}));
  b.FlipHorz();
  EXPECT_EQ(Pixels(b), (std::vector<TColor32>{2, 1, 0, 12, 11, 10}));
  b.FlipVert();
  EXPECT_EQ(Pixels(b), (std::vector<TColor32>{12, 11, 10, 2, 1, 0}));
  // Shifts one column right and fills the column that becomes free with 99.
  b.Roll(1, 0, true, 99);
  EXPECT_EQ(Pixels(b), (std::vector<TColor32>{99, 12, 11, 99, 2, 1}));
}

TEST(Bitmap32Test, SubPixelReadsAndWrites) {
  TBitmap32 b(2, 1);
  b.SetPixel(0, 0, 0xFF000000);
  b.SetPixel(1, 0, 0xFFFFFFFF);
  // Half a pixel between black and white gives 0x7F in every channel.
  EXPECT_EQ(b.GetPixelX(FixedHalf, 0), 0xFF7F7F7Fu);
  b.SetOuterColor(0);
  // Half outside against outer colour 0 halves the alpha to 127.
  EXPECT_EQ(AlphaComponent(b.GetPixelXS(ToFixed(1) + FixedHalf, 0)), 127) << "half outside";
  TBitmap32 c(3, 3);
  c.Clear(clBlack32);
  // A point at (0.5, 0.5) spreads over four pixels, about 64 each.
  c.SetPixelFS(0.5f, 0.5f, 0xFFFFFFFF);
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) EXPECT_NEAR(RedComponent(c.GetPixel(x, y)), 64, 2);
  EXPECT_EQ(c.GetPixel(2, 2), clBlack32);
}

}  // namespace
}  // namespace ost
