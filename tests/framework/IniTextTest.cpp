/*
 * Tests reading keys from INI text held in memory. Section and key names match regardless of case,
 * and the first occurrence of a key wins. Comment lines, lines without '=' and keys before any
 * section are not found. A second test feeds damaged text and expects whatever well-formed entries
 * it still holds.
 */
#include "framework/IniText.h"

#include <gtest/gtest.h>

namespace ost {
namespace {

TEST(IniTextTest, ReadsKeysOfSections) {
  // Lines may end in CRLF, LF or a lone CR: "l" is found only if the CR after "no equals sign"
  // ends that line. Keys and values are trimmed and split at the first '='.
  const TIniText ini(
      "\xEF\xBB\xBF"
      "top=ignored\r\n"
      "[Frame]\r\n"
      " lt = corner.png \r\n"
      "; t=comment.png\n"
      "# b=comment.png\n"
      "no equals sign\r"
      "l=a=b.png\n"
      "LT=second.png\n"
      "empty=\n"
      "[other]\n"
      "t=other.png",
      "frame.ini");
  // "-" is the default ReadString answers when a key is not found, so it marks absent keys in the
  // table.
  struct Case {
    const char *section, *key, *value;
    bool exists;
  };
  const Case cases[] = {
      {"Frame", "lt", "corner.png", true},   {"frame", "LT", "corner.png", true},  // first one counts, any case
      {"Frame", "t", "-", false},            {"Frame", "b", "-", false},           // comments
      {"Frame", "l", "a=b.png", true},       {"Frame", "empty", "", true},
      {"other", "t", "other.png", true},     {"", "top", "-", false},              // no section yet
      {"Frame", "no equals sign", "-", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, "-"), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(ini.ValueExists(c.section, c.key), c.exists) << c.section << "/" << c.key;
  }
  EXPECT_EQ(ini.FileName(), "frame.ini");
}

TEST(IniTextTest, DamagedTextGivesWhatItHolds) {
  static constexpr char kText[] = "[Frame\n[\n]\n=x\n[Frame]\nt=\0p.png\n";
  // The length is passed so the embedded NUL stays in the text; subtracting one drops only the
  // terminator.
  const TIniText ini(std::string_view(kText, sizeof kText - 1));
  EXPECT_EQ(ini.ReadString("Frame", "t", "-"), std::string("\0p.png", 6));
  EXPECT_FALSE(ini.ValueExists("Frame", ""));
  // Empty text and a lone "[" hold nothing, so the default comes back.
  EXPECT_EQ(TIniText("").ReadString("Frame", "t", "-"), "-");
  EXPECT_EQ(TIniText("[").ReadString("Frame", "t", "-"), "-");
}

}  // namespace
}  // namespace ost
