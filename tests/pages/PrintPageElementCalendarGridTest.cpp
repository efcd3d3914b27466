// The calendar grid element: its settings stored and read back (also the older forms that end early
// or keep Saturday and Sunday in their legacy places), cell kinds and dates over a month, the day
// after the range, the highlight only on its exact date and only with the user's permission, and the
// colours of two event trees blended over a day's cell in list order.
#include "pages/PrintPageElementCalendarGrid.h"

#include <gtest/gtest.h>

#include "framework/OwnerTools.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "pages/CalendarEventItem.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/PagesTestTools.h"
#include "pages/RenderTestTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"

namespace ost {

// A calendar grid that shows the event trees a test gives it instead of its project's.
class TTestCalendarGrid : public TPrintPageElementCalendarGrid {
  OST_CLASS(TTestCalendarGrid, TPrintPageElementCalendarGrid)

 public:
  TCalendarEventTreeList* Trees = nullptr;
  TCalendarEventTreeList* GetCalendarEventTrees() override { return Trees; }
};

namespace {

using test::Bytes;

const TDateTime kJan1 = EncodeCalendarDay(2026, 1, 1);  // a Thursday

class PrintPageElementCalendarGridTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
  }

  // January 2026 in 7 x 5 flat white cells of 100 x 100 pixels (no lines, no texts).
  static TOwned<TTestCalendarGrid> January() {
    TOwned<TTestCalendarGrid> grid(MakeOwned<TTestCalendarGrid>());
    TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
    s.StartDate->Value->Kind = kCalendarValueDate;
    s.StartDate->Value->Date = kJan1;
    s.EndDate->Value->Kind = kCalendarValueDate;
    s.EndDate->Value->Date = kJan1 + 14;  // the month end of it
    s.OuterBorder.Sides = 0;
    s.CellBorder.Sides = 0;
    s.Banding = 3;
    s.ShowDayNumbers = false;
    s.ShowWeekdayNames = false;
    s.ShowEvents = false;
    return grid;
  }
};

