/*
 * Tests the text helpers with tables of input and expected result: line counting, picking tokens
 * and lines, stripping control characters, parsing integers with a default, and a case-insensitive
 * search from a position. Each row's input goes into the failure message, so a failing row names
 * itself.
 */
#include <gtest/gtest.h>

#include "framework/TextTools.h"

namespace ost {
namespace {

TEST(TextToolsTest, CountLines) {
  struct Row {
    const char* text;
    int lines;
  } rows[] = {
      {"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\r\nb", 2}, {"a\r\nb\r\n", 2}, {"\r\n", 1}, {"\r\n\r\n", 2}, {"a\nb", 1},
  };
  // Only CR LF ends a line: "a\nb" counts 1. A trailing CR LF adds no line, so "a\r\nb\r\n" counts
  // 2, the same as "a\r\nb".
  for (const auto& r : rows) EXPECT_EQ(CountLines(r.text), r.lines) << '"' << r.text << '"';
}

TEST(TextToolsTest, LinesAndTokens) {
  struct Row {
    const char* text;
    const char* separator;
    int index;
    const char* token;
  } rows[] = {
      {"a;;b", ";", 2, "b"},  {"a;;b", ";", 1, ""},     {"a;;b", ";", 3, ""},   {"a;;b", ";", -1, ""},
      {"x--y--z", "--", 1, "y"}, {"x--y--z", "--", 2, "z"}, {"abc", ";", 0, "abc"}, {"", ";", 0, ""},
  };
  // Indexes are zero-based and empty fields count, so in "a;;b" index 1 is "" and index 2 is "b".
  // Index -1 and an index past the last token both give "".
  for (const auto& r : rows) EXPECT_EQ(GetToken(r.text, r.separator, r.index), r.token) << r.text << " " << r.index;
  EXPECT_EQ(GetLine("eins\r\nzwei\r\n", 1), "zwei");
  // GetLine takes index 1 for "zwei", but GetLineAt with 2 answers "": the two helpers are checked
  // on different indexes.
  EXPECT_EQ(GetLineAt("eins\r\nzwei\r\n", 2), "");
}

TEST(TextToolsTest, SmallHelpers) {
  std::string out = ">";
  // The result is appended to out, which keeps its ">". Tab, CR, LF and 0x1F are dropped, while
  // the multi-byte "ö" survives.
  StripControlChars("a\tb\r\nö\x1f", out);
  EXPECT_EQ(out, ">abö");
  EXPECT_EQ(IfThenText(true, "ja", "nein"), "ja");
  struct Row {
    const char* text;
    int value;
  } rows[] = {
      {"42", 42}, {" -7", -7}, {"+3", 3}, {"$FF", 255}, {"0x10", 16}, {"$FFFFFFFF", -1},
      {"2147483647", 2147483647}, {"2147483648", 99}, {"-2147483648", -2147483647 - 1}, {"", 99},
      {"12a", 99}, {"-", 99}, {"$", 99}, {"99999999999999999999", 99},
  };
  // "$FFFFFFFF" wraps to -1, but decimal "2147483648" is out of range and gives the default 99. So
  // do empty, partial and sign-only input.
  for (const auto& r : rows) EXPECT_EQ(StrToIntDefault(r.text, 99), r.value) << r.text;
}

TEST(TextToolsTest, PosTextFromAnswersTwoMoreThanThePosition) {
  EXPECT_EQ(PosTextFrom("BC", "abcabc", 1), 4) << "match at 2";
  EXPECT_EQ(PosTextFrom("BC", "abcabc", 3), 7) << "search from 3 finds the match at 5";
  EXPECT_EQ(PosTextFrom("ÄB", "xxäb", 1), 5) << "positions count characters, upper-casing is Unicode";
  EXPECT_EQ(PosTextFrom("Z", "abc", 1), 0);
  EXPECT_EQ(PosTextFrom("", "abc", 1), 0);
  EXPECT_EQ(PosTextFrom("A", "", 1), 0);
}

}  // namespace
}  // namespace ost
