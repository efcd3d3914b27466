/*
 * Turns property values into the texts stored in the XML elements and parses them back: text is
 * escaped into the ANSI code page with "&#xHH;" references, and integers, colors, floats,
 * currency, dates, times and Base64 data get their own text forms. Dates and times are day numbers
 * counted from 1899-12-30 with the time of day as the fraction. All of them share the helpers in
 * the anonymous namespace: digit runs, calendar arithmetic and the splitting of a date value into
 * day and milliseconds. Every parser trims spaces and raises EConvertError with the offending text
 * when the text does not fit its form.
 */
#include "persistence/XMLPropertiesTools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/Encoding.h"
#include "platform/Persistent.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// Message patterns for EConvertError; Raise fills each "%s" with the rejected text.
constexpr const char* SInvalidInteger = "'%s' ist kein gültiger Integerwert";
constexpr const char* SInvalidFloat = "'%s' ist kein gültiger Gleitkommawert";
constexpr const char* SInvalidDate = "'%s' ist kein gültiges Datum";
constexpr const char* SInvalidTime = "'%s' ist keine gültige Zeit";
constexpr const char* SInvalidDateTime = "'%s' ist kein gültiges Datum und Zeit";
constexpr const char* SInvalidBase64 = "'%s' ist kein gültiger Base64-Text";

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::int64_t kMsPerDay = 86400000;
// 0001-01-01 and 9999-12-31 as day numbers.
constexpr std::int64_t kMinDay = -693593;
constexpr std::int64_t kMaxDay = 2958465;

// Marked noreturn so callers can use it in place of a return.
[[noreturn]] void Raise(const char* pattern, std::string_view text) { throw EConvertError(Format(pattern, {text})); }

// Bytes kept literally: space, '!', ',' through ';' (digits, '-', '.', '/', ':'), '=', 'A' through
// ']', '_' and 'a' through 'z'. Every other byte, including '<', '>', '&', quotes, control bytes
// and all bytes of 128 and above, becomes "&#xHH;". For example "a<b" becomes "a&#x3C;b".
bool WrittenAsIs(unsigned char c) {
  return c == 32 || c == 33 || (c >= 44 && c <= 59) || c == 61 || (c >= 65 && c <= 93) || c == 95 ||
         (c >= 97 && c <= 122);
}

