// Vector text layout on a glyph source with fixed metrics (tests/imaging/FakeGlyphSource.h: boxes
// from x = 1 to 9 advancing by 10, spaces by 5, cell 12 high with ascent 9, at font height -10),
// drawing, the character cache and the stored form.
#include <gtest/gtest.h>

#include "imaging/FakeGlyphSource.h"
#include "imaging/VectorText.h"
#include "persistence/ZirpStreamWinTypes.h"

namespace ost {
namespace {

class VectorTextTest : public testing::Test {
 protected:
  VectorTextTest()
      : text([this](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(&outlineCalls); }) {
    text.GetFont().SetHeight(-10);
    text.SetDrawStyle(dsFill);
  }
  // Lays out anew and answers the bounds rectangle a bounds-only draw reports.
  TRect Lay(const std::string& s, float wrapWidth, std::uint8_t alignment = vaLeft) {
    text.SetText(s);
    text.SetAlignment(alignment);
    text.InvalidateLayout();
    const auto rects = text.DrawTo(nullptr, true, 0, 0, wrapWidth);
    return rects->GetBounds();
  }
  float X(int i) { return text.GetChar(i).X; }
  float Y(int i) { return text.GetChar(i).Y; }

  int outlineCalls = 0;
  TVectorText text;
};

TEST_F(VectorTextTest, EmptyText) {
  const TRect bounds = Lay("", 100);
  EXPECT_EQ(text.GetCharCount(), 0);
  EXPECT_EQ(text.GetLineStarts(), std::vector<std::int32_t>{0});
  EXPECT_EQ(bounds, (TRect{0, 0, 0, 0}));
  TBitmap32 bitmap(10, 10);
  EXPECT_EQ(text.DrawTo(&bitmap, false, 0, 0, 100)->Count(), 0);
}

TEST_F(VectorTextTest, LineBreaks) {
  struct Case {
    const char* text;
    int chars;
    std::vector<std::int32_t> lineStarts;
  };
  const Case cases[] = {
      {"a\r\nb", 3, {0, 1, 3}},  // CR LF is one break
      {"a\nb", 2, {0, 2}},       // LF alone is none
      {"a\rb", 3, {0, 1, 3}},    // CR alone is one
  };
  for (const Case& c : cases) {
    text.SetText("");
    Lay(c.text, 0);
    EXPECT_EQ(text.GetCharCount(), c.chars) << c.text;
    EXPECT_EQ(text.GetLineStarts(), c.lineStarts) << c.text;
    EXPECT_EQ(Y(c.chars - 1), c.lineStarts.size() == 3 ? 12 : 0) << c.text;  // "b" one cell lower after a break
  }
}

TEST_F(VectorTextTest, Wrapping) {
  struct Case {
    const char* what;
    const char* text;
    float wrap;
    std::vector<std::int32_t> lineStarts;
    std::vector<std::pair<float, float>> positions;  // X, Y per character
  };
  const Case cases[] = {
      {"second word on the next line, the space with it", "a b", 15, {0, 1, 3}, {{0, 0}, {10, 12}, {0, 12}}},
      {"both words fit", "a b", 30, {0, 3}, {{0, 0}, {10, 0}, {15, 0}}},
      {"a long word broken between characters", "abcdefg", 35, {0, 3, 6, 7},
       {{0, 0}, {10, 0}, {20, 0}, {0, 12}, {10, 12}, {20, 12}, {0, 24}}},
      {"a break right after a hyphen", "ab-cd", 45, {0, 3, 5}, {{0, 0}, {10, 0}, {20, 0}, {0, 12}, {10, 12}}},
      // Glyphs wider than the line: one per line, never an empty line before them.
      {"a first glyph wider than the line", "a", 5, {0, 1}, {{0, 0}}},
      {"a word of glyphs wider than the line", "ab", 5, {0, 1, 2}, {{0, 0}, {0, 12}}},
      {"a wide glyph after a wrapped space", "a b", 5, {0, 1, 3}, {{0, 0}, {0, 12}, {0, 12}}},
      {"a wide glyph after a line break", "a\rb", 5, {0, 1, 3}, {{0, 0}, {0, 12}, {0, 12}}},
  };
  for (const Case& c : cases) {
    text.SetText("");
    Lay(c.text, c.wrap);
    EXPECT_EQ(text.GetLineStarts(), c.lineStarts) << c.what;
    for (int i = 0; i < text.GetCharCount(); ++i) {
      if (!text.GetChar(i).Visible) continue;
      EXPECT_EQ(X(i), c.positions[static_cast<std::size_t>(i)].first) << c.what << " char " << i;
      EXPECT_EQ(Y(i), c.positions[static_cast<std::size_t>(i)].second) << c.what << " char " << i;
    }
  }
  Lay("a b", 15);
  EXPECT_FALSE(text.GetChar(1).Visible);  // the space swallowed by the wrap
  EXPECT_EQ(text.GetLineCount(), 2);
}

TEST_F(VectorTextTest, RightAlignmentIgnoresTrailingBlanks) {
  // The last glyph's right edge (9 plus its glyph origin 1) ends at the wrap width.
  const TRect bounds = Lay("ab  ", 100, vaRight);
  EXPECT_EQ(X(0), 80);
  EXPECT_EQ(X(1), 90);
  EXPECT_EQ(bounds.Left, 79);
  EXPECT_EQ(bounds.Right, 106);  // the bounds keep the trailing blanks' cells (25 + 1 + 80)

  Lay("ab", 100, vaCenter);
  EXPECT_EQ(X(0), 40);
}

TEST_F(VectorTextTest, CharacterWithoutOutlineEndingAnAlignedLine) {
  // A tab or a no-break space is a glyph without outline: it ends the line at its pen position and
  // must not push the line off the bitmap.
  for (const char* s : {"ab\t", "ab\xC2\xA0"}) {
    for (std::uint8_t alignment : {vaRight, vaCenter}) {
      text.SetText("");
      const TRect bounds = Lay(s, 100, alignment);
      const float shift = alignment == vaRight ? 80 : 40;  // the blank ends at x = 20
      EXPECT_EQ(X(1), 10 + shift) << s;
      EXPECT_GE(bounds.Left, 0) << s;
      EXPECT_LE(bounds.Right, 101) << s;
      const TCharVector& blank = text.GetChar(2);
      EXPECT_EQ(blank.Left, 0);
      EXPECT_EQ(blank.Right, 0);
    }
  }
}

TEST_F(VectorTextTest, ScaleTwoDoublesPositionsAndBounds) {
  text.SetScale(2);
  const TRect bounds = Lay("ab", 0);
  EXPECT_EQ(X(1), 20);
  EXPECT_EQ(bounds, (TRect{-2, -2, 42, 26}));
  EXPECT_EQ(text.GetChar(1).Right, 18);  // the outline is built at twice the height
  EXPECT_EQ(text.GetLineHeight(), 24);

  // Wrapping measures in unscaled units: 35 pixels are 17.5 units, room for one box.
  Lay("ab", 35);
  EXPECT_EQ(text.GetLineStarts(), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(Y(1), 24);
}

TEST_F(VectorTextTest, SingleGlyphBoundsStartOneUnitOutside) {
  EXPECT_EQ(Lay("a", 0), (TRect{-1, -1, 11, 13}));
  text.SetScale(3);
  text.SetText("");
  EXPECT_EQ(Lay("a", 0), (TRect{-3, -3, 33, 39}));
}

TEST_F(VectorTextTest, SettingTheSameTextKeepsTheCharacters) {
  text.SetText("abc");
  const int calls = outlineCalls;
  const TCharVector* first = &text.GetChar(0);
  text.SetText("abc");
  EXPECT_EQ(outlineCalls, calls);
  EXPECT_EQ(&text.GetChar(0), first);
  text.SetText("abd");
  EXPECT_GT(outlineCalls, calls);
}

TEST_F(VectorTextTest, ShadowStyleWrapsNarrowerAndLiesRightAndBelow) {
  text.SetDrawStyle(dsFill);
  Lay("a b", 27);
  EXPECT_EQ(text.GetLineCount(), 1);
  text.SetDrawStyle(dsShadowAndFill);
  Lay("a b", 27);  // wraps at 25
  EXPECT_EQ(text.GetLineCount(), 2);

  text.SetText("a");
  text.InvalidateLayout();
  TBitmap32 bitmap(40, 40);
  bitmap.Clear(0);
  text.FillColor = 0xFFFFFFFF;
  text.OutlineColor = 0xFF000000;
  text.Antialiased = false;
  text.DrawTo(&bitmap, false, 10, 10, 0);
  // The box lies at x 1..9, y 1..9 of its cell: the shadow at (11..19, 11..19), the text 2 pixels up
  // and left of it.
  EXPECT_EQ(bitmap.GetPixel(18, 18), 0xFF000000u);
  EXPECT_EQ(bitmap.GetPixel(9, 9), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap.GetPixel(16, 16), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap.GetPixel(20, 20), 0u);
  EXPECT_EQ(bitmap.GetPixel(8, 8), 0u);
}

TEST_F(VectorTextTest, DrawStylesTouchTheirRectangles) {
  for (std::uint8_t style : {dsFill, dsFillAndOutline, dsFillAndEmboss, dsShadowAndFill}) {
    text.SetDrawStyle(style);
    text.SetText("ab");
    text.InvalidateLayout();
    TBitmap32 bitmap(60, 40);
    bitmap.Clear(0);
    const auto rects = text.DrawTo(&bitmap, false, 5, 5, 0);
    ASSERT_EQ(rects->Count(), 2) << int(style);
    const TRect all = rects->GetBounds();
    // Every drawn pixel lies inside the reported rectangles.
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (bitmap.GetPixel(x, y) != 0) {
          EXPECT_TRUE(x >= all.Left && x < all.Right && y >= all.Top && y < all.Bottom)
              << "style " << int(style) << " at " << x << "," << y;
        }
    EXPECT_NE(bitmap.GetPixel(10, 10), 0u) << int(style);
  }
}

TEST_F(VectorTextTest, CachedCharactersDrawLikeOutlines) {
  for (std::uint8_t style : {dsFill, dsShadowAndFill}) {
    text.SetDrawStyle(style);
    text.SetText("");
    text.SetText("aba");
    text.InvalidateLayout();
    TBitmap32 plain(60, 30), cached(60, 30);
    plain.Clear(0);
    cached.Clear(0);
    text.DrawTo(&plain, false, 4, 3, 0);
    text.BuildCharBitmaps();
    EXPECT_EQ(text.GetCharBitmapCount(), 2);  // one per character code
    text.DrawTo(&cached, false, 4, 3, 0);
    int differing = 0;
    for (int y = 0; y < plain.Height(); ++y)
      for (int x = 0; x < plain.Width(); ++x) {
        const TColor32 a = plain.GetPixel(x, y), b = cached.GetPixel(x, y);
        for (int shift : {0, 8, 16, 24})
          if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 2) {
            ++differing;
            break;
          }
      }
    EXPECT_EQ(differing, 0) << "style " << int(style);
    text.ClearChars();
    EXPECT_EQ(text.GetCharBitmapCount(), 0);
  }
}

// A character drawn from the cache reports the rectangle the outline path reports for it, and
// every pixel it changes lies inside that rectangle.
TEST_F(VectorTextTest, CachedCharactersReportTheRectanglesOfTheirOutlines) {
  struct Case {
    const char* what;
    std::uint8_t style;
    float x, y;
    std::vector<TRect> rects;  // empty: only the same as the outline path
  };
  const Case cases[] = {
      {"whole pixels", dsFill, 5, 5, {{4, 4, 16, 16}, {14, 4, 26, 16}}},
      {"shadow style: the bitmap has a wider margin", dsShadowAndFill, 5, 5, {{4, 4, 16, 16}, {14, 4, 26, 16}}},
      {"between pixels", dsFill, 5.5f, 5.25f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    text.SetDrawStyle(c.style);
    text.SetText("");
    text.SetText("ab");
    text.InvalidateLayout();
    TBitmap32 plain(40, 30), cached(40, 30);
    plain.Clear(0);
    cached.Clear(0);
    const auto outlineRects = text.DrawTo(&plain, false, c.x, c.y, 0);
    text.BuildCharBitmaps();
    const auto cachedRects = text.DrawTo(&cached, false, c.x, c.y, 0);
    ASSERT_EQ(cachedRects->Count(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(cachedRects->GetRect(i), outlineRects->GetRect(i)) << i;
      if (!c.rects.empty()) {
        EXPECT_EQ(cachedRects->GetRect(i), c.rects[static_cast<std::size_t>(i)]) << i;
      }
    }
    for (int y = 0; y < cached.Height(); ++y)
      for (int x = 0; x < cached.Width(); ++x)
        if (cached.GetPixel(x, y) != 0) {
          const TRect r = cachedRects->GetRect(x < 15 ? 0 : 1);
          EXPECT_TRUE(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) << x << "," << y;
        }
    text.ClearChars();
  }
}

TEST_F(VectorTextTest, CharMatrixRotatesAboutThePivot) {
  text.SetText("a");
  Lay("a", 0);
  TFloatMatrix m;
  // Pivot kind 1: left edge, vertical centre of the box (1, -8)..(9, 0), i.e. (1, -4).
  text.GetCharMatrix(text.GetChar(0), 1, 100, 50, 0, 0, 1, 1, 90, 0, m);
  const TFloatPoint pivot = TransformPoint(m, 1, -4);
  EXPECT_NEAR(pivot.X, 101, 1e-4);
  EXPECT_NEAR(pivot.Y, 46, 1e-4);
  const TFloatPoint turned = TransformPoint(m, 9, -4);  // a quarter turn away from the pivot
  EXPECT_NEAR(std::abs(turned.X - 101) + std::abs(turned.Y - 46), 8, 1e-3);
  EXPECT_NEAR(std::min(std::abs(turned.X - 101), std::abs(turned.Y - 46)), 0, 1e-3);
}

TEST_F(VectorTextTest, StoredForm) {
  text.GetFont().Name = "Liberation Serif";
  text.GetFont().SetSize(20);
  text.SetText("Zeile\r\nzwei");
  text.SetDrawStyle(dsFillAndOutline);
  text.SetAlignment(vaCenter);
  text.FillColor = 0x80102030;
  text.OutlineColor = 0xFF405060;
  text.Antialiased = false;
  TMemoryStream memory;
  {
    TZirpStreamWinTypes stream(&memory, zmNoHeader);
    ASSERT_TRUE(text.SaveToStream(stream));
  }
  TVectorText loaded([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
  memory.SetPosition(0);
  {
    TZirpStreamWinTypes stream(&memory, zmNoHeader);
    ASSERT_TRUE(loaded.LoadFromStream(stream));
  }
  EXPECT_EQ(loaded.GetFont().Name, "Liberation Serif");
  EXPECT_EQ(loaded.GetFont().Size(), 20);
  EXPECT_EQ(loaded.GetText(), "Zeile\r\nzwei");
  EXPECT_EQ(loaded.GetDrawStyle(), dsFillAndOutline);
  EXPECT_EQ(loaded.GetAlignment(), vaCenter);
  EXPECT_EQ(loaded.FillColor, 0x80102030u);
  EXPECT_EQ(loaded.OutlineColor, 0xFF405060u);
  EXPECT_FALSE(loaded.Antialiased);
  EXPECT_EQ(loaded.GetCharCount(), 0);  // the caller rebuilds the characters
  loaded.SetText(loaded.GetText());
  EXPECT_EQ(loaded.GetCharCount(), 10);

  // A cut stream answers False and leaves the object as it was.
  memory.SetSize(memory.GetSize() - 3);
  memory.SetPosition(0);
  TZirpStreamWinTypes cut(&memory, zmNoHeader);
  EXPECT_FALSE(loaded.LoadFromStream(cut));
  EXPECT_FALSE(loaded.Antialiased);
}

}  // namespace
}  // namespace ost
