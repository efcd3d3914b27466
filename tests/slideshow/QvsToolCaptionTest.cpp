// Runs the built qvstool over a picture list whose caption uses the text variables: the frame's
// laid-out caption shows the picture's EXIF, IPTC and JPEG comment, its file and the document's
// information, as the objects answer them in the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentSetFixture.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "../persistence/metadata/ExifTestTools.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObjectComponent.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;

class QvsToolCaptionTest : public TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    // The objects written here are made as the program makes them.
    dir = fs::temp_directory_path() / ("qvscaption-" + CreateGUID().ToString());
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    TDocumentSetTest::TearDown();
  }
  TToolRun Run(const std::string& args) { return RunTool(dir, std::string(OST_QVSTOOL) + " " + args); }

  fs::path dir;
};

// The fields of the caption line the tool printed for Time ("T f1|f2|..."); empty when none.
std::vector<std::string> CaptionFields(const std::string& out, const std::string& time) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(time + " ", 0) != 0) continue;
    std::vector<std::string> fields;
    const std::string rest = line.substr(time.size() + 1);
    for (std::size_t start = 0;;) {
      const std::size_t bar = rest.find('|', start);
      fields.push_back(rest.substr(start, bar - start));
      if (bar == std::string::npos) return fields;
      start = bar + 1;
    }
  }
  return {};
}

TEST_F(QvsToolCaptionTest, TheFramesCaptionShowsEveryKindOfVariable) {
  // The fixture photo carries EXIF (taken 17 May 2024 14:32:08 with a "TW-100 Zoom"), IPTC (city,
  // object name, by-line) and a JPEG comment; its file is dated 4 March 2023 noon.
  ASSERT_TRUE(WriteDatedMetadataFixture((dir / "Ostsee.jpg").string()));

  struct TRow {
    const char* variable;
    std::string value;
  };
  const TRow rows[] = {
      {"aufnahmejahr", "2024"},       {"capturemonth", "05"},         {"aufnahmetag", "17"},
      {"capturehour", "14"},          {"aufnahmeminute", "32"},       {"capturesecond", "08"},
      {"aufnahmedatum", "17.05.2024"}, {"capturetime", "14:32:08"},   {"exifkommentar", "Blick über die Bucht"},
      {"EXIFModel", "TW-100 Zoom"},   {"EXIFMake", "Testwerk"},       {"kommentar", "Urlaub am Meer"},
      {"IPTCCity", "Kühlungsborn"},   {"IPTCObjectName", "Ostsee"},   {"IPTCByLine", "Erika Muster"},
      {"dateiname", "Ostsee.jpg"},    {"extension", ".jpg"},          {"pfad", dir.string() + "/"},
      {"dateidatum", "04.03.2023"},   {"stichworte", "Meer, Strand"}, {"position", "1"},
      {"slideshowtitle", "Sommer"},   {"quillontitel", "Sommer"},     {"dokumenttitel", "Sommer"},
      {"beschreibung", "Zwei Wochen am Meer"}, {"autor", "Erika Muster"}, {"copyright", "(c) 2024"},
      {"creatorappurl", "www.norvik.example"},
  };
  std::string caption;
  for (const TRow& row : rows) caption += std::string(caption.empty() ? "" : "|") + "%" + row.variable + "%";
  // The variables without a fixed value: today's date and the product's name.
  caption += "|%datum%|%appname%|%creatorapp%";

  {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    const Ref<IDocumentMetaData> info = show->GetDocumentMetaData();
    info->SetTitle("Sommer");
    info->SetDescription("Zwei Wochen am Meer");
    info->SetAuthor("Erika Muster");
    info->SetCopyright("(c) 2024");
    auto* picture = New<TPictureSlideShowObject>();
    show->Items()->AddObject(picture);
    picture->SetFileName("Ostsee.jpg");
    picture->SetKeywords("Meer, Strand");
    picture->TextPart()->SetWideText(caption);
    ASSERT_TRUE(show->SaveToFile((dir / "liste.qvs").string()));
  }

  const TToolRun run = Run("frames --texts liste.qvs 320x240 2500 bild-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(fs::exists(dir / "bild-2500.png"));
  const std::vector<std::string> fields = CaptionFields(run.Out, "2500");
  ASSERT_EQ(fields.size(), std::size(rows) + 3) << run.Out;
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(fields[i], rows[i].value) << rows[i].variable;
  const std::string today = fields[std::size(rows)];
  EXPECT_TRUE(today.size() == 10 && today[2] == '.' && today[5] == '.') << today;
  const std::string appName = fields[std::size(rows) + 1];
  EXPECT_EQ(appName.rfind("Norvik ", 0), 0u) << appName;
  EXPECT_EQ(fields[std::size(rows) + 2], "Erstellt mit " + appName);
}

}  // namespace
}  // namespace ost