TEST_F(PrintPageElementCalendarGridTest, DefaultsAndRoundTrip) {
  TOwned<TPrintPageElementCalendarGrid> grid(MakeOwned<TPrintPageElementCalendarGrid>());
  TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
  EXPECT_FALSE(s.FromPictureList);
  EXPECT_FALSE(grid->ConsumesObject());
  EXPECT_EQ(s.ColCount, 7);
  EXPECT_EQ(s.RowCount, 5);
  EXPECT_EQ(s.NormalStyle.DayFont.Size(), 16);
  EXPECT_EQ(s.NormalStyle.WeekdayFont.Size(), 12);
  EXPECT_EQ(s.NormalStyle.WeekdayFont.Style, fsItalic);
  EXPECT_TRUE(s.NormalStyle.UseDayFont && s.NormalStyle.UseWeekdayFont && s.NormalStyle.UseExtra);
  EXPECT_FALSE(s.SaturdayStyle.UseDayFont || s.SaturdayStyle.UseFillColor);
  EXPECT_EQ(s.EventFont.Size(), 6);
  EXPECT_EQ(s.StartDate->Value->DateVariable, "%CalendarDate%");
  EXPECT_EQ(s.EndDate->Value->DateVariable, "%CalendarElementStartDate%");
  ASSERT_TRUE(s.EndDate->Function);
  EXPECT_EQ(s.HighlightDate, TodayDate());

  s.WeekStart = 1;
  s.RowWise = false;
  s.PaintOutsideDays = true;
  s.HighlightFillColor = 0x40102030;
  s.HighlightFrameWidth = 0.1;
  s.HighlightDate = kJan1 + 3;
  s.ShowEventColors = false;
  s.SaturdayStyle.UseFillColor = true;
  s.SaturdayStyle.FillColor = 0xFFABCDEF;
  s.SundayStyle.UseDayFont = true;
  s.SundayStyle.DayFont.Name = "Courier New";
  s.SundayStyle.WeekdayAlignment = 2;
  s.StartDate->Value->Kind = kCalendarValueDate;
  s.StartDate->Value->Date = kJan1;
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(grid->Properties()->SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  TOwned<TPrintPageElementCalendarGrid> copy(MakeOwned<TPrintPageElementCalendarGrid>());
  test::ReadBytes(written, [&](IZirpStream& z) {
    EXPECT_TRUE(copy->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  const TPrintPageElementCalendarGridProperties& c = copy->CalendarSettings();
  EXPECT_EQ(c.WeekStart, 1);
  EXPECT_FALSE(c.RowWise);
  EXPECT_TRUE(c.PaintOutsideDays);
  EXPECT_EQ(c.HighlightFillColor, 0x40102030u);
  EXPECT_EQ(c.HighlightFrameWidth, 0.1);
  EXPECT_EQ(c.HighlightDate, kJan1 + 3);
  EXPECT_FALSE(c.ShowEventColors);
  EXPECT_TRUE(c.SaturdayStyle.UseFillColor);
  EXPECT_EQ(c.SaturdayStyle.FillColor, 0xFFABCDEFu);
  EXPECT_TRUE(c.SundayStyle.UseDayFont);
  EXPECT_EQ(c.SundayStyle.DayFont.Name, "Courier New");
  EXPECT_EQ(c.SundayStyle.WeekdayAlignment, 2);
  EXPECT_EQ(c.NormalStyle.WeekdayFont.Style, fsItalic);  // item 13 restores what item 2 left empty
  EXPECT_EQ(c.StartDate->Value->Date, kJan1);
  EXPECT_FALSE(c.FromPictureList);
  // Every cut inside the settings either loads with what was read or is refused; none crashes.
  for (std::size_t cut = 1; cut < 200 && cut < written.size(); cut += 7) {
    TOwned<TPrintPageElementCalendarGrid> part(MakeOwned<TPrintPageElementCalendarGrid>());
    test::ReadBytes(Bytes(written.begin(), written.end() - static_cast<std::ptrdiff_t>(cut)), [&](IZirpStream& z) {
      EXPECT_FALSE(part->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z))) << cut;
    });
  }
}

TEST_F(PrintPageElementCalendarGridTest, OlderFilesKeepSaturdayAndSundayInTheirLegacyPlaces) {
  // A file of an older version: the calendar sub-chunk ends after the Saturday and Sunday fill
  // (no PaintOutsideDays, no style records, no RowWise).
  TOwned<TPrintPageElementCalendarGrid> source(MakeOwned<TPrintPageElementCalendarGrid>());
  TPrintPageElementCalendarGridProperties& p = source->CalendarSettings();
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    auto& stream = static_cast<TZirpStream&>(z);
    ASSERT_TRUE(p.TPrintPageElementGridProperties::SaveToZirpStream(stream));
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(2);
    WriteFontToZirpStream(stream, TFontRecord{"Weekday", 10, 0x000000FF, fsBold});   // NormalStyle.WeekdayFont
    WriteFontToZirpStream(stream, TFontRecord{"Day", 20, 0, 0});                     // NormalStyle.DayFont
    WriteFontToZirpStream(stream, TFontRecord{"Event", 7, 0, 0});                    // EventFont
    stream.WriteBoolean(false);                                                      // ShowWeekdayNames
    stream.WriteBoolean(true);                                                       // ShowEventPictures
    ASSERT_TRUE(p.StartDate->SaveToZirpStream(stream));
    ASSERT_TRUE(p.EndDate->SaveToZirpStream(stream));
    stream.WriteCardinal(0x80FFFF00);  // HighlightFillColor
    stream.WriteDouble(0.2);           // HighlightFrameWidth
    stream.WriteCardinal(0xFF0000FF);  // HighlightFrameColor
    WriteFontToZirpStream(stream, std::nullopt);
    WriteFontToZirpStream(stream, std::nullopt);
    stream.WriteBoolean(false);        // HighlightEnabled
    stream.WriteDouble(kJan1);         // HighlightDate
    stream.WriteInteger(1);            // WeekStart
    stream.WriteBoolean(true);         // ShowEvents
    stream.WriteBoolean(false);        // ShowDayNumbers
    for (std::uint8_t b : {1, 0, 0, 1}) stream.WriteByte(b);  // Sat day, Sat weekday, Sun day, Sun weekday
    WriteFontToZirpStream(stream, TFontRecord{"SatDay", 11, 0, 0});
    WriteFontToZirpStream(stream, std::nullopt);                       // Sunday's day font absent
    WriteFontToZirpStream(stream, std::nullopt);                       // Saturday's weekday font absent
    WriteFontToZirpStream(stream, TFontRecord{"SunWeekday", 9, 0, 0});
    stream.WriteBoolean(true);   // HighlightAllowed
    stream.WriteBoolean(false);  // ShowEventColors
    stream.WriteByte(0);         // Saturday UseFillColor
    stream.WriteByte(1);         // Sunday UseFillColor
    stream.WriteCardinal(0xFF111111);
    stream.WriteCardinal(0xFF222222);
    chunk.Close();
  });
  TOwned<TPrintPageElementCalendarGrid> grid(MakeOwned<TPrintPageElementCalendarGrid>());
  test::ReadBytes(written, [&](IZirpStream& z) {
    EXPECT_TRUE(grid->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  const TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
  EXPECT_EQ(s.NormalStyle.WeekdayFont.Name, "Weekday");
  EXPECT_EQ(s.NormalStyle.WeekdayFont.Style, fsBold);
  EXPECT_EQ(s.NormalStyle.DayFont.Size(), 20);
  EXPECT_EQ(s.EventFont.Name, "Event");
  EXPECT_FALSE(s.ShowWeekdayNames);
  EXPECT_EQ(s.HighlightFillColor, 0x80FFFF00u);
  EXPECT_EQ(s.HighlightFrameWidth, 0.2);
  EXPECT_EQ(s.WeekStart, 1);
  EXPECT_FALSE(s.ShowDayNumbers);
  EXPECT_TRUE(s.SaturdayStyle.UseDayFont);
  EXPECT_FALSE(s.SaturdayStyle.UseWeekdayFont);
  EXPECT_TRUE(s.SundayStyle.UseWeekdayFont);
  EXPECT_EQ(s.SaturdayStyle.DayFont.Name, "SatDay");
  EXPECT_EQ(s.SundayStyle.DayFont.Name, "Arial");  // absent: the default stays
  EXPECT_EQ(s.SundayStyle.WeekdayFont.Name, "SunWeekday");
  EXPECT_FALSE(s.ShowEventColors);
  EXPECT_FALSE(s.SaturdayStyle.UseFillColor);
  EXPECT_TRUE(s.SundayStyle.UseFillColor);
  EXPECT_EQ(s.SaturdayStyle.FillColor, 0xFF111111u);
  EXPECT_EQ(s.SundayStyle.FillColor, 0xFF222222u);
  EXPECT_FALSE(s.PaintOutsideDays);
  EXPECT_TRUE(s.RowWise);
}

TEST_F(PrintPageElementCalendarGridTest, AVersion512DocumentHasItsDatesBehindAPlainWord) {
  // Content version 512: each date's record stands behind a 4-byte word instead of a sub-chunk
  // header, and names its function's class (empty for none) before what follows it.
  TOwned<TPrintPageElementCalendarGrid> source(MakeOwned<TPrintPageElementCalendarGrid>());
  TPrintPageElementCalendarGridProperties& p = source->CalendarSettings();
  TOwned<TCalendarValue> start(MakeOwned<TCalendarValue>());
  start->Kind = kCalendarValueDate;
  start->Date = kJan1 + 31;
  TOwned<TCalendarValue> end(MakeOwned<TCalendarValue>());
  end->Kind = kCalendarValueDate;
  end->Date = kJan1 + 40;
  TOwned<TCalendarDateFunctionMonthEnd> monthEnd(MakeOwned<TCalendarDateFunctionMonthEnd>());
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    auto& stream = static_cast<TZirpStream&>(z);
    ASSERT_TRUE(p.TPrintPageElementGridProperties::SaveToZirpStream(stream));
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(2);
    WriteFontToZirpStream(stream, std::nullopt);
    WriteFontToZirpStream(stream, std::nullopt);
    WriteFontToZirpStream(stream, TFontRecord{"Event", 7, 0, 0});
    stream.WriteBoolean(true);   // ShowWeekdayNames
    stream.WriteBoolean(false);  // ShowEventPictures
    ASSERT_TRUE(p.StartDate->TProperties::SaveToZirpStream(stream));
    stream.WriteInteger(0x12345678);  // the word in place of the sub-chunk header
    ASSERT_TRUE(start->SaveToZirpStream(stream));
    stream.WriteString("");  // no function
    ASSERT_TRUE(p.EndDate->TProperties::SaveToZirpStream(stream));
    stream.WriteInteger(-1);
    ASSERT_TRUE(end->SaveToZirpStream(stream));
    stream.WriteString("TCalendarDateFunctionMonthEnd");
    ASSERT_TRUE(monthEnd->SaveToZirpStream(stream));
    stream.WriteCardinal(0x80FFFF00);  // HighlightFillColor
    stream.WriteDouble(0.2);           // HighlightFrameWidth
    stream.WriteCardinal(0xFF0000FF);  // HighlightFrameColor
    WriteFontToZirpStream(stream, std::nullopt);
    WriteFontToZirpStream(stream, std::nullopt);
    stream.WriteBoolean(false);  // HighlightEnabled
    stream.WriteDouble(kJan1);   // HighlightDate
    stream.WriteInteger(1);      // WeekStart
    chunk.Close();
  });
  const auto load = [&](const Bytes& bytes, std::int32_t version, TOwned<TPrintPageElementCalendarGrid>& grid) {
    grid = MakeOwned<TPrintPageElementCalendarGrid>();
    bool loaded = false;
    test::ReadBytes(bytes, [&](IZirpStream& z) {
      z.SetFormatVersion(version);
      loaded = grid->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z));
    });
    return loaded;
  };
  TOwned<TPrintPageElementCalendarGrid> grid;
  ASSERT_TRUE(load(written, 512, grid));
  const TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
  EXPECT_EQ(s.StartDate->Value->Kind, kCalendarValueDate);
  EXPECT_EQ(s.StartDate->Value->Date, kJan1 + 31);
  EXPECT_FALSE(s.StartDate->Function);
  EXPECT_EQ(s.EndDate->Value->Date, kJan1 + 40);
  ASSERT_TRUE(s.EndDate->Function);
  EXPECT_EQ(s.EndDate->Function->ClassName(), "TCalendarDateFunctionMonthEnd");
  EXPECT_EQ(s.EndDate->GetDate(nullptr), EncodeCalendarDay(2026, 2, 28));
  // What follows the dates lies where the layout puts it.
  EXPECT_EQ(s.HighlightFillColor, 0x80FFFF00u);
  EXPECT_EQ(s.HighlightFrameWidth, 0.2);
  EXPECT_EQ(s.WeekStart, 1);
  // The same bytes under another version are not taken for dates in sub-chunks, and cuts are refused.
  EXPECT_FALSE(load(written, 768, grid));
  for (std::size_t cut = 1; cut < written.size(); cut += 5)
    EXPECT_FALSE(load(Bytes(written.begin(), written.end() - static_cast<std::ptrdiff_t>(cut)), 512, grid)) << cut;
}

