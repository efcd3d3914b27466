// A list of twelve pictures as qvstool writes it, damaged where a user's copy gets damaged: bytes
// overwritten anywhere inside its object records (not only cut short). Every mutant is taken whole,
// with its twelve pictures, or refused with the reason; none loads with fewer pictures as if nothing
// were wrong, which would show one month's picture on the next month's page. A sample of the mutants
// goes through qvstool dump and pwttool layout as well: status 0 only for a list with twelve
// pictures, otherwise status 1 and one line naming the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/ProgramModules.h"
#include "slideshow/SlideShow.h"
#include "support/DocumentMutants.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::TDocument;

constexpr int kPictures = 12;

// The top-level objects of a list read from Bytes, or -1 when the loader refuses it; Problem says why.
int LoadedPictures(const TDocument& bytes, std::string& problem) {
  TMemoryStream memory;
  if (!bytes.empty()) memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  memory.SetPosition(0);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  problem = show->WholeDocumentProblem(show->LoadFromStream(memory));
  return problem.empty() ? show->Items()->GetCount() : -1;
}

class PictureListMutantTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = fs::path(tmp && *tmp ? tmp : "/tmp") / ("picture-list-mutants-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    InitProgramModules(TProgramModules::Pages);
  }
  void TearDown() override {
    FinalizeProgramModules(TProgramModules::Pages);
    fs::remove_all(folder_);
  }
  void Write(const std::string& name, const TDocument& bytes) {
    std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The list of twelve pictures (package entries: the loader never looks for them) and the sample
  // calendar that pwttool lays out over it.
  void WriteDocuments() {
    std::string command = std::string(OST_QVSTOOL) + " create bilder.qvs";
    for (int i = 1; i <= kPictures; ++i) command += " '|Monat" + std::to_string(i) + ".jpg'";
    const test::TToolRun created = test::RunTool(folder_, command);
    ASSERT_EQ(created.Status, 0) << created.Err;
    ASSERT_EQ(test::RunTool(folder_, std::string(OST_PWTTOOL) + " sample kalender.pwt 2026").Status, 0);
  }
  fs::path folder_;
};

TEST_F(PictureListMutantTest, AListIsTakenWithAllItsPicturesOrRefused) {
  ASSERT_NO_FATAL_FAILURE(WriteDocuments());
  const std::string text = test::ReadFileText(folder_ / "bilder.qvs");
  const TDocument original(text.begin(), text.end());
  std::string problem;
  ASSERT_EQ(LoadedPictures(original, problem), kPictures) << problem;

  // The object records lie between the list head (the first 1026 chunk) and the writer's chunk at the
  // end: the overwrites land there, a few bytes to 64 of them, some with zeros, most with noise.
  std::size_t first = 32, last = original.size();
  for (std::size_t pos = 32; pos + 12 <= original.size();) {
    const std::int32_t id = test::WordAt(original, pos + 4), size = test::WordAt(original, pos + 8);
    if (id == 1026 && first == 32) first = pos;
    if (id == 1537) last = pos;
    if (size < 12) break;
    pos += static_cast<std::size_t>(size);
  }
  ASSERT_LT(first + 200, last);
  std::mt19937 random(49);
  std::vector<test::TMutant> mutants;
  while (mutants.size() < 900) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 64)(random);
    const std::size_t at = std::uniform_int_distribution<std::size_t>(first, last - length)(random);
    const bool zeros = std::uniform_int_distribution<int>(0, 4)(random) == 0;
    test::TMutant m{original, std::to_string(length) + (zeros ? " zero bytes at " : " bytes at ") + std::to_string(at)};
    for (std::size_t i = 0; i < length; ++i)
      m.Bytes[at + i] = zeros ? 0 : static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
    if (m.Bytes != original) mutants.push_back(std::move(m));
  }
  while (mutants.size() < 1000) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, original.size() - 1)(random);
    mutants.push_back({TDocument(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length)),
                       "cut at " + std::to_string(length)});
  }

  int refused = 0;
  std::vector<std::size_t> whole;
  for (std::size_t i = 0; i < mutants.size(); ++i) {
    const int pictures = LoadedPictures(mutants[i].Bytes, problem);
    if (pictures < 0) {
      ++refused;
      EXPECT_FALSE(problem.empty()) << mutants[i].What;
    } else {
      EXPECT_EQ(pictures, kPictures) << mutants[i].What << " loads with fewer pictures and no word";
      whole.push_back(i);
    }
  }
  // Most overwrites hit something the reader checks; the pictures' own names and numbers it cannot.
  EXPECT_GT(refused, 500);

  // Through the tools: every 100th mutant and the first few taken whole.
  for (std::size_t i = 0; i < mutants.size(); ++i) {
    const auto at = std::find(whole.begin(), whole.end(), i);
    const bool taken = at != whole.end();
    if (i % 100 != 0 && !(taken && at - whole.begin() < 4)) continue;
    Write("mutant.qvs", mutants[i].Bytes);
    for (const std::string& tool : {std::string(OST_QVSTOOL) + " dump mutant.qvs",
                                   std::string(OST_PWTTOOL) + " layout kalender.pwt mutant.qvs"}) {
      const test::TToolRun run = test::RunTool(folder_, tool);
      SCOPED_TRACE(mutants[i].What + ": " + tool);
      if (taken) {
        EXPECT_EQ(run.Status, 0) << run.Err;
        continue;
      }
      EXPECT_EQ(run.Status, 1) << run.Err;
      EXPECT_EQ(run.Out, "");
      const std::string prefix = tool.substr(tool.rfind('/') + 1, 7) + ": mutant.qvs: ";
      EXPECT_EQ(run.Err.rfind(prefix, 0), 0u) << run.Err;
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    }
  }
}

