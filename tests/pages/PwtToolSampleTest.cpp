// pwttool sample and pwttool render: the sample calendar project, laid out and drawn as the
// wallpaper shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "imaging/Bitmap32Imp.h"
#include "pages/CalendarEventTools.h"
#include "pages/PagesTestTools.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(OST_TEST_DATA_DIR) / "pages";

class PwtToolSampleTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
    const char* tmp = std::getenv("TMPDIR");
    folder_ = fs::path(tmp && *tmp ? tmp : "/tmp") / ("pwttool-sample-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    TPagesServicesTest::TearDown();
  }
  test::TToolRun Pwt(const std::string& arguments) {
    return test::RunTool(folder_, std::string(OST_PWTTOOL) + " " + arguments);
  }
  // The sample of 2026 over a picture list of the three fixture pictures, each twice.
  void WriteSampleAndPictures() {
    ASSERT_EQ(Pwt("sample kalender.pwt 2026").Status, 0);
    std::string pictures;
    for (int round = 0; round < 2; ++round)
      for (const char* name : {"sommer.ppm", "herbst.ppm", "winter.ppm"}) {
        fs::copy_file(kData / name, folder_ / name, fs::copy_options::overwrite_existing);
        pictures += std::string(" ") + name;
      }
    const test::TToolRun run = test::RunTool(folder_, std::string(OST_QVSTOOL) + " create bilder.qvs" + pictures);
    ASSERT_EQ(run.Status, 0) << run.Err;
  }
  fs::path folder_;
};

