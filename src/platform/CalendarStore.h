// The desktop's calendar store as this program reads it: its folders (calendars and address books,
// named by their UIDs), a calendar's events as one iCalendar text, and the birthdays of an address
// book's contacts. This header carries no type of the store's toolkit, so the page layer and the
// tests use it freely.
//
// The desktop's store (evolution-data-server over the session bus) is read by a module of its own,
// platform/calendars, built as a shared library beside the program and loaded on the first use:
// its client libraries and the fifty libraries they bring are never loaded by a program that has no
// dynamic calendar to refresh, which keeps them out of every start.
//
// Threads: a store object is used by one thread at a time (the thread that refreshes the event
// trees); separate objects may run at once. CreateDesktopCalendarStore may be called from any
// thread.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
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

// The store module's file name, looked for in the program's folder and in the folder above it (where
// the test and tool programs of a build tree find the module of their tree). Where neither holds
// it, the copy of the module the program file carries is loaded (SetCarriedCalendarStoreModule), so
// that a copy of the program elsewhere still reads the store. A module file that is there but
// refused (not the user's, writable by others) ends the search: the carried copy does not stand in
// for it.
inline constexpr const char* kCalendarStoreModule = "ost-calendar-store.so";
// The name of the carried copy among the program's embedded resources, and its type.
inline constexpr const char* kCarriedCalendarStoreName = "OST_CALENDAR_STORE";
inline constexpr const char* kCarriedCalendarStoreType = "SHAREDLIB";
// The function the module exports: fills Store with a new store object.
inline constexpr const char* kCalendarStoreFactory = "OstCreateDesktopCalendarStore";

class ECalendarStoreError : public std::exception {
 public:
  explicit ECalendarStoreError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A store object reading the desktop's store. Its operations throw ECalendarStoreError when the
// store is not installed (its module missing or refused included), not running, or there is no
// session bus. The module is loaded on the first operation that finds a session bus. A store
// object keeps its one connection to the store for its life and is used by one thread at a time
// (while an operation runs, a main context of its own is that thread's default); it may be freed on
// another thread than the one that used it.
std::unique_ptr<ICalendarStore> CreateDesktopCalendarStore();

// Whether the user's session bus, over which the store is reached, is known: named in the environment
// (DBUS_SESSION_BUS_ADDRESS) or listening at its usual place ($XDG_RUNTIME_DIR/bus). Without one the
// store counts as unreachable; GLib would otherwise start a bus of its own for the X display.
// Inline: the store's module asks it too, again before each connection, for a bus gone since.
inline bool DesktopSessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}
inline constexpr const char* kNoSessionBusMessage =
    "Der Kalenderspeicher des Desktops ist nicht erreichbar: kein Sitzungsbus";

// Starts loading the store's module on a thread of its own, at the caller's priority, and returns
// at once; a store's first operation waits for that load instead of loading again. A
// library is loaded under the loader's lock, which every thread of the process also takes to
// start a thread or open a library: a thread at the lowest priority must not hold it through the
// module's fifty libraries while the machine is busy, or the user interface waits behind it. Any
// thread may call it; calls after the first do nothing, and so do calls while no session bus is
// known (DesktopSessionBusKnown).
void PreloadDesktopCalendarStore();

// The bytes of the store module that the program file carries (they stay where they are for the
// life of the process). Set at start-up, before the first store is made.
void SetCarriedCalendarStoreModule(const void* data, std::size_t size);

}  // namespace ost
