#include "platform/CalendarStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/DynamicLibrary.h"

namespace ost {

namespace {

using TCreateStore = void (*)(std::unique_ptr<ICalendarStore>& store);

// The store module once loaded, or why it could not be.
struct TStoreModule {
  TDynamicLibrary Library;
  TCreateStore Create = nullptr;
  std::string Error;
};

void LoadStoreModule(TStoreModule& module) {
  const std::string folder = GetProgramFolder();
  std::string reason = "nicht gefunden";
  for (const std::string& candidate : {folder + kCalendarStoreModule, folder + "../" + kCalendarStoreModule}) {
    struct stat info {};
    if (folder.empty() || (::lstat(candidate.c_str(), &info) != 0 && errno == ENOENT)) continue;
    try {
      // The module runs as code with the user's rights: loaded only when nobody else could have put
      // it there, and from exactly the file that was checked.
      const TCodeFile file(candidate);
      module.Library.Open(file.LoaderPath(), candidate);
      module.Create = module.Library.Function<TCreateStore>(kCalendarStoreFactory);
      if (module.Create) return;
      module.Library.Close();
      reason = "(" + candidate + " ist kein Modul des Kalenderspeichers)";
    } catch (const EDynamicLibraryError& error) {
      reason = "(" + error.Message() + ")";
    }
    break;  // a module that is there but refused ends the search
  }
  module.Error = std::string("Der Kalenderspeicher des Desktops ist nicht installiert: ") + kCalendarStoreModule + " " + reason;
}

// Loaded once and kept until the process ends: the store's client library runs threads of its own
// that outlive the last store object, so the module is never closed (its holder is never destroyed).
const TStoreModule& StoreModule() {
  alignas(TStoreModule) static unsigned char storage[sizeof(TStoreModule)];
  static TStoreModule* const module = [] {
    auto* made = ::new (storage) TStoreModule;
    LoadStoreModule(*made);
    return made;
  }();
  return *module;
}

// Stands in for the store when its module is missing: every question answers why.
class TMissingCalendarStore : public ICalendarStore {
 public:
  explicit TMissingCalendarStore(std::string reason) : reason_(std::move(reason)) {}
  std::vector<TCalendarStoreFolder> Folders() override { throw ECalendarStoreError(reason_); }
  std::string ReadCalendar(const TCalendarStoreFolder&) override { throw ECalendarStoreError(reason_); }
  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override { throw ECalendarStoreError(reason_); }

 private:
  std::string reason_;
};

}  // namespace

std::unique_ptr<ICalendarStore> CreateDesktopCalendarStore() {
  const TStoreModule& module = StoreModule();
  std::unique_ptr<ICalendarStore> store;
  if (module.Create) module.Create(store);
  if (!store) store = std::make_unique<TMissingCalendarStore>(module.Error);
  return store;
}

}  // namespace ost
