/*
 * Builds calendar event trees that are filled on each refresh rather than from stored events.
 * These trees hold birthdays read from contact folders of a calendar store, appointments read from
 * the store's calendar folders, and appointments read from ICS files.
 * TCalendarDynamicEventTreeProperties holds the sources, the settings stream, and the
 * duplicate-free folder list. A renderer keeps its own copies of the dynamic trees through
 * TRenderEventTrees and refreshes only those copies, sharing static trees unchanged. The store
 * factory and the import log are process-wide hooks kept behind one mutex, and each is copied out
 * under the lock and called after it is released.
 */
#include "pages/CalendarDynamicEventTree.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "pages/CalendarEventTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/CalendarStore.h"
#include "platform/CancelScope.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// Guards gStoreFactory and gLog. Nothing is called while it is held.
std::mutex gStoreLock;
TCalendarStoreFactory gStoreFactory;
std::function<void(const std::string&)> gLog;

// Each line is followed by CRLF, so {"a", "b"} gives "a\r\nb\r\n" and an empty list gives the
// empty string.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Splits at every CR or LF and drops empty pieces, so "a\r\nb\r\n" gives {"a", "b"} and blank
// lines vanish.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

// ---- settings

void TCalendarDynamicEventTreeProperties::AddFolderID(const std::string& uid) {
  // Keeps the folder list free of duplicates.
  if (std::find(FolderIDs.begin(), FolderIDs.end(), uid) == FolderIDs.end()) FolderIDs.push_back(uid);
}

bool TCalendarDynamicEventTreeProperties::UsesFolder(const std::string& uid) const {
  // Without the folder list, every folder counts as used. With it, only the folders it names
  // count.
  return !UseFolderList || std::find(FolderIDs.begin(), FolderIDs.end(), uid) != FolderIDs.end();
}

bool TCalendarDynamicEventTreeProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope settings(stream);
    // The write order must stay the same as the read order in LoadFromZirpStream: two flags, the
    // folder IDs, the list flag, then the files.
    stream.WriteBoolean(ImportBirthdays);
    stream.WriteBoolean(ImportAppointments);
    stream.WriteString(JoinLines(FolderIDs));
    stream.WriteBoolean(UseFolderList);
    stream.WriteString(JoinLines(CalendarFiles));
    settings.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TCalendarDynamicEventTreeProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope settings(stream);
    // Records written before the last two fields end after the folder IDs. For those records, the
    // list flag stays false and the file list stays empty.
    const bool birthdays = stream.ReadBoolean();
    const bool appointments = stream.ReadBoolean();
    std::vector<std::string> folders;
    // Duplicates are removed while reading, as AddFolderID would do.
    for (const std::string& uid : SplitLines(stream.ReadString()))
      if (std::find(folders.begin(), folders.end(), uid) == folders.end()) folders.push_back(uid);
    bool useList = false;
    std::vector<std::string> files;
    if (!stream.EndOfSubChunk()) useList = stream.ReadBoolean();
    if (!stream.EndOfSubChunk()) files = SplitLines(stream.ReadString());
    // Fields are replaced only after every read has succeeded.
    ImportBirthdays = birthdays;
    ImportAppointments = appointments;
    FolderIDs = std::move(folders);
    UseFolderList = useList;
    CalendarFiles = std::move(files);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- the tree

bool TCalendarDynamicEventTree::SaveToZirpStream(IZirpStream& stream) {
  // The base tree is written first and its result counts as well. A stream that is not a
  // TZirpStream gets no settings and answers False.
  bool ok = TCalendarEventTree::SaveToZirpStream(stream);
  auto* zirp = dynamic_cast<TZirpStream*>(&stream);
  if (!zirp) return false;
  // The imported events are written with the tree, as any tree's events are; they are read again on
  // the next refresh anyway.
  return DynamicProperties->SaveToZirpStream(*zirp) && ok;
}

