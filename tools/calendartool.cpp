// calendartool: the calendar's computed days on the command line.
//
//   calendartool holidays YEAR    every computed holiday of YEAR, one a line: "YYYY-MM-DD<TAB>caption",
//                                 sorted by date (holidays of one day in the program's order);
//                                 "Heute" when today lies in YEAR
//   calendartool events FILE YEAR  every day of YEAR on which the event-tree file FILE has events,
//                                 one line per event: "YYYY-MM-DD<TAB>text", in tree order; FILE may
//                                 be an iCalendar file (".ics"), imported for YEAR in the local time
//                                 zone (TZ) first; events that cannot be read or were cut are
//                                 named in one line on stderr, the rest listed with status 0
//   calendartool import-ics ICS OUT [FIRST LAST]  writes the events of the iCalendar file ICS as the
//                                 event-tree file OUT, repetitions that have no counterpart among the
//                                 event kinds expanded over the years FIRST to LAST (default: the
//                                 year before today to the year after next); says on stdout how many
//                                 were taken and how many left out
//   calendartool hyphenate WORD...  each WORD on a line of its own with its German break points
//                                 marked by "-" ("Kalender" gives "Ka-len-der")
//
// YEAR is 1 to 9999 in decimal digits. Dates are written "YYYY-MM-DD" whatever the machine's locale.
// Exit status 0 on success, 1 with a one-line message on stderr, "calendartool: what is wrong",
// otherwise, in the language chosen for the desktop program. --help prints the verbs on stdout.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ToolText.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/ProgramModules.h"
#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarEventImport.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/Hyphenation.h"
#include "platform/Streams.h"
#include "platform/StringUtils.h"

namespace {

using namespace ost;

int Fail(const std::string& message) { return ost::tools::FailLine("calendartool", message); }

int Usage() { return Fail("usage: calendartool holidays YEAR | events FILE YEAR | import-ics ICS OUT [FIRST LAST] | hyphenate WORD..."); }

constexpr const char* kHelp =
    "usage: calendartool VERB ARGUMENTS...\n"
    "The calendar's computed days, event trees and hyphenation.\n"
    "\n"
    "  holidays YEAR              every computed holiday of YEAR: \"YYYY-MM-DD<TAB>caption\"\n"
    "  events FILE YEAR           the events of the event-tree or iCalendar (.ics) file on the days of\n"
    "                             YEAR: \"YYYY-MM-DD<TAB>text\"\n"
    "  import-ics ICS OUT [FIRST LAST]\n"
    "                             the events of ICS as the event-tree file OUT\n"
    "  hyphenate WORD...          each WORD with its German break points marked by \"-\"\n"
    "  --help                     this text\n"
    "\n"
    "Exit status 0 on success, 1 with one line on standard error saying what is wrong.\n"
    "The reasons the program gives (why a file cannot be read) come in the language chosen for the\n"
    "desktop program.\n";

int Write(const std::string& out) {
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return Fail("cannot write the output");
  return 0;
}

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
  return Write(out);
}

bool IsRegularFile(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
}

bool IsIcsName(const std::string& fileName) {
  return fileName.size() >= 4 && SameText(fileName.substr(fileName.size() - 4), ".ics");
}

