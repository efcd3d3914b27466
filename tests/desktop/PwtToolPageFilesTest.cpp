// pwttool render --pages: the pages of a calendar project written as numbered PNG files by the
// picture engine, as a user runs the tool. The files are read back with ImageMagick, a reader of
// its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "desktop/DesktopTestTools.h"
#include "pages/CalendarEventTools.h"
#include "pages/RenderTestTools.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

constexpr TColor32 kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

class PwtToolPageFilesTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    folder_ = fs::path(home_.Root()) / "docs";
    fs::create_directories(folder_);
    // Two plain pages, "Januar" blue and "Februar" green, each laid out once, over no pictures.
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    project->Settings().StartDate->Value->Date = EncodeCalendarDay(2001, 1, 1);
    project->Settings().EndDate->Value->Date = EncodeCalendarDay(2001, 12, 31);
    test::AddPrintPage(*project, "Januar", 1)->Settings().BackgroundColor = kBlue;
    test::AddPrintPage(*project, "Februar", 2)->Settings().BackgroundColor = kGreen;
    test::AddPageNode(project->Structure().GetItems(), 1);
    test::AddPageNode(project->Structure().GetItems(), 2);
    ASSERT_TRUE(project->SaveToFileDefault((folder_ / "kalender.pwt").string()));
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_TRUE(show->SaveToFile((folder_ / "bilder.qvs").string()));
  }
  test::TToolRun Pwt(const std::string& arguments) {
    return test::RunTool(folder_, std::string(OST_PWTTOOL) + " " + arguments);
  }
  // The names of the files in Folder.
  std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / folder, error))
      names.insert(entry.path().filename().string());
    return names;
  }
  // The colour at (X, Y) of a picture file as ImageMagick reads it ("#RRGGBB"), "" when unread.
  std::string PixelOf(const std::string& file, int x, int y) {
    const test::TToolRun read = test::RunTool(folder_, "sh -c 'convert " + file + " -crop 1x1+" + std::to_string(x) +
                                                           "+" + std::to_string(y) + " -depth 8 txt:- | tail -1'");
    const std::size_t hash = read.Out.find('#');
    return hash == std::string::npos ? "" : read.Out.substr(hash, 7);
  }
  fs::path folder_;
};

// The pages asked for, each a PNG file named by prefix and five-digit page number, the names
// printed as they are written; each file shows its page (its background colour at a pixel inside).
TEST_F(PwtToolPageFilesTest, ThePagesAskedForBecomeNumberedFiles) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  struct TCase {
    const char* Options;
    const char* Folder;
    std::vector<std::pair<std::string, std::string>> Files;  // name and colour, in the order written
  };
  const TCase cases[] = {
      {"--pages all", "alle", {{"Bild00001.png", "#0000FF"}, {"Bild00002.png", "#00FF00"}}},
      {"--pages 2", "zwei", {{"Bild00002.png", "#00FF00"}}},
      {"--pages 1-1 --prefix Seite", "eins", {{"Seite00001.png", "#0000FF"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options);
    const test::TToolRun run =
        Pwt(std::string("render ") + c.Options + " kalender.pwt bilder.qvs 40x30 ausgabe/" + c.Folder);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    std::string listed;
    std::set<std::string> names;
    for (const auto& [name, color] : c.Files) {
      listed += "ausgabe/" + std::string(c.Folder) + "/" + name + "\n";
      names.insert(name);
      EXPECT_EQ(PixelOf("ausgabe/" + std::string(c.Folder) + "/" + name, 20, 15), color) << name;
    }
    EXPECT_EQ(run.Out, listed);
    EXPECT_EQ(FilesIn("ausgabe/" + std::string(c.Folder)), names) << "the pages asked for and nothing else";
  }
  // Written again: each file that was there is named with the engine's message, and replaced.
  const test::TToolRun again = Pwt("render --pages 2 kalender.pwt bilder.qvs 40x30 ausgabe/zwei");
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(again.Err, "pwttool: Die Datei \"ausgabe/zwei/Bild00002.png\" existiert bereits, sie wird überschrieben.\n");
}

// Ranges the layout does not hold and ranges that are none are refused before anything is written;
// a folder that cannot be made is named with the engine's message.
TEST_F(PwtToolPageFilesTest, WhatCannotBeWrittenIsRefusedWithItsReason) {
  const struct {
    const char* Options;
    const char* Err;
  } cases[] = {
      {"--pages 3", "pwttool: kalender.pwt: no page 3 (2 pages)\n"},
      {"--pages 2-5", "pwttool: kalender.pwt: no page 5 (2 pages)\n"},
      {"--pages 0", "pwttool: 0: not a page range (all, N or N-M, pages counted from 1)\n"},
      {"--pages 2-1", "pwttool: 2-1: not a page range (all, N or N-M, pages counted from 1)\n"},
      {"--pages 1 --prefix a/b", "pwttool: a/b: a file prefix names no folder\n"},
  };
  for (const auto& c : cases) {
    const test::TToolRun run = Pwt(std::string("render ") + c.Options + " kalender.pwt bilder.qvs 40x30 aus");
    EXPECT_EQ(run.Status, 1) << c.Options;
    EXPECT_EQ(run.Err, c.Err) << c.Options;
  }
  EXPECT_FALSE(fs::exists(folder_ / "aus")) << "nothing written";

  // A file stands where the folder is to be made.
  std::ofstream(folder_ / "datei") << "x";
  const test::TToolRun blocked = Pwt("render --pages all kalender.pwt bilder.qvs 40x30 datei/unter");
  EXPECT_EQ(blocked.Status, 1);
  EXPECT_EQ(blocked.Err.rfind("pwttool: Das Verzeichnis \"datei/unter\" kann nicht erstellt werden.", 0), 0u)
      << blocked.Err;
  EXPECT_EQ(blocked.Out, "");
}

}  // namespace
}  // namespace ost
