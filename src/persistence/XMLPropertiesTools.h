// The texts of XML property files: the per-byte escaping of values, colours as $RRGGBB, Base64, and
// numbers, currency amounts, dates and times in the system's formats (the German locale's: decimal
// comma, short date dd.mm.yyyy, long time hh:mm:ss).
//
// Escaping works on the 8-bit text of the ANSI code page (Windows-1252) the files are stored in:
// callers convert at the file's edge (EscapeXMLText and UnescapeXMLText take and give UTF-8 and do
// the conversion themselves).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FloatTypes.h"

namespace ost {

inline constexpr char kXMLDecimalSeparator = ',';

// Every byte of the ANSI form of Text outside blank, "!", "," to ";", "=", "A" to "]", "_" and "a" to
// "z" becomes "&#xNN;" (two upper-case hex digits of its code).
std::string EscapeXMLText(std::string_view text);
// Text that begins with "<![CDATA[" (any case) without those 9 characters and its last 3, as it is;
// otherwise every "&#xNN;" becomes the byte NN (of the ANSI code page), and the result loses leading
// and trailing blanks and control characters.
std::string UnescapeXMLText(std::string_view text);

// The platform's colour 0x00BBGGRR as "$RRGGBB".
std::string ColorToXMLText(std::int64_t color);
// The inverse: an integer text ("$" for hexadecimal) with red and blue swapped back. Raises
// EConvertError for a text that is no integer.
std::int64_t XMLTextToColor(std::string_view text);

// Decimal integer text (a leading "$" or "0x" for hexadecimal, a sign allowed). Raises EConvertError
// for anything else or a value outside the 64-bit range.
std::int64_t TextToInt64(std::string_view text);

// The shortest text that reads back to the same double: fixed notation for exponents from -4 to 14,
// otherwise mantissa and exponent ("1,5E20"); "NAN", "INF" and "-INF" for the values that are no finite numbers.
std::string FloatToText(double value);
// Raises EConvertError for a text that is no number in that form.
double TextToFloat(std::string_view text);

// Currency in ten-thousandths, as "-12,345" (no trailing zeros of the fraction).
std::string CurrencyToText(std::int64_t scaled);
std::int64_t TextToCurrency(std::string_view text);

// "dd.mm.yyyy", "hh:mm:ss", and both joined by a blank, the time left out when it is midnight.
std::string DateToText(TDateTime value);
std::string TimeToText(TDateTime value);
std::string DateTimeToText(TDateTime value);
// The inverses; day, month and hour may have one digit, seconds may be left out. Raise
// EConvertError for a text that is no such date or time.
TDateTime TextToDate(std::string_view text);
TDateTime TextToTime(std::string_view text);
TDateTime TextToDateTime(std::string_view text);

std::string EncodeBase64(std::string_view bytes);
// Raises EConvertError for characters outside the Base64 alphabet (line breaks and blanks skipped).
std::string DecodeBase64(std::string_view text);

}  // namespace ost
