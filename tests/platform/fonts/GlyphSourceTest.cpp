/*
 * Checks that FindFontFile maps document font names to free families, and that TGlyphSource
 * answers GDI-style glyph and text-metric queries for Liberation Sans. The fixture loads the same
 * font file in FreeType at the same 48-pixel em, and each glyph's advance, origin and black box
 * must match FreeType's unhinted metrics within a pixel. Other tests walk the byte layout of the
 * native outline records, and check the flip matrix, the accepted formats and how the sign and
 * size of the height are handled.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "platform/fonts/FontLookup.h"
#include "platform/fonts/GlyphSource.h"

namespace ost {
namespace {

constexpr MAT2 kIdentity{};
constexpr MAT2 kFlipY{FixedOne, 0, 0, -FixedOne};  // y downwards, as vector text asks

// rfind at position 0 is a prefix test, so Tahoma may resolve to any family whose name starts with
// DejaVu. Each of the two flags must lead to a file other than the plain one.
TEST(FontLookupTest, DocumentFontsResolveToMetricCompatibleFreeFonts) {
  const struct {
    const char* name;
    const char* family;
  } cases[] = {
      {"Arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"Liberation Sans", "Liberation Sans"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindFontFile(c.name, false, false).Family, c.family) << c.name;
  EXPECT_EQ(FindFontFile("Tahoma", false, false).Family.rfind("DejaVu", 0), 0u);
  EXPECT_NE(FindFontFile("Arial", true, false).Path, FindFontFile("Arial", false, false).Path);
  EXPECT_NE(FindFontFile("Arial", false, true).Path, FindFontFile("Arial", false, false).Path);
}

// FreeType's own unhinted metrics of one character, in pixels.
struct TFreeTypeMetrics {
  // Measured from the pen origin with y upwards. top and bottom are the box's upper and lower
  // edges, and bottom is negative where a glyph descends below the baseline.
  double left, right, top, bottom, advance;
};

class GlyphSourceTest : public ::testing::Test {
 protected:
  static constexpr int kPixels = 48;

  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    const TFontFile file = FindFontFile("Liberation Sans", false, false);
    ASSERT_EQ(FT_New_Face(library_, file.Path.c_str(), file.Index, &face_), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face_, 0, kPixels), 0);
  }
  // The face is released before the library that owns it. Either may be null when SetUp stopped
  // early.
  void TearDown() override {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  // FreeType's metrics are in 26.6 fixed point, so dividing by 64 gives pixels. For example, a
  // bearing-Y of 2176 and a height of 3072 give top 34 and bottom -14.
  TFreeTypeMetrics Reference(char16_t code) {
    EXPECT_EQ(FT_Load_Char(face_, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    const FT_Glyph_Metrics& m = face_->glyph->metrics;
    return {m.horiBearingX / 64.0, (m.horiBearingX + m.width) / 64.0, m.horiBearingY / 64.0,
            (m.horiBearingY - m.height) / 64.0, m.horiAdvance / 64.0};
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  // The negative height is the em size, matching the 48-pixel em set in FreeType; a positive
  // height is the cell height, as HeightSignsAndTextMetrics shows.
  TGlyphSource source_{TFontDescription{"Liberation Sans", -kPixels}};
};

TEST_F(GlyphSourceTest, GlyphMetricsMatchFreeTypeWithinOnePixel) {
  double total = 0, reference = 0;
  for (char16_t code : std::u16string(u"Mai 2027")) {
    SCOPED_TRACE(static_cast<int>(code));
    GLYPHMETRICS gm;
    const std::uint32_t size = source_.GetGlyphOutlineW(code, GGO_NATIVE | GGO_UNHINTED, gm, 0, nullptr, kIdentity);
    ASSERT_NE(size, GDI_ERROR);
    const TFreeTypeMetrics ft = Reference(code);
    EXPECT_NEAR(gm.gmCellIncX, ft.advance, 1);
    EXPECT_EQ(gm.gmCellIncY, 0);
    total += gm.gmCellIncX;
    reference += ft.advance;
    if (code == u' ') {
      EXPECT_EQ(size, 0u);  // no outline
      EXPECT_EQ(gm.gmBlackBoxX, 1u);
      continue;
    }
    EXPECT_GT(size, 0u);
    EXPECT_NEAR(gm.gmptGlyphOrigin.X, ft.left, 1);
    EXPECT_NEAR(gm.gmptGlyphOrigin.X + static_cast<double>(gm.gmBlackBoxX), ft.right, 1);
    EXPECT_NEAR(gm.gmptGlyphOrigin.Y, ft.top, 1);
    EXPECT_NEAR(gm.gmptGlyphOrigin.Y - static_cast<double>(gm.gmBlackBoxY), ft.bottom, 1);
  }
  // Eight characters, each advance off by at most half a pixel from rounding, so the sums may
  // differ by up to 4.
  EXPECT_NEAR(total, reference, 8 * 0.5);  // each advance is rounded on its own
}

TEST_F(GlyphSourceTest, OutlineRecordsAreWellFormed) {
  // The umlaut's dots and the counters of 0 and Q give glyphs with several contours; g and Q reach
  // below the baseline.
  for (char16_t code : std::u16string(u"Mai2027ägQ")) {
    SCOPED_TRACE(static_cast<int>(code));
    GLYPHMETRICS gm;
    const std::uint32_t size = source_.GetGlyphOutlineW(code, GGO_NATIVE | GGO_UNHINTED, gm, 0, nullptr, kFlipY);
    ASSERT_NE(size, GDI_ERROR);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> buffer(size);
    // A buffer one byte short is refused outright. The exact size writes the whole outline and
    // returns that same size.
    EXPECT_EQ(source_.GetGlyphOutlineW(code, GGO_NATIVE, gm, size - 1, buffer.data(), kFlipY), GDI_ERROR);
    ASSERT_EQ(source_.GetGlyphOutlineW(code, GGO_NATIVE, gm, size, buffer.data(), kFlipY), size);

    // Contour records fill the buffer exactly; curve records fill their contour exactly.
    std::size_t pos = 0;
    int contours = 0;
    while (pos < size) {
      TTPOLYGONHEADER head;
      std::memcpy(&head, buffer.data() + pos, sizeof head);
      ASSERT_EQ(head.dwType, TT_POLYGON_TYPE);
      // A contour is a 16-byte header (type, byte count, start point) followed by curve records of
      // 4 bytes plus 8 per point. The smallest contour is therefore 16 + 4 + 8 = 28 bytes, and a
      // spline of 3 points takes 4 + 24 bytes.
      ASSERT_GE(head.cb, 16u + 4 + 8);
      ASSERT_LE(pos + head.cb, size);
      std::size_t curve = pos + 16;
      while (curve < pos + head.cb) {
        TTPOLYCURVE c;
        std::memcpy(&c, buffer.data() + curve, sizeof c);
        ASSERT_TRUE(c.wType == TT_PRIM_LINE || c.wType == TT_PRIM_QSPLINE) << c.wType;
        ASSERT_GE(c.cpfx, c.wType == TT_PRIM_QSPLINE ? 2 : 1);
        curve += 4 + 8 * c.cpfx;
      }
      ASSERT_EQ(curve, pos + head.cb);
      pos += head.cb;
      ++contours;
    }
    EXPECT_GE(contours, 1);
  }
}

TEST_F(GlyphSourceTest, FlipMatrixTurnsTheOutlineUpsideDown) {
  // With y downwards the capital's outline lies at negative y, and the metrics (y counted upwards
  // on the transformed outline) put the box's upper edge where the descender ends.
  for (char16_t code : {u'M', u'g'}) {
    SCOPED_TRACE(static_cast<int>(code));
    GLYPHMETRICS gm;
    const std::uint32_t size = source_.GetGlyphOutlineW(code, GGO_NATIVE | GGO_UNHINTED, gm, 0, nullptr, kFlipY);
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(source_.GetGlyphOutlineW(code, GGO_NATIVE | GGO_UNHINTED, gm, size, buffer.data(), kFlipY), size);
    const TFreeTypeMetrics ft = Reference(code);
    TTPOLYGONHEADER head;
    std::memcpy(&head, buffer.data(), sizeof head);
    // Flipping y turns the unflipped range from bottom to top into -top to -bottom, and the first
    // contour's start point must lie in that range.
    EXPECT_LE(FixedToFloat(head.pfxStart.y), -ft.bottom + 1e-3);
    EXPECT_GE(FixedToFloat(head.pfxStart.y), -ft.top - 1e-3);
    EXPECT_NEAR(gm.gmptGlyphOrigin.Y, -ft.bottom, 1);
    EXPECT_NEAR(gm.gmptGlyphOrigin.Y - static_cast<double>(gm.gmBlackBoxY), -ft.top, 1);
    EXPECT_NEAR(gm.gmptGlyphOrigin.X, ft.left, 1);
    EXPECT_NEAR(gm.gmCellIncX, ft.advance, 1);
  }
}

TEST_F(GlyphSourceTest, MetricsOnlyAndRefusedFormats) {
  GLYPHMETRICS native, metricsOnly;
  source_.GetGlyphOutlineW(u'g', GGO_NATIVE | GGO_UNHINTED, native, 0, nullptr, kFlipY);
  EXPECT_EQ(source_.GetGlyphOutlineW(u'g', GGO_METRICS | GGO_UNHINTED, metricsOnly, 0, nullptr, kFlipY), 0u);
  // The metrics-only call returns 0 but fills exactly the same bytes as the outline call.
  EXPECT_EQ(std::memcmp(&native, &metricsOnly, sizeof native), 0);
  GLYPHMETRICS gm;
  // Bezier outlines and format 1 are both refused with GDI_ERROR.
  EXPECT_EQ(source_.GetGlyphOutlineW(u'g', GGO_BEZIER, gm, 0, nullptr, kFlipY), GDI_ERROR);
  EXPECT_EQ(source_.GetGlyphOutlineW(u'g', 1 /* bitmap */, gm, 0, nullptr, kFlipY), GDI_ERROR);
}

