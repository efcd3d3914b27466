/*
 * Tests TSimpleTranslation, which reads a language file into a line list, picks the section whose
 * header names a data file, and answers key lookups from that section, falling back to a default.
 * LoadFromFile or MergeFile must fill the file lines before LoadSection can find a section, and
 * until a section is loaded Translate answers only the default. Two loads of the same file can
 * share one line list (see the merge test), so the fixture clears that cache after each test and
 * the section test clears it after each case. Each test works in a fresh temporary folder that
 * TearDown removes.
 */
#include "framework/SimpleTranslation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/FakeLanguageAccess.h"

namespace ost {
namespace {

// Gives every test its own temporary folder and a helper that writes raw bytes into it.
class SimpleTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/ost-translation-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The trailing slash lets Write and the tests append plain file names.
    dir_ = std::string(pattern) + "/";
  }
  void TearDown() override {
    // Cleared before the folder goes, so no line list loaded by this test is still held when the
    // next test starts.
    ClearSimpleTranslationCache();
    std::filesystem::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + name;
    // Binary mode keeps the CR LF pairs and encoded bytes exactly as given, and trunc makes a
    // second Write under the same name replace the old content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  std::string dir_;
};

// Section x.fxp holds a key with a context, a blank line, a value with an encoded line break and
// an empty value, between two other sections that must not leak into it.
constexpr const char* kSections =
    "[other.fxp]\r\n"
    "Name=Andere\r\n"
    "[x.fxp]\r\n"
    "Name,Preset=Rot mit Kontext\r\n"
    "\r\n"
    "Text=eins#13#10zwei\r\n"
    "Leer=\r\n"
    "[y.fxp]\r\n"
    "Name=Gelb\r\n";

// Each case rewrites only the x.fxp header, then loads that section and looks up one key with "-"
// as the default, so "-" means not found.
TEST_F(SimpleTranslationTest, LoadsTheSectionOfTheDataFileByItsNamePart) {
  struct Case {
    const char* header;  // how the file writes the section header of x.fxp
    const char* dataFile;
    bool stripContexts;
    int lines;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"[x.fxp]", "/any/folder/x.fxp", true, 3, "Name", "Rot mit Kontext"},  // folder is ignored
      {"[X.FXP]", "x.fxp", true, 3, "name", "Rot mit Kontext"},              // header and key in any case
      {"[x.fxp]", "x.fxp", false, 3, "Name", "-"},                           // context kept: not found
      {"[x.fxp]", "x.fxp", false, 3, "Name,Preset", "Rot mit Kontext"},      // ...but under key,context
      {"[x.fxp]", "x.fxp", true, 3, "Text", "eins\r\nzwei"},                 // encoded line break
      {"[x.fxp]", "x.fxp", true, 3, "Leer", "-"},                            // empty value: default
      {"[x.fxp]", "x.fxp", true, 3, "Fehlt", "-"},                           // missing key: default
      {"[x.fxp]", "x.fxp", true, 3, "Gelb", "-"},                            // next section not included
  };
  for (const Case& c : cases) {
    std::string text = kSections;
    // 7 is the length of "[x.fxp]", so exactly the original header is replaced.
    text.replace(text.find("[x.fxp]"), 7, c.header);
    TSimpleTranslation translation;
    ASSERT_TRUE(translation.LoadFromFile(Write("sections.txt", text), false, false));
    // Only the name part of the data file is matched, so "/any/folder/x.fxp" still finds the
    // section.
    ASSERT_TRUE(translation.LoadSection(c.dataFile, false, c.stripContexts, false)) << c.header;
    // Three lines, not four: the blank line inside the section is not kept.
    EXPECT_EQ(translation.SectionLines()->GetCount(), c.lines) << c.header;
    EXPECT_EQ(translation.Translate(c.key, "-"), c.expected) << c.header << " " << c.key;
    // Every case writes sections.txt under the same name, so without this clear the next case
    // could get the list loaded for the previous header.
    ClearSimpleTranslationCache();
  }
}

