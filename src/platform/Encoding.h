// Conversions at the stored layouts: UTF-8 (our strings in memory) to and from UTF-16 and the ANSI
// code page Windows-1252, and counting of Unicode code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ost {

// Invalid UTF-8 sequences and lone surrogates are replaced by U+FFFD in every conversion.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// True when Text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Text itself when it is valid UTF-8, else a copy with each invalid sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Windows-1252: every byte maps to a code point (the five unassigned bytes map to the C1 controls of
// the same value, as the system's conversion does). Code points that the code page lacks become '?'.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view text);

// Number of Unicode code points in Text (an invalid byte counts as one).
std::size_t Utf8Length(std::string_view text);

}  // namespace ost
