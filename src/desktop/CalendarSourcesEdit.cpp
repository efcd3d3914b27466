/*
 * Edits the sources of a calendar event tree as a list of checked store folders plus a list of
 * calendar files, then writes them back. Load checks each store folder the sources use, but leaves
 * the contacts mirror unchecked unless an explicit folder list is in force. It also remembers the
 * listed IDs of folders the store no longer offers. Store turns the check marks back into "every
 * folder" when they match that default; otherwise it writes an explicit list that keeps the absent
 * IDs. Load must run before Store, because Store reads what Load remembered.
 */
#include "desktop/CalendarSourcesEdit.h"

#include <algorithm>

#include "framework/ApplicationInfoInt.h"
#include "platform/Registry.h"

namespace ost {

namespace {

// The store's calendar mirroring the address books' birthdays is read only when the folder list
// names it (else each birthday would show twice): it is not among "every folder".
bool IsContactsMirror(const TCalendarStoreFolder& folder) {
  return !folder.Contacts && folder.Backend == kContactsMirrorBackend;
}

}  // namespace

void TCalendarSourcesEdit::Load(const TCalendarDynamicEventTreeProperties& sources,
                                const std::vector<TCalendarStoreFolder>& folders) {
  Folders.clear();
  for (const TCalendarStoreFolder& folder : folders)
    Folders.push_back({folder, sources.UsesFolder(folder.UID) && (sources.UseFolderList || !IsContactsMirror(folder))});
  absentIDs_.clear();
  for (const std::string& uid : sources.FolderIDs)
    if (std::none_of(folders.begin(), folders.end(), [&](const TCalendarStoreFolder& f) { return f.UID == uid; }))
      absentIDs_.push_back(uid);
  useFolderList_ = sources.UseFolderList;
  folderIDs_ = sources.FolderIDs;
  Files = sources.CalendarFiles;
  Birthdays = sources.ImportBirthdays;
  Appointments = sources.ImportAppointments;
}

void TCalendarSourcesEdit::Store(TCalendarDynamicEventTreeProperties& sources) const {
  sources.ImportBirthdays = Birthdays;
  sources.ImportAppointments = Appointments;
  sources.CalendarFiles = Files;
  // With no folders offered, the loaded folder settings go back unchanged, so editing only the
  // files loses no folder choice.
  if (Folders.empty()) {
    sources.UseFolderList = useFolderList_;
    sources.FolderIDs = folderIDs_;
    return;
  }
  // The default is every folder checked except the mirror: Checked != IsContactsMirror holds for a
  // checked ordinary folder and for an unchecked mirror. For example, A and B checked with the
  // mirror unchecked gives "every folder"; unchecking B gives a list of the absent IDs plus A.
  if (std::all_of(Folders.begin(), Folders.end(),
                  [](const TCalendarSourceFolder& f) { return f.Checked != IsContactsMirror(f.Folder); })) {
    sources.UseFolderList = false;
    sources.FolderIDs.clear();
    return;
  }
  sources.UseFolderList = true;
  sources.FolderIDs = absentIDs_;
  for (const TCalendarSourceFolder& folder : Folders)
    if (folder.Checked) sources.AddFolderID(folder.Folder.UID);
}

bool TCalendarSourcesEdit::AddFile(const std::string& path) {
  // Empty paths are refused, and so are paths whose exact text is already listed.
  if (path.empty() || std::find(Files.begin(), Files.end(), path) != Files.end()) return false;
  Files.push_back(path);
  return true;
}

bool TCalendarSourcesEdit::RemoveFile(std::size_t index) {
  // An index past the end is refused and leaves the list as it is.
  if (index >= Files.size()) return false;
  Files.erase(Files.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool LoadStoredCalendarSources(TCalendarDynamicEventTreeProperties& sources) {
  Ref<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return false;
  try {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    // A missing key or value returns false and leaves Sources untouched.
    if (!registry.OpenKeyReadOnly(info->GetRegistryKey()) || !registry.ValueExists(kCalendarSourcesValue)) return false;
    TOwned<TCalendarDynamicEventTreeProperties> stored = MakeOwned<TCalendarDynamicEventTreeProperties>();
    // The values are read into a separate object and assigned only on success, so a failed read
    // does not change Sources.
    if (!stored->LoadFromRegistry(registry, kCalendarSourcesValue, 0, 0)) return false;
    sources.Assign(stored.get());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ost