TEST_F(SimpleTranslationTest, DefaultsAndMissingSections) {
  TSimpleTranslation translation;
  // No section loaded: the default comes back as it is.
  EXPECT_EQ(translation.Translate("Name", "a#13#10b"), "a#13#10b");
  // No file has been loaded, so there are no lines to search.
  EXPECT_FALSE(translation.LoadSection("x.fxp", false, true, false));  // no file lines
  ASSERT_TRUE(translation.LoadFromFile(Write("sections.txt", kSections), false, false));
  EXPECT_FALSE(translation.LoadSection("z.fxp", false, true, false));  // no such header
  // A failed LoadSection leaves no section lines.
  EXPECT_EQ(translation.SectionLines(), nullptr);
  ASSERT_TRUE(translation.LoadSection("x.fxp", false, true, false));
  // A default is expanded like a value.
  EXPECT_EQ(translation.Translate("Fehlt", "a#13#10b"), "a\r\nb");
  std::string text = "unverändert";
  // A missing key leaves the text as it was; a found key at the next call replaces it.
  translation.TranslateText("Fehlt", text);
  EXPECT_EQ(text, "unverändert");
  translation.TranslateText("Name", text);
  EXPECT_EQ(text, "Rot mit Kontext");
  // A section of nothing but empty lines counts as missing.
  ASSERT_TRUE(translation.LoadFromFile(Write("empty.txt", "[x.fxp]\r\n\r\n[y.fxp]\r\nName=Gelb\r\n"), false, false));
  EXPECT_FALSE(translation.LoadSection("x.fxp", false, true, false));
}

// Per the cases, the context runs from the first "," up to the first "="; a "," after the "="
// belongs to the value, and a line without "=" is all key. For example "Name,a,b=x=y" gives key
// "Name", context "a,b" and value "x=y".
TEST_F(SimpleTranslationTest, RemoveContextAndSplitLine) {
  struct Case {
    const char *line, *withoutContext, *key, *value, *context;
  };
  const Case cases[] = {
      {"Name,Preset=Rot", "Name=Rot", "Name", "Rot", "Preset"},
      {"Name=Rot, Blau", "Name=Rot, Blau", "Name", "Rot, Blau", ""},  // comma after "=" is value
      {"Name,a,b=x=y", "Name=x=y", "Name", "x=y", "a,b"},             // first "," and first "="
      {"ohne Gleichheitszeichen, aber", "ohne Gleichheitszeichen, aber", "ohne Gleichheitszeichen, aber", "", ""},
      {"=leer", "=leer", "", "leer", ""},
  };
  TSimpleTranslation translation;
  for (const Case& c : cases) {
    EXPECT_EQ(translation.RemoveContext(c.line), c.withoutContext) << c.line;
    // Starting from "?" shows that SplitLine sets all three outputs, empty ones included.
    std::string key = "?", value = "?", context = "?";
    translation.SplitLine(c.line, key, value, context);
    EXPECT_EQ(key, c.key) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
    EXPECT_EQ(context, c.context) << c.line;
  }
}

// The same section in four encodings must decode to the same UTF-8 value.
TEST_F(SimpleTranslationTest, DecodesTheFileByItsByteOrderMark) {
  struct Case {
    const char* what;
    std::string bytes;  // "[x.fxp]" CR LF "Name=Bär" in the file's encoding
  };
  const Case cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF[x.fxp]\r\nName=B\xC3\xA4r"},
      {"ANSI code page", "[x.fxp]\r\nName=B\xE4r"},
      {"UTF-16 LE", std::string("\xFF\xFE[\0x\0.\0f\0x\0p\0]\0\r\0\n\0N\0a\0m\0e\0=\0B\0\xE4\0r\0", 36)},
      {"UTF-16 BE, odd last byte", std::string("\xFE\xFF\0[\0x\0.\0f\0x\0p\0]\0\r\0\n\0N\0a\0m\0e\0=\0B\0\xE4\0r!", 37)},
  };
  for (const Case& c : cases) {
    TSimpleTranslation translation;
    // Each case gets its own file name from its index, because the loop never clears the cache and
    // a shared name could answer a later case with an earlier case's lines.
    ASSERT_TRUE(translation.LoadFromFile(Write(std::string("enc-") + std::to_string(&c - cases) + ".txt", c.bytes),
                                         false, false))
        << c.what;
    ASSERT_TRUE(translation.LoadSection("x.fxp", false, true, false)) << c.what;
    EXPECT_EQ(translation.Translate("Name", "-"), "B\xC3\xA4r") << c.what;
  }
}