// A list whose seventh record names a class no program knows: refused, with the object's index and
// the class named, by the loader and by both tools.
TEST_F(PictureListMutantTest, AnUnreadableRecordIsNamedByItsIndexAndReason) {
  ASSERT_NO_FATAL_FAILURE(WriteDocuments());
  std::string text = test::ReadFileText(folder_ / "bilder.qvs");
  // Each record begins with its class name (byte count, byte-order mark, UTF-8); the seventh's is
  // changed to one of the same length.
  const std::string name = "TPictureSlideShowObject";
  const std::string stored = std::string(1, static_cast<char>(3 + name.size())) + std::string(3, '\0') + "\xEF\xBB\xBF" + name;
  std::size_t at = 0;
  for (int i = 0; i < 7 && at != std::string::npos; ++i) at = text.find(stored, i == 0 ? 0 : at + 1);
  ASSERT_NE(at, std::string::npos);
  text.replace(at + 7, name.size(), "TNobodyKnowsThisObject!");
  Write("mutant.qvs", TDocument(text.begin(), text.end()));

  std::string problem;
  EXPECT_EQ(LoadedPictures(TDocument(text.begin(), text.end()), problem), -1);
  EXPECT_NE(problem.find("Objekt 6 "), std::string::npos) << problem;
  EXPECT_NE(problem.find("TNobodyKnowsThisObject!"), std::string::npos) << problem;
  for (const std::string& tool :
       {std::string(OST_QVSTOOL) + " dump mutant.qvs", std::string(OST_PWTTOOL) + " layout kalender.pwt mutant.qvs"}) {
    const test::TToolRun run = test::RunTool(folder_, tool);
    EXPECT_EQ(run.Status, 1) << tool;
    EXPECT_NE(run.Err.find("mutant.qvs: "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("Objekt 6 "), std::string::npos) << run.Err;
  }
}

// The effects of each picture line of a qvstool dump listing, " in CLASS out CLASS" of its caption,
// without their durations (a number that damage may change like any other).
std::vector<std::string> ListedEffects(const std::string& listing) {
  std::vector<std::string> effects;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t in = line.rfind(" in ");
    if (line.rfind("TPictureSlideShowObject ", 0) != 0 || in == std::string::npos) continue;
    std::string shown;
    for (std::istringstream words(line.substr(in)); words >> line;) shown += " " + line.substr(0, line.find('/'));
    effects.push_back(shown);
  }
  return effects;
}

