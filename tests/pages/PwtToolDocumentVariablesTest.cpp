// Runs the built pwttool over a calendar page whose text names the picture list's document
// information: the page shows the list's title, author, description and copyright, and the number of
// the project's pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../persistence/metadata/ExifTestTools.h"
#include "desktop/ProgramModules.h"
#include "pages/PrintPageElementUserText.h"
#include "pages/PrintWizardPageTemplate.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

class PwtToolDocumentVariablesTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("pwttool-documentvariables-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "bild.jpg", std::ios::binary) << test::ReadTestFile(test::MetadataFixture());
    ASSERT_EQ(Run(std::string(OST_PWTTOOL) + " sample kalender.pwt 2026").Status, 0);
    ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create bilder.qvs bild.jpg").Status, 0);
  }
  void TearDown() override { fs::remove_all(folder); }

  test::TToolRun Run(const std::string& command) { return test::RunTool(folder, command); }

  // January's page gets a free text element showing Text.
  void AddText(const std::string& text) {
    const TProgramModulesScope modules(TProgramModules::Pages);
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    ASSERT_TRUE(project->LoadFromFileDefault((folder / "kalender.pwt").string()));
    auto* element = New<TPrintPageElementUserText>();
    project->PrintPage(0)->Elements().Add(element);
    element->TextSettings().Text = text;
    ASSERT_TRUE(project->SaveToFileDefault((folder / "kalender.pwt").string()));
  }

  fs::path folder;
};

TEST_F(PwtToolDocumentVariablesTest, APageTextShowsThePictureListsInformationAndThePageCount) {
  {
    const TProgramModulesScope modules(TProgramModules::Documents);
    TOwned<TSlideShow> list = MakeOwned<TSlideShow>();
    ASSERT_TRUE(list->LoadFromFile((folder / "bilder.qvs").string()));
    const Ref<IDocumentMetaData> info = list->GetDocumentMetaData();
    info->SetTitle("Ostsee 2026");
    info->SetAuthor("Anna Küster");
    info->SetDescription("Bilder vom Meer");
    info->SetCopyright("© 2026 Anna Küster");
    ASSERT_TRUE(list->SaveToFile((folder / "bilder.qvs").string()));
  }
  // German and English names, in any letter case; the page count is the project's twelve pages.
  AddText("%titel%|%Author%|%beschreibung%|%COPYRIGHT%|%dokumenttitel%|%seitenanzahl%");
  const test::TToolRun rendered =
      Run(std::string(OST_PWTTOOL) + " render --texts kalender.pwt bilder.qvs 2026-01-15 320x240 seite.png");
  ASSERT_EQ(rendered.Status, 0) << rendered.Err;
  EXPECT_NE(rendered.Out.find("text Ostsee 2026|Anna Küster|Bilder vom Meer|© 2026 Anna Küster|Ostsee 2026|12\n"),
            std::string::npos)
      << rendered.Out;
}

// A list without document information gives empty values, never the placeholders themselves.
TEST_F(PwtToolDocumentVariablesTest, AListWithoutInformationLeavesTheValuesEmpty) {
  AddText("[%titel%][%autor%][%beschreibung%][%copyright%]");
  const test::TToolRun rendered =
      Run(std::string(OST_PWTTOOL) + " render --texts kalender.pwt bilder.qvs 2026-01-15 320x240 seite.png");
  ASSERT_EQ(rendered.Status, 0) << rendered.Err;
  EXPECT_NE(rendered.Out.find("text [][][][]\n"), std::string::npos) << rendered.Out;
}

}  // namespace
}  // namespace ost
