/*
 * Turns calendar items read from another program into events of an event tree. An item spanning
 * more than one day becomes a range event; any other item becomes a fixed event on its start day,
 * and ApplyPattern gives it the item's repetition. AddCalendarItems passes each read item through
 * CalendarEventForItem into the tree and counts what was added and what was left out.
 */
#include "pages/CalendarEventImport.h"

#include "pages/CalendarEventTools.h"

namespace ost {

namespace {

// The day and time as a date value; 0 for no time.
TDateTime DateTimeOf(const TCalendarItemTime& t) {
  // The time of day becomes the fraction: 18:00:00 gives 64800 / 86400 = 0.75 added to the day.
  if (t.IsNull()) return 0;
  return EncodeCalendarDay(t.Year, t.Month, t.Day) + (t.Hour * 3600 + t.Minute * 60 + t.Second) / 86400.0;
}

TDateTime DayOf(const TCalendarItemTime& t) { return t.IsNull() ? 0 : EncodeCalendarDay(t.Year, t.Month, t.Day); }

template <class T>
T& EventOf(const Ref<ITreeItem>& item) {
  return static_cast<T&>(*dynamic_cast<TCalendarEventItem*>(item->GetSelf()));
}

void ApplyPattern(const TCalendarItemPattern& pattern, TCalendarFixedEventProperties& event) {
  switch (pattern.RecurrenceType) {
    case kItemRecurDaily:
      event.Recurrence = kRecurDaily;
      // A daily item without weekdays falls on every day of the week.
      event.WeekdayMask = pattern.DayOfWeekMask ? pattern.DayOfWeekMask : kMaskAllDays;
      break;
    case kItemRecurWeekly:
      event.Recurrence = kRecurWeekly;
      event.AnyMaskWeekday = true;
      event.WeekdayMask = pattern.DayOfWeekMask;
      break;
    case kItemRecurMonthly:
    case kItemRecurYearly:
      // Yearly patterns count months: every twelfth month on the start's day.
      event.Recurrence = kRecurMonthly;
      break;
    case kItemRecurMonthNth:
    case kItemRecurYearNth:
      event.Recurrence = kRecurMonthly;
      event.NthWeekday = pattern.Instance;
      event.WeekdayMask = pattern.DayOfWeekMask;
      break;
    default:
      break;
  }
  event.ValidFrom = DayOf(pattern.PatternStartDate);
  // Without an end date, ValidUntil and Occurrences keep whatever the event already held.
  if (!pattern.NoEndDate) {
    event.ValidUntil = DayOf(pattern.PatternEndDate);
    event.Occurrences = pattern.Occurrences;
  }
  event.Interval = pattern.Interval;
}

}  // namespace

Ref<ITreeItem> CalendarEventForItem(const TCalendarItem& item) {
  const TDateTime start = DateTimeOf(item.Start);
  const TDateTime end = DateTimeOf(item.End);
  if (start == 0) return nullptr;
  Ref<ITreeItem> result;
  // A span over one day, such as 1 March 00:00 to 4 March 00:00 (3 days), makes a range. An
  // all-day item of exactly 1 day stays a fixed event, and so does one without an end, whose end
  // is 0.
  if (end - start > 1) {
    // A range loses the item's repetition; the caller counts such items.
    if (item.IsRecurring) return nullptr;
    result = CreateTreeItemPlugin(TCalendarRangeEventItem::StaticClass());
    auto& range = static_cast<TCalendarRangeEventProperties&>(EventOf<TCalendarRangeEventItem>(result).Properties());
    range.FromDate = DayOf(item.Start);
    // An end at exactly midnight belongs to no day of the range: the example gives ToDate 3 March,
    // while an end at 4 March 10:00 keeps 4 March.
    range.ToDate = DayOf(item.End) - (DateTimeOf(item.End) == DayOf(item.End) ? 1 : 0);
    range.RangeKind = kRangeDates;
  } else {
    result = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
    auto& fixed = EventOf<TCalendarFixedEventItem>(result).Fixed();
    fixed.Date = DayOf(item.Start);
    fixed.Recurrence = kRecurOnce;
    if (item.IsRecurring) ApplyPattern(item.Pattern, fixed);
  }
  // Both kinds replace the kind caption with the item's subject.
  EventOf<TCalendarEventItem>(result).Properties().Title = item.Subject;
  return result;
}

TCalendarImportResult ImportCalendarItems(ICalendarItemSource& source, TCalendarEventTree& tree,
                                          const TCalendarItemReadOptions& options) {
  TCalendarImportResult result;
  AddCalendarItems(source.ReadItems(options), tree, result);
  return result;
}

void AddCalendarItems(const TCalendarItemReadResult& read, TCalendarEventTree& tree, TCalendarImportResult& result) {
  // Results add up over several reads: counts accumulate, and Message and Losses keep the first
  // text that was not empty.
  result.Errors += read.Skipped;
  if (result.Message.empty()) result.Message = read.Message;
  if (result.Losses.empty()) result.Losses = read.Losses;
  for (const TCalendarItem& item : read.Items) {
    if (const Ref<ITreeItem> event = CalendarEventForItem(item)) {
      tree.AddEvent(event);
      ++result.Imported;
    } else {
      ++result.Errors;
    }
  }
}

}  // namespace ost
