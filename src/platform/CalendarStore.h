// The desktop's calendar store as this program reads it: its folders (calendars and address books,
// named by their UIDs), a calendar's events as one iCalendar text, and the birthdays of an address
// book's contacts. The store itself lives in platform/calendars; this header carries no type of its
// toolkit, so the page layer and the tests use it freely.
//
// Threads: a store object is used by one thread at a time (the thread that refreshes the event
// trees); separate objects may run at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ost {

struct TCalendarStoreFolder {
  std::string UID;
  std::string Name;
  bool Contacts = false;  // an address book; else a calendar
  // The store's backend of the folder ("local", "caldav", ...). A calendar of the backend "contacts"
  // mirrors the address books' birthdays and anniversaries as appointments.
  std::string Backend;
};

inline constexpr const char* kContactsMirrorBackend = "contacts";

struct TCalendarBirthday {
  std::string Name;
  int Year = 0, Month = 0, Day = 0;
};

class ICalendarStore {
 public:
  virtual ~ICalendarStore() = default;
  // The enabled calendars and address books. Throws ECalendarStoreError when the store cannot be
  // reached (not installed, not running, no session bus).
  virtual std::vector<TCalendarStoreFolder> Folders() = 0;
  // The events of a calendar as one iCalendar text (VCALENDAR with the VTIMEZONEs they use).
  // Throws ECalendarStoreError.
  virtual std::string ReadCalendar(const TCalendarStoreFolder& folder) = 0;
  // The contacts of an address book that have a birthday. Throws ECalendarStoreError.
  virtual std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder& folder) = 0;
};

class ECalendarStoreError : public std::exception {
 public:
  explicit ECalendarStoreError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace ost
