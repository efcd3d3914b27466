// The sample calendar's month title as pwttool render draws it, read from the drawn pages: every
// month of the year on the common screen sizes, with the built-in names and with names typed by the
// user (English ones, and a long one), stays on one line inside its box above the weekday row. The
// boxes are those the sample places (fractions of the page): the title from 0.05 to 0.17 down, the
// weekday row from 0.19 to 0.25, both from 0.55 to 0.97 across.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/Bitmap32Imp.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageSetFixture.h"
#include "pages/PrintWizardPageTemplate.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

constexpr double kTitleTop = 0.05, kTitleBottom = 0.17, kRowTop = 0.19, kRowBottom = 0.25;
constexpr double kLeft = 0.55, kRight = 0.97;

// Where the letters of a drawn page lie, by rows and columns of dark pixels on the white page.
class TDrawnPage {
 public:
  explicit TDrawnPage(const fs::path& file) : bitmap_(NewBitmap32()) { bitmap_->LoadFromFile(file.string()); }
  int Width() const { return bitmap_->GetWidth(); }
  int Height() const { return bitmap_->GetHeight(); }
  // Letters are dark blue-grey (or dark red on Sundays); the page around them is white.
  bool Ink(int x, int y) const { return ((bitmap_->GetBits()[y * Width() + x] >> 8) & 0xFF) < 0x90; }
  // The box of the ink in rows Top .. Bottom (fractions) right of the picture up to the page's edge.
  TRect InkBox(double top, double bottom) const {
    TRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = Row(top); y < Row(bottom); ++y)
      for (int x = Column(0.54); x < Width(); ++x)
        if (Ink(x, y)) box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
    return box.Left == INT_MAX ? TRect{} : box;
  }
  // Rows inside Box without ink: a title broken into two lines has a band of them between its lines.
  int EmptyRowsWithin(const TRect& box) const {
    int empty = 0;
    for (int y = box.Top; y < box.Bottom; ++y) {
      bool any = false;
      for (int x = box.Left; x < box.Right && !any; ++x) any = Ink(x, y);
      empty += any ? 0 : 1;
    }
    return empty;
  }
  int Row(double fraction) const { return static_cast<int>(std::lround(fraction * Height())); }
  int Column(double fraction) const { return static_cast<int>(std::lround(fraction * Width())); }

 private:
  Ref<IBitmap32> bitmap_;
};

class PwtToolTitleTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
    const char* tmp = std::getenv("TMPDIR");
    folder_ = fs::path(tmp && *tmp ? tmp : "/tmp") / ("pwttool-title-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_EQ(Pwt("sample kalender.pwt 2026").Status, 0);
    const fs::path data = fs::path(OST_TEST_DATA_DIR) / "pages";
    fs::copy_file(data / "sommer.ppm", folder_ / "sommer.ppm");
    const test::TToolRun list = test::RunTool(folder_, std::string(OST_QVSTOOL) + " create bilder.qvs sommer.ppm");
    ASSERT_EQ(list.Status, 0) << list.Err;
  }
  void TearDown() override {
    fs::remove_all(folder_);
    TPagesServicesTest::TearDown();
  }
  test::TToolRun Pwt(const std::string& arguments) {
    return test::RunTool(folder_, std::string(OST_PWTTOOL) + " " + arguments);
  }
  // The sample with month names as the user typed them on the names page (the program merges them
  // into the project's names the same way).
  void WriteNamedSample(const std::string& name, const std::vector<std::string>& names) {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    ASSERT_TRUE(project->LoadFromFileDefault((folder_ / "kalender.pwt").string())) << project->LoadError;
    TStringList& lines = project->Settings().LanguageNames->Names;
    for (const std::string& line : names) lines.Add(line);
    ASSERT_TRUE(project->SaveToFileDefault((folder_ / name).string()));
  }
  // Draws the twelve months of Project at Size in one run and checks each title against its box.
  void ExpectTitlesFit(const std::string& project, const std::string& size) {
    std::string dates;
    for (int month = 1; month <= 12; ++month)
      dates += (month > 1 ? "," : "") + FormatIsoDate(EncodeCalendarDay(2026, month, 15));
    const test::TToolRun run = Pwt("render " + project + " bilder.qvs " + dates + " " + size + " titel.png");
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (int month = 1; month <= 12; ++month) {
      const std::string date = FormatIsoDate(EncodeCalendarDay(2026, month, 15));
      SCOPED_TRACE(project + " " + size + " " + date);
      const TDrawnPage page(folder_ / ("titel-" + date + ".png"));
      ASSERT_GT(page.Width(), 0);
      // Everything drawn above the weekday row, the picture's column left aside.
      const TRect title = page.InkBox(0, kRowTop);
      ASSERT_FALSE(title.IsEmpty()) << "no title";
      EXPECT_GE(title.Top, page.Row(kTitleTop) - 1);
      EXPECT_LE(title.Bottom, page.Row(kTitleBottom) + 1) << "the title reaches below its box";
      EXPECT_GE(title.Left, page.Column(kLeft) - 1);
      EXPECT_LE(title.Right, page.Column(kRight) + 1) << "the title reaches past its box";
      EXPECT_EQ(page.EmptyRowsWithin(title), 0) << "the title is broken into lines";
      // Still a title: not shrunk to nothing.
      EXPECT_GE(title.Height(), (page.Row(kTitleBottom) - page.Row(kTitleTop)) / 4);
      // The weekday row keeps its own rows, with white between it and the title.
      const TRect row = page.InkBox(kTitleBottom, kRowBottom);
      ASSERT_FALSE(row.IsEmpty()) << "no weekday row";
      EXPECT_GT(row.Top, title.Bottom);
      EXPECT_GE(row.Top, page.Row(kRowTop) - 1);
    }
  }
  fs::path folder_;
};

TEST_F(PwtToolTitleTest, BuiltInNamesFitOnOneLineAtEveryScreenSize) {
  for (const char* size : {"1366x768", "1920x1080", "3840x2160"}) ExpectTitlesFit("kalender.pwt", size);
}

TEST_F(PwtToolTitleTest, TypedNamesShrinkInsteadOfBreaking) {
  // The English names, and a long name of the user's own for December.
  ASSERT_NO_FATAL_FAILURE(WriteNamedSample(
      "englisch.pwt", {"january=January", "february=February", "march=March", "april=April", "may=May", "june=June",
                       "july=July", "august=August", "september=September", "october=October",
                       "november=November", "december=December"}));
  ASSERT_NO_FATAL_FAILURE(WriteNamedSample("lang.pwt", {"december=Christmonat und Jahresende"}));
  for (const char* size : {"1366x768", "1920x1080", "3840x2160"}) {
    ExpectTitlesFit("englisch.pwt", size);
    ExpectTitlesFit("lang.pwt", size);
  }
  // The long name is drawn: its title runs wider than the built-in one's.
  const test::TToolRun built = Pwt("render kalender.pwt bilder.qvs 2026-12-15 1366x768 dez.png");
  const test::TToolRun typed = Pwt("render --texts lang.pwt bilder.qvs 2026-12-15 1366x768 lang.png");
  ASSERT_EQ(built.Status, 0) << built.Err;
  ASSERT_EQ(typed.Status, 0) << typed.Err;
  EXPECT_NE(typed.Out.find("text Christmonat und Jahresende 2026"), std::string::npos) << typed.Out;
  EXPECT_GT(TDrawnPage(folder_ / "lang.png").InkBox(0, kRowTop).Width(),
            TDrawnPage(folder_ / "dez.png").InkBox(0, kRowTop).Width());
}

}  // namespace
}  // namespace ost