// A missing file, a folder, a FIFO and an empty name must each fail without leaving lines behind.
TEST_F(SimpleTranslationTest, FilesThatCannotBeReadAnswerFalse) {
  mkdir((dir_ + "folder.txt").c_str(), 0700);
  // A FIFO is not a regular file; this test finishes only if the load rejects it instead of
  // waiting for a writer.
  mkfifo((dir_ + "pipe.txt").c_str(), 0600);
  const std::string cases[] = {dir_ + "missing.txt", dir_ + "folder.txt", dir_ + "pipe.txt", ""};
  for (const std::string& name : cases) {
    TSimpleTranslation translation;
    // A good load first, so that the next check proves a failed load also drops the earlier lines.
    ASSERT_TRUE(translation.LoadFromFile(Write("good.txt", kSections), false, false));
    EXPECT_FALSE(translation.LoadFromFile(name, false, false)) << name;
    EXPECT_EQ(translation.FileLines(), nullptr) << name;  // a failed load leaves no file lines
    EXPECT_FALSE(translation.LoadSection(name, false, true, true)) << name;
    EXPECT_FALSE(translation.MergeFile(name, 0, false, false)) << name;
  }
  // Without a language access no name resolves.
  TSimpleTranslation translation;
  // The file exists, so the failure below comes only from the missing language access.
  Write("bitmapfx.deu", kSections);
  EXPECT_FALSE(translation.LoadFromFile(dir_ + "bitmapfx", true, false));
}

// Merging into a list that other instances share must copy it, not change it in place.
TEST_F(SimpleTranslationTest, MergeLeavesTheCachedListToItsOtherHolders) {
  const std::string first = Write("first.txt", "[x.fxp]\r\nName=Eins\r\n");
  const std::string second = Write("second.txt", "[y.fxp]\r\nName=Zwei\r\n");
  auto merging = std::make_unique<TSimpleTranslation>();
  TSimpleTranslation holder;
  ASSERT_TRUE(merging->LoadFromFile(first, false, false));
  ASSERT_TRUE(holder.LoadFromFile(first, false, false));
  EXPECT_EQ(merging->FileLines(), holder.FileLines());  // one cached list
  EXPECT_EQ(holder.FileName(), first);

  // Both instances hold one cached list here, so this first merge is the one that must not change
  // the holder's lines.
  ASSERT_TRUE(merging->MergeFile(second, 0, false, false));
  ASSERT_TRUE(merging->MergeFile(second, 0, false, false));  // a second merge into its own list
  // The merged list no longer stands for a single file, so it has no file name.
  EXPECT_TRUE(merging->FileName().empty());
  // 6 = the 2 lines of first.txt + 2 × the 2 lines of second.txt.
  EXPECT_EQ(merging->FileLines()->GetCount(), 6);
  ASSERT_TRUE(merging->LoadSection("y.fxp", false, true, false));
  EXPECT_EQ(merging->Translate("Name", "-"), "Zwei");
  // The merging instance lets go of its lines; the holder's list is still whole and unchanged.
  merging.reset();
  ASSERT_EQ(holder.FileLines()->GetCount(), 2);
  EXPECT_EQ(holder.FileLines()->GetText(), "[x.fxp]\r\nName=Eins\r\n");
  // The y.fxp section exists only in the merging instance's copy.
  EXPECT_FALSE(holder.LoadSection("y.fxp", false, true, false));

  // The cache kept no merged content: the file is read from disk again.
  Write("first.txt", "[x.fxp]\r\nName=Neu\r\n");
  TSimpleTranslation reader;
  ASSERT_TRUE(reader.LoadFromFile(first, false, false));
  EXPECT_NE(reader.FileLines(), holder.FileLines());
  ASSERT_TRUE(reader.LoadSection("x.fxp", false, true, false));
  EXPECT_EQ(reader.Translate("Name", "-"), "Neu");
  // The holder keeps the lines it loaded before the file was rewritten.
  ASSERT_TRUE(holder.LoadSection("x.fxp", false, true, false));
  EXPECT_EQ(holder.Translate("Name", "-"), "Eins");
}

