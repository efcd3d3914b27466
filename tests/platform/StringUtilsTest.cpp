/*
 * Tests check that SameText, CompareText and FoldCase agree on Unicode case-insensitive equality.
 * They check that UpperCase and LowerCase map several scripts and pass invalid UTF-8 bytes through
 * unchanged. They also check that CompareText stays a consistent order over mixed and invalid
 * input, and that registered classes are found by name regardless of case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/Object.h"
#include "platform/StringUtils.h"

namespace ost {
namespace {

// One pair of strings, whether they should count as equal ignoring case, and the reason printed
// when a check fails.
struct CaseRow {
  const char* a;
  const char* b;
  bool same;
  const char* why;
};

TEST(StringUtilsTest, SameTextFoldsUnicodeCase) {
  const CaseRow rows[] = {
      {"Abc", "aBC", true, "ASCII"},
      {"Äpfel", "äPFEL", true, "Latin-1 umlaut"},
      {"STRASSE", "straße", false, "sharp s has no one-to-one upper case"},
      {"ẞ", "ß", true, "capital sharp s folds to the sharp s"},
      {"ΣΊΣΥΦΟΣ", "σίσυφος", true, "Greek"},
      {"σ", "ς", true, "final sigma folds like sigma"},
      {"ДОМ", "дом", true, "Cyrillic"},
      {"𐐀", "𐐨", true, "Deseret, outside the BMP"},
      {"Ⓐ", "ⓐ", true, "circled letters"},
      {"abc", "abd", false, "different letters"},
      {"abc", "ab", false, "prefix"},
      {"", "", true, "empty"},
  };
  // Each row is checked three ways, so a disagreement between any two of the helpers shows up on
  // the same row.
  for (const auto& r : rows) {
    EXPECT_EQ(SameText(r.a, r.b), r.same) << r.why;
    EXPECT_EQ(CompareText(r.a, r.b) == 0, r.same) << r.why;
    EXPECT_EQ(FoldCase(r.a) == FoldCase(r.b), r.same) << r.why << ": FoldCase agrees with SameText";
  }
}

TEST(StringUtilsTest, UpperAndLowerCaseMapEveryScriptAndKeepInvalidBytes) {
  EXPECT_EQ(UpperCase("grüße, ωμέγα, жук"), "GRÜßE, ΩΜΈΓΑ, ЖУК");
  EXPECT_EQ(LowerCase("GRÜSSE Ω ЖУК ÀÉÎ"), "grüsse ω жук àéî");
  EXPECT_EQ(LowerCase("İ"), "i") << "the simple mapping, one code point to one";
  EXPECT_EQ(UpperCase("ᾳ"), "ᾼ") << "ypogegrammeni letters upper-case to their title case";
  const std::string invalid = "a\xFF\xC3(b";
  EXPECT_EQ(UpperCase(invalid), "A\xFF\xC3(B");
  EXPECT_EQ(CodePointCount("aä€𐐀"), 4u);
  // Offset in bytes of code point index 2: 'a' takes one byte and 'ä' two, so the third code point
  // starts at byte 3.
  EXPECT_EQ(CodePointOffset("aä€𐐀", 2), 3u);
}

TEST(StringUtilsTest, CompareTextIsATotalOrderAlsoOverInvalidBytes) {
  std::vector<std::string> words = {"b", "Ä", "a", "\xFF", "B", "ä", "z", "\xC3", "", "é", "E"};
  // std::sort needs a consistent ordering, so sorting this mix of accented, upper-case, empty and
  // invalid-byte strings with CompareText is part of what is tested.
  std::sort(words.begin(), words.end(), [](const std::string& x, const std::string& y) { return CompareText(x, y) < 0; });
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    EXPECT_LE(CompareText(words[i], words[i + 1]), 0);
    EXPECT_GE(CompareText(words[i + 1], words[i]), 0) << "antisymmetric";
  }
  EXPECT_LT(CompareText("a", "B"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_LT(CompareStr("B", "a"), 0) << "case-sensitive order is the code point order";
}

class TSomeClassName : public TObject {
  OST_CLASS(TSomeClassName, TObject)
};

TEST(StringUtilsTest, ClassNamesCompareThroughTheSameHelper) {
  EXPECT_TRUE(TSomeClassName::StaticClass()->ClassNameIs("tsomeclassname"));
  // The class name matches under any case, both through ClassNameIs before registration and
  // through GetClass after it.
  RegisterClass(TSomeClassName::StaticClass());
  EXPECT_EQ(GetClass("TSOMECLASSNAME"), TSomeClassName::StaticClass());
  // Unregistering leaves the lookup returning nullptr, so no entry from this test stays in the
  // registry.
  UnRegisterClass(TSomeClassName::StaticClass());
  EXPECT_EQ(GetClass("TSomeClassName"), nullptr);
}

}  // namespace
}  // namespace ost