TEST_F(PrintPageElementCalendarGridTest, CellKindsDatesAndTheNextPage) {
  TOwned<TTestCalendarGrid> grid = January();
  TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
  EXPECT_EQ(grid->GetStartDate(), kJan1);
  EXPECT_EQ(grid->GetEndDate(), EncodeCalendarDay(2026, 1, 31));
  TDateTime next = 0;
  grid->GetNextDate(next);
  EXPECT_EQ(next, EncodeCalendarDay(2026, 2, 1));
  const Ref<INextCalendarDate> asked = ObjectAs<INextCalendarDate>(grid.get());
  ASSERT_TRUE(asked);
  EXPECT_TRUE(ObjectAs<ICalendarGridElement>(grid.get()));

  EXPECT_EQ(grid->GetCellDate(0, 0), kJan1);
  EXPECT_EQ(grid->GetCellKind(0, 0), kCellNormal);
  EXPECT_EQ(grid->GetCellKind(4, 2), kCellNormal);   // 31 January
  EXPECT_EQ(grid->GetCellKind(4, 3), kCellOutside);  // 1 February
  EXPECT_EQ(grid->GetCellKind(5, 0), kCellEmpty);
  s.WeekStart = 1;
  EXPECT_EQ(grid->GetCellDate(0, 0), EncodeCalendarDay(2025, 12, 29));
  EXPECT_EQ(grid->GetCellKind(0, 0), kCellOutside);
  EXPECT_EQ(grid->GetCellKind(0, 3), kCellNormal);
  // 31 days from a Thursday in 35 cells starting on the Monday before: the last cell is 1 February.
  EXPECT_EQ(grid->GetCellDate(4, 6), EncodeCalendarDay(2026, 2, 1));
  s.ShowOutsideCells = false;
  EXPECT_EQ(grid->GetCellKind(0, 0), kCellEmpty);
  s.RowWise = false;
  s.WeekStart = 0;
  EXPECT_EQ(grid->GetCellDate(1, 0), kJan1 + 1);
}

