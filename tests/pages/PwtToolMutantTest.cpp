// The sample calendar project as pwttool writes it, mutated where its structure lies: the project
// loader takes a mutant only when it is the project as written, and pwttool lists only that one,
// refusing every other with one line that names the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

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
    return project->LoadFromStreamDefault(memory);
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

}  // namespace
}  // namespace ost
