// The sample calendar project as pwttool writes it, mutated where its structure lies: the project
// loader takes a mutant only when it is the project as written, and pwttool lists only that one,
// refusing every other with one line that names the file and why, the same line from every verb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop/ProgramModules.h"
#include "pages/PrintWizardPageTemplate.h"
#include "support/DocumentMutants.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::TDocument;
using test::TMutableWord;
using test::WordAt;

constexpr std::size_t kHeader = 32, kChunkHeader = 12;

// The offset of the first nested header ("KWTZ") in [From, To), or To.
std::size_t FindNestedHeader(const TDocument& bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i + 4 <= to; ++i)
    if (std::memcmp(bytes.data() + i, "KWTZ", 4) == 0) return i;
  return to;
}

// The chunks of the nested stream at At: their offsets, walked by their sizes.
std::vector<std::size_t> NestedChunks(const TDocument& bytes, std::size_t at) {
  std::vector<std::size_t> chunks;
  const std::size_t end = at + static_cast<std::size_t>(WordAt(bytes, at + 24));
  for (std::size_t pos = at + kHeader; pos + kChunkHeader <= end; pos += static_cast<std::size_t>(WordAt(bytes, pos + 8))) {
    chunks.push_back(pos);
    if (WordAt(bytes, pos + 8) < static_cast<std::int32_t>(kChunkHeader)) break;
  }
  return chunks;
}

// The words that give the project its structure, found by walking the layout independently of the
// stream classes: the header's count and size; each top-level chunk's size; the pages' nested
// stream's count and size and each page chunk's size; in every page the element list's count and
// size, and the element chunks' sizes of the first ElementPages pages.
std::vector<TMutableWord> ProjectWords(const TDocument& bytes, std::size_t elementPages) {
  std::vector<TMutableWord> words = {{16}, {24}};
  for (std::size_t pos = kHeader; pos + kChunkHeader <= bytes.size();) {
    const std::int32_t id = WordAt(bytes, pos + 4), size = WordAt(bytes, pos + 8);
    words.push_back({pos + 8});
    if (id == 273) {
      const std::size_t pages = pos + kChunkHeader;
      words.push_back({pages + 16});
      words.push_back({pages + 24});
      std::size_t n = 0;
      for (const std::size_t page : NestedChunks(bytes, pages)) {
        words.push_back({page + 8});
        const std::size_t pageEnd = page + static_cast<std::size_t>(WordAt(bytes, page + 8));
        const std::size_t elements = FindNestedHeader(bytes, page + kChunkHeader, pageEnd);
        if (elements == pageEnd) continue;
        words.push_back({elements + 16});
        words.push_back({elements + 24});
        if (n++ < elementPages)
          for (const std::size_t element : NestedChunks(bytes, elements)) words.push_back({element + 8});
      }
    }
    if (size < static_cast<std::int32_t>(kChunkHeader)) break;
    pos += static_cast<std::size_t>(size);
  }
  return words;
}