// Accepts both cases, although EscapeXMLText writes only upper-case digits; -1 marks a non-hex
// character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Compared as unsigned, so bytes of UTF-8 sequences (128 and above) never count as blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// Only the space character is trimmed; tabs and line breaks stay and make the parsers fail.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Digits only, at least one, at most MaxDigits; the value.
bool ParseDigits(std::string_view s, std::size_t maxDigits, int& value) {
  // The length is checked before the loop, so with at most four digits the value stays within
  // 9999; signs are rejected.
  if (s.empty() || s.size() > maxDigits) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so the leap day falls at the end of the shifted year.
  y -= m <= 2;
  // Floor division, so negative years land in the right 400-year era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the shifted year: the first of month 3 gives 0, and the first of month 1 gives 306 of
  // the year before.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the count from the shifted epoch (day 0 of March in year 0) to 1970.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  // Reverses DaysFromCivil: the count is moved back to the March-based epoch first.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The three divisions take out the leap days of the era before dividing by 365.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // The year returns to a January start: months 1 and 2 belong to the next year.
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Day numbers count from 1899-12-30.
constexpr std::int64_t kUnixDay = 25569;

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // Expects m in 1..12; ParseDate checks the month before it calls this.
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// The day number and the milliseconds of the day; the time of a date before 1899-12-30 counts
// backwards from the day, as the platform stores it.
void SplitDateTime(TDateTime value, std::int64_t& day, std::int64_t& msOfDay) {
  if (!std::isfinite(value) || value < kMinDay - 1 || value > kMaxDay + 1)
    Raise(SInvalidDateTime, FloatToText(value));
  // Rounds to whole milliseconds, which can carry into the next day. For example -1.25 gives total
  // 108000000, so day -1 and msOfDay 21600000 (six hours).
  const auto total = static_cast<std::int64_t>(std::llround(std::fabs(value) * kMsPerDay));
  day = total / kMsPerDay;
  msOfDay = total % kMsPerDay;
  if (value < 0) day = -day;
  if (day < kMinDay || day > kMaxDay) Raise(SInvalidDateTime, FloatToText(value));
}

TDateTime JoinDateTime(std::int64_t day, double time) {
  // Inverse of SplitDateTime: day -1 with time 0.25 gives -1.25.
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

// Expects "d.m.y" with one or two digits for day and month and one to four for the year; a third
// dot fails because the year part must be digits only.
bool ParseDate(std::string_view s, std::int64_t& day) {
  const std::size_t p1 = s.find('.');
  if (p1 == std::string_view::npos) return false;
  const std::size_t p2 = s.find('.', p1 + 1);
  if (p2 == std::string_view::npos) return false;
  int d = 0, m = 0, y = 0;
  if (!ParseDigits(s.substr(0, p1), 2, d) || !ParseDigits(s.substr(p1 + 1, p2 - p1 - 1), 2, m) ||
      !ParseDigits(s.substr(p2 + 1), 4, y))
    return false;
  // The month test comes before DaysInMonth, so that call never sees a bad index; day 29 of month
  // 2 passes only in a leap year.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  day = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kUnixDay;
  return true;
}

// Accepts "h:m" or "h:m:s" with one or two digits each; "7:05:30" gives 25530000 / 86400000 ≈
// 0.2955.
bool ParseTime(std::string_view s, double& time) {
  const std::size_t p1 = s.find(':');
  if (p1 == std::string_view::npos) return false;
  const std::size_t p2 = s.find(':', p1 + 1);
  int h = 0, m = 0, sec = 0;
  if (!ParseDigits(s.substr(0, p1), 2, h)) return false;
  if (p2 == std::string_view::npos) {
    if (!ParseDigits(s.substr(p1 + 1), 2, m)) return false;
  } else if (!ParseDigits(s.substr(p1 + 1, p2 - p1 - 1), 2, m) || !ParseDigits(s.substr(p2 + 1), 2, sec)) {
    return false;
  }
  if (h > 23 || m > 59 || sec > 59) return false;
  // The product is at most 86399000 and fits an int; the result stays below 1.
  time = static_cast<double>((h * 3600 + m * 60 + sec) * 1000) / kMsPerDay;
  return true;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Converts to the ANSI code page first, so each escape stands for one byte of that code page.
std::string EscapeXMLText(std::string_view text) {
  const std::string ansi = Utf8ToAnsi(text);
  std::string out;
  // A lower bound only: every escaped byte takes six characters.
  out.reserve(ansi.size());
  for (const char ch : ansi) {
    const auto c = static_cast<unsigned char>(ch);
    if (WrittenAsIs(c)) {
      out += ch;
    } else {
      out += "&#x";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
      out += ';';
    }
  }
  return out;
}

std::string UnescapeXMLText(std::string_view text) {
  constexpr std::string_view kCData = "<![CDATA[";
  // A CDATA section is returned as it stands: the prefix (in any case) and the last three
  // characters are removed, with no reference decoding and no trimming.
  if (text.size() >= kCData.size() && SameText(text.substr(0, kCData.size()), kCData)) {
    text.remove_prefix(kCData.size());
    return std::string(text.substr(0, text.size() >= 3 ? text.size() - 3 : 0));
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Only the exact six-character form "&#xHH;" with a lower-case 'x' is decoded; other
    // references such as "&amp;" stay as literal text.
    if (text[i] == '&' && i + 6 <= text.size() && text[i + 1] == '#' && text[i + 2] == 'x' &&
        HexValue(text[i + 3]) >= 0 && HexValue(text[i + 4]) >= 0 && text[i + 5] == ';') {
      const char byte = static_cast<char>(HexValue(text[i + 3]) * 16 + HexValue(text[i + 4]));
      // Each decoded byte is converted from ANSI to UTF-8 on its own.
      out += AnsiToUtf8(std::string_view(&byte, 1));
      i += 6;
    } else {
      out += text[i++];
    }
  }
  // Trims blanks and control bytes at both ends after decoding, so an escaped tab at the edge of a
  // value does not survive the round trip, while inner ones do.
  std::size_t begin = 0, end = out.size();
  while (begin < end && IsBlankOrControl(out[begin])) ++begin;
  while (end > begin && IsBlankOrControl(out[end - 1])) --end;
  return out.substr(begin, end - begin);
}

std::string ColorToXMLText(std::int64_t color) {
  const auto c = static_cast<std::uint32_t>(color);
  char buffer[32];
  // Writes the low byte first: 0x0000FF gives "$FF0000"; bits above the 24th are dropped.
  std::snprintf(buffer, sizeof buffer, "$%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buffer;
}

std::int64_t XMLTextToColor(std::string_view text) {
  const auto v = static_cast<std::uint32_t>(TextToInt64(text));
  // Swaps the outer bytes back: "$FF0000" gives 0xFF. Decimal texts are accepted too, and bits
  // above the 24th are dropped.
  return static_cast<std::int64_t>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
}

std::int64_t TextToInt64(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // "$" and "0x" both select hexadecimal; "0x" counts only when a digit follows it.
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  std::uint64_t magnitude = 0;
  // Refuses an empty number and a second sign after the first one.
  if (s.empty() || s.front() == '-' || s.front() == '+') Raise(SInvalidInteger, text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  // Fails on more than 64 bits and on trailing characters.
  if (ec != std::errc() || end != s.data() + s.size()) Raise(SInvalidInteger, text);
  // Hexadecimal texts may spell the two's complement of a negative value ($FFFFFFFFFFFFFFFF).
  if (base == 16 && !negative) return static_cast<std::int64_t>(magnitude);
  constexpr auto kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // A negative value may reach 2^63, so "-9223372036854775808" is accepted.
  if (magnitude > kLimit + (negative ? 1 : 0)) Raise(SInvalidInteger, text);
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same double.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) return "0";
  // Shortest scientific form: [-]d[.ddd]e(+|-)xx.
  const std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  const int exponent = std::stoi(std::string(sci.substr(e + 1)));
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // A zero keeps its sign: -0.0 gives "-0".
  if (digits == "0") return out + "0";
  // Outside exponents -4..14 the text stays scientific without a plus sign: 1e-5 gives "1E-5".
  if (exponent < -4 || exponent > 14) {
    out += digits[0];
    if (digits.size() > 1) out += kXMLDecimalSeparator + digits.substr(1);
    return out + "E" + std::to_string(exponent);
  }
  // 0.00015 has digits "15" and exponent -4, giving "0", the separator, "000" and "15".
  if (exponent < 0) return out + "0" + kXMLDecimalSeparator + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const auto intDigits = static_cast<std::size_t>(exponent) + 1;
  // 1500 has digits "15" and 4 integer digits, so two zeros are appended.
  if (digits.size() <= intDigits) return out + digits + std::string(intDigits - digits.size(), '0');
  // 12.5 has digits "125" and exponent 1, so the separator goes after "12".
  return out + digits.substr(0, intDigits) + kXMLDecimalSeparator + digits.substr(intDigits);
}

double TextToFloat(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  if (SameText(s, "NAN")) return std::numeric_limits<double>::quiet_NaN();
  if (SameText(s, "INF") || SameText(s, "+INF")) return std::numeric_limits<double>::infinity();
  if (SameText(s, "-INF")) return -std::numeric_limits<double>::infinity();
  // [sign] digits [, digits] [E [sign] digits], at least one digit before the exponent.
  std::string plain;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    // A '+' is dropped because from_chars does not accept a leading plus sign.
    if (s[i] == '-') plain += '-';
    ++i;
  }
  std::size_t mantissaDigits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') plain += s[i++], ++mantissaDigits;
  // The separator is rewritten as '.', so from_chars reads the number the same way under any
  // locale.
  if (i < s.size() && s[i] == kXMLDecimalSeparator) {
    plain += '.';
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') plain += s[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) Raise(SInvalidFloat, text);
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) plain += s[i++];
    std::size_t exponentDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') plain += s[i++], ++exponentDigits;
    if (exponentDigits == 0) Raise(SInvalidFloat, text);
  }
  if (i != s.size()) Raise(SInvalidFloat, text);
  double value = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Overflowing values such as "1E400" come back as out of range and raise.
  if (ec != std::errc() || end != plain.data() + plain.size()) Raise(SInvalidFloat, text);
  return value;
}

std::string CurrencyToText(std::int64_t scaled) {
  const bool negative = scaled < 0;
  // Negated as unsigned, so the smallest int64 value is handled too.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / 10000);
  // Adding 10000 and dropping the first character pads the fraction to four digits: remainder 500
  // gives "0500", trimmed to "05".
  std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += kXMLDecimalSeparator + fraction;
  return out;
}

std::int64_t TextToCurrency(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  const std::size_t comma = s.find(kXMLDecimalSeparator);
  std::string_view fraction;
  if (comma != std::string_view::npos) {
    fraction = s.substr(comma + 1);
    s = s.substr(0, comma);
  }
  // At most four decimals; "5," with nothing after the separator is read as 5.
  if (fraction.size() > 4) Raise(SInvalidFloat, text);
  int fractionValue = 0;
  if (!fraction.empty() && !ParseDigits(fraction, 4, fractionValue)) Raise(SInvalidFloat, text);
  // Pads the fraction to four digits: "3" becomes 3000.
  for (std::size_t k = fraction.size(); k < 4; ++k) fractionValue *= 10;
  // The sign comes from the text because the whole part can be zero: "-0,5" (with ',' as
  // separator) gives -5000.
  const bool negative = !s.empty() && s.front() == '-';
  if (s.empty() || s == "-" || s == "+") Raise(SInvalidFloat, text);
  std::int64_t whole = 0;
  try {
    whole = TextToInt64(s);
  } catch (const EConvertError&) {
    Raise(SInvalidFloat, text);
  }
  // Hex wholes that TextToInt64 accepted are refused here.
  if (s.find('$') != std::string_view::npos || s.find('x') != std::string_view::npos) Raise(SInvalidFloat, text);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 10000;
  // Keeps whole * 10000 within int64.
  if (whole > kMax || whole < -kMax) Raise(SInvalidFloat, text);
  return whole * 10000 + (negative ? -fractionValue : fractionValue);
}

std::string DateToText(TDateTime value) {
  std::int64_t day = 0, ms = 0;
  SplitDateTime(value, day, ms);
  int y = 0, m = 0, d = 0;
  // Rounded to the millisecond first, so a value just before midnight gives the next date.
  CivilFromDays(day - kUnixDay, y, m, d);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", d, m, y);
  return buffer;
}

std::string TimeToText(TDateTime value) {
  std::int64_t day = 0, ms = 0;
  SplitDateTime(value, day, ms);
  const auto seconds = static_cast<int>(ms / 1000);
  char buffer[48];
  // Milliseconds are dropped; at most 86399 seconds, so the hour stays below 24.
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buffer;
}

std::string DateTimeToText(TDateTime value) {
  std::int64_t day = 0, ms = 0;
  SplitDateTime(value, day, ms);
  // The time is left out when it is exactly midnight, which TextToDateTime reads back the same
  // way.
  return ms == 0 ? DateToText(value) : DateToText(value) + " " + TimeToText(value);
}

TDateTime TextToDate(std::string_view text) {
  std::int64_t day = 0;
  if (!ParseDate(TrimBlanks(text), day)) Raise(SInvalidDate, text);
  return static_cast<double>(day);
}

TDateTime TextToTime(std::string_view text) {
  double time = 0;
  if (!ParseTime(TrimBlanks(text), time)) Raise(SInvalidTime, text);
  return time;
}

TDateTime TextToDateTime(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  const std::size_t blank = s.find(' ');
  std::int64_t day = 0;
  double time = 0;
  // Without a blank the whole text is the date; the time after the first blank may also be "h:m".
  if (!ParseDate(s.substr(0, blank), day)) Raise(SInvalidDateTime, text);
  if (blank != std::string_view::npos && !ParseTime(TrimBlanks(s.substr(blank)), time))
    Raise(SInvalidDateTime, text);
  return JoinDateTime(day, time);
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // n is the number of real bytes in the group; missing ones are zero bits.
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t chunk = 0;
    for (std::size_t k = 0; k < 3; ++k)
      chunk = chunk << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // Writes n + 1 characters and pads with '=': one byte gives two characters and "==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kBase64Alphabet[(chunk >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  std::uint32_t chunk = 0;
  int bits = 0;
  bool padding = false;
  for (const char c : text) {
    // Whitespace is skipped, so line-wrapped text decodes.
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    // Searches only the 64 alphabet characters, never the terminating zero.
    const char* at = std::char_traits<char>::find(kBase64Alphabet, 64, c);
    // '=' is skipped but sets padding, so any alphabet character after it raises; the message
    // shows at most 40 characters of the text.
    if (!at || padding) Raise(SInvalidBase64, text.substr(0, 40));
    // Masked to 24 bits; only the latest bits are ever read.
    chunk = (chunk << 6 | static_cast<std::uint32_t>(at - kBase64Alphabet)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Leftover bits at the end are dropped: "QQ==" gives 12 bits, which is one byte 0x41, and 4
      // bits are left over.
      out += static_cast<char>((chunk >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace ost