bool TCalendarDynamicEventTree::LoadFromZirpStream(IZirpStream& stream) {
  // The settings follow the base tree's data, so they are read only after the base tree has
  // loaded.
  if (!TCalendarEventTree::LoadFromZirpStream(stream)) return false;
  auto* zirp = dynamic_cast<TZirpStream*>(&stream);
  if (!zirp) return false;
  try {
    return DynamicProperties->LoadFromZirpStream(*zirp);
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TCalendarDynamicEventTree::LoadFromFile(const std::string& fileName) {
  const bool ok = TCalendarEventTree::LoadFromFile(fileName);
  // Refreshes even when the load failed, so the imported events come from the settings in effect
  // now.
  RefreshEvents();
  return ok;
}

void TCalendarDynamicEventTree::RefreshEvents() {
  // Starts from an empty tree and an empty message list, so each refresh rebuilds everything.
  Clear();
  Messages.clear();
  const TCalendarDynamicEventTreeProperties& settings = *DynamicProperties;
  TCalendarItemReadOptions options;
  options.FirstYear = FirstYear;
  options.LastYear = LastYear;
  TCalendarImportResult result;
  // Empty messages from the import result are not collected.
  auto note = [&](const std::string& message) {
    if (!message.empty()) Messages.push_back(message);
  };

  if (settings.ImportAppointments || settings.ImportBirthdays) {
    try {
      // The store is created once and kept in store_ for later refreshes.
      if (!store_) store_ = CreateCalendarStore();
      if (!store_) throw ECalendarStoreError("Kein Kalenderspeicher des Desktops vorhanden");
      ICalendarStore* const store = store_.get();
      for (const TCalendarStoreFolder& folder : store->Folders()) {
        // A cancelled thread leaves the events read so far and returns before the logging at the
        // end.
        if (ThreadCancelled()) return;
        if (!settings.UsesFolder(folder.UID)) continue;
        // The store's mirror of the address books' birthdays would show each birthday a second
        // time, as an appointment: it is read only when the folder list names it.
        if (!folder.Contacts && folder.Backend == kContactsMirrorBackend && !settings.UseFolderList) continue;
        try {
          if (folder.Contacts && settings.ImportBirthdays) {
            for (const TCalendarBirthday& birthday : store->ReadBirthdays(folder)) {
              // Birthdays outside these ranges are skipped. Year 0 is allowed because it means no
              // known year.
              if (birthday.Year < 0 || birthday.Year > 9999 || birthday.Month < 1 || birthday.Month > 12 ||
                  birthday.Day < 1 || birthday.Day > 31)
                continue;
              // A birthday stored without its year (0) shows its day without an age; a leap year keeps
              // 29 February.
              const int year = birthday.Year == 0 ? 2000 : birthday.Year;
              const TDateTime date = EncodeCalendarDay(year, birthday.Month, birthday.Day);
              // If the encoding carries a day past the month's end into another month (for example
              // 30 February), the birthday is dropped.
              if (DecodeCalendarDay(date).Month != birthday.Month) continue;
              const Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarBirthdayEventItem::StaticClass());
              auto* event = dynamic_cast<TCalendarEventItem*>(item->GetSelf());
              // The item was created as a birthday item, so its properties are birthday
              // properties.
              auto& properties = static_cast<TCalendarEventBirthdayProperties&>(event->Properties());
              properties.BirthDate = date;
              properties.ShowAge = birthday.Year != 0;
              properties.Title = birthday.Name;
              AddEvent(item);
            }
          } else if (!folder.Contacts && settings.ImportAppointments) {
            // A folder without a name is labelled by its UID.
            TIcsCalendarItemSource source(store->ReadCalendar(folder), folder.Name.empty() ? folder.UID : folder.Name);
            AddCalendarItems(source.ReadItems(options), *this, result);
            note(result.Message);
            note(result.Losses);
            // result is reused across folders and files, so it is emptied after each one to keep
            // messages from repeating.
            result.Message.clear();
            result.Losses.clear();
          }
        } catch (const std::exception& e) {
          // One folder's failure is noted and the next folder is still read.
          note(e.what());
        }
      }
    } catch (const std::exception& e) {
      // Also catches a failure to create the store, so the files below are still read.
      note(e.what());
    }
  }
  // Calendar files are read only when appointments are imported, whether or not a store exists.
  if (settings.ImportAppointments) {
    for (const std::string& file : settings.CalendarFiles) {
      if (ThreadCancelled()) return;
      try {
        TIcsCalendarItemSource source = TIcsCalendarItemSource::FromFile(file);
        AddCalendarItems(source.ReadItems(options), *this, result);
        note(result.Message);
        note(result.Losses);
        result.Message.clear();
        result.Losses.clear();
      } catch (const std::exception& e) {
        note(e.what());
      }
    }
  }
  // Each message once: a store that stays away is not reported again on every rendering.
  for (const std::string& message : Messages)
    if (std::find(logged_.begin(), logged_.end(), message) == logged_.end()) LogCalendarImport(message);
  // Only messages from this refresh are remembered, so a message that vanishes once is logged
  // again when it returns.
  logged_ = Messages;
}

Ref<TCalendarDynamicEventTree> AddUserCalendars(TCalendarEventTreeList& list,
                                                 const TCalendarDynamicEventTreeProperties& sources) {
  // Returns the first dynamic tree already in the list. sources is then not applied to it.
  for (const Ref<TCalendarEventTree>& tree : list.Trees)
    if (auto* dynamic = dynamic_cast<TCalendarDynamicEventTree*>(tree.get())) return Ref<TCalendarDynamicEventTree>(dynamic);
  auto tree = Make<TCalendarDynamicEventTree>();
  // A new tree takes a copy of the given settings.
  tree->DynamicProperties->Assign(const_cast<TCalendarDynamicEventTreeProperties*>(&sources));
  list.Trees.push_back(Ref<TCalendarEventTree>(tree.get()));
  return tree;
}

// ---- a renderer's own trees

void TRenderEventTrees::Refresh(const TCalendarEventTreeList& source) {
  std::vector<Ref<TCalendarEventTree>> trees;
  std::vector<const TCalendarEventTree*> sources;
  for (const Ref<TCalendarEventTree>& tree : source.Trees) {
    auto* dynamic = dynamic_cast<TCalendarDynamicEventTree*>(tree.get());
    if (!dynamic) {
      trees.push_back(tree);
      sources.push_back(tree.get());
      continue;
    }
    Ref<TCalendarEventTree> copy;
    // sources_[i] is the tree that list_.Trees[i] was built for, so a known source gets back the
    // same copy as before.
    for (std::size_t i = 0; i < sources_.size(); ++i)
      if (sources_[i] == tree.get()) copy = list_.Trees[i];
    if (!copy) copy = Ref<TCalendarEventTree>(Make<TCalendarDynamicEventTree>().get());
    auto* own = static_cast<TCalendarDynamicEventTree*>(copy.get());
    own->FileName = dynamic->FileName;
    // The copy takes the source's file name, style, import settings and year range, but not its
    // events.
    own->StyleProperties->Assign(dynamic->StyleProperties.get());
    own->DynamicProperties->Assign(dynamic->DynamicProperties.get());
    own->FirstYear = dynamic->FirstYear;
    own->LastYear = dynamic->LastYear;
    trees.push_back(copy);
    sources.push_back(tree.get());
  }
  list_.Trees = std::move(trees);
  sources_ = std::move(sources);
  for (std::size_t i = 0; i < list_.Trees.size(); ++i) {
    if (ThreadCancelled()) return;
    // Only copies differ from their sources, so static trees are shared as they are and are not
    // refreshed.
    if (list_.Trees[i].get() != sources_[i]) list_.Trees[i]->RefreshEvents();
  }
}

// ---- the store and the log

void SetCalendarStoreFactory(TCalendarStoreFactory factory) {
  // An empty factory returns CreateCalendarStore to the desktop store.
  ReportHookSet(kCalendarStoreFactoryHook, static_cast<bool>(factory));
  std::lock_guard<std::mutex> lock(gStoreLock);
  gStoreFactory = std::move(factory);
}

bool ReadsCalendarStore(const TCalendarEventTreeList& trees) {
  for (const Ref<TCalendarEventTree>& tree : trees.Trees) {
    const auto* dynamic = dynamic_cast<const TCalendarDynamicEventTree*>(tree.get());
    // Calendar files are also read only with ImportAppointments, so this covers every tree that
    // imports something.
    if (dynamic && (dynamic->DynamicProperties->ImportAppointments || dynamic->DynamicProperties->ImportBirthdays))
      return true;
  }
  return false;
}

void PreloadCalendarStore() {
  {
    std::lock_guard<std::mutex> lock(gStoreLock);
    // With a factory set, the desktop store is not preloaded.
    if (gStoreFactory) return;
  }
  PreloadDesktopCalendarStore();
}

std::unique_ptr<ICalendarStore> CreateCalendarStore() {
  TCalendarStoreFactory factory;
  {
    std::lock_guard<std::mutex> lock(gStoreLock);
    factory = gStoreFactory;
  }
  // The copied factory runs after the lock is released. Without one, the desktop store is used.
  return factory ? factory() : CreateDesktopCalendarStore();
}

void SetCalendarImportLog(std::function<void(const std::string&)> log) {
  ReportHookSet(kCalendarImportLogHook, static_cast<bool>(log));
  std::lock_guard<std::mutex> lock(gStoreLock);
  gLog = std::move(log);
}

void LogCalendarImport(const std::string& message) {
  std::function<void(const std::string&)> log;
  {
    std::lock_guard<std::mutex> lock(gStoreLock);
    log = gLog;
  }
  // Without a log hook, the message is translated and written as one line to stderr.
  if (log)
    log(message);
  else
    std::fprintf(stderr, "%s\n", Format(Tr(SCalendarLogLine), {TrMessage(message)}).c_str());
}

void RegisterCalendarEventTreeClasses() {
  // Registers both the static and the dynamic tree classes.
  RegisterClass(TCalendarStaticEventTree::StaticClass());
  RegisterClass(TCalendarDynamicEventTree::StaticClass());
}

namespace {

struct TRegisterDynamicTree {
  TRegisterDynamicTree() {
    // Registers the dynamic tree and its settings class during static initialisation. The
    // destructor unregisters them in reverse order.
    RegisterClass(TCalendarDynamicEventTree::StaticClass());
    RegisterClass(TCalendarDynamicEventTreeProperties::StaticClass());
  }
  ~TRegisterDynamicTree() {
    UnRegisterClass(TCalendarDynamicEventTreeProperties::StaticClass());
    UnRegisterClass(TCalendarDynamicEventTree::StaticClass());
  }
} const registerDynamicTree;

}  // namespace

}  // namespace ost
