// The dynamic calendar event tree: its events are not stored with it but read afresh from the user's
// own calendars whenever it is loaded from a file or refreshed (before every rendering of the
// wallpaper): the desktop's calendar store (appointments of its calendars, birthdays of its address
// books' contacts) and the iCalendar files its settings name.
//
// Stored form: the event tree's (CalendarEventTree.h), then the dynamic settings: one sub-chunk with
// byte ImportBirthdays, byte ImportAppointments, the string FolderIDs as lines (CR LF separated),
// byte UseFolderList, then the string CalendarFiles as lines; each of the last two read only while
// the sub-chunk lasts. Loading from a stream does not import.
//
// Threads: no lock: a tree is read, refreshed and changed by one thread at a time; in the desktop
// program the wallpaper's render thread refreshes its own copies of the project's trees
// (TRenderEventTrees below).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/CalendarEventImport.h"
#include "pages/CalendarEventTree.h"
#include "platform/CalendarStore.h"
#include "platform/HookId.h"

namespace ost {

// A calendar source's problem on stderr when no log is installed; "%s" is the problem.
inline constexpr const char* SCalendarLogLine = "Kalender: %s";

class TCalendarDynamicEventTreeProperties : public TProperties {
  OST_CLASS(TCalendarDynamicEventTreeProperties, TProperties)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
  // The calendars page of the desktop program's settings dialog.
  std::string GetEditorFrameClassNames() const override { return "TCalendarSourcesEditorFrame"; }

  // Adds a folder UID unless it is listed already.
  void AddFolderID(const std::string& uid);
  // False with UseFolderList set when the folder's UID is not listed.
  bool UsesFolder(const std::string& uid) const;

  bool UseFolderList = false;    // read only the listed folders (else every folder of the store)
  bool ImportBirthdays = true;   // contacts' birthdays
  bool ImportAppointments = true;
  std::vector<std::string> FolderIDs;      // UIDs of the store's calendars and address books
  std::vector<std::string> CalendarFiles;  // iCalendar files read beside the store
};

class TCalendarDynamicEventTree : public TCalendarEventTree {
  OST_CLASS(TCalendarDynamicEventTree, TCalendarEventTree)

 public:
  bool LoadFromZirpStream(IZirpStream& stream) override;
  bool SaveToZirpStream(IZirpStream& stream) override;
  // Loads as the base does, then imports.
  bool LoadFromFile(const std::string& fileName) override;
  // Clears the events and reads them again from the sources. Never throws: a source that cannot be
  // read leaves its events out, and its message goes to the log once (until it changes). The store
  // is made on the first refresh and kept for the later ones.
  void RefreshEvents() override;

  // The years whose repetitions are expanded (0: the year before today to the year after next).
  int FirstYear = 0, LastYear = 0;
  // The messages of the last import, one per source that could not be read whole.
  std::vector<std::string> Messages;
  TOwned<TCalendarDynamicEventTreeProperties> DynamicProperties = MakeOwned<TCalendarDynamicEventTreeProperties>();

 private:
  std::vector<std::string> logged_;
  // The store the refreshes read, made on the first one that needs it and kept: one connection to
  // the desktop's store serves every later refresh instead of a new one per rendering.
  std::unique_ptr<ICalendarStore> store_;
};

// The user's own calendars on a project's pages: unless List holds a dynamic tree already (the
// project brings its own), a dynamic tree reading Sources is appended. It imports on its first
// refresh. Answers the tree that reads the user's calendars.
Ref<TCalendarDynamicEventTree> AddUserCalendars(TCalendarEventTreeList& list,
                                                 const TCalendarDynamicEventTreeProperties& sources);

// A renderer's own calendar events, following a project's list of trees: each dynamic tree has a copy
// here (its sources, styles and years, not its events) that Refresh reads afresh, and the other
// trees are shared, as rendering only reads them (the dates events keep decoded are kept so that
// threads may ask at once). So the project's trees stay as loaded while a render thread imports the
// user's calendars, and the main thread may read them meanwhile.
// A copy lives as long as its tree stays in the project's list, so its messages are logged once.
//
// Threads: one thread at a time (the render thread); Source is only read.
class TRenderEventTrees {
 public:
  // The list brought in line with Source (trees added or gone, their settings and years), then the
  // dynamic copies refreshed; a cancel of the calling thread (platform/CancelScope.h) ends the
  // refresh early.
  void Refresh(const TCalendarEventTreeList& source);
  TCalendarEventTreeList& List() { return list_; }

 private:
  TCalendarEventTreeList list_;
  // The project's tree each entry of the list stands for.
  std::vector<const TCalendarEventTree*> sources_;
};

// The calendar store the dynamic trees read (the desktop's own unless replaced, which tests do); a
// factory answering nullptr means no store.
using TCalendarStoreFactory = std::function<std::unique_ptr<ICalendarStore>()>;
inline constexpr THookId kCalendarStoreFactoryHook{"SetCalendarStoreFactory"};
void SetCalendarStoreFactory(TCalendarStoreFactory factory);
std::unique_ptr<ICalendarStore> CreateCalendarStore();
// Whether a dynamic tree of Trees reads the store (appointments or birthdays). Called on the thread
// that owns Trees.
bool ReadsCalendarStore(const TCalendarEventTreeList& trees);
// Starts loading the desktop store's module at the caller's priority (without waiting for it) unless
// a factory replaces the store: for a thread that will refresh trees that read the store at a lower
// priority later. Reads no tree: the caller decides from values of its own whether the store is read,
// so that trees another thread changes are not read here. Any thread.
void PreloadCalendarStore();

// Where the dynamic trees' messages go: standard error unless replaced.
inline constexpr THookId kCalendarImportLogHook{"SetCalendarImportLog"};
void SetCalendarImportLog(std::function<void(const std::string&)> log);
void LogCalendarImport(const std::string& message);

// Registers the tree classes by name, so that stored projects can create them.
void RegisterCalendarEventTreeClasses();

}  // namespace ost
