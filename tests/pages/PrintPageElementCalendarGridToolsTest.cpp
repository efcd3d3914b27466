// The calendar grid's cells and event text, apart from the element: cell dates by WeekStart and
// RowWise, cell kinds, the text areas beside and below the header, and the text layout on a fake
// canvas whose characters are |font height| / 2 pixels wide (blanks and "-" too) and |font height|
// high, so every position below is worked out by hand.
#include "pages/PrintPageElementCalendarGridTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/Bitmap32Imp.h"
#include "pages/CalendarEventItem.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/PagesTestTools.h"
#include "platform/Encoding.h"

namespace ost {
namespace {

struct TDrawn {
  std::int32_t X, Y;
  std::string Text;
  TColor32 Color;
  friend bool operator==(const TDrawn&, const TDrawn&) = default;
};

std::ostream& operator<<(std::ostream& out, const TDrawn& d) {
  return out << "(" << d.X << "," << d.Y << ",\"" << d.Text << "\"," << std::hex << d.Color << std::dec << ")";
}

class TFakeCanvas : public TCellTextCanvas {
 public:
  explicit TFakeCanvas(std::int32_t height) : height_(height) {}
  TSize MeasureText(const std::string& text) override {
    const std::int32_t w = std::max(1, std::abs(height_) / 2);
    return {static_cast<std::int32_t>(Utf8Length(text)) * w, text.empty() ? 0 : std::max(1, std::abs(height_))};
  }
  void DrawText(std::int32_t x, std::int32_t y, const std::string& text, TColor32 color) override {
    Drawn.push_back({x, y, text, color});
  }
  std::int32_t GetFontHeight() override { return height_; }
  void SetFontHeight(std::int32_t height) override { height_ = height; }
  std::vector<TDrawn> Drawn;

