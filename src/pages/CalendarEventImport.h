// Events of other programs' calendars taken into an event tree: each delivered item becomes a range
// event when it spans more than one day, else a fixed event that repeats by the item's pattern.
//
// Threads: no lock: the tree is filled by the thread that imports.
#pragma once

#include <string>

#include "pages/CalendarEventTree.h"
#include "platform/CalendarItemSource.h"

namespace ost {

struct TCalendarImportResult {
  int Imported = 0;
  // Items left out (the source's skipped ones included): no counterpart among the event kinds.
  int Errors = 0;
  // Not empty when the source stopped early at a limit of the read (it names the source).
  std::string Message;
  // Not empty when the source left out or cut events, or read one otherwise than written: one line
  // naming the source and the events.
  std::string Losses;
};

// Appends the source's items to Tree; the source's read error (EIcsError) passes on.
TCalendarImportResult ImportCalendarItems(ICalendarItemSource& source, TCalendarEventTree& tree,
                                          const TCalendarItemReadOptions& options = {});
// Appends items already read.
void AddCalendarItems(const TCalendarItemReadResult& read, TCalendarEventTree& tree, TCalendarImportResult& result);
// The event for one item; nullptr when it has none.
Ref<ITreeItem> CalendarEventForItem(const TCalendarItem& item);

}  // namespace ost