TEST(PwtToolMutantTest, MutantsOfTheSampleProjectAreWholeOrRefused) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / ("pwttool-mutants-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_EQ(test::RunTool(folder, std::string(OST_PWTTOOL) + " sample kalender.pwt 2026").Status, 0);
  const std::string text = test::ReadFileText(folder / "kalender.pwt");
  const TDocument original(text.begin(), text.end());

  const std::vector<TMutableWord> words = ProjectWords(original, 2);
  ASSERT_GE(words.size(), 2u + 3u + 2u + 12u * 3u) << "header, three chunks, the pages and their lists";
  const std::vector<test::TMutant> mutants = test::MakeDocumentMutants(original, words, 300, 11);
  EXPECT_GE(mutants.size(), 1000u);

  // The page set, as pwttool starts it.
  const TProgramModulesScope modules(TProgramModules::Pages);
  const auto loads = [](const TDocument& bytes) {
    TMemoryStream memory;
    if (!bytes.empty()) memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    memory.SetPosition(0);
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    const bool loaded = project->LoadFromStreamDefault(memory);
    return loaded && project->WholeDocumentProblem(loaded).empty();
  };
  const auto dump = [&](const TDocument& bytes, std::string& file) {
    file = "mutant.pwt";
    std::ofstream(folder / file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return test::RunTool(folder, std::string(OST_PWTTOOL) + " dump " + file);
  };
  ASSERT_TRUE(loads(original));
  test::CheckMutants(mutants, original, loads, dump, "pwttool: ", 80);
  fs::remove_all(folder);
}

// A folder with the sample project of 2026 and a picture list of twelve pictures (package entries,
// which no verb that reads the project looks for), for the verbs that read both.
class PwtToolVerbsTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    folder = fs::path(tmp && *tmp ? tmp : "/tmp") / ("pwttool-verbs-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(test::RunTool(folder, std::string(OST_PWTTOOL) + " sample kalender.pwt 2026").Status, 0);
    std::string command = std::string(OST_QVSTOOL) + " create bilder.qvs";
    for (int i = 1; i <= 12; ++i) command += " '|Monat" + std::to_string(i) + ".jpg'";
    ASSERT_EQ(test::RunTool(folder, command).Status, 0);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

// The sample project with one byte of a stored class name changed: in a page's structure node, an
// element and a page. Every verb that reads the project refuses it with the same line, which names
// the part that was lost and why, instead of laying out a year without that page (every later page
// would show the wrong month).
TEST_F(PwtToolVerbsTest, APartLostToDamageIsRefusedByEveryVerbAlike) {
  const std::string original = test::ReadFileText(folder / "kalender.pwt");

  // The N-th (from 1) stored string Name changed to Changed, one letter at its end.
  const auto changed = [&](const std::string& name, int n, const std::string& to) {
    std::string text = original;
    std::size_t at = std::string::npos;
    for (int i = 0; i < n; ++i) at = text.find("\xEF\xBB\xBF" + name, at == std::string::npos ? 0 : at + 1);
    EXPECT_NE(at, std::string::npos) << name << " " << n;
    if (at != std::string::npos) text.replace(at + 3, name.size(), to);
    return text;
  };
  const struct {
    const char* What;
    std::string Bytes;
    std::string Reason;
  } cases[] = {
      {"the structure node of the twelfth page",
       changed("TPageTemplateStructureElementPage", 12, "TPageTemplateStructureElementPagf"),
       "das Strukturelement 11 (gezählt ab 0) kann nicht gelesen werden: unbekannte Strukturklasse "
       "\"TPageTemplateStructureElementPagf\""},
      {"the title of the second page", changed("TPrintPageElementUserText", 9, "TPrintPageElementUserTexu"),
       "die Seite 1 (gezählt ab 0) kann nicht gelesen werden: das Element 1 (gezählt ab 0) kann nicht gelesen "
       "werden: unbekannte Elementklasse \"TPrintPageElementUserTexu\""},
      {"the seventh page", changed("TPrintWizardPageTemplate", 7, "TPrintWizardPageTemplatf"),
       "die Seite 6 (gezählt ab 0) kann nicht gelesen werden: unbekannte Seitenklasse \"TPrintWizardPageTemplatf\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::ofstream(folder / "seite.pwt", std::ios::binary | std::ios::trunc) << c.Bytes;
    const std::string line = "pwttool: seite.pwt: not a readable calendar project: " + c.Reason + "\n";
    for (const std::string verb : {"dump seite.pwt", "layout seite.pwt bilder.qvs", "events seite.pwt 2026",
                                   "render seite.pwt bilder.qvs 2026-12-24 64x36 seite.png"}) {
      const test::TToolRun run = test::RunTool(folder, std::string(OST_PWTTOOL) + " " + verb);
      EXPECT_EQ(run.Status, 1) << verb;
      EXPECT_EQ(run.Out, "") << verb;
      EXPECT_EQ(run.Err, line) << verb;
    }
    EXPECT_FALSE(fs::exists(folder / "seite.png"));
  }
}

// The sample project with a part that its readers step over by design, so that a document of a newer
// version still opens: a settings object, a page's date function or an event tree of a class this
// program does not know, and a page node whose page is gone (its stored ID changed, or its chunk
// stored under another ID). Loaded without it, the project would show other pages than the file holds
// (a lost settings object takes every holiday, a lost month-end function shifts the pages): every
// verb refuses it with the same line, which names what was skipped.
TEST_F(PwtToolVerbsTest, APartItsReadersSkipIsRefusedByEveryVerbAlike) {
  const std::string original = test::ReadFileText(folder / "kalender.pwt");
  const TDocument bytes(original.begin(), original.end());

  // The first Count stored strings Name with their last letter changed to Last.
  const auto renamed = [&](const std::string& name, char last, int count = 1) {
    std::string text = original;
    for (std::size_t at = 0; count-- > 0; ++at) {
      at = text.find("\xEF\xBB\xBF" + name, at);
      EXPECT_NE(at, std::string::npos) << name;
      if (at == std::string::npos) break;
      text[at + 3 + name.size() - 1] = last;
    }
    return text;
  };
  // The third page's settings: its caption "März" (a string: length 8, byte-order mark, UTF-8) and
  // right behind it its ID, 3, changed to 99.
  const auto pageID = [&] {
    const std::string record = std::string("\x08\0\0\0\xEF\xBB\xBFM\xC3\xA4rz\x03\0\0\0", 16);
    std::string text = original;
    const std::size_t at = text.find(record);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(record, at + 1), std::string::npos) << "one page named März";
    if (at != std::string::npos) text[at + 12] = 99;
    return text;
  };
  // The third page's chunk (the pages' chunk 273 holds a nested stream of chunks 272) stored as 273.
  const auto pageChunk = [&] {
    std::string text = original;
    for (std::size_t pos = kHeader; pos + kChunkHeader <= bytes.size();
         pos += static_cast<std::size_t>(WordAt(bytes, pos + 8))) {
      if (WordAt(bytes, pos + 4) != 273) continue;
      const std::vector<std::size_t> pages = NestedChunks(bytes, pos + kChunkHeader);
      EXPECT_EQ(pages.size(), 12u);
      if (pages.size() < 3) break;
      EXPECT_EQ(WordAt(bytes, pages[2] + 4), 272);
      text[pages[2] + 4] = static_cast<char>(273 & 0xFF);
      text[pages[2] + 5] = static_cast<char>(273 >> 8);
      break;
    }
    EXPECT_NE(text, original);
    return text;
  };
  const std::string pageGone = "das Strukturelement 2 (gezählt ab 0) nennt die Seite 3, die das Projekt nicht hat";
  const struct {
    const char* What;
    std::string Bytes;
    std::string Reason;
  } cases[] = {
      {"the project's settings object", renamed("TPrintWizardPageTemplateProjectProperties", 't'),
       "unbekannte Einstellungsklasse \"TPrintWizardPageTemplateProjectPropertiet\" wurde übersprungen"},
      {"the date function of the first page's grid", renamed("TCalendarDateFunctionMonthEnd", 'e'),
       "unbekannte Datumsfunktion \"TCalendarDateFunctionMonthEne\" wurde übersprungen"},
      {"the holidays' event tree", renamed("TCalendarStaticEventTree", 'X'),
       "Unbekannter Kalenderbaum \"TCalendarStaticEventTreX\" wurde übersprungen"},
      // Each tree's class is stored twice: in the list's entry and in the tree's own stream.
      {"both event trees: the first is said, and how many parts were skipped",
       renamed("TCalendarStaticEventTree", 'X', 4),
       "Unbekannter Kalenderbaum \"TCalendarStaticEventTreX\" wurde übersprungen (2 übersprungene Teile insgesamt)"},
      {"the third page's ID", pageID(), pageGone},
      {"the third page's chunk ID", pageChunk(), pageGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::ofstream(folder / "teil.pwt", std::ios::binary | std::ios::trunc) << c.Bytes;
    const std::string line = "pwttool: teil.pwt: not a readable calendar project: " + c.Reason + "\n";
    for (const std::string verb : {"dump teil.pwt", "layout teil.pwt bilder.qvs", "events teil.pwt 2026",
                                   "render teil.pwt bilder.qvs 2026-12-15 64x36 teil.png"}) {
      const test::TToolRun run = test::RunTool(folder, std::string(OST_PWTTOOL) + " " + verb);
      EXPECT_EQ(run.Status, 1) << verb;
      EXPECT_EQ(run.Out, "") << verb;
      EXPECT_EQ(run.Err, line) << verb;
    }
    EXPECT_FALSE(fs::exists(folder / "teil.png"));
  }
}

// Single bytes of the sample project changed all over it: the loader answers False only with a
// reason, and the verbs agree on every mutant, taking it (status 0) or refusing it with the same line
// that gives the loader's reason.
TEST_F(PwtToolVerbsTest, EveryVerbTakesOrRefusesAByteMutantAlike) {
  const std::string text = test::ReadFileText(folder / "kalender.pwt");
  const TDocument original(text.begin(), text.end());

  const TProgramModulesScope modules(TProgramModules::Pages);
  struct TLoaded {
    bool Whole;
    std::string Problem;
  };
  const auto load = [](const TDocument& bytes) {
    TMemoryStream memory;
    memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    memory.SetPosition(0);
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    // Whole: read, and nothing skipped by the readers either.
    const bool loaded = project->LoadFromStreamDefault(memory);
    const std::string problem = project->WholeDocumentProblem(loaded);
    return TLoaded{loaded && problem.empty(), problem};
  };
  std::vector<std::pair<TDocument, TLoaded>> refused, taken;
  // Every 151st byte (a prime, so the changes fall on every place of the words and strings), with a
  // low and a high bit flipped.
  for (std::size_t at = 0; at < original.size(); at += 151) {
    for (const std::uint8_t flip : {0x01, 0x40}) {
      TDocument bytes = original;
      bytes[at] ^= flip;
      const TLoaded loaded = load(bytes);
      EXPECT_EQ(loaded.Whole, loaded.Problem.empty()) << "byte " << at << " ^ " << int(flip) << ": " << loaded.Problem;
      (loaded.Whole ? taken : refused).emplace_back(std::move(bytes), loaded);
    }
  }
  EXPECT_GT(refused.size(), 100u);
  EXPECT_GT(taken.size(), 100u) << "texts and numbers change without damage to the layout";

  // Through the tools: a spread of both kinds.
  const auto check = [&](const std::vector<std::pair<TDocument, TLoaded>>& mutants, std::size_t count) {
    for (std::size_t i = 0; i < mutants.size(); i += std::max<std::size_t>(1, mutants.size() / count)) {
      const auto& [bytes, loaded] = mutants[i];
      std::ofstream(folder / "m.pwt", std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::string first;
      for (const std::string verb : {"dump m.pwt", "layout m.pwt bilder.qvs", "render m.pwt bilder.qvs 2026-06-15 32x18 m.png"}) {
        const test::TToolRun run = test::RunTool(folder, std::string(OST_PWTTOOL) + " " + verb);
        SCOPED_TRACE(verb + ": " + loaded.Problem);
        if (loaded.Whole) {
          EXPECT_EQ(run.Status, 0) << run.Err;
          continue;
        }
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.rfind("pwttool: m.pwt: not a readable calendar project: ", 0), 0u) << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        if (first.empty()) first = run.Err;
        EXPECT_EQ(run.Err, first) << "the verbs give different reasons";
      }
    }
  };
  check(refused, 12);
  check(taken, 4);
}

}  // namespace
}  // namespace ost