TEST_F(PrintPageElementCalendarGridTest, HighlightOnlyOnTheExactDate) {
  TOwned<TTestCalendarGrid> grid = January();
  TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
  grid->SetHighlightEnabled(true);
  EXPECT_TRUE(grid->GetHighlightEnabled());
  // 8 January: row 1, column 0, pixels (0, 100) to (100, 200). The frame is round(0.05 x 96 / 2.54)
  // = 2 pixels wide.
  struct TCase {
    TDateTime date;
    std::int32_t weekStart;
    bool framed;
    const char* why;
  };
  const TCase cases[] = {
      {kJan1 + 7, 0, true, "the exact day"},
      {kJan1 + 7.5, 0, false, "a time of that day is no exact date"},
      {EncodeCalendarDay(2025, 12, 29), 1, false, "a day outside the range never gets the highlight"},
  };
  for (const TCase& c : cases) {
    s.HighlightDate = c.date;
    s.WeekStart = c.weekStart;
    const Ref<IBitmap32> page = grid->CreateImageBitmap(700, 500, {0, 0, 700, 500});
    ASSERT_TRUE(page);
    const TColor32 edge = c.framed ? 0xFF000000 : 0xFFFFFFFF;
    const std::int32_t top = c.weekStart == 0 ? 100 : 0;
    EXPECT_EQ(page->GetPixel(0, top), edge) << c.why;
    EXPECT_EQ(page->GetPixel(1, top + 1), edge) << c.why;
    EXPECT_EQ(page->GetPixel(99, top + 50), edge) << c.why;
    EXPECT_EQ(page->GetPixel(2, top + 2), 0xFFFFFFFFu) << c.why;
    EXPECT_EQ(page->GetPixel(150, 150), 0xFFFFFFFFu) << c.why;
  }
  s.HighlightAllowed = false;
  grid->SetHighlightEnabled(true);
  EXPECT_FALSE(grid->GetHighlightEnabled());
}

