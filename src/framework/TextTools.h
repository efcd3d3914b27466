// Texts of CRLF-separated lines and separated tokens, and small text helpers.
#pragma once

#include <string>
#include <string_view>

namespace ost {

// The number of CR LF separators, plus 1 when text follows the last one; 0 for the empty text.
int CountLines(std::string_view s);
inline int GetLineCount(std::string_view s) { return CountLines(s); }
// The Index-th (from 0) CR LF-separated part; empty when there is none.
std::string GetLine(std::string_view s, int index);
inline std::string GetLineAt(std::string_view s, int index) { return GetLine(s, index); }
// The Index-th (from 0) part of S split by Separator (of any length); empty when there is none.
std::string GetToken(std::string_view s, std::string_view separator, int index);
// Appends to Result every character of S above code 31.
void StripControlChars(std::string_view s, std::string& result);
inline std::string IfThenText(bool condition, std::string_view trueText, std::string_view falseText) {
  return std::string(condition ? trueText : falseText);
}
// The integer value of S (decimal, or hexadecimal after "$" or "0x"; leading blanks and a sign
// allowed), Default when S is none or does not fit in 32 bits.
int StrToIntDefault(std::string_view s, int defaultValue);
// Searches UpperSubStr in S upper-cased from character Offset (1-based) on. 0 when not found (or
// either text is empty); when found, the match's 1-based character position in S plus 2 (callers
// subtract it).
int PosTextFrom(std::string_view upperSubStr, std::string_view s, int offset);

}  // namespace ost
