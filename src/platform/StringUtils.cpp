/*
 * Decodes and encodes UTF-8 one code point at a time, and builds the case mapping and
 * case-insensitive comparison on top of that. ASCII bytes take an arithmetic fast path, and other
 * code points are looked up in sorted tables. A byte that starts no valid sequence decodes to
 * kInvalidUtf8Base plus that byte. AppendUtf8 writes such a value back as the same byte, so
 * mapping keeps the byte and comparison sorts it after real characters.
 */
#include "platform/StringUtils.h"

#include <algorithm>

#include "platform/CaseTables.h"

namespace ost {
namespace {

using detail::TCaseMapping;

// Binary search, so the table must be sorted ascending by From; a code point with no entry, or an
// empty table, maps to itself.
char32_t Lookup(const TCaseMapping* table, std::size_t count, char32_t cp) {
  const TCaseMapping* end = table + count;
  const TCaseMapping* it =
      std::lower_bound(table, end, cp, [](const TCaseMapping& m, char32_t c) { return m.From < c; });
  return it != end && it->From == cp ? it->To : cp;
}

// 32 is the gap between the ASCII cases, e.g. 'A' (65) becomes 'a' (97).
constexpr unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
constexpr unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

template <char32_t (*Map)(char32_t), unsigned char (*Ascii)(unsigned char)>
std::string MapText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    // ASCII bytes skip decoding; DecodeUtf8 always advances pos by at least one, so the loop ends.
    if (b < 0x80) {
      out += static_cast<char>(Ascii(b));
      ++pos;
    } else {
      AppendUtf8(out, Map(DecodeUtf8(text, pos)));
    }
  }
  return out;
}

}  // namespace

char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len;
  char32_t cp, min;
  // The lead byte fixes the length, its payload bits and the smallest value that length may hold,
  // e.g. 0xC3 gives len 2, cp 3, min 0x80.
  if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
  else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
  else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
  else {
    ++pos;
    return kInvalidUtf8Base + b0;
  }
  // A sequence cut off by the text's end consumes only its lead byte; the bytes after it are
  // decoded again on their own.
  if (pos + static_cast<std::size_t>(len) > s.size()) {
    ++pos;
    return kInvalidUtf8Base + b0;
  }
  for (int i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kInvalidUtf8Base + b0;
    }
    // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not valid UTF-8.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kInvalidUtf8Base + b0;
  }
  pos += static_cast<std::size_t>(len);
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < kInvalidUtf8Base) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // A value DecodeUtf8 made for a bad byte, e.g. kInvalidUtf8Base + 0xFF, becomes the byte 0xFF
    // again.
    out += static_cast<char>(cp - kInvalidUtf8Base);
  }
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t n = 0;
  // Each decode step counts one, so C3 A9 FF counts 2.
  for (std::size_t pos = 0; pos < text.size(); ++n) DecodeUtf8(text, pos);
  return n;
}

std::size_t CodePointOffset(std::string_view text, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index && pos < text.size(); ++i) DecodeUtf8(text, pos);
  return pos;
}

char32_t UpperCaseChar(char32_t cp) {
  if (cp < 0x80) return AsciiUpper(static_cast<unsigned char>(cp));
  return Lookup(detail::kUpperCaseMap, detail::kUpperCaseMapCount, cp);
}

char32_t LowerCaseChar(char32_t cp) {
  if (cp < 0x80) return AsciiLower(static_cast<unsigned char>(cp));
  return Lookup(detail::kLowerCaseMap, detail::kLowerCaseMapCount, cp);
}

char32_t FoldCaseChar(char32_t cp) {
  if (cp < 0x80) return AsciiLower(static_cast<unsigned char>(cp));
  return Lookup(detail::kCaseFoldMap, detail::kCaseFoldMapCount, cp);
}

std::string UpperCase(std::string_view text) { return MapText<UpperCaseChar, AsciiUpper>(text); }
std::string LowerCase(std::string_view text) { return MapText<LowerCaseChar, AsciiLower>(text); }
std::string FoldCase(std::string_view text) { return MapText<FoldCaseChar, AsciiLower>(text); }

int CompareText(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    // Both bytes ASCII: compared without decoding, and the raw difference is returned, e.g. 'a'
    // against 'C' gives 97 - 99 = -2.
    if ((x | y) < 0x80) {
      const int d = AsciiLower(x) - AsciiLower(y);
      if (d != 0) return d;
      ++i, ++j;
      continue;
    }
    // An ASCII byte decodes to itself and folds as in the fast path; invalid bytes, at
    // kInvalidUtf8Base or above, sort after every valid character.
    const char32_t cx = FoldCaseChar(DecodeUtf8(a, i)), cy = FoldCaseChar(DecodeUtf8(b, j));
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

int CompareStr(std::string_view a, std::string_view b) {
  // For valid UTF-8 the byte order is the code point order.
  const int c = a.compare(b);
  // compare may answer any negative or positive value; this reduces it to -1, 0 or 1.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace ost