TEST_F(PrintPageElementCalendarGridTest, RendersIntoThePageAtItsBounds) {
  TOwned<TTestCalendarGrid> grid = January();
  grid->SetBounds({0.5, 0.5, 1, 1});
  grid->SetHighlightEnabled(true);
  grid->SetHighlightDate(kJan1 + 7);
  grid->RenderMode = kRenderModeOutput;
  Ref<IBitmap32> page = NewBitmap32();
  page->SetSize(1400, 1000);
  page->Clear(0xFF808080);
  TRect drawn;
  ASSERT_TRUE(grid->Render(page, {0, 0, 1400, 1000}, drawn));
  EXPECT_EQ(drawn, (TRect{700, 500, 1400, 1000}));
  // The table at its own size from the element's corner: 8 January's cell starts at (700, 600).
  EXPECT_EQ(page->GetPixel(699, 600), 0xFF808080u);
  EXPECT_EQ(page->GetPixel(700, 600), 0xFF000000u);
  EXPECT_EQ(page->GetPixel(702, 602), 0xFFFFFFFFu);
}

TEST_F(PrintPageElementCalendarGridTest, TwoEventTreesBlendInListOrder) {
  TOwned<TTestCalendarGrid> grid = January();
  TCalendarEventTreeList trees;
  for (TColor32 color : {0x80FF0000u, 0x800000FFu}) {
    auto tree = Make<TCalendarStaticEventTree>();
    tree->AddMissingStyles();
    for (std::size_t i = 0; i < tree->Styles().size(); ++i) {
      TCalendarEventTreeStyle& style = tree->Styles()[i];
      if (style.EventClass == TCalendarFixedEventItem::StaticClass()) style.Color = color;
    }
    Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
    auto& event = *dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf());
    event.Fixed().Date = kJan1 + 7;
    event.Fixed().Text = "Termin";
    tree->AddEvent(item);
    trees.Trees.push_back(tree);
  }
  grid->Trees = &trees;
  grid->RenderMode = kRenderModeOutput;
  const Ref<IBitmap32> page = grid->CreateImageBitmap(700, 500, {0, 0, 700, 500});
  ASSERT_TRUE(page);
  // Red at half over white, then blue at half over that: about (127, 63, 191).
  const TColor32 pixel = page->GetPixel(50, 150);
  EXPECT_NEAR(int(RedComponent(pixel)), 127, 2);
  EXPECT_NEAR(int(GreenComponent(pixel)), 63, 2);
  EXPECT_NEAR(int(BlueComponent(pixel)), 191, 2);
  EXPECT_EQ(page->GetPixel(150, 150), 0xFFFFFFFFu);  // 9 January has no event
  // The preview shows the colours too (only the event texts need output rendering).
  grid->RenderMode = kRenderModePreview;
  EXPECT_EQ(grid->CreateImageBitmap(700, 500, {0, 0, 700, 500})->GetPixel(50, 150), pixel);
}

