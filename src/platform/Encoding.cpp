/*
 * Converts text between UTF-8 and UTF-16 and between UTF-8 and Windows-1252, with every invalid
 * input becoming U+FFFD through DecodeOrReplace. The ASCII-only fast paths return the input
 * unchanged, since ASCII is identical in all three encodings. Windows-1252 maps bytes 0x80 to 0x9F
 * through one 32-entry table, used in both directions.
 */
#include "platform/Encoding.h"

#include <array>

#include "platform/StringUtils.h"

namespace ost {
namespace {

// Decodes one code point at Text[i]; on an invalid sequence answers U+FFFD and consumes one byte.
char32_t DecodeOrReplace(std::string_view text, std::size_t& i) {
  const char32_t cp = DecodeUtf8(text, i);
  // Every result at or above kInvalidUtf8Base marks an invalid sequence and becomes U+FFFD.
  return cp >= kInvalidUtf8Base ? kReplacementChar : cp;
}

// Code points of the bytes 0x80..0x9F in Windows-1252; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool AllAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t at = i;
    // A genuine U+FFFD is three encoded bytes, so only a replacement that consumed a single byte
    // marks invalid input.
    if (DecodeOrReplace(text, i) == kReplacementChar && i == at + 1) return false;
  }
  return true;
}

std::string SanitizeUtf8(std::string_view text) {
  if (AllAscii(text) || IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) AppendUtf8(out, DecodeOrReplace(text, i));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = DecodeOrReplace(text, i);
    if (cp >= 0x10000) {
      // For example, U+1F600 minus 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and
      // 0xDC00 + 0x200 = 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A pair is joined only when a high surrogate is followed by a low one; any other surrogate
    // becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementChar;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (AllAscii(ansi)) return std::string(ansi);
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 2);
  for (char c : ansi) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes below 0x80 and from 0xA0 up keep their value as the code point; only 0x80 to 0x9F go
    // through the table.
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  if (AllAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = DecodeOrReplace(text, i);
    char byte = '?';
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      byte = static_cast<char>(cp);
    } else {
      // The reverse search also finds the five C1 controls stored as themselves, so they
      // round-trip; for example, U+20AC is entry 0 and becomes byte 0x80.
      for (std::size_t k = 0; k < kCp1252High.size(); ++k)
        if (kCp1252High[k] == cp) byte = static_cast<char>(0x80 + k);
    }
    out += byte;
  }
  return out;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  // Each pass counts one code point, however many bytes DecodeOrReplace consumed.
  for (std::size_t i = 0; i < text.size(); ++n) DecodeOrReplace(text, i);
  return n;
}

}  // namespace ost