TEST_F(GlyphSourceTest, HeightSignsAndTextMetrics) {
  TEXTMETRICW tm;
  ASSERT_TRUE(source_.GetTextMetricsW(tm));
  const double upem = face_->units_per_EM;
  // Liberation Sans keeps Arial's vertical metrics: ascent 1854 and descent 434 of 2048 units.
  EXPECT_NEAR(tm.tmAscent, kPixels * 1854 / upem, 0.5);
  EXPECT_NEAR(tm.tmDescent, kPixels * 434 / upem, 0.5);
  // With 2048 units to the em at 48 pixels, the ascent is 48 × 1854 / 2048 ≈ 43.5 and the descent
  // ≈ 10.2. For example, 43 + 10 gives a height of 53 and an internal leading of 53 - 48 = 5.
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - kPixels);
  EXPECT_EQ(tm.tmWeight, 400);
  EXPECT_EQ(tm.tmItalic, 0);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);

  // A positive height is the cell height: ascent plus descent.
  source_.SetHeight(tm.tmHeight);
  TEXTMETRICW cell;
  source_.GetTextMetricsW(cell);
  EXPECT_NEAR(cell.tmHeight, tm.tmHeight, 1);

  // Doubling the height doubles the advance.
  GLYPHMETRICS small, large;
  source_.SetHeight(-kPixels);
  source_.GetGlyphOutlineW(u'M', GGO_METRICS, small, 0, nullptr, kIdentity);
  source_.SetHeight(-2 * kPixels);
  EXPECT_EQ(source_.GetHeight(), -2 * kPixels);
  source_.GetGlyphOutlineW(u'M', GGO_METRICS, large, 0, nullptr, kIdentity);
  EXPECT_NEAR(large.gmCellIncX, 2 * small.gmCellIncX, 1);
}

