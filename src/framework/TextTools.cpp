/*
 * Provides small text helpers: counting and picking CRLF-separated lines, taking tokens by
 * separator, dropping control bytes, parsing an integer with a default, and searching without
 * regard to case from an offset.
 */
#include "framework/TextTools.h"

#include <cstdint>

#include "platform/StringUtils.h"

namespace ost {

namespace {
constexpr std::string_view kCRLF = "\r\n";
}

int CountLines(std::string_view s) {
  int count = 0;
  std::size_t pos = 0;
  // Counts separators, and any text after the last separator is one more line: "a\r\nb" gives 2,
  // "a\r\n" gives 1 and "" gives 0.
  for (std::size_t found; (found = s.find(kCRLF, pos)) != std::string_view::npos; pos = found + kCRLF.size()) ++count;
  if (pos < s.size()) ++count;
  return count;
}

std::string GetLine(std::string_view s, int index) { return GetToken(s, kCRLF, index); }

std::string GetToken(std::string_view s, std::string_view separator, int index) {
  if (index < 0) return {};
  // With an empty separator the whole text is the only token.
  if (separator.empty()) return index == 0 ? std::string(s) : std::string();
  std::size_t pos = 0;
  for (int i = 0; i < index; ++i) {
    const std::size_t found = s.find(separator, pos);
    // When there are fewer separators than Index asks for, the result is empty: GetToken("a,b",
    // ",", 2) is "".
    if (found == std::string_view::npos) return {};
    pos = found + separator.size();
  }
  const std::size_t end = s.find(separator, pos);
  // The last token runs to the end: GetToken("a,b,c", ",", 2) is "c".
  return std::string(s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
}

// Appends to Result without clearing it first.
void StripControlChars(std::string_view s, std::string& result) {
  // Bytes of multi-byte UTF-8 characters are all above 31, so a byte filter keeps them whole.
  for (char ch : s)
    if (static_cast<unsigned char>(ch) > 31) result += ch;
}

int StrToIntDefault(std::string_view s, int defaultValue) {
  std::size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  int base = 10;
  if (p < s.size() && s[p] == '$') {
    base = 16;
    ++p;
  } else if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
    base = 16;
    p += 2;
  }
  // An empty text, or a sign or hex prefix with no digits after it, gives the default.
  if (p >= s.size()) return defaultValue;
  std::int64_t value = 0;
  for (; p < s.size(); ++p) {
    const char c = s[p];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return defaultValue;
    value = value * base + digit;
    // Stopping just past 2^32 keeps the 64-bit value from overflowing while still letting
    // $FFFFFFFF through.
    if (value > 0x100000000LL) return defaultValue;
  }
  if (negative) value = -value;
  // Hexadecimal texts name the 32-bit pattern ($FFFFFFFF is -1), as the platform reads them.
  if (base == 16 && !negative && value > INT32_MAX && value <= UINT32_MAX) value -= 0x100000000LL;
  // A decimal text outside the int range, such as 3000000000, gives the default.
  if (value < INT32_MIN || value > INT32_MAX) return defaultValue;
  return static_cast<int>(value);
}

int PosTextFrom(std::string_view upperSubStr, std::string_view s, int offset) {
  // UpperSubStr must already be upper case, because only S is upper-cased before the search.
  if (upperSubStr.empty() || s.empty()) return 0;
  // An offset of 1 or less searches from the start; a larger offset skips offset - 1 characters.
  const std::size_t skip = offset > 1 ? static_cast<std::size_t>(offset - 1) : 0;
  const std::string rest = UpperCase(s.substr(CodePointOffset(s, skip)));
  const std::size_t found = rest.find(upperSubStr);
  if (found == std::string::npos) return 0;
  const int position = static_cast<int>(CodePointCount(std::string_view(rest).substr(0, found))) + 1;
  return position + offset + 1;
}

}  // namespace ost