 private:
  std::int32_t height_;
};

TEST(PrintPageElementCalendarGridToolsTest, CellDates) {
  const TDateTime thursday = EncodeCalendarDay(2026, 1, 1);  // a Thursday
  const TDateTime sunday = EncodeCalendarDay(2026, 2, 1);    // a Sunday
  struct TCase {
    TDateTime start;
    std::int32_t row, col;
    bool rowWise;
    std::int32_t weekStart;
    TDateTime date;
    const char* why;
  };
  const TCase cases[] = {
      {thursday, 0, 0, true, 0, thursday, "WeekStart 0: the first cell is the start"},
      {thursday, 0, 3, true, 0, thursday + 3, "along the row"},
      {thursday, 1, 0, true, 0, thursday + 7, "the next row is a week later"},
      {thursday, 1, 0, false, 0, thursday + 1, "down the columns: row 1 is the next day"},
      {thursday, 0, 1, false, 0, thursday + 5, "down the columns: the next column is five rows later"},
      {thursday, 0, 0, true, 1, thursday - 3, "WeekStart Monday: the Monday three days before"},
      {thursday, 0, 3, true, 1, thursday, "the start in its weekday's column"},
      {thursday, 4, 6, true, 1, thursday - 3 + 34, "the last cell"},
      {thursday, 0, 0, true, 4, thursday, "WeekStart Thursday on a Thursday"},
      {sunday, 0, 0, true, 1, sunday - 6, "a Sunday start with Monday first"},
      {sunday, 0, 0, true, 7, sunday, "a Sunday start with Sunday first"},
      {sunday, 2, 0, false, 1, sunday - 6 + 2, "down the columns with WeekStart"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CalendarGridCellDate(c.start, c.row, c.col, 5, 7, c.rowWise, c.weekStart), c.date)
        << c.why << ": " << FormatIsoDate(CalendarGridCellDate(c.start, c.row, c.col, 5, 7, c.rowWise, c.weekStart));
  }
}

TEST(PrintPageElementCalendarGridToolsTest, CellKinds) {
  const TDateTime start = EncodeCalendarDay(2026, 1, 1), end = EncodeCalendarDay(2026, 1, 31);
  struct TCase {
    std::int32_t row, col;
    TDateTime date;
    bool showOutside;
    std::uint8_t kind;
  };
  const TCase cases[] = {
      {0, 0, start, true, 1},      {4, 6, end, false, 1},      {0, 0, start - 1, true, 2},
      {0, 0, start - 1, false, 3}, {4, 6, end + 1, true, 2},   {5, 0, start, true, 3},
      {0, 7, start, true, 3},      {-1, 0, start, true, 3},    {0, -1, start, true, 3},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CalendarGridCellKind(c.row, c.col, 5, 7, c.date, start, end, c.showOutside), c.kind)
        << c.row << "," << c.col;
}

TEST(PrintPageElementCalendarGridToolsTest, EdgesBesideAndBelowTheHeader) {
  const TRect cell{2, 3, 100, 60}, header{2, 3, 30, 20};
  EXPECT_EQ(EdgesBelowHeader(cell, header, 4), (TTextEdgeList{{21, 60, 6}, {21, 60, 100}}));
  EXPECT_EQ(EdgesBesideAndBelowHeader(cell, header, 4), (TTextEdgeList{{3, 20, 34}, {21, 60, 6}, {3, 60, 100}}));
  const TTextEdgeList whole{{3, 60, 2}, {3, 60, 100}};
  EXPECT_EQ(EdgesBelowHeader(cell, cell, 4), whole);
  EXPECT_EQ(EdgesBesideAndBelowHeader(cell, cell, 4), whole);
}

TEST(PrintPageElementCalendarGridToolsTest, LayoutOfWords) {
  // Font height 10: characters, blanks and "-" are 5 wide and 10 high. One area, rows 0 .. 99.
  const TColor32 c = 0xFF123456;
  struct TCase {
    std::string text;
    std::int32_t right;
    bool anywhere;
    bool result;
    std::vector<TDrawn> drawn;
    const char* why;
  };
  const TCase cases[] = {
      {"ab cd", 100, false, true, {{0, 0, "ab", c}, {15, 0, "cd", c}}, "words with one blank between"},
      {"ab\r\n cd", 100, false, true, {{0, 0, "ab", c}, {0, 10, "cd", c}},
       "blanks after a forced break are skipped: the next event still shows"},
      {"ab\r\n\r\ncd", 100, false, true, {{0, 0, "ab", c}, {0, 20, "cd", c}}, "an empty line"},
      {"  ab", 100, false, true, {{0, 0, "ab", c}}, "leading blanks do not end the layout"},
      {"abc def", 30, false, true, {{0, 0, "abc", c}, {0, 10, "def", c}}, "a word that does not fit starts a line"},
      {"Kalender", 30, false, true, {{0, 0, "Kalen-", c}, {0, 10, "der", c}}, "the highest hyphenation point that fits"},
      {"Kalender", 20, false, true, {{0, 0, "Ka-", c}, {0, 10, "len-", c}, {0, 20, "der", c}}, "two points"},
      {"12345678", 30, true, true, {{0, 0, "12345-", c}, {0, 10, "678", c}}, "broken at any character"},
      {"12345678", 30, false, false, {{0, 0, "12345678", c}}, "no point: the whole word, too wide"},
      {"12345678 ab", 30, false, false, {{0, 0, "12345678", c}, {0, 10, "ab", c}},
       "a word too wide fails the layout, though the words after it fit"},
      {"123<h>45678", 30, false, true, {{0, 0, "123-", c}, {0, 10, "45678", c}}, "a marked break point"},
      {"Übungen", 20, true, true, {{0, 0, "Übu-", c}, {0, 10, "ngen", c}}, "breaks fall between characters"},
      {"", 100, false, true, {}, "nothing"},
  };
  for (const TCase& t : cases) {
    TFakeCanvas canvas(10);
    const TTextEdgeList edges{{0, 99, 0}, {0, 99, t.right}};
    TCellTextOptions options;
    options.BreakAnywhere = t.anywhere;
    EXPECT_EQ(LayoutCellText(canvas, c, t.text, options, edges), t.result) << t.why;
    EXPECT_EQ(canvas.Drawn, t.drawn) << t.why;
    options.Measure = true;
    TFakeCanvas measuring(10);
    EXPECT_EQ(LayoutCellText(measuring, c, t.text, options, edges), t.result) << t.why;
    EXPECT_TRUE(measuring.Drawn.empty()) << t.why;
  }
}

// Words break by the hyphenation of the text's language: German of every region by the German
// patterns, a language without patterns at no point of them ("<h>" marks still count), so that
// German patterns do not cut English words. Characters 5 wide, the line Right wide.
TEST(PrintPageElementCalendarGridToolsTest, WordsBreakByTheHyphenationOfTheirLanguage) {
  const TColor32 c = 0xFF123456;
  constexpr std::int32_t kGermanSwiss = 0x0807, kEnglishUS = 0x0409, kEnglishUK = 0x0809, kFrench = 0x040C;
  struct TCase {
    std::int32_t language;
    std::string text;
    std::int32_t right;
    bool result;
    std::vector<TDrawn> drawn;
    const char* why;
  };
  const TCase cases[] = {
      {kLanguageGerman, "Kalender", 30, true, {{0, 0, "Kalen-", c}, {0, 10, "der", c}}, "German"},
      {kGermanSwiss, "Kalender", 30, true, {{0, 0, "Kalen-", c}, {0, 10, "der", c}}, "German of another region"},
      {kEnglishUS, "Kalender", 30, false, {{0, 0, "Kalender", c}}, "English: no German point"},
      {kFrench, "Kalender", 30, false, {{0, 0, "Kalender", c}}, "French: no German point"},
      {kEnglishUS, "New Year's Eve", 40, true, {{0, 0, "New", c}, {0, 10, "Year's", c}, {0, 20, "Eve", c}},
       "an English text keeps its words whole on the next line"},
      {kEnglishUK, "123<h>45678", 30, true, {{0, 0, "123-", c}, {0, 10, "45678", c}}, "a marked point in any language"},
  };
  for (const TCase& t : cases) {
    TFakeCanvas canvas(10);
    TCellTextOptions options;
    options.Language = t.language;
    EXPECT_EQ(LayoutCellText(canvas, c, t.text, options, {{0, 99, 0}, {0, 99, t.right}}), t.result) << t.why;
    EXPECT_EQ(canvas.Drawn, t.drawn) << t.why;
  }
  // The fitting passes the language on: in English the word goes whole to the next line at once.
  TFakeCanvas german(10), english(10);
  const TRect cell{0, 0, 40, 40};
  EXPECT_TRUE(FitCellText(german, c, "New Year's Eve", false, cell, cell));
  EXPECT_TRUE(FitCellText(english, c, "New Year's Eve", false, cell, cell, kEnglishUS));
  EXPECT_EQ(english.Drawn, (std::vector<TDrawn>{{0, 0, "New", c}, {0, 10, "Year's", c}, {0, 20, "Eve", c}}));
  EXPECT_NE(german.Drawn, english.Drawn) << "the German patterns break the English word";
}

TEST(PrintPageElementCalendarGridToolsTest, LayoutRunsOutOfRowsAndOutlines) {
  TFakeCanvas canvas(10);
  TCellTextOptions options;
  // Rows 0 .. 9 only: the second word has no row left.
  EXPECT_FALSE(LayoutCellText(canvas, 1, "abc def", options, {{0, 9, 0}, {0, 9, 30}}));
  EXPECT_EQ(canvas.Drawn, (std::vector<TDrawn>{{0, 0, "abc", 1}}));
  // Beside the header first (from x 20, rows 0 .. 9), then below it from x 0.
  canvas.Drawn.clear();
  EXPECT_TRUE(LayoutCellText(canvas, 1, "ab cd", options, {{0, 9, 20}, {10, 99, 0}, {0, 99, 40}}));
  EXPECT_EQ(canvas.Drawn, (std::vector<TDrawn>{{20, 0, "ab", 1}, {0, 10, "cd", 1}}));
  // Fewer than two edges: nothing to do.
  canvas.Drawn.clear();
  EXPECT_TRUE(LayoutCellText(canvas, 1, "ab", options, {{0, 9, 0}}));
  EXPECT_TRUE(canvas.Drawn.empty());
  options.Outline = true;
  EXPECT_TRUE(LayoutCellText(canvas, 1, "ab", options, {{0, 99, 5}, {0, 99, 40}}));
  EXPECT_EQ(canvas.Drawn, (std::vector<TDrawn>{{4, 0, "ab", 0xFFFFFFFF},
                                               {6, 0, "ab", 0xFFFFFFFF},
                                               {5, -1, "ab", 0xFFFFFFFF},
                                               {5, 1, "ab", 0xFFFFFFFF},
                                               {5, 0, "ab", 1}}));
}

TEST(PrintPageElementCalendarGridToolsTest, FittingTriesTheAreasThenShrinks) {
  // Below the header (rows 16 .. 50, from x 0 + blank) when the text fits there.
  TFakeCanvas below(10);
  EXPECT_TRUE(FitCellText(below, 0x00102030, "ab cd", false, {0, 0, 100, 50}, {0, 0, 20, 15}));
  EXPECT_EQ(below.Drawn, (std::vector<TDrawn>{{5, 16, "ab", 0xFF102030}, {20, 16, "cd", 0xFF102030}}));
  // Below the header (rows 10 .. 25) the third word needs a second line, which has no room; beside
  // the header (from x 25, rows 0 .. 9) and then below it, it fits.
  TFakeCanvas beside(10);
  EXPECT_TRUE(FitCellText(beside, 0xFF000000, "ab cd ef", false, {0, 0, 40, 25}, {0, 0, 20, 9}));
  EXPECT_EQ(beside.Drawn, (std::vector<TDrawn>{{25, 0, "ab", 0xFF000000}, {5, 10, "cd", 0xFF000000},
                                               {20, 10, "ef", 0xFF000000}}));
  EXPECT_EQ(beside.GetFontHeight(), 10);
  // Rows 0 .. 20, 40 wide, no header: "12345678" needs 8 x (h / 2) <= 40 on one line (h <= 11);
  // two lines would need 2 h <= 20 and come later. Heights of either sign move toward 0.
  for (std::int32_t start : {20, -20}) {
    TFakeCanvas shrinking(start);
    EXPECT_TRUE(FitCellText(shrinking, 0xFF000000, "12345678", false, {0, 0, 40, 20}, {0, 0, 40, 20}));
    EXPECT_EQ(shrinking.GetFontHeight(), start > 0 ? 11 : -11);
    EXPECT_EQ(shrinking.Drawn, (std::vector<TDrawn>{{0, 0, "12345678", 0xFF000000}}));
  }
  // A word wider than the cell followed by one that fits is not cut at the edge: a smaller font is
  // tried until every piece lies inside the cell (40 x 40).
  TFakeCanvas wide(20);
  EXPECT_TRUE(FitCellText(wide, 0xFF000000, "12345678 ab", false, {0, 0, 40, 40}, {0, 0, 40, 40}));
  EXPECT_LT(wide.GetFontHeight(), 20);
  ASSERT_FALSE(wide.Drawn.empty());
  for (const TDrawn& piece : wide.Drawn) {
    const TSize size = wide.MeasureText(piece.Text);
    EXPECT_LE(piece.X + size.cx, 40) << piece;
    EXPECT_LE(piece.Y + size.cy, 40) << piece;
  }
  // No row at all: down to height 0, nothing drawn.
  TFakeCanvas never(6);
  EXPECT_FALSE(FitCellText(never, 0xFF000000, "ab", false, {0, 0, 50, -1}, {0, 0, 50, -1}));
  EXPECT_EQ(never.GetFontHeight(), 0);
  EXPECT_TRUE(never.Drawn.empty());
}

// The fake canvas that also counts the characters it is asked to measure.
class TCountingCanvas : public TFakeCanvas {
 public:
  using TFakeCanvas::TFakeCanvas;
  TSize MeasureText(const std::string& text) override {
    Measured += text.size();
    return TFakeCanvas::MeasureText(text);
  }
  std::size_t Measured = 0;
};

TEST(PrintPageElementCalendarGridToolsTest, ALongWordCostsWhatTheCellHoldsNotItsLength) {
  // A word far too long for its cell (a pasted address, say) is tried at every height down to 0 and
  // never fits. Measuring it whole, or every prefix of it, for each line made the work grow with the
  // square of its length; what a cell can hold bounds it now, so ten times the letters cost no more.
  const auto measured = [](std::size_t letters, bool anywhere) {
    TCountingCanvas canvas(12);
    const TRect cell{0, 0, 30, 20};
    EXPECT_FALSE(FitCellText(canvas, 0xFF000000, std::string(letters, 'x'), false, cell, cell));
    EXPECT_TRUE(canvas.Drawn.empty());
    // One line of the layout alone, broken anywhere.
    TCountingCanvas line(12);
    TCellTextOptions options;
    options.Measure = true;
    options.BreakAnywhere = anywhere;
    EXPECT_FALSE(LayoutCellText(line, 1, std::string(letters, 'x'), options, {{0, 5, 0}, {0, 5, 60}}));
    return canvas.Measured + line.Measured;
  };
  for (const bool anywhere : {false, true}) {
    const std::size_t small = measured(2000, anywhere), large = measured(20000, anywhere);
    EXPECT_LT(large, small * 2) << "anywhere " << anywhere << ": " << small << " then " << large;
    EXPECT_LT(large, 20000u * 40) << "anywhere " << anywhere;
  }
  // A long word that does fit, broken anywhere: it is laid out and drawn piece by piece, each piece
  // measured at about the width of a line.
  TCountingCanvas wide(2);  // one pixel per character, rows of two pixels
  const std::string word(3000, 'y');
  TCellTextOptions options;
  options.BreakAnywhere = true;
  EXPECT_TRUE(LayoutCellText(wide, 1, word, options, {{0, 199, 0}, {0, 199, 100}}));
  std::string drawn;
  for (const TDrawn& piece : wide.Drawn) {
    EXPECT_LE(piece.Text.size(), 100u) << piece;
    drawn += piece.Text.substr(0, piece.Text.size() - (piece.Text.back() == '-' ? 1 : 0));
  }
  EXPECT_EQ(drawn, word);
  EXPECT_LT(wide.Measured, word.size() * 40);
}

class CalendarGridEventsTest : public test::TPagesServicesTest {
 protected:
  static Ref<ITreeItem> Fixed(TDateTime date, const std::string& text, bool visible = true, bool picture = false) {
    Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
    auto& event = *dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf());
    event.Fixed().Date = date;
    event.Fixed().Text = text;
    event.Fixed().Visible = visible;
    event.Fixed().UsePicture = picture;
    return item;
  }
  static void SetStyle(TCalendarEventTree& tree, TColor32 color, bool enabled) {
    for (std::size_t i = 0; i < tree.Styles().size(); ++i) {
      TCalendarEventTreeStyle& style = tree.Styles()[i];
      if (style.EventClass == TCalendarFixedEventItem::StaticClass()) {
        style.Color = color;
        style.Enabled = enabled;
      }
    }
  }
  const TDateTime day_ = EncodeCalendarDay(2026, 3, 14);
};

TEST_F(CalendarGridEventsTest, TwoTreesBlendTheirColoursInListOrder) {
  TCalendarEventTreeList trees;
  for (TColor32 color : {0x80FF0000u, 0x800000FFu, 0x8000FF00u}) {
    auto tree = Make<TCalendarStaticEventTree>();
    tree->AddMissingStyles();
    SetStyle(*tree, color, color != 0x8000FF00u);
    tree->AddEvent(Fixed(day_ + 1, "anderer Tag"));
    tree->AddEvent(Fixed(day_, "Termin " + std::to_string(trees.Trees.size())));
    tree->AddEvent(Fixed(day_, "zweiter"));
    trees.Trees.push_back(tree);
  }
  TCalendarEventItem* first = nullptr;
  // The third tree's style is disabled: its event gives no colour.
  EXPECT_EQ(CalendarEventColors(trees, day_, &first), (std::vector<TColor32>{0x80FF0000u, 0x800000FFu}));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Properties().Text, "Termin 0");
  EXPECT_TRUE(CalendarEventColors(trees, day_ - 1, &first).empty());
  EXPECT_EQ(first, nullptr);

