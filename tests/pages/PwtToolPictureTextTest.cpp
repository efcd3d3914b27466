// Runs the built pwttool over a calendar page whose picture caption shows the EXIF and IPTC values
// of the page's picture: the rendered page's text is the values the picture's file carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "desktop/ProgramModules.h"
#include "../persistence/metadata/ExifTestTools.h"
#include "pages/PrintPageElementPicture.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/WexoPageElementPictureText.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

TEST(PwtToolPictureTextTest, ThePicturesCaptionShowsItsExifAndIptcValues) {
  const fs::path folder = fs::temp_directory_path() / ("pwttool-picturetext-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto run = [&](const std::string& command) { return test::RunTool(folder, command); };
  // The sample calendar over the photo of the metadata fixture (taken 17 May 2024 with a
  // "TW-100 Zoom" in Kühlungsborn).
  std::ofstream(folder / "ostsee.jpg", std::ios::binary) << test::ReadTestFile(test::MetadataFixture());
  ASSERT_EQ(run(std::string(OST_PWTTOOL) + " sample kalender.pwt 2026").Status, 0);
  ASSERT_EQ(run(std::string(OST_QVSTOOL) + " create bilder.qvs ostsee.jpg").Status, 0);
  {
    // January's page gets a caption of its first picture-list picture.
    const TProgramModulesScope modules(TProgramModules::Pages);
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    ASSERT_TRUE(project->LoadFromFileDefault((folder / "kalender.pwt").string()));
    auto* caption = New<TWexoPageElementPictureText>();
    project->PrintPage(0)->Elements().Add(caption);
    caption->CaptionSettings().PictureNumber = 1;
    caption->CaptionSettings().Text = "%aufnahmejahr%|%aufnahmedatum%|%EXIFModel%|%IPTCCity%|%kommentar%|%dateiname%";
    ASSERT_TRUE(project->SaveToFileDefault((folder / "kalender.pwt").string()));
  }
  const test::TToolRun rendered =
      run(std::string(OST_PWTTOOL) + " render --texts kalender.pwt bilder.qvs 2026-01-15 640x480 seite.png");
  ASSERT_EQ(rendered.Status, 0) << rendered.Err;
  EXPECT_TRUE(fs::exists(folder / "seite.png"));
  EXPECT_NE(rendered.Out.find("text 2024|17.05.2024|TW-100 Zoom|Kühlungsborn|Urlaub am Meer|ostsee.jpg\n"),
            std::string::npos)
      << rendered.Out;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ost