TEST_F(PwtToolSampleTest, SampleLaysOutIntoTwelveMonthsEachWithTheNextPicture) {
  WriteSampleAndPictures();
  const test::TToolRun run = Pwt("layout kalender.pwt bilder.qvs");
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::istringstream lines(run.Out);
  std::string line;
  const char* const pictures[] = {"sommer.ppm", "herbst.ppm", "winter.ppm"};
  for (int month = 1; month <= 12; ++month) {
    ASSERT_TRUE(std::getline(lines, line)) << "month " << month;
    const std::string first = FormatIsoDate(EncodeCalendarDay(2026, month, 1));
    const std::string last = FormatIsoDate(EncodeCalendarDay(2026, month, DaysInMonth(2026, month)));
    // NUMBER, CAPTION, FIRST-DAY, LAST-DAY, then the page's picture first.
    const std::string start = std::to_string(month) + "\t";
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    EXPECT_NE(line.find("\t" + first + "\t" + last + "\t" + pictures[(month - 1) % 3]), std::string::npos) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(PwtToolSampleTest, SampleIsOfTheCurrentYearUnlessOneIsNamed) {
  ASSERT_EQ(Pwt("sample heute.pwt").Status, 0);
  {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_TRUE(show->SaveToFile((folder_ / "leer.qvs").string()));
  }
  const test::TToolRun run = Pwt("layout heute.pwt leer.qvs");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string january = FormatIsoDate(EncodeCalendarDay(DecodeCalendarDay(TodayDate()).Year, 1, 1));
  EXPECT_EQ(run.Out.rfind("1\tJanuar\t" + january + "\t", 0), 0u) << run.Out;

  for (const char* year : {"0", "zweitausend", "9999"}) {
    const test::TToolRun bad = Pwt(std::string("sample falsch.pwt ") + year);
    EXPECT_EQ(bad.Status, 1) << year;
    EXPECT_EQ(std::count(bad.Err.begin(), bad.Err.end(), '\n'), 1) << bad.Err;
    EXPECT_FALSE(fs::exists(folder_ / "falsch.pwt")) << year;
  }
}

// A rendered page against its golden picture: the share of pixels differing by more than a few
// levels in some channel stays tiny (font and resampling details may move by a pixel).
void ExpectLikeGolden(const fs::path& rendered, const fs::path& golden) {
  Ref<IBitmap32> a = NewBitmap32();
  Ref<IBitmap32> b = NewBitmap32();
  a->LoadFromFile(rendered.string());
  b->LoadFromFile(golden.string());
  ASSERT_FALSE(a->Empty()) << rendered;
  ASSERT_FALSE(b->Empty()) << golden;
  ASSERT_EQ(a->GetWidth(), b->GetWidth());
  ASSERT_EQ(a->GetHeight(), b->GetHeight());
  const std::int64_t count = std::int64_t{a->GetWidth()} * a->GetHeight();
  std::int64_t differing = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const TColor32 p = a->GetBits()[i], q = b->GetBits()[i];
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
      if (std::abs(d) > 8) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_LE(differing, count / 500) << rendered << " differs from " << golden << " in " << differing << " pixels";
}

TEST_F(PwtToolSampleTest, RenderDrawsThePageOfTheDayLikeItsGolden) {
  WriteSampleAndPictures();
  struct Case {
    const char* Date;
    const char* Size;
    const char* Golden;  // what the page shows
  } const cases[] = {
      // April: the first picture again, Good Friday, Easter Sunday and Monday coloured, Maundy
      // Thursday named only, Easter Sunday highlighted.
      {"2026-04-05", "480x270", "sample-2026-04-05.png"},
      // February: the second picture, the Carnival days and Valentinstag by name, the 14th
      // highlighted.
      {"2026-02-14", "480x270", "sample-2026-02-14.png"},
      // December on a small laptop screen: the Advent Sundays, Nikolaus, Heiligabend and Silvester by
      // name, both Christmas days coloured, the 10th highlighted.
      {"2026-12-10", "1280x800", "sample-2026-12-10-1280x800.png"},
      // The same April page on a full-HD screen (the desktop test installs it as the wallpaper).
      {"2026-04-05", "1920x1080", "sample-2026-04-05-1920x1080.png"},
  };
  for (const Case& c : cases) {
    const test::TToolRun run =
        Pwt(std::string("render kalender.pwt bilder.qvs ") + c.Date + " " + c.Size + " seite.png");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    if (std::getenv("OST_KEEP_RENDERED")) fs::copy_file(folder_ / "seite.png", kData / c.Golden, fs::copy_options::overwrite_existing);
    ExpectLikeGolden(folder_ / "seite.png", kData / c.Golden);
  }
}

// The page of 10 December 2026 at 1280 x 800 measured where the sample puts things (fractions of
// the page: the weekday row from 0.55 to 0.97 across and 0.19 to 0.25 down, the grid of 7 x 6 days
// below it down to 0.95), independent of how the grid draws.
class SampleDecemberPage {
 public:
  explicit SampleDecemberPage(const fs::path& file) : bitmap_(NewBitmap32()) { bitmap_->LoadFromFile(file.string()); }
  bool Loaded() const { return bitmap_->GetWidth() == 1280 && bitmap_->GetHeight() == 800; }
  TColor32 Pixel(double x, double y) const {
    return bitmap_->GetBits()[static_cast<int>(y * 800) * 1280 + static_cast<int>(x * 1280)];
  }
  // A point near the lower right corner of the day cell of Day (December 2026): the grid starts on
  // Monday 30 November, and event texts flow from the top left.
  TColor32 CellCorner(int day) const {
    const int index = day;  // 30 November is index 0, so December D is index D
    const double column = (0.97 - 0.55) / 7, row = (0.95 - 0.25) / 6;
    return Pixel(0.55 + (index % 7 + 0.9) * column, 0.25 + (index / 7 + 0.92) * row);
  }
  // The box of dark pixels (letters) in the weekday row over Column; empty when there are none.
  TRect InkOfHeader(int column, TRect& area) const {
    const double width = (0.97 - 0.55) / 7;
    area = {static_cast<int>(std::ceil((0.55 + column * width) * 1280)), static_cast<int>(std::ceil(0.19 * 800)),
            static_cast<int>((0.55 + (column + 1) * width) * 1280), static_cast<int>(0.25 * 800)};
    TRect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x) {
        const TColor32 p = bitmap_->GetBits()[y * 1280 + x];
        // Letters are dark blue-grey or dark red on the white page.
        if (((p >> 8) & 0xFF) < 0x90) {
          ink.Left = std::min(ink.Left, x);
          ink.Top = std::min(ink.Top, y);
          ink.Right = std::max(ink.Right, x + 1);
          ink.Bottom = std::max(ink.Bottom, y + 1);
        }
      }
    return ink.Left == INT32_MAX ? TRect{} : ink;
  }

 private:
  Ref<IBitmap32> bitmap_;
};

TEST_F(PwtToolSampleTest, PublicHolidaysAreColouredAndWeekdayLettersStandClear) {
  WriteSampleAndPictures();
  const test::TToolRun run = Pwt("render kalender.pwt bilder.qvs 2026-12-10 1280x800 dezember.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const SampleDecemberPage page(folder_ / "dezember.png");
  ASSERT_TRUE(page.Loaded());

  constexpr TColor32 kHoliday = 0xFFCCDDFF;
  EXPECT_EQ(page.CellCorner(25), kHoliday) << "1. Weihnachtstag";
  EXPECT_EQ(page.CellCorner(26), kHoliday) << "2. Weihnachtstag";
  for (int day : {6, 20, 24, 31})  // Nikolaus and 4. Advent, Heiligabend, Silvester: names only
    EXPECT_NE(page.CellCorner(day), kHoliday) << day;
  EXPECT_NE(page.CellCorner(23), kHoliday) << "an ordinary day";

  for (int column = 0; column < 7; ++column) {
    TRect area;
    const TRect ink = page.InkOfHeader(column, area);
    ASSERT_FALSE(ink.IsEmpty()) << "no letters over column " << column;
    // Whole letters of a readable height, with white on every side inside their column.
    EXPECT_GE(ink.Height(), 10) << column;
    EXPECT_GT(ink.Left, area.Left + 1) << column;
    EXPECT_LT(ink.Right, area.Right - 1) << column;
    EXPECT_GT(ink.Top, area.Top) << column;
    EXPECT_LT(ink.Bottom, area.Bottom) << column;
  }
}

TEST_F(PwtToolSampleTest, EventsListsEveryMarkedDayOfTheYear) {
  ASSERT_EQ(Pwt("sample kalender.pwt 2026").Status, 0);
  const test::TToolRun run = Pwt("events kalender.pwt 2026");
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Easter 2026 is 5 April; on one day the public holidays' tree comes first, then the other days.
  EXPECT_EQ(run.Out,
            "2026-01-01\tNeujahr\n"
            "2026-01-06\tHeilige Drei Könige\n"
            "2026-02-12\tWeiberfastnacht\n"
            "2026-02-13\tRußiger Freitag\n"
            "2026-02-14\tValentinstag\n"
            "2026-02-14\tSchmalziger Samstag\n"
            "2026-02-15\tTulpensonntag\n"
            "2026-02-16\tRosenmontag\n"
            "2026-02-17\tFastnacht\n"
            "2026-02-18\tAschermittwoch\n"
            "2026-04-02\tGründonnerstag\n"
            "2026-04-03\tKarfreitag\n"
            "2026-04-05\tOstersonntag\n"
            "2026-04-06\tOstermontag\n"
            "2026-05-01\tTag der Arbeit\n"
            "2026-05-14\tHimmelfahrt\n"
            "2026-05-24\tPfingstsonntag\n"
            "2026-05-25\tPfingstmontag\n"
            "2026-06-04\tFronleichnam\n"
            "2026-10-03\tTag der Deutschen Einheit\n"
            "2026-10-31\tReformationstag\n"
            "2026-11-01\tAllerheiligen\n"
            "2026-11-18\tBuß- und Bettag\n"
            "2026-11-29\t1. Advent\n"
            "2026-12-06\t2. Advent\n"
            "2026-12-06\tNikolaus\n"
            "2026-12-13\t3. Advent\n"
            "2026-12-20\t4. Advent\n"
            "2026-12-24\tHeiligabend\n"
            "2026-12-25\t1. Weihnachtstag\n"
            "2026-12-26\t2. Weihnachtstag\n"
            "2026-12-31\tSilvester\n");
  // Fixed days stay on their date in another year; 29 February exists only in leap years.
  const test::TToolRun later = Pwt("events kalender.pwt 2028");
  ASSERT_EQ(later.Status, 0) << later.Err;
  EXPECT_NE(later.Out.find("2028-10-03\tTag der Deutschen Einheit\n"), std::string::npos);
  EXPECT_NE(later.Out.find("2028-04-16\tOstersonntag\n"), std::string::npos);

  std::ofstream(folder_ / "text.pwt") << "kein Projekt";
  struct Case {
    const char* Arguments;
    const char* Named;  // what the message begins with after "pwttool: "
  } const cases[] = {
      {"kalender.pwt 0", "0: "},
      {"kalender.pwt 10000", "10000: "},
      {"kalender.pwt -1", "-1: "},
      {"kalender.pwt zwei", "zwei: "},
      {"fehlt.pwt 2026", "fehlt.pwt: "},
      {"text.pwt 2026", "text.pwt: "},
  };
  for (const Case& c : cases) {
    const test::TToolRun bad = Pwt(std::string("events ") + c.Arguments);
    EXPECT_EQ(bad.Status, 1) << c.Arguments;
    EXPECT_EQ(bad.Out, "") << c.Arguments;
    EXPECT_EQ(bad.Err.rfind(std::string("pwttool: ") + c.Named, 0), 0u) << bad.Err;
    EXPECT_EQ(std::count(bad.Err.begin(), bad.Err.end(), '\n'), 1) << bad.Err;
  }
}

TEST_F(PwtToolSampleTest, RenderRefusesWithOneLine) {
  WriteSampleAndPictures();
  std::ofstream(folder_ / "text.pwt") << "kein Projekt";
  struct Case {
    const char* Arguments;
    const char* Named;  // what the message begins with after "pwttool: "
  } const cases[] = {
      {"fehlt.pwt bilder.qvs 2026-04-05 64x36 a.png", "fehlt.pwt: "},
      {"kalender.pwt fehlt.qvs 2026-04-05 64x36 a.png", "fehlt.qvs: "},
      {"text.pwt bilder.qvs 2026-04-05 64x36 a.png", "text.pwt: "},
      {"kalender.pwt kalender.pwt 2026-04-05 64x36 a.png", "kalender.pwt: "},  // a project is no picture list
      {"kalender.pwt bilder.qvs 2027-01-01 64x36 a.png", "kalender.pwt: no page for 2027-01-01"},
      {"kalender.pwt bilder.qvs 2025-12-31 64x36 a.png", "kalender.pwt: no page for 2025-12-31"},
      {"kalender.pwt bilder.qvs 5.4.2026 64x36 a.png", "5.4.2026: "},
      {"kalender.pwt bilder.qvs 2026-04-05 64x0 a.png", "64x0: "},
      // A page larger than any bitmap: the size asked for is at fault, not the project.
      {"kalender.pwt bilder.qvs 2026-04-05 20000x20000 a.png", "20000x20000: Bitmap too large"},
      {"kalender.pwt bilder.qvs 2026-04-05 64x36 a.gif", "a.gif: "},
      {"kalender.pwt bilder.qvs 2026-04-05 64x36 fehlt/a.png", "fehlt/a.png: "},
  };
  for (const Case& c : cases) {
    const test::TToolRun run = Pwt(std::string("render ") + c.Arguments);
    EXPECT_EQ(run.Status, 1) << c.Arguments;
    EXPECT_EQ(run.Err.rfind(std::string("pwttool: ") + c.Named, 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_FALSE(fs::exists(folder_ / "a.png")) << c.Arguments;
  }
}

// A year of pages in one run over one layout: each page as a run of its own draws it, byte for byte;
// a date without a page among them fails the run before any page is written.
TEST_F(PwtToolSampleTest, SeveralDatesInOneRunDrawThePagesOfSeparateRuns) {
  WriteSampleAndPictures();
  const char* const dates[] = {"2026-01-15", "2026-04-05", "2026-07-31", "2026-12-14"};
  std::string list;
  for (const char* date : dates) list += (list.empty() ? "" : ",") + std::string(date);
  for (const char* ext : {"png", "bmp"}) {
    const test::TToolRun year = Pwt("render kalender.pwt bilder.qvs " + list + " 160x90 jahr." + ext);
    ASSERT_EQ(year.Status, 0) << year.Err;
    EXPECT_EQ(year.Err, "");
    EXPECT_FALSE(fs::exists(folder_ / (std::string("jahr.") + ext)));
    for (const char* date : dates) {
      const std::string single = std::string("einzeln-") + date + "." + ext;
      ASSERT_EQ(Pwt(std::string("render kalender.pwt bilder.qvs ") + date + " 160x90 " + single).Status, 0);
      const std::string page = test::ReadFileText(folder_ / (std::string("jahr-") + date + "." + ext));
      EXPECT_FALSE(page.empty()) << date;
      EXPECT_EQ(page, test::ReadFileText(folder_ / single)) << date << "." << ext;
    }
  }

  struct Case {
    const char* Dates;
    const char* Message;
  } const cases[] = {
      {"2026-03-01,2027-01-01", "pwttool: kalender.pwt: no page for 2027-01-01\n"},
      {"2026-03-01,,2026-03-02", "pwttool: 2026-03-01,,2026-03-02: not a date of the form YYYY-MM-DD\n"},
      {"2026-03-01,2026-3-2", "pwttool: 2026-3-2: not a date of the form YYYY-MM-DD\n"},
  };
  for (const Case& c : cases) {
    const test::TToolRun bad = Pwt(std::string("render kalender.pwt bilder.qvs ") + c.Dates + " 64x36 fehl.png");
    EXPECT_EQ(bad.Status, 1) << c.Dates;
    EXPECT_EQ(bad.Err, c.Message);
    EXPECT_FALSE(fs::exists(folder_ / "fehl-2026-03-01.png")) << c.Dates;
  }
}

// At a size whose canvases are a megabyte and more, the pages of one run draw into blocks that
// earlier pages of the run freed, and two pages are drawn at once (here also two of the same
// month): each page must still be the page drawn alone, without a pixel of the pages before it.
TEST_F(PwtToolSampleTest, PagesDrawnAfterOthersInOneRunAreThePagesDrawnAlone) {
  WriteSampleAndPictures();
  const char* const dates[] = {"2026-03-10", "2026-01-15", "2026-02-05", "2026-02-25", "2026-03-20"};
  std::string list;
  for (const char* date : dates) list += (list.empty() ? "" : ",") + std::string(date);
  const test::TToolRun year = Pwt("render kalender.pwt bilder.qvs " + list + " 1024x576 jahr.bmp");
  ASSERT_EQ(year.Status, 0) << year.Err;
  EXPECT_EQ(year.Err, "");
  for (const char* date : dates) {
    const std::string single = std::string("einzeln-") + date + ".bmp";
    ASSERT_EQ(Pwt(std::string("render kalender.pwt bilder.qvs ") + date + " 1024x576 " + single).Status, 0);
    const std::string page = test::ReadFileText(folder_ / (std::string("jahr-") + date + ".bmp"));
    EXPECT_EQ(page.size(), 54u + 1024u * 576u * 4u) << date;
    EXPECT_TRUE(page == test::ReadFileText(folder_ / single)) << date;
  }
}

TEST_F(PwtToolSampleTest, PicturesAreFoundBesideTheListAndMissingOnesNamed) {
  WriteSampleAndPictures();
  ASSERT_EQ(Pwt("render kalender.pwt bilder.qvs 2026-04-05 96x54 hier.bmp").Status, 0);
  // From another folder the list's relative names still lead to its pictures: the same page.
  fs::create_directories(folder_ / "anderswo");
  const test::TToolRun away = test::RunTool(
      folder_ / "anderswo", std::string(OST_PWTTOOL) + " render ../kalender.pwt ../bilder.qvs 2026-04-05 96x54 dort.bmp");
  ASSERT_EQ(away.Status, 0) << away.Err;
  EXPECT_EQ(away.Err, "");
  EXPECT_EQ(test::ReadFileText(folder_ / "anderswo" / "dort.bmp"), test::ReadFileText(folder_ / "hier.bmp"));
  const test::TToolRun layout =
      test::RunTool(folder_ / "anderswo", std::string(OST_PWTTOOL) + " layout ../kalender.pwt ../bilder.qvs");
  EXPECT_EQ(layout.Status, 0) << layout.Err;

  // April shows the first picture; without its file the page is drawn and the picture named.
  fs::remove(folder_ / "sommer.ppm");
  const test::TToolRun missing = Pwt("render kalender.pwt bilder.qvs 2026-04-05 96x54 ohne.bmp");
  EXPECT_EQ(missing.Status, 0) << missing.Err;
  EXPECT_EQ(missing.Err, "pwttool: bilder.qvs: pictures not found: sommer.ppm\n");
  EXPECT_TRUE(fs::exists(folder_ / "ohne.bmp"));
}

TEST_F(PwtToolSampleTest, DumpShowsTheBoundsOfKnownElements) {
  ASSERT_EQ(Pwt("sample kalender.pwt 2026").Status, 0);
  const test::TToolRun run = Pwt("dump kalender.pwt");
  ASSERT_EQ(run.Status, 0) << run.Err;
  int elements = 0;
  std::istringstream lines(run.Out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  element ", 0) != 0) continue;
    ++elements;
    EXPECT_EQ(line.find(" - {"), std::string::npos) << "a sample element without bounds: " << line;
  }
  EXPECT_GT(elements, 0) << run.Out;
}

// Named calendar sources: an .ics file's appointment is drawn on its day, a file that is no
// calendar is named on stderr with the page drawn all the same, a missing one refused. Unnamed, a
// store that is not there is not said.
TEST_F(PwtToolSampleTest, RenderReadsNamedCalendarFiles) {
  WriteSampleAndPictures();
  std::ofstream(folder_ / "termine.ics", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:k@test\r\n"
         "DTSTAMP:20260101T000000Z\r\nSUMMARY:Konzert im Park\r\nDTSTART;VALUE=DATE:20261215\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  std::ofstream(folder_ / "kaputt.ics") << "kein Kalender";
  const test::TToolRun plain = Pwt("render kalender.pwt bilder.qvs 2026-12-10 640x400 ohne.png");
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  EXPECT_EQ(plain.Err, "");
  const test::TToolRun named = Pwt("render --ics termine.ics kalender.pwt bilder.qvs 2026-12-10 640x400 mit.png");
  ASSERT_EQ(named.Status, 0) << named.Err;
  EXPECT_EQ(named.Err, "");
  EXPECT_NE(test::ReadFileText(folder_ / "mit.png"), test::ReadFileText(folder_ / "ohne.png"))
      << "the appointment is drawn";

  const test::TToolRun damaged =
      Pwt("render --ics kaputt.ics --ics termine.ics kalender.pwt bilder.qvs 2026-12-10 640x400 teil.png");
  EXPECT_EQ(damaged.Status, 0) << damaged.Err;
  EXPECT_EQ(damaged.Err.rfind("pwttool: calendars: ", 0), 0u) << damaged.Err;
  EXPECT_NE(damaged.Err.find("kaputt.ics"), std::string::npos) << damaged.Err;
  EXPECT_EQ(std::count(damaged.Err.begin(), damaged.Err.end(), '\n'), 1) << damaged.Err;
  EXPECT_EQ(test::ReadFileText(folder_ / "teil.png"), test::ReadFileText(folder_ / "mit.png"));

  const test::TToolRun missing = Pwt("render --ics fehlt.ics kalender.pwt bilder.qvs 2026-12-10 640x400 nie.png");
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Err, "pwttool: fehlt.ics: no such file\n");
  EXPECT_FALSE(fs::exists(folder_ / "nie.png"));
  EXPECT_EQ(Pwt("render --ics kalender.pwt bilder.qvs 2026-12-10 640x400 x.png").Status, 1) << "a switch without its file";
}

// An appointment of the user's own calendar whose title is one word of 10,000 letters (a pasted
// address, say): the page is drawn, and the word stays inside its day's cell; every other pixel is
// that of the page without it.
TEST_F(PwtToolSampleTest, AnAppointmentOfOneVeryLongWordStaysInItsCell) {
  WriteSampleAndPictures();
  std::string summary = "SUMMARY:";
  for (int i = 0; i < 10000; ++i) summary += static_cast<char>('a' + i % 26);
  std::string folded;  // content lines of at most 75 octets, continued after CR LF and a blank
  for (std::size_t at = 0; at < summary.size(); at += 74) folded += (at ? "\r\n " : "") + summary.substr(at, 74);
  std::ofstream(folder_ / "lang.ics", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:lang@test\r\n"
         "DTSTAMP:20260101T000000Z\r\n"
      << folded << "\r\nDTSTART;VALUE=DATE:20261215\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  std::ofstream(folder_ / "leer.ics", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nEND:VCALENDAR\r\n";
  const test::TToolRun with = Pwt("render --ics lang.ics kalender.pwt bilder.qvs 2026-12-10 1920x1080 mit.png");
  ASSERT_EQ(with.Status, 0) << with.Err;
  EXPECT_EQ(with.Err, "");
  const test::TToolRun without = Pwt("render --ics leer.ics kalender.pwt bilder.qvs 2026-12-10 1920x1080 ohne.png");
  ASSERT_EQ(without.Status, 0) << without.Err;
  const Ref<IBitmap32> a = NewBitmap32(), b = NewBitmap32();
  a->LoadFromFile((folder_ / "mit.png").string());
  b->LoadFromFile((folder_ / "ohne.png").string());
  ASSERT_EQ(a->GetWidth(), 1920);
  ASSERT_EQ(b->GetWidth(), 1920);
  // The cell of 15 December: the grid (0.55 .. 0.97 across, 0.25 .. 0.95 down, 7 x 6 days) starts on
  // Monday 30 November, so the 15th is in the third row, second column. A pixel of slack around it.
  const double column = (0.97 - 0.55) / 7, row = (0.95 - 0.25) / 6;
  const TRect cell{static_cast<int>((0.55 + column) * 1920) - 1, static_cast<int>((0.25 + 2 * row) * 1080) - 1,
                   static_cast<int>((0.55 + 2 * column) * 1920) + 2, static_cast<int>((0.25 + 3 * row) * 1080) + 2};
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      if (a->GetBits()[y * 1920 + x] == b->GetBits()[y * 1920 + x]) continue;
      const bool inside = x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom;
      ++(inside ? changedInside : changedOutside);
    }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(changedInside, 0) << "the word is drawn, however small";
}


// The page draws an occurrence of the user's calendar where its move put it: a weekly all-day
// appointment on Tuesdays 8 and 15 December, the 15th moved to Wednesday the 16th by a component that
// names it in a zone of another system's naming. The 8th and the 16th are drawn, the 15th left as it
// is without the calendar; an event of the file whose BEGIN line is damaged is named on stderr.
TEST_F(PwtToolSampleTest, AMovedOccurrenceIsDrawnOnItsNewDay) {
  WriteSampleAndPictures();
  const std::string event = "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nUID:w@test\r\nSUMMARY:Chorprobe\r\n";
  std::ofstream(folder_ / "verschoben.ics", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\n"
         "BEGIN:VTIMEZONE\r\nTZID:GMT Standard Time\r\nBEGIN:STANDARD\r\nDTSTART:16011028T020000\r\n"
         "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:-0000\r\nEND:STANDARD\r\n"
         "BEGIN:DAYLIGHT\r\nDTSTART:16010325T010000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
         "TZOFFSETFROM:-0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
      << event << "DTSTART;VALUE=DATE:20261208\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\nEND:VEVENT\r\n"
      << event << "RECURRENCE-ID;TZID=GMT Standard Time:20261215T000000\r\nDTSTART;VALUE=DATE:20261216\r\nEND:VEVENT\r\n"
      << "BEGN:VEVENT\r\nUID:kaputt@test\r\nSUMMARY:Zerbrochen\r\nDTSTART;VALUE=DATE:20261210\r\nEND:VEVENT\r\n"
      << "END:VCALENDAR\r\n";
  std::ofstream(folder_ / "leer.ics", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nEND:VCALENDAR\r\n";
  const test::TToolRun with = Pwt("render --ics verschoben.ics kalender.pwt bilder.qvs 2026-12-10 1280x720 mit.png");
  ASSERT_EQ(with.Status, 0) << with.Err;
  EXPECT_EQ(with.Err.rfind("pwttool: calendars: ", 0), 0u) << with.Err;
  EXPECT_NE(with.Err.find("verschoben.ics: "), std::string::npos) << with.Err;
  EXPECT_NE(with.Err.find("Zerbrochen"), std::string::npos) << with.Err;
  EXPECT_EQ(std::count(with.Err.begin(), with.Err.end(), '\n'), 1) << with.Err;
  const test::TToolRun without = Pwt("render --ics leer.ics kalender.pwt bilder.qvs 2026-12-10 1280x720 ohne.png");
  ASSERT_EQ(without.Status, 0) << without.Err;
  const Ref<IBitmap32> a = NewBitmap32(), b = NewBitmap32();
  a->LoadFromFile((folder_ / "mit.png").string());
  b->LoadFromFile((folder_ / "ohne.png").string());
  ASSERT_EQ(a->GetWidth(), 1280);
  ASSERT_EQ(b->GetWidth(), 1280);
  // Pixels that differ inside the cell of a day (row and column of the grid that starts on Monday
  // 30 November; 0.55 .. 0.97 across, 0.25 .. 0.95 down, 7 x 6 days), two pixels in from its edges.
  const auto changedIn = [&](int row, int column) {
    const double width = (0.97 - 0.55) / 7, height = (0.95 - 0.25) / 6;
    int changed = 0;
    for (int y = static_cast<int>((0.25 + row * height) * 720) + 2; y < static_cast<int>((0.25 + (row + 1) * height) * 720) - 2; ++y)
      for (int x = static_cast<int>((0.55 + column * width) * 1280) + 2; x < static_cast<int>((0.55 + (column + 1) * width) * 1280) - 2; ++x)
        changed += a->GetBits()[y * 1280 + x] != b->GetBits()[y * 1280 + x];
    return changed;
  };
  EXPECT_GT(changedIn(1, 1), 0) << "Tuesday 8 December";
  EXPECT_EQ(changedIn(2, 1), 0) << "Tuesday 15 December, moved away";
  EXPECT_GT(changedIn(2, 2), 0) << "Wednesday 16 December, where it moved";
}

}  // namespace
}  // namespace ost