// Overwrites in the middle of the list, over the pictures' caption parts: the effect with which a
// caption appears is stored by its class name, and a name changed by damage left the caption without
// it while the list was taken as whole. Every such list is refused now, naming the object; a list
// that is taken still has every effect it was written with.
TEST_F(PictureListMutantTest, AnOverwriteThatLosesAnEffectIsRefused) {
  ASSERT_NO_FATAL_FAILURE(WriteDocuments());
  const std::string text = test::ReadFileText(folder_ / "bilder.qvs");
  const TDocument original(text.begin(), text.end());
  const test::TToolRun listed = test::RunTool(folder_, std::string(OST_QVSTOOL) + " dump bilder.qvs");
  ASSERT_EQ(listed.Status, 0) << listed.Err;
  const std::vector<std::string> effects = ListedEffects(listed.Out);
  ASSERT_EQ(effects.size(), static_cast<std::size_t>(kPictures));
  ASSERT_EQ(effects[0], " in TSimpleZoomVectorTextEffect out -");

  // The appearing effect's class name of the fourth picture, its last letter changed.
  const std::string effect = "\xEF\xBB\xBFTSimpleZoomVectorTextEffect";
  std::size_t fourth = std::string::npos;
  for (int i = 0; i < 4; ++i) fourth = text.find(effect, fourth == std::string::npos ? 0 : fourth + 1);
  ASSERT_NE(fourth, std::string::npos);
  std::vector<test::TMutant> mutants;
  {
    test::TMutant named{original, "the fourth caption's effect renamed"};
    named.Bytes[fourth + effect.size() - 1] = 'u';
    mutants.push_back(std::move(named));
  }
  // 128 bytes of noise every 61 bytes across the records, and 64 bytes of one value at sixteen places
  // in the middle, each from one of the effects' names on.
  std::mt19937 random(7);
  for (std::size_t at = 200; at + 128 + 200 < original.size(); at += 61) {
    test::TMutant m{original, "128 bytes at " + std::to_string(at)};
    for (std::size_t i = 0; i < 128; ++i) m.Bytes[at + i] = static_cast<std::uint8_t>(random() & 0xFF);
    mutants.push_back(std::move(m));
  }
  std::size_t from = 0;
  for (int i = 0; i < 16; ++i) {
    from = text.find(effect, from + 1);
    if (from == std::string::npos) break;
    for (const std::size_t offset : {std::size_t{3}, effect.size() - 4}) {
      test::TMutant m{original, "64 bytes of 0x55 at " + std::to_string(from + offset)};
      for (std::size_t b = 0; b < 64; ++b) m.Bytes[from + offset + b] = 0x55;
      mutants.push_back(std::move(m));
    }
  }

  std::string problem;
  std::size_t refused = 0;
  for (std::size_t i = 0; i < mutants.size(); ++i) {
    const test::TMutant& m = mutants[i];
    SCOPED_TRACE(m.What);
    const int pictures = LoadedPictures(m.Bytes, problem);
    if (pictures >= 0) {
      // Taken: every picture keeps its caption's effects.
      EXPECT_EQ(pictures, kPictures);
      Write("mutant.qvs", m.Bytes);
      const test::TToolRun run = test::RunTool(folder_, std::string(OST_QVSTOOL) + " dump mutant.qvs");
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(ListedEffects(run.Out), effects) << "an effect lost without a word";
      continue;
    }
    ++refused;
    EXPECT_FALSE(problem.empty());
    if (i % 20 != 0) continue;
    Write("mutant.qvs", m.Bytes);
    for (const std::string& tool : {std::string(OST_QVSTOOL) + " dump mutant.qvs",
                                   std::string(OST_PWTTOOL) + " layout kalender.pwt mutant.qvs"}) {
      const test::TToolRun run = test::RunTool(folder_, tool);
      EXPECT_EQ(run.Status, 1) << tool;
      EXPECT_EQ(run.Out, "") << tool;
      EXPECT_NE(run.Err.find("mutant.qvs: "), std::string::npos) << run.Err;
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    }
  }
  EXPECT_GT(refused, mutants.size() * 9 / 10);
  // The renamed effect is the fourth picture's: the object is named, by the loader and the tools.
  EXPECT_EQ(LoadedPictures(mutants[0].Bytes, problem), -1);
  EXPECT_NE(problem.find("Objekt 3 "), std::string::npos) << problem;
  Write("mutant.qvs", mutants[0].Bytes);
  for (const std::string& tool : {std::string(OST_QVSTOOL) + " dump mutant.qvs",
                                 std::string(OST_PWTTOOL) + " layout kalender.pwt mutant.qvs"}) {
    const test::TToolRun run = test::RunTool(folder_, tool);
    EXPECT_EQ(run.Status, 1) << tool;
    EXPECT_NE(run.Err.find("das Objekt 3 (gezählt ab 0) kann nicht gelesen werden"), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace ost
