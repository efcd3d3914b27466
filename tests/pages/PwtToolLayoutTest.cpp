// pwttool layout: the dated pages of a calendar project laid out over a picture list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "imaging/effects/BitmapFXRegister.h"
#include "pages/PrintPageElementPicture.h"
#include "pages/RenderTestTools.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// Fixture for running pwttool's layout verb: each case gets its own scratch folder, emptied and
// recreated in SetUp and removed in TearDown.
class PwtToolLayoutTest : public test::TRenderServicesTest {
 protected:
  void SetUp() override {
    TRenderServicesTest::SetUp();
    // An unset or empty TMPDIR falls back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    // One folder per process: the cases run side by side under ctest.
    folder_ = fs::path(tmp && *tmp ? tmp : "/tmp") / ("pwttool-layout-" + std::to_string(::getpid()));
    // Clearing first means files left by an earlier run with the same process ID cannot reach this
    // case.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    TRenderServicesTest::TearDown();
  }
  // The project and picture list are passed as given; the tests pass bare names of files they
  // wrote into folder_.
  test::TToolRun Layout(const std::string& project, const std::string& pictures) {
    return test::RunTool(folder_, std::string(OST_PWTTOOL) + " layout " + project + " " + pictures);
  }
  // An empty picture list, written by the document class.
  void WriteEmptyPictureList(const std::string& name) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_TRUE(show->SaveToFile((folder_ / name).string()));
  }
  fs::path folder_;
};

// Three pages, each named by one structure node; the preview page is dropped, so the second
// printed line is numbered 2 although it shows page ID 3.
TEST_F(PwtToolLayoutTest, PrintsTheDatedPagesOneALine) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  project->Settings().StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
  test::AddPrintPage(*project, "Titel", 1);
  test::AddPrintPage(*project, "Vorschau #thumb", 2);
  test::AddPrintPage(*project, "Januar", 3);
  // The preview page lays out to nothing. (A node naming a page the project lacks makes the project
  // refused as damaged: PwtToolVerbsTest.)
  for (std::int32_t id : {1, 2, 3}) test::AddPageNode(project->Structure().GetItems(), id);
  ASSERT_TRUE(project->SaveToFileDefault((folder_ / "kalender.pwt").string()));
  WriteEmptyPictureList("bilder.qvs");

  const test::TToolRun run = Layout("kalender.pwt", "bilder.qvs");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Each line has a running number, the page's caption and two dates, separated by tabs; here both
  // dates are the project's start date.
  EXPECT_EQ(run.Out, "1\tTitel\t2026-01-01\t2026-01-01\n"
                     "2\tJanuar\t2026-01-01\t2026-01-01\n");
  EXPECT_EQ(run.Err, "");
}

// Each page's picture element takes the next picture of the list; with more pages than pictures the
// list starts again from the top.
TEST_F(PwtToolLayoutTest, PagesListThePicturesTheyTake) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  project->Settings().StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Bildseite", 1);
  test::AddElementOf<TPrintPageElementPicture>(*page);
  // Four nodes naming page 1 make four dated pages from the one template.
  for (int i = 0; i < 4; ++i) test::AddPageNode(project->Structure().GetItems(), 1);
  ASSERT_TRUE(project->SaveToFileDefault((folder_ / "kalender.pwt").string()));

  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  for (const char* name : {"Strand.jpg", "Berg.jpg", "See.jpg"}) {
    // The files hold only text, and the layout still succeeds, since this test expects status 0
    // from them.
    std::ofstream(folder_ / name) << "ein Bild";
    auto* picture = New<TExtPicSlideShowObject>();
    picture->SetFileName(name);
    show->Items()->AddObject(picture);
  }
  ASSERT_TRUE(show->SaveToFile((folder_ / "bilder.qvs").string()));

  const test::TToolRun run = Layout("kalender.pwt", "bilder.qvs");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Three pictures over four pages: pages 1 to 3 take Strand, Berg and See, and page 4 starts the
  // list again with Strand.
  EXPECT_EQ(run.Out, "1\tBildseite\t2026-01-01\t2026-01-01\tStrand.jpg\n"
                     "2\tBildseite\t2026-01-01\t2026-01-01\tBerg.jpg\n"
                     "3\tBildseite\t2026-01-01\t2026-01-01\tSee.jpg\n"
                     "4\tBildseite\t2026-01-01\t2026-01-01\tStrand.jpg\n");
}

// A missing or non-project file on either side must give status 1, nothing on stdout and one
// stderr line naming that file.
TEST_F(PwtToolLayoutTest, BadInputGivesOneLineNamingTheFile) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  // An empty project and an empty list are valid, so in each case only the named file can cause
  // the failure.
  ASSERT_TRUE(project->SaveToFileDefault((folder_ / "ok.pwt").string()));
  WriteEmptyPictureList("ok.qvs");
  std::ofstream(folder_ / "text.pwt") << "kein Projekt";
  std::ofstream(folder_ / "text.qvs") << "keine Liste";
  struct Case {
    const char* project;
    const char* pictures;
    const char* named;
  } const cases[] = {
      {"fehlt.pwt", "ok.qvs", "fehlt.pwt"},
      {"ok.pwt", "fehlt.qvs", "fehlt.qvs"},
      {"text.pwt", "ok.qvs", "text.pwt"},
      {"ok.pwt", "text.qvs", "text.qvs"},
  };
  for (const Case& c : cases) {
    const test::TToolRun run = Layout(c.project, c.pictures);
    EXPECT_EQ(run.Status, 1) << c.named;
    EXPECT_EQ(run.Out, "") << c.named;
    // rfind with position 0 matches only at the start, so this checks that the line begins with
    // the prefix.
    EXPECT_EQ(run.Err.rfind(std::string("pwttool: ") + c.named + ": ", 0), 0u) << run.Err;
    // Exactly one newline means the error is a single line.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

}  // namespace
}  // namespace ost
