// Calendar items from other programs' calendars, delivered as the fields an event import needs:
// subject, start, end, all-day and the recurrence pattern. One source reads iCalendar files.
//
// Recurrence patterns use these kinds (RecurrenceType): 0 daily, 1 weekly, 2 monthly on the start's
// day, 3 monthly on the n-th weekday, 5 yearly on the start's day, 6 yearly on the n-th weekday.
// DayOfWeekMask: 1 Sunday, 2 Monday, 4 Tuesday ... 64 Saturday. Interval counts days, weeks or months
// (yearly kinds: months, so every second year is 24). Instance: 1 to 4, 5 the last.
//
// Threads: no lock: a source object is used by one thread at a time; separate objects may run at once
// (the time-zone data of the iCalendar library is loaded under its own lock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ost {

struct TCalendarItemTime {
  int Year = 0, Month = 0, Day = 0;  // 0: no time
  int Hour = 0, Minute = 0, Second = 0;
  bool IsNull() const { return Year == 0; }
};

enum : int {
  kItemRecurDaily = 0,
  kItemRecurWeekly = 1,
  kItemRecurMonthly = 2,
  kItemRecurMonthNth = 3,
  kItemRecurYearly = 5,
  kItemRecurYearNth = 6,
};

struct TCalendarItemPattern {
  int RecurrenceType = kItemRecurDaily;
  int Interval = 1;
  int DayOfWeekMask = 0;
  int Instance = 0;
  TCalendarItemTime PatternStartDate;
  TCalendarItemTime PatternEndDate;  // the last occurrence's day when an end is given
  bool NoEndDate = true;
  int Occurrences = 0;  // 0: not limited by a count
};

struct TCalendarItem {
  std::string Subject;
  TCalendarItemTime Start;
  TCalendarItemTime End;  // exclusive: an all-day item of one day ends at the next day's 00:00
  bool AllDay = false;
  bool IsRecurring = false;
  TCalendarItemPattern Pattern;
};

struct TCalendarItemReadResult {
  std::vector<TCalendarItem> Items;
  // Events left out, or cut, because they cannot be read: no start, a damaged BEGIN line, the text
  // ending inside it, a rule that cannot be read (the first occurrence is kept), that selects no day
  // at all, or that was too costly and was cut, a change of an occurrence that names none it can be
  // placed on; and each property of an event that cannot be read (the event keeps the rest).
  int Skipped = 0;
  // Not empty when something was left out or read otherwise than written (a part of a rule passed
  // over, a misspelt or missing BEGIN or END line, a text cut short): one line naming the source and
  // the events.
  std::string Losses;
  // Not empty when the read stopped early at a limit of the read options (the items read so far
  // are kept); it names the source.
  std::string Message;
};

// What one read may take. Repetitions that the patterns above express exactly stay patterns: a
// floating or all-day start, or a zoned or UTC one whose time of day falls on the same day in the
// user's local zone all through the years; no added days. Cancelled and moved occurrences cut such
// a pattern into stretches (items that keep the start and differ in PatternStartDate and
// PatternEndDate), and a COUNT that cannot run out within the years ends the pattern with the last
// year. Every other repeating item is expanded into single items on its days within FirstYear to
// LastYear, in the user's local time.
struct TCalendarItemReadOptions {
  int FirstYear = 0, LastYear = 0;  // 0: the year before today to the year after next
  // Recurrence steps of one read, all items together; past it the read stops with a message.
  std::int64_t MaxSteps = 1000000;
  // Items of one read.
  std::size_t MaxItems = 100000;
};

class ICalendarItemSource {
 public:
  virtual ~ICalendarItemSource() = default;
  // Throws EIcsError when the source cannot be read at all.
  virtual TCalendarItemReadResult ReadItems(const TCalendarItemReadOptions& options) = 0;
  TCalendarItemReadResult ReadItems() { return ReadItems(TCalendarItemReadOptions()); }
};

class EIcsError : public std::exception {
 public:
  explicit EIcsError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The events (VEVENT) of an iCalendar text. Times with a time zone (TZID, from the calendar's own
// VTIMEZONE or the system's zone data) or in UTC are taken to the user's local day; floating times
// and dates stay as they are. Several RRULEs give the union of their days; EXDATE removes
// occurrences, RDATE adds some, an item with a RECURRENCE-ID replaces the occurrence it names (a
// cancelled one removes it; with RANGE=THISANDFUTURE it changes every later one too). Of two series
// of one UID the one with the higher SEQUENCE is read.
class TIcsCalendarItemSource : public ICalendarItemSource {
 public:
  // Larger texts are refused.
  static constexpr std::size_t kMaxTextSize = 16 * 1024 * 1024;

  static TIcsCalendarItemSource FromFile(const std::string& fileName);
  // Name: how messages name the text (its file).
  explicit TIcsCalendarItemSource(std::string text, std::string name = "iCalendar")
      : text_(std::move(text)), name_(std::move(name)) {}
  using ICalendarItemSource::ReadItems;
  TCalendarItemReadResult ReadItems(const TCalendarItemReadOptions& options) override;

 private:
  std::string text_;
  std::string name_;
};

}  // namespace ost