  // Blended over a white cell in that order: red at half, then blue at half over it.
  Ref<IBitmap32> cell = NewBitmap32();
  cell->SetSize(2, 2);
  cell->Clear(0xFFFFFFFF);
  for (TColor32 color : CalendarEventColors(trees, day_, nullptr)) cell->FillRectTS({0, 0, 2, 2}, color);
  const TColor32 pixel = cell->GetPixel(1, 1);
  // Red over white: (255, 127, 127) give or take one; blue over that: (127, 63, 191) give or take one.
  EXPECT_NEAR(int(RedComponent(pixel)), 127, 2);
  EXPECT_NEAR(int(GreenComponent(pixel)), 63, 2);
  EXPECT_NEAR(int(BlueComponent(pixel)), 191, 2);
}

TEST_F(CalendarGridEventsTest, EventTextJoinsVisibleEvents) {
  struct TCase {
    std::vector<Ref<ITreeItem>> events;
    std::string text;
    bool outline;
    const char* why;
  };
  const TCase cases[] = {
      {{Fixed(day_, "Ostern"), Fixed(day_, "Geburtstag")}, "Ostern Geburtstag", false, "a blank between"},
      {{Fixed(day_, "versteckt", false), Fixed(day_, "Ostern")}, "Ostern", false, "the blank before a second event goes"},
      {{Fixed(day_, "Bild", true, true), Fixed(day_, "kein Bild")}, "Bild kein Bild", true, "a picture outlines"},
      {{Fixed(day_, "Bild", false, true)}, "", false, "an invisible picture does not"},
      {{Fixed(day_, "Zeile\r\n"), Fixed(day_, "danach")}, "Zeile\r\n danach", false, "CR LF kept for the layout"},
  };
  for (const TCase& c : cases) {
    auto tree = Make<TCalendarStaticEventTree>();
    for (const Ref<ITreeItem>& event : c.events) tree->AddEvent(event);
    bool outline = !c.outline;
    EXPECT_EQ(CalendarEventText(*tree, day_, outline), c.text) << c.why;
    EXPECT_EQ(outline, c.outline) << c.why;
  }
}

TEST(PrintPageElementCalendarGridToolsTest, HighlightFrames) {
  Ref<IBitmap32> cell = NewBitmap32();
  cell->SetSize(7, 6);
  cell->Clear(0);
  PaintCalendarHighlight(*cell, {0, 0, 7, 6}, 0, 2, 0xFF000000);
  // Two frames: the outer ring and the ring inside it; the middle stays untouched.
  const char* const expected[] = {"XXXXXXX", "XXXXXXX", "XX...XX", "XX...XX", "XXXXXXX", "XXXXXXX"};
  for (int y = 0; y < 6; ++y) {
    std::string row;
    for (int x = 0; x < 7; ++x) row += cell->GetPixel(x, y) == 0xFF000000 ? 'X' : '.';
    EXPECT_EQ(row, expected[y]) << y;
  }
  PaintCalendarHighlight(*cell, {0, 0, 7, 6}, 0xFF00FF00, 0, 0xFF000000);
  EXPECT_EQ(cell->GetPixel(3, 3), 0xFF00FF00u);
  EXPECT_EQ(cell->GetPixel(0, 0), 0xFF00FF00u);
}

}  // namespace
}  // namespace ost