TEST_F(PrintPageElementCalendarGridTest, DrawsDayNumbersNamesAndEventTexts) {
  TOwned<TTestCalendarGrid> grid = January();
  TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
  s.ShowDayNumbers = true;
  s.ShowWeekdayNames = true;
  s.ShowEvents = true;
  TCalendarEventTreeList trees;
  auto tree = Make<TCalendarStaticEventTree>();
  tree->AddMissingStyles();
  for (const char* text : {"Geburtstag\r\n", "Donaudampfschifffahrt"}) {
    Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
    auto& event = *dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf());
    event.Fixed().Date = kJan1;
    event.Fixed().Text = text;
    tree->AddEvent(item);
  }
  trees.Trees.push_back(tree);
  grid->Trees = &trees;
  grid->RenderMode = kRenderModeOutput;
  s.ShowEventColors = false;
  const Ref<IBitmap32> page = grid->CreateImageBitmap(700, 500, {0, 0, 700, 500});
  ASSERT_TRUE(page);
  // Something dark in the lower half of the first cell: the event texts below the header.
  int dark = 0;
  for (int y = 50; y < 100; ++y)
    for (int x = 0; x < 100; ++x) dark += GreenComponent(page->GetPixel(x, y)) < 128;
  EXPECT_GT(dark, 10);
}

TEST_F(PrintPageElementCalendarGridTest, WeekdayNamesComeFromTheProjectsNames) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Seite", 1);
  auto* grid = test::AddElementOf<TTestCalendarGrid>(*page);
  EXPECT_EQ(grid->GetMondayName(), "Mo");
  project->Settings().LanguageNames->Names.SetValue("mondayshort", "Mon");
  project->Settings().LanguageNames->Names.SetValue("sunday", "Sunday");
  EXPECT_EQ(grid->GetMondayName(), "Mon");
  EXPECT_EQ(grid->GetSundayName(), "So") << "the short name, not the long one";
  EXPECT_EQ(grid->GetTuesdayName(), "Di");
  // Without a project the built-in names.
  TOwned<TTestCalendarGrid> alone = January();
  EXPECT_EQ(alone->GetMondayName(), "Mo");
}

}  // namespace
}  // namespace ost
