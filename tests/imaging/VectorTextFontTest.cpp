// Vector text with the real glyph source: character boxes against FreeType's own outline boxes,
// and a rendering compared with a picture made by an independent renderer:
// tests/data/imaging/VectorTextMai2027.png is written by tools/make_vector_text_golden.py, which lets
// FreeType's own rasterizer draw the glyphs through Pillow (at 16 times the size, averaged down, so
// that FreeType's hinting does not move the edges) and places them by the font's tables.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fstream>
#include <iterator>

#include "imaging/VectorText.h"
#include "platform/codecs/PictureCodec.h"
#include "platform/codecs/PngCodec.h"
#include "platform/fonts/FontLookup.h"

namespace ost {
namespace {

const std::string kGolden = std::string(OST_TEST_DATA_DIR) + "/imaging/VectorTextMai2027.png";

struct TFreeTypeBox {
  float Left, Top, Right, Bottom, Advance;
};

// The unhinted outline box of a character at an em height of `pixels`, y downwards, read with
// FreeType directly.
TFreeTypeBox FreeTypeBox(const std::string& path, char32_t code, int pixels) {
  FT_Library library;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
  FT_BBox box;
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  const TFreeTypeBox result{box.xMin / 64.0f, -box.yMax / 64.0f, box.xMax / 64.0f, -box.yMin / 64.0f,
                            face->glyph->advance.x / 64.0f};
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return result;
}

class VectorTextFontTest : public testing::Test {
 protected:
  void SetUp() override {
    text.GetFont().Name = "Liberation Sans";
    text.GetFont().SetHeight(-48);
    text.SetDrawStyle(dsFill);
    text.SetText("Mai 2027");
  }
  TVectorText text;
};

TEST_F(VectorTextFontTest, GlyphBoxesMatchFreeType) {
  const std::string path = FindFontFile("Liberation Sans", false, false).Path;
  const std::u32string codes = U"Mai 2027";
  ASSERT_EQ(text.GetCharCount(), static_cast<int>(codes.size()));
  for (int i = 0; i < text.GetCharCount(); ++i) {
    const TCharVector& c = text.GetChar(i);
    const TFreeTypeBox ft = FreeTypeBox(path, codes[static_cast<std::size_t>(i)], 48);
    EXPECT_NEAR(c.ScaledMetrics.gmCellIncX, ft.Advance, 1) << i;
    if (codes[static_cast<std::size_t>(i)] == U' ') continue;
    EXPECT_NEAR(c.Left, ft.Left, 1) << i;
    EXPECT_NEAR(c.Top, ft.Top, 1) << i;
    EXPECT_NEAR(c.Right, ft.Right, 1) << i;
    EXPECT_NEAR(c.Bottom, ft.Bottom, 1) << i;
  }
}

// Drawn as the page elements draw a text: bounds first, then a bitmap of that size.
std::unique_ptr<TBitmap32> Render(TVectorText& text) {
  const TFloatRect area{0, 0, 400, 100};
  text.InvalidateLayout();
  const TRect bounds = text.DrawToRect(area, nullptr, true)->GetBounds();
  auto bitmap = std::make_unique<TBitmap32>(bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
  bitmap->SetDrawMode(dmBlend);
  bitmap->SetCombineMode(cmMerge);
  bitmap->Clear(0);
  text.InvalidateLayout();
  text.DrawToRect({area.Left - bounds.Left, area.Top - bounds.Top, area.Right - bounds.Left, area.Bottom - bounds.Top},
                  bitmap.get(), false);
  return bitmap;
}

// A channel premultiplied by its alpha: a clear pixel counts as 0 whatever its colour.
int Premultiplied(TColor32 c, int shift) {
  return static_cast<int>(((c >> shift) & 255) * (c >> 24) + 127) / 255;
}

TEST_F(VectorTextFontTest, RenderingMatchesTheIndependentPicture) {
  text.FillColor = 0xFF202080;
  const std::unique_ptr<TBitmap32> bitmap = Render(text);
  TPixelBuffer golden;
  DecodePng(TPictureSource::FromFile(kGolden).Bytes(), golden);
  ASSERT_EQ(golden.Width(), bitmap->Width());
  ASSERT_EQ(golden.Height(), bitmap->Height());
  // The two rasterizers differ at curved edges (eight-fold against exact coverage): measured, no
  // channel differs by more than 73 and 42 of the 11,055 pixels by more than 32. A glyph moved by half
  // a pixel sideways or by a pixel up or down gives differences of 127 and more, a missing one 255.
  int worst = 0, above32 = 0;
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x = 0; x < bitmap->Width(); ++x) {
      const TColor32 a = bitmap->GetPixel(x, y), b = golden.Pixel(x, y);
      int pixel = 0;
      for (int shift : {0, 8, 16}) pixel = std::max(pixel, std::abs(Premultiplied(a, shift) - Premultiplied(b, shift)));
      pixel = std::max(pixel, std::abs(int(a >> 24) - int(b >> 24)));
      worst = std::max(worst, pixel);
      if (pixel > 32) ++above32;
    }
  EXPECT_LE(worst, 96);
  EXPECT_LE(above32, 60);
}

}  // namespace
}  // namespace ost
