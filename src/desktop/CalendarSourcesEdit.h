// The calendars page's state, without a toolkit: which of the desktop calendar store's calendars and
// address books are read, the iCalendar files read beside them, and whether birthdays and
// appointments are read at all. Loaded from the dynamic event tree's settings and the store's
// folders, stored back into the settings.
//
// Threads: one thread at a time (the settings dialog's).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pages/CalendarDynamicEventTree.h"
#include "platform/CalendarStore.h"

namespace ost {

struct TCalendarSourceFolder {
  TCalendarStoreFolder Folder;
  bool Checked = true;
};

class TCalendarSourcesEdit {
 public:
  // The settings as they stand over the folders the store shows now. Without a folder list in the
  // settings every folder is checked but the store's calendar mirroring the birthdays.
  void Load(const TCalendarDynamicEventTreeProperties& sources, const std::vector<TCalendarStoreFolder>& folders);
  // Writes the choice into Sources. Every folder checked (but the store's mirror of the birthdays,
  // which is never among every folder) reads every folder, also those the store gains later; otherwise the checked ones are listed, with the listed folders the store does not
  // show now (a calendar away for the moment stays chosen). Without folders from the store (none
  // there or the store not reached) the folder choice in Sources stays as it was.
  void Store(TCalendarDynamicEventTreeProperties& sources) const;

  // Appends a file unless it is listed already (the same path); false then or for an empty path.
  bool AddFile(const std::string& path);
  // Removes the file at Index; false for an index out of range.
  bool RemoveFile(std::size_t index);

  std::vector<TCalendarSourceFolder> Folders;
  std::vector<std::string> Files;
  bool Birthdays = true;
  bool Appointments = true;

 private:
  std::vector<std::string> absentIDs_;
  bool useFolderList_ = false;
  std::vector<std::string> folderIDs_;
};

// The value under the program's registry key that holds the user's own calendars to show.
inline constexpr const char* kCalendarSourcesValue = "TCalendarDynamicEventTreeProperties";

// The calendar sources the program's settings hold (kCalendarSourcesValue under the product's key,
// as the program stores them); false, Sources untouched, when there are none or they cannot be
// read. For the tools, which read the user's calendars as the program does.
bool LoadStoredCalendarSources(TCalendarDynamicEventTreeProperties& sources);

}  // namespace ost
