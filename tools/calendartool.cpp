// calendartool: the calendar's computed days on the command line.
//
//   calendartool holidays YEAR    every computed holiday of YEAR, one a line: "YYYY-MM-DD<TAB>caption",
//                                 sorted by date (holidays of one day in the program's order);
//                                 "Heute" when today lies in YEAR
//
// YEAR is 1 to 9999 in decimal digits. Dates are written "YYYY-MM-DD" whatever the machine's locale.
// Exit status 0 on success, 1 with a one-line message on stderr, "calendartool: what is wrong",
// otherwise.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarEventTools.h"

namespace {

using namespace ost;

int Fail(const std::string& message) {
  std::fprintf(stderr, "calendartool: %s\n", message.c_str());
  return 1;
}

int Usage() { return Fail("usage: calendartool holidays YEAR"); }

// 1 to 9999 from decimal digits only; 0 for anything else.
int ParseYear(const std::string& text) {
  if (text.empty() || text.size() > 4) return 0;
  int year = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    year = year * 10 + (c - '0');
  }
  return year;
}

int Holidays(const std::string& yearText) {
  const int year = ParseYear(yearText);
  if (year == 0) return Fail(yearText + ": not a year from 1 to 9999");
  struct TLine {
    TDateTime Date;
    std::size_t Order;
    const char* Caption;
  };
  std::vector<TLine> lines;
  const auto holidays = GetCalculatedHolidays();
  for (std::size_t i = 0; i < holidays.size(); ++i) {
    const TDateTime date = holidays[i].DateInYear(year);
    if (DecodeCalendarDay(date).Year == year) lines.push_back({date, i, holidays[i].Caption});
  }
  std::sort(lines.begin(), lines.end(),
            [](const TLine& a, const TLine& b) { return a.Date != b.Date ? a.Date < b.Date : a.Order < b.Order; });
  std::string out;
  for (const TLine& line : lines) out += FormatIsoDate(line.Date) + "\t" + line.Caption + "\n";
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return Fail("cannot write the output");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "holidays") return Holidays(args[1]);
  return Usage();
}
