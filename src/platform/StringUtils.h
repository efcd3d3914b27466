// Text helpers over UTF-8: the one place where letter case is folded, upper-cased and lower-cased.
// Every comparison "without regard to case" in the system (class names, plug-in names, string lists,
// hashed lookups) goes through CompareText / SameText / FoldCase, so that they all agree.
//
// Case rules are Unicode's simple (one code point to one code point) mappings for every code point,
// generated from the Unicode data into CaseTables.cpp. Bytes that are not valid UTF-8 are kept as
// they are and compare after every valid character, each byte on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ost {

// Reads the code point at Pos and advances Pos past it. A byte that does not start a valid UTF-8
// sequence answers kInvalidUtf8Base + that byte and advances by one.
inline constexpr char32_t kInvalidUtf8Base = 0x110000;
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
// Appends the UTF-8 form of Cp; a value made by DecodeUtf8 for an invalid byte appends that byte.
void AppendUtf8(std::string& out, char32_t cp);
// Number of code points (an invalid byte counts as one).
std::size_t CodePointCount(std::string_view text);
// Byte offset of the code point with index Index (0-based); the text's size when Index is past the end.
std::size_t CodePointOffset(std::string_view text, std::size_t index);

char32_t UpperCaseChar(char32_t cp);
char32_t LowerCaseChar(char32_t cp);
// The simple case folding: two characters that differ only in case fold to the same one.
char32_t FoldCaseChar(char32_t cp);

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// The key two texts share exactly when SameText holds for them (used by hashed lookups).
std::string FoldCase(std::string_view text);

// Case-insensitive three-way comparison by folded code points: negative, 0 or positive.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-sensitive three-way comparison by code points (the byte order of UTF-8).
int CompareStr(std::string_view a, std::string_view b);

}  // namespace ost
