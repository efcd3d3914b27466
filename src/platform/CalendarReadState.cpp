/*
 * Implements the read state: the constructor settles the years read and the step budget, LossLine
 * joins recorded losses into one message, and OffsetRange scans a zone's UTC offsets over those
 * years and caches them per zone.
 */
#include "platform/CalendarReadState.h"

#include <algorithm>
#include <ctime>

namespace ost {

namespace {

// Events named in the line that says what was lost; the rest are counted.
constexpr std::size_t kNamedLosses = 5;

}  // namespace

// A text of the file as messages quote it: at most a few dozen characters (whole UTF-8 sequences).
std::string Excerpt(const std::string& text) {
  constexpr std::size_t kMost = 60;
  if (text.size() <= kMost) return text;
  std::size_t cut = kMost;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "…";
}

TReadState::TReadState(const TCalendarItemReadOptions& options, const std::string& name) : Options(options), Name(name) {
  FirstYear = options.FirstYear;
  LastYear = options.LastYear;
  // A missing or reversed range falls back to the local current year Y: years Y-1 to Y+2.
  if (FirstYear < 1 || LastYear < FirstYear) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    FirstYear = local.tm_year + 1900 - 1;
    LastYear = local.tm_year + 1900 + 2;
  }
  // Clamping comes after the fallback, so both paths stay within 1..9999.
  FirstYear = std::max(FirstYear, 1);
  LastYear = std::min(LastYear, 9999);
  StepsLeft = options.MaxSteps;
}

std::string TReadState::LossLine() const {
  if (Losses.empty()) return {};
  std::string line = Name + ": nicht alles gelesen: ";
  for (std::size_t i = 0; i < Losses.size() && i < kNamedLosses; ++i) line += (i ? "; " : "") + Losses[i];
  // With 7 losses, five are named and "und 2 weitere" follows.
  if (Losses.size() > kNamedLosses) line += "; und " + std::to_string(Losses.size() - kNamedLosses) + " weitere";
  return line;
}

std::pair<int, int> TReadState::OffsetRange(icaltimezone* zone) {
  const auto found = offsets_.find(zone);
  if (found != offsets_.end()) return found->second;
  int least = 0, greatest = 0;
  bool any = false;
  icaltimetype day = icaltime_from_day_of_year(1, FirstYear);
  // Starts three days before the first year and ends three days after the last, one sample per day
  // at noon UTC.
  icaltime_adjust(&day, -3, 0, 0, 0);
  day.is_date = 0;
  day.hour = 12;
  day.zone = icaltimezone_get_utc_timezone();
  icaltimetype last = icaltime_from_day_of_year(1, LastYear + 1);
  icaltime_adjust(&last, 3, 0, 0, 0);
  for (; icaltime_compare_date_only(day, last) <= 0; icaltime_adjust(&day, 1, 0, 0, 0)) {
    int offset = 0;
    if (zone) {
      icaltimetype at = day;
      offset = icaltimezone_get_utc_offset_of_utc_time(zone, &at, nullptr);
    } else {
      const std::time_t utc = icaltime_as_timet_with_zone(day, icaltimezone_get_utc_timezone());
      std::tm local{};
      // A null zone reads the process's local zone through the C library's tm_gmtoff.
      if (localtime_r(&utc, &local)) offset = static_cast<int>(local.tm_gmtoff);
    }
    // The first sample seeds both bounds, so offsets that are all positive or all negative come
    // out right.
    least = any ? std::min(least, offset) : offset;
    greatest = any ? std::max(greatest, offset) : offset;
    any = true;
  }
  return offsets_[zone] = {least, greatest};
}

}  // namespace ost