// MergeFile into an instance without lines acts as a plain load, and SetFileLines either adopts a
// list or copies one.
TEST_F(SimpleTranslationTest, MergeIntoAnEmptyInstanceAndAdoptedLines) {
  TSimpleTranslation translation;
  ASSERT_TRUE(translation.MergeFile(Write("a.txt", "[x.fxp]\r\nName=A\r\n"), 0, false, false));
  EXPECT_EQ(translation.FileLines()->GetCount(), 2);
  auto lines = std::make_unique<TStringList>();
  lines->SetText("[x.fxp]\r\nName=Eigen\r\n");
  // The unique_ptr overload takes over this list; the merge below adds to it.
  translation.SetFileLines(std::move(lines));
  ASSERT_TRUE(translation.MergeFile(Write("b.txt", "[y.fxp]\r\nName=B\r\n"), 0, false, false));
  ASSERT_TRUE(translation.LoadSection("x.fxp", false, true, false));
  EXPECT_EQ(translation.Translate("Name", "-"), "Eigen");
  TStringList copied;
  copied.SetText("[x.fxp]\r\nName=Kopie\r\n");
  // The const reference overload copies, so clearing the source afterwards leaves the
  // translation's lines whole.
  translation.SetFileLines(copied);
  copied.Clear();
  ASSERT_TRUE(translation.LoadSection("x.fxp", false, true, false));
  EXPECT_EQ(translation.Translate("Name", "-"), "Kopie");
}

// A language file named after the data file and lying beside it replaces the section from the
// merged file.
TEST_F(SimpleTranslationTest, OwnLanguageFileBesideTheDataFileComesFirst) {
  test::TLanguageAccessScope language(dir_ + "lang/");
  std::filesystem::create_directory(dir_ + "lang");
  Write("lang/bitmapfx.deu", kSections);
  const std::string own = Write("y.fxp.deu", "Zeta=Z\r\nName=Eigene Datei\r\nalpha=A\r\n");
  TSimpleTranslation translation;
  // With the language access set, the name resolves to lang/bitmapfx.deu; only that file holds the
  // x.fxp and y.fxp sections used below.
  ASSERT_TRUE(translation.MergeFile("bitmapfx", 0, true, true));
  // Beside y.fxp there is a language file: it is the section, sorted.
  ASSERT_TRUE(translation.LoadSection(dir_ + "y.fxp", true, true, true));
  EXPECT_EQ(translation.Translate("Name", "-"), "Eigene Datei");
  // The own file's lines are sorted without regard to case: alpha, Name, Zeta.
  EXPECT_EQ(translation.SectionLines()->GetText(), "alpha=A\r\nName=Eigene Datei\r\nZeta=Z\r\n");
  // Beside x.fxp there is none: the section of the merged file is taken.
  ASSERT_TRUE(translation.LoadSection(dir_ + "x.fxp", true, true, true));
  EXPECT_EQ(translation.Translate("Name", "-"), "Rot mit Kontext");
  std::filesystem::remove(own);
  // Once the own file is gone, y.fxp again takes its section from the merged file.
  ASSERT_TRUE(translation.LoadSection(dir_ + "y.fxp", true, true, true));
  EXPECT_EQ(translation.Translate("Name", "-"), "Gelb");
}

}  // namespace
}  // namespace ost