// Keeps what the iCalendar library writes to standard error itself (its own warnings) off the
// tool's standard error while it lives, so that the tool's messages stay one line.
class TQuietStandardError {
 public:
  TQuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~TQuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  TQuietStandardError(const TQuietStandardError&) = delete;
  TQuietStandardError& operator=(const TQuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// Imports the iCalendar file into Tree over the given years; an error message, or "" on success.
std::string ImportIcsFile(const std::string& icsName, TCalendarEventTree& tree, int firstYear, int lastYear,
                          TCalendarImportResult& result) {
  std::string problem;
  {
    const TQuietStandardError quiet;
    try {
      TIcsCalendarItemSource source = TIcsCalendarItemSource::FromFile(icsName);
      TCalendarItemReadOptions options;
      options.FirstYear = firstYear;
      options.LastYear = lastYear;
      result = ImportCalendarItems(source, tree, options);
    } catch (const EIcsError& e) {
      problem = e.what();
    }
  }
  if (problem.empty()) problem = result.Message;
  // What was left out or cut is said in one line; the events read are listed all the same.
  if (problem.empty() && !result.Losses.empty()) Fail(result.Losses);
  if (problem.empty()) return problem;
  // Every message names the file it is about.
  return problem.rfind(icsName + ": ", 0) == 0 ? problem : icsName + ": " + problem;
}

int Events(const std::string& fileName, const std::string& yearText) {
  const int year = ParseYear(yearText);
  if (year == 0) return Fail(yearText + ": not a year from 1 to 9999");
  if (!IsRegularFile(fileName)) return Fail(fileName + ": no such file");
  auto tree = Make<TCalendarStaticEventTree>();
  if (IsIcsName(fileName)) {
    TCalendarImportResult result;
    if (const std::string error = ImportIcsFile(fileName, *tree, year, year, result); !error.empty())
      return Fail(error);
  } else if (!tree->LoadFromFile(fileName)) {
    return Fail(tools::WithReason(fileName + ": not a readable event-tree file", tree->LoadError));
  }
  const std::vector<TCalendarEventItem*> events = tree->Events();
  std::string out;
  const TDateTime last = EncodeCalendarDay(year, 12, 31);
  for (TDateTime day = EncodeCalendarDay(year, 1, 1); day <= last; day += 1) {
    for (TCalendarEventItem* event : events) {
      if (!event->OccursOn(day)) continue;
      std::string text;
      event->GetDisplayText(text, day);
      // Event texts come from the file: no control character reaches the terminal.
      out += FormatIsoDate(day) + "\t" + tools::Printable(text) + "\n";
    }
  }
  return Write(out);
}

int ImportIcs(const std::string& icsName, const std::string& outName, const std::vector<std::string>& years) {
  int firstYear = 0, lastYear = 0;
  if (years.size() == 2) {
    firstYear = ParseYear(years[0]);
    lastYear = ParseYear(years[1]);
    if (firstYear == 0 || lastYear < firstYear) return Fail(years[0] + " " + years[1] + ": not two years in order");
  }
  if (!IsRegularFile(icsName)) return Fail(icsName + ": no such file");
  if (SameFile(icsName, outName)) return Fail(outName + ": it is the input file");
  auto tree = Make<TCalendarStaticEventTree>();
  TCalendarImportResult result;
  if (const std::string error = ImportIcsFile(icsName, *tree, firstYear, lastYear, result); !error.empty())
    return Fail(error);
  if (!tree->SaveToFile(outName))
    return Fail(tools::WithReason(outName + ": cannot write the event-tree file", tree->SaveError));
  return Write(std::to_string(result.Imported) + " imported, " + std::to_string(result.Errors) + " left out\n");
}

int Hyphenate(const std::vector<std::string>& words) {
  if (!GermanHyphenation()) return Fail("the hyphenation patterns cannot be loaded");
  std::string out;
  for (const std::string& word : words) out += HyphenateGerman(word) + "\n";
  return Write(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Messages in the language the user chose for the program.
  UseProgramLanguage();
  if (args.size() == 1 && args[0] == "--help") return tools::PrintHelp("calendartool", kHelp);
  // Event trees and their items are read and written as the program reads them: the page set.
  const TProgramModulesScope modules(TProgramModules::Pages);
  if (args.size() == 2 && args[0] == "holidays") return Holidays(args[1]);
  if (args.size() == 3 && args[0] == "events") return Events(args[1], args[2]);
  if ((args.size() == 3 || args.size() == 5) && args[0] == "import-ics")
    return ImportIcs(args[1], args[2], {args.begin() + 3, args.end()});
  if (args.size() >= 2 && args[0] == "hyphenate") return Hyphenate({args.begin() + 1, args.end()});
  return Usage();
}
