// German hyphenation: the bucket hash, Liang's method on a small hand-made pattern resource (break
// points worked out by hand from the patterns), damaged resources, the long-word bound, and the
// program's own German patterns on words whose division every dictionary gives, and against pyphen
// over the same patterns on words with umlauts and "ß".
#include "pages/Hyphenation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ToolRun.h"

namespace ost {
namespace {

// A resource of the stored layout: counts, then one block per Split-sized run of buckets.
std::vector<std::uint8_t> MakeResource(const std::vector<std::string>& patterns, int bucketsPerBlock = 4096) {
  // Patterns are grouped by the low 12 bits of their hash, which gives 4096 buckets.
  std::map<int, std::vector<std::string>> buckets;
  for (const std::string& p : patterns) buckets[HyphenationHash(p) & 0xFFF].push_back(p);
  // The layout starts with a count table of one byte per bucket, holding the number of patterns in
  // that bucket.
  std::vector<std::uint8_t> out(4096, 0);
  for (const auto& [bucket, list] : buckets) out[bucket] = static_cast<std::uint8_t>(list.size());
  // Each block covers up to bucketsPerBlock buckets. With 1000 that gives four full blocks and one
  // of 96 buckets; with 1 it gives 4096 one-bucket blocks.
  for (int first = 0; first < 4096; first += bucketsPerBlock) {
    std::vector<std::uint8_t> block;
    for (int b = first; b < first + bucketsPerBlock && b < 4096; ++b) {
      if (!buckets.count(b)) continue;
      for (const std::string& p : buckets[b]) {
        int letters = 0;
        // The stored letter count is every byte that is not a level digit 1 to 9. For "lm2n" it is
        // 3, and for "ä1ß" it is 4, because each umlaut byte counts.
        for (char c : p) letters += (c < '1' || c > '9');
        block.push_back(static_cast<std::uint8_t>(letters));
        block.insert(block.end(), p.begin(), p.end());
      }
    }
    const int count = std::min(bucketsPerBlock, 4096 - first);
    // The block header holds the block's byte size and then its bucket count, each as a 16-bit
    // little-endian value, followed by the pattern bytes.
    out.push_back(static_cast<std::uint8_t>(block.size()));
    out.push_back(static_cast<std::uint8_t>(block.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(count));
    out.push_back(static_cast<std::uint8_t>(count >> 8));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

// Each pattern is built to exercise one rule of the cases below: odd and even levels, a boundary
// dot, and two-byte UTF-8 letters.
const std::vector<std::string> kPatterns = {"c1d", "f3g", "m1n", "lm2n", ".qr1s", "uv1", "2xy", "ä1ß", "1öx"};

// Puts a '-' before each byte whose point is set, so a point means a break before that byte; the
// check also requires one point per byte.
std::string Mark(const THyphenationPatterns& table, const std::string& word) {
  const std::vector<bool> points = table.FindBreakPoints(word);
  EXPECT_EQ(points.size(), word.size());
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) out += std::string(points[i] ? "-" : "") + word[i];
  return out;
}

// Digits 1 to 9 are skipped, so "a1b2c9" hashes like "abc". Empty or digits-only text leaves the
// start value 0xFFFF, while '0' is hashed as an ordinary character.
TEST(HyphenationTest, BucketHashSkipsLevelDigits) {
  struct TCase {
    const char* text;
    std::uint16_t hash;
    const char* why;
  };
  const TCase cases[] = {
      {"abc", 0x61DA, "the stated check value"},
      {"a1b2c9", 0x61DA, "level digits take no part"},
      {"", 0xFFFF, "the initial value, no final exclusive-or"},
      {"123456789", 0xFFFF, "digits only hash like nothing"},
      {"0", 0x3E04, "0 is no level digit"},
  };
  for (const TCase& c : cases) EXPECT_EQ(HyphenationHash(c.text), c.hash) << c.why;
}

TEST(HyphenationTest, LiangLevelsOnHandMadePatterns) {
  // The same patterns are loaded with one block, with five blocks, and with one block per bucket,
  // and every layout must give the same result.
  for (int split : {4096, 1000, 1}) {
    THyphenationPatterns table;
    const auto resource = MakeResource(kPatterns, split);
    ASSERT_TRUE(table.Load(resource.data(), resource.size())) << split;
    EXPECT_EQ(table.PatternCount(), kPatterns.size());
    // Lookup is by the letters alone and answers the stored pattern with its digits; "lm" is only
    // a prefix and finds nothing.
    EXPECT_EQ(table.FindPattern("lmn"), "lm2n");
    EXPECT_EQ(table.FindPattern("lm"), "");
    EXPECT_EQ(table.FindPattern(".qrs"), ".qr1s");
    struct TCase {
      const char* word;
      const char* marked;
      const char* why;
    };
    // For "klmnop", "m1n" puts level 1 between m and n and "lm2n" puts level 2 there. The higher
    // level wins and is even, so there is no break.
    const TCase cases[] = {
        {"abcdefgh", "abc-def-gh", "odd levels inside the word"},
        {"ABCDEFGH", "ABC-DEF-GH", "upper case matches like lower case"},
        {"xcdx", "xc-dx", "two letters on either side are enough"},
        {"cdxx", "cdxx", "never after the first letter"},
        {"xxfg", "xxfg", "never before the last letter"},
        {"klmnop", "klmnop", "the even level of the longer pattern wins"},
        {"xmnx", "xm-nx", "the odd level alone"},
        {"qrst", "qr-st", "a pattern with the word boundary at the start"},
        {"xqrst", "xqrst", "a boundary pattern does not match inside"},
        {"xxuvxx", "xxuv-xx", "a level after the pattern's last letter"},
        {"aaxyaa", "aaxyaa", "an even level before the pattern is no break"},
        {"xxäßxx", "xxä-ßxx", "a UTF-8 pattern breaks between two-byte letters"},
        {"xxÄßxx", "xxÄ-ßxx", "umlauts match in upper case too"},
        {"aaöxa", "aa-öxa", "a level before a two-byte letter"},
        {"äöxab", "äöxab", "two letters, not two bytes, stay at the start"},
        {"xaaäß", "xaaäß", "two letters, not two bytes, stay at the end"},
        {"xxa\xC3", "xxa\xC3", "a byte that is no UTF-8 matches nothing and counts as a letter"},
        {"c", "c", "too short"},
        {"", "", "empty"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Mark(table, c.word), c.marked) << c.why;
  }
}

TEST(HyphenationTest, LongWordsGetNoPointsAndNeverOverrun) {
  const auto resource = MakeResource(kPatterns);
  THyphenationPatterns table;
  ASSERT_TRUE(table.Load(resource.data(), resource.size()));
  std::string word;
  while (word.size() < kHyphenationMaxWordLength) word += "abcdefgh";
  // The word is exactly the length bound, built from repeats of "abcdefgh", so breaks fall after
  // every "abc" and "def".
  word.resize(kHyphenationMaxWordLength);
  const std::vector<bool> longest = table.FindBreakPoints(word);
  // "...abc-def-gh...": the last "d" stands two letters before the end and still gets its point.
  EXPECT_TRUE(longest[3] && longest[6] && longest[kHyphenationMaxWordLength - 2]);
  // One byte past the bound or more, the answer still has one entry per byte, but none is set.
  for (std::size_t extra : {1u, 2u, 3u, 1000u}) {
    const std::string longer = word + std::string(extra, 'a');
    const std::vector<bool> points = table.FindBreakPoints(longer);
    ASSERT_EQ(points.size(), longer.size());
    EXPECT_EQ(std::count(points.begin(), points.end(), true), 0) << extra;
  }
}

TEST(HyphenationTest, DamagedResourcesLoadNothing) {
  // Five blocks are used so that damage can fall in the counts, in a block header, or in the last
  // block.
  const auto good = MakeResource(kPatterns, 1000);
  struct TCase {
    std::vector<std::uint8_t> bytes;
    const char* why;
  };
  std::vector<TCase> cases;
  cases.push_back({std::vector<std::uint8_t>(good.begin(), good.begin() + 4095), "counts cut short"});
  cases.push_back({std::vector<std::uint8_t>(good.begin(), good.end() - 1), "last block cut short"});
  cases.push_back({std::vector<std::uint8_t>(good.begin(), good.begin() + 4096), "counts without blocks"});
  auto tooMany = good;
  // Sets the first block's bucket count to 0x7FFF, little-endian, in the two bytes after its size.
  tooMany[4096 + 2] = 0xFF;
  tooMany[4096 + 3] = 0x7F;
  cases.push_back({tooMany, "blocks claiming more than 4096 buckets"});
  // Every non-empty bucket claims 200 patterns, more than its block holds.
  auto overCount = good;
  for (int b = 0; b < 4096; ++b)
    if (overCount[b]) overCount[b] = 200;
  cases.push_back({overCount, "counts holding more patterns than the block"});
  for (const TCase& c : cases) {
    THyphenationPatterns table;
    EXPECT_FALSE(table.Load(c.bytes.data(), c.bytes.size())) << c.why;
    EXPECT_FALSE(table.IsLoaded()) << c.why;
    // A refused load leaves the table empty, so lookups find nothing and words get no points.
    EXPECT_EQ(table.FindPattern("cd"), "") << c.why;
    EXPECT_EQ(Mark(table, "abcdefgh"), "abcdefgh") << c.why;
  }
  // Every prefix either loads or is refused; none reads past its end (the sanitizers watch).
  for (std::size_t size = 0; size <= good.size(); ++size) {
    // Each prefix from zero bytes to the whole resource is loaded; the outcome is not checked.
    THyphenationPatterns table;
    table.Load(good.data(), size);
  }
}

TEST(HyphenationTest, ProgramPatternsDivideGermanWords) {
  ASSERT_NE(GermanHyphenation(), nullptr);
  // The German table must hold more than 5000 patterns.
  EXPECT_GT(GermanHyphenation()->PatternCount(), 5000u);
  struct TCase {
    const char* word;
    const char* marked;
  };
  // Capitals and umlauts divide like lower case; "Ab" is too short to divide.
  const TCase cases[] = {
      {"Kalender", "Ka-len-der"},
      {"Geburtstag", "Ge-burts-tag"},
      {"Weihnachten", "Weih-nach-ten"},
      {"KALENDER", "KA-LEN-DER"},
      {"Pfingstmontag", "Pfingst-mon-tag"},
      {"Straßenbahn", "Stra-ßen-bahn"},
      {"Kapitän", "Ka-pi-tän"},
      {"ÜBUNGSÜBERSICHT", "ÜBUNGS-ÜBER-SICHT"},
      {"Ab", "Ab"},
  };
  for (const TCase& c : cases) EXPECT_EQ(HyphenateGerman(c.word), c.marked);
  // Break points of UTF-8 words fall only on character starts.
  const std::string word = "Übungsübersicht";
  const std::vector<bool> points = GermanBreakPoints(word);
  for (std::size_t b = 0; b < word.size(); ++b) {
    if (points[b]) {
      // A byte of the form 10xxxxxx continues a UTF-8 character, so no break point may fall on
      // one.
      EXPECT_NE(static_cast<std::uint8_t>(word[b]) & 0xC0, 0x80) << b;
    }
  }
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// Words whose German division turns on umlauts and "ß", in both letter cases and as compounds.
const char* const kGermanWords[] = {
    "Straßen",   "Kapitän",      "Größe",        "Müllabfuhr",     "Äpfel",        "ÖSTERREICH",
    "Bäckerei",  "Fußgängerübergänge", "Übungsübersicht", "Glückwünsche", "Geburtstagsgrüße",
    "Schlüssel", "Führerschein", "Überraschung", "Gemüsesuppe",    "Mädchen",      "Bürgermeister",
    "Maßstäbe",  "Frühstück",    "Rückenschmerzen", "Weißwürste", "Flüßchen",     "Öffnungszeiten",
    "Zuckerstraße", "Kräuterbutter", "Sträuße",  "Häuschen",       "Jubiläum",     "Süßigkeiten",
    "Tanzstunde", "Kalenderblätter", "Großmütter", "Ärztekammer",  "Ölwechsel",    "Übergrößen",
};

TEST(HyphenationTest, AgreesWithPyphenOverTheSamePatterns) {
  const std::filesystem::path python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "no /usr/bin/python3 for pyphen";
  // Each argument is wrapped in single quotes for the shell: the script, the tools directory, the
  // pattern file and then each word.
  std::string command = python.string() + " '" + OST_TEST_DATA_DIR + "/pages/pyphen_hyphenate.py' '" +
                        OST_TOOLS_DIR + "' '" + OST_HYPHEN_PATTERNS_FILE + "'";
  for (const char* word : kGermanWords) command += std::string(" '") + word + "'";
  const test::TToolRun run = test::RunTool(std::filesystem::temp_directory_path(), command);
  // Exit status 2 skips the test with the script's error output as the message; any other non-zero
  // status fails it.
  if (run.Status == 2) GTEST_SKIP() << run.Err;
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::istringstream lines(run.Out);
  std::string expected;
  // The script answers one line per word, in the order given, and each must equal the program's
  // own division.
  for (const char* word : kGermanWords) {
    ASSERT_TRUE(std::getline(lines, expected)) << word;
    EXPECT_EQ(HyphenateGerman(word), expected) << word;
  }
}

}  // namespace
}  // namespace ost
