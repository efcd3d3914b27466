/*
 * Checks the text conversions used for XML property values: escaping and unescaping of text,
 * colours, 64-bit integers, floats, scaled currency, dates and times, and Base64. Most tests pair
 * a value with its exact text and, where both directions exist, read the text back to the same
 * value. Malformed input must raise EConvertError rather than yield a partial value. Floats and
 * currency are written with a comma as the decimal separator, and dates as day.month.year.
 */
#include "persistence/XMLPropertiesTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Encoding.h"
#include "platform/Persistent.h"

namespace ost {
namespace {

// The bytes written as they are, as ranges of codes: blank and "!", "," to ";", "=", "A" to "]", "_",
// "a" to "z". Every other byte of the ANSI code page becomes a character reference.
bool KeptAsIs(int code) {
  // Each pair is an inclusive range. So {44, 59} keeps comma through semicolon, while quote (34),
  // ampersand (38), "<" (60) and ">" (62) fall outside and become references.
  const int kept[][2] = {{32, 33}, {44, 59}, {61, 61}, {65, 93}, {95, 95}, {97, 122}};
  for (const auto& range : kept)
    if (code >= range[0] && code <= range[1]) return true;
  return false;
}

TEST(XMLPropertiesToolsTest, EveryByteIsEitherKeptOrWrittenAsReference) {
  const char* hex = "0123456789ABCDEF";
  // Each of the 256 bytes is first turned from the ANSI code page into UTF-8. Codes above 127
  // therefore reach the escaper as multi-byte sequences, and the expected reference still names
  // the single code-page byte.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char byte = static_cast<char>(code);
    const std::string utf8 = AnsiToUtf8(std::string_view(&byte, 1));
    const std::string expected =
        KeptAsIs(code) ? std::string(1, byte) : std::string("&#x") + hex[code >> 4] + hex[code & 15] + ";";
    EXPECT_EQ(EscapeXMLText(utf8), expected);
  }
}

TEST(XMLPropertiesToolsTest, EscapedTextIsPlainAscii) {
  // The euro sign comes out as its code-page byte "&#x80;", not its Unicode value. Blanks stay
  // because 32 is in a kept range.
  EXPECT_EQ(EscapeXMLText("a<b & \"c\" ä €"), "a&#x3C;b &#x26; &#x22;c&#x22; &#xE4; &#x80;");
}

TEST(XMLPropertiesToolsTest, UnescapeCases) {
  struct Case {
    const char* text;
    const char* expected;
    const char* why;
  };
  // Unescaping does not simply mirror escaping. A CDATA section passes through without reference
  // resolution. Trimming happens after unescaping, so a trailing CR LF given as references is
  // removed too. Only an exact two-digit hex reference is resolved.
  const Case cases[] = {
      {"&#x41;&#x42;", "AB", "references become their bytes"},
      {"&#x3c;&#x3E;", "<>", "hex digits in either case"},
      {"<![CDATA[x&y]]>", "x&y", "CDATA taken unchanged"},
      {"<![cdata[ &#x41; ]]>", " &#x41; ", "CDATA found in any case, not trimmed, not unescaped"},
      {"  a b&#x0D;&#x0A;", "a b", "blanks and controls trimmed at both ends, after unescaping"},
      {"&#xE4;&#x80;", "ä€", "bytes of the ANSI code page"},
      {"&amp;&#x4;&#x4", "&amp;&#x4;&#x4", "anything but a two-digit reference stays"},
      {"", "", "empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnescapeXMLText(c.text), c.expected) << c.why;
}

TEST(XMLPropertiesToolsTest, ColoursAreWrittenRedFirst) {
  // The colour integer has red in its low byte and is written byte-swapped after "$". 0x00123456
  // has low byte 0x56, which is written first, giving "$563412".
  EXPECT_EQ(ColorToXMLText(0x000000FF), "$FF0000");
  EXPECT_EQ(ColorToXMLText(0x00123456), "$563412");
  EXPECT_EQ(XMLTextToColor("$FF0000"), 0x000000FF);
  EXPECT_EQ(XMLTextToColor("$563412"), 0x00123456);
  // A decimal text is an integer too: 255 is blue's position once swapped.
  EXPECT_EQ(XMLTextToColor("255"), 0x00FF0000);
  // "#" is not a hex prefix here; only "$" or a plain decimal is accepted.
  EXPECT_THROW(XMLTextToColor("#FF0000"), EConvertError);
}

TEST(XMLPropertiesToolsTest, IntegerTexts) {
  // Surrounding blanks are ignored, and "$" as well as "0x" in either case mark hex. The int64
  // minimum is read exactly.
  EXPECT_EQ(TextToInt64(" 12 "), 12);
  EXPECT_EQ(TextToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(TextToInt64("$1F"), 31);
  EXPECT_EQ(TextToInt64("0x1f"), 31);
  // 9223372036854775808 is one above the int64 maximum, so it must throw rather than wrap. An
  // inner blank, a doubled sign or a bare prefix also throw.
  for (const char* bad : {"", "-", "12a", "9223372036854775808", "1 2", "--1", "$"})
    EXPECT_THROW(TextToInt64(bad), EConvertError) << bad;
}

TEST(XMLPropertiesToolsTest, FloatTexts) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain decimals are used from 0,0001 up to fifteen integer digits, and E notation outside that
  // range. 0.00001 becomes "1E-5" and 1e15 becomes "1E15", while the fifteen-digit 123456789012345
  // stays plain. No trailing zeros and no plus sign appear in the exponent.
  const Case cases[] = {
      {0, "0"},         {1.5, "1,5"},   {-2, "-2"},       {0.1, "0,1"},
      {0.0001, "0,0001"}, {0.00001, "1E-5"}, {1.5e20, "1,5E20"}, {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},   {-0.25, "-0,25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToText(c.value), c.text);
    EXPECT_EQ(TextToFloat(c.text), c.value) << c.text;
  }
  // Reading trims blanks and accepts a lowercase "e": "2,5e3" is 2500.
  EXPECT_EQ(TextToFloat(" 2,5e3 "), 2500);
  // "1.5" fails because only the comma separates decimals. A mantissa or exponent with no digits
  // fails too.
  for (const char* bad : {"", "1.5", "abc", "1,5x", "E5", ",", "1E", "1,5E+"})
    EXPECT_THROW(TextToFloat(bad), EConvertError) << bad;
}

TEST(XMLPropertiesToolsTest, FloatTextsReadBackToTheSameDouble) {
  // FloatToText must emit enough digits to restore the exact double. 0.1 + 0.2 differs from 0.3
  // only in the last bit, and denorm_min and max test the extremes.
  const double values[] = {0.1 + 0.2, 1.0 / 3, std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(), -123.456e-7, 6.02214076e23};
  for (const double v : values) EXPECT_EQ(TextToFloat(FloatToText(v)), v) << FloatToText(v);
  // NaN never equals itself, so only its kind is checked after the round trip.
  EXPECT_TRUE(std::isnan(TextToFloat(FloatToText(std::nan("")))));
  EXPECT_EQ(TextToFloat(FloatToText(-INFINITY)), -INFINITY);
}

TEST(XMLPropertiesToolsTest, CurrencyTexts) {
  struct Case {
    std::int64_t scaled;
    const char* text;
  };
  // Currency is an int64 scaled by 10000. 12345678 reads "1234,5678", 10000 reads "1", and -5000
  // reads "-0,5" with trailing zeros dropped.
  const Case cases[] = {{12345678, "1234,5678"}, {-5000, "-0,5"}, {10000, "1"}, {0, "0"}, {1, "0,0001"}};
  for (const Case& c : cases) {
    EXPECT_EQ(CurrencyToText(c.scaled), c.text);
    EXPECT_EQ(TextToCurrency(c.text), c.scaled) << c.text;
  }
  // A fifth decimal ("1,23456") throws instead of rounding. Neither "." nor "$" is accepted.
  for (const char* bad : {"", "1,23456", "1.5", "$10", "-", "x"}) EXPECT_THROW(TextToCurrency(bad), EConvertError) << bad;
}

TEST(XMLPropertiesToolsTest, DateAndTimeTexts) {
  // Day 45000 counted from 1899-12-30 is 2023-03-15.
  EXPECT_EQ(DateTimeToText(45000.5), "15.03.2023 12:00:00");
  // A whole day number has no time part, so DateTimeToText writes only the date.
  EXPECT_EQ(DateTimeToText(45000), "15.03.2023");
  // DateToText drops the fraction: 0.75 would be 18:00.
  EXPECT_EQ(DateToText(45000.75), "15.03.2023");
  EXPECT_EQ(TimeToText(0.75), "18:00:00");
  // Before the zero day the time counts backwards from the day.
  EXPECT_EQ(DateTimeToText(-1.25), "29.12.1899 06:00:00");
  // Below zero the integer part picks the day and the fraction runs away from zero. Day -1 is
  // 1899-12-29, and 06:00 on it is -1 - 0.25.
  EXPECT_EQ(TextToDateTime("29.12.1899 06:00:00"), -1.25);
  EXPECT_EQ(TextToDateTime("15.03.2023 12:00:00"), 45000.5);
  // Day and month may lack leading zeros. 1900-01-01 is day 2, two days after 1899-12-30.
  EXPECT_EQ(TextToDateTime("1.1.1900"), 2);
  EXPECT_EQ(TextToDate("15.03.2023"), 45000);
  // Seconds may be left out: 6:30 is 6.5 / 24, which is 0.25 + 0.5 / 24.
  EXPECT_EQ(TextToTime("6:30"), 0.25 + 0.5 / 24);
  EXPECT_THROW(DateTimeToText(std::nan("")), EConvertError);
  // Dates the calendar lacks (February 31, month 13, day 0), hour 24, other separators and a
  // missing year are all rejected.
  for (const char* bad : {"31.02.2023", "1.13.2023", "15.03.2023 24:00:00", "15-03-2023", "", "15.03.", "0.1.2023"})
    EXPECT_THROW(TextToDateTime(bad), EConvertError) << bad;
  EXPECT_THROW(TextToTime("12:60"), EConvertError);
}

TEST(XMLPropertiesToolsTest, Base64) {
  // The test vectors of RFC 4648.
  const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},     {"fo", "Zm8="},        {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    EXPECT_EQ(EncodeBase64(v[0]), v[1]);
    EXPECT_EQ(DecodeBase64(v[1]), v[0]);
  }
  // Line breaks inside the text are skipped. A character outside the alphabet, or data after "="
  // padding, throws.
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy"), "foobar");
  EXPECT_THROW(DecodeBase64("Zm9v!"), EConvertError);
  EXPECT_THROW(DecodeBase64("Zg==Zg"), EConvertError);
}

}  // namespace
}  // namespace ost
