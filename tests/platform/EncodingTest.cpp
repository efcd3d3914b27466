/*
 * Tests conversions between Windows-1252, UTF-8 and UTF-16, how invalid UTF-8 is found and
 * replaced, and how code points are counted.
 */
#include <gtest/gtest.h>

#include "platform/Encoding.h"

namespace ost {
namespace {

TEST(EncodingTest, Windows1252MapsItsHighBytes) {
  struct {
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {"abc", "abc"},
      {"\xE4\xF6\xFC\xDF", "äöüß"},
      {"\x80", "€"},
      {"\x9F", "Ÿ"},
      {"\x81", "\xC2\x81"},  // unassigned: the C1 control of the same value
      {"\xA0\xFF", "\xC2\xA0ÿ"},
  };
  // Each case is converted both ways, so Utf8ToAnsi must give back exactly the bytes it started
  // from; the unassigned 0x81 keeps its value as U+0081.
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
  }
  // Each missing code point becomes one '?', so the four-byte 𝄞 gives one mark, not four.
  EXPECT_EQ(Utf8ToAnsi("Ω𝄞"), "??") << "code points the page lacks";
}

TEST(EncodingTest, Utf16RoundTripsAndReplacesWhatCannotBeKept) {
  EXPECT_EQ(Utf8ToUtf16("Ä𝄞"), (std::u16string{0x00C4, 0xD834, 0xDD1E}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0x00C4, 0xD834, 0xDD1E}), "Ä𝄞");
  // A high surrogate with no low one after it becomes U+FFFD, and the 'a' after it is kept.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD834, u'a'}), "\xEF\xBF\xBD" "a") << "a lone surrogate";
  // The overlong C0 AF is not decoded; each of its bytes becomes its own U+FFFD.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD})) << "an overlong form";
}

TEST(EncodingTest, InvalidUtf8IsFoundAndReplaced) {
  struct {
    const char* text;
    bool valid;
    const char* sanitized;
  } cases[] = {
      {"", true, ""},
      {"Grüße", true, "Grüße"},
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
      {"a\xFF", false, "a\xEF\xBF\xBD"},
      {"\xE2\x82", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  // Sanitizing turns each offending byte into one U+FFFD: three for the encoded surrogate, two for
  // the cut-off sequence, four above U+10FFFF.
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(SanitizeUtf8(c.text), c.sanitized) << c.text;
  }
}

TEST(EncodingTest, LengthCountsCodePoints) {
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("Grüße"), 5u);
  EXPECT_EQ(Utf8Length("𝄞x"), 2u);
  // Each invalid byte counts as one.
  EXPECT_EQ(Utf8Length("\xFF\xFE"), 2u);
}

}  // namespace
}  // namespace ost