TEST_F(GlyphSourceTest, HugeHeightsSaturateTheTextMetrics) {
  // Ascent and descent each fit in 32 bits at these heights, their sum does not.
  for (const std::int32_t height : {-2000000000, std::numeric_limits<std::int32_t>::min() + 1, 2100000000}) {
    // At -2000000000 the ascent is about 1.81e9 and the descent about 4.2e8, so their sum passes
    // 2147483647. min()+1 keeps the height's magnitude within int32, and 2100000000 is the
    // positive, cell-height case. A wrapped sum would come out negative and fail these checks.
    source_.SetHeight(height);
    TEXTMETRICW tm;
    ASSERT_TRUE(source_.GetTextMetricsW(tm)) << height;
    EXPECT_GT(tm.tmAscent, 0) << height;
    EXPECT_GT(tm.tmDescent, 0) << height;
    EXPECT_GE(tm.tmHeight, tm.tmAscent) << height;
    EXPECT_GE(tm.tmHeight, tm.tmDescent) << height;
    EXPECT_GE(tm.tmInternalLeading, 0) << height;
    EXPECT_LE(tm.tmInternalLeading, tm.tmHeight) << height;
  }
}

TEST(GlyphSourceFileTest, UnreadableFilesAreRefused) {
  EXPECT_THROW(TGlyphSource("/nonexistent/font.ttf", 0, -12), Exception);
  // A file that exists but is not a font, here this test's own source, is refused like a missing
  // one.
  EXPECT_THROW(TGlyphSource(std::string(__FILE__), 0, -12), Exception);
}

}  // namespace
}  // namespace ost
