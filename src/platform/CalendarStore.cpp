#include "platform/CalendarStore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

struct TCarriedModule {
  const void* Data = nullptr;
  std::size_t Size = 0;
};

TCarriedModule& CarriedModule() {
  static TCarriedModule carried;
  return carried;
}

// Loads the carried copy through a sealed memory file: the bytes are the program file's own, so they
// are as trustworthy as the running program, and nobody can change them once sealed.
bool LoadCarriedModule(TStoreModule& module, std::string& reason) {
  const TCarriedModule& carried = CarriedModule();
  if (!carried.Data || carried.Size == 0) return false;
  const int fd = ::memfd_create(kCalendarStoreModule, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    reason = "(" + std::string(std::strerror(errno)) + ")";
    return false;
  }
  const auto* bytes = static_cast<const char*>(carried.Data);
  std::size_t written = 0;
  while (written < carried.Size) {
    const ssize_t n = ::write(fd, bytes + written, carried.Size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  bool loaded = false;
  if (written == carried.Size &&
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0) {
    try {
      module.Library.Open("/proc/self/fd/" + std::to_string(fd), kCalendarStoreModule);
      module.Create = module.Library.Function<TCreateStore>(kCalendarStoreFactory);
      loaded = module.Create != nullptr;
      if (!loaded) module.Library.Close();
    } catch (const EDynamicLibraryError& error) {
      reason = "(" + error.Message() + ")";
    }
  }
  ::close(fd);
  return loaded;
}

void LoadStoreModule(TStoreModule& module) {
  const std::string folder = GetProgramFolder();
  std::string reason = "nicht gefunden";
  bool found = false;
  for (const std::string& candidate : {folder + kCalendarStoreModule, folder + "../" + kCalendarStoreModule}) {
    struct stat info {};
    if (folder.empty() || (::lstat(candidate.c_str(), &info) != 0 && errno == ENOENT)) continue;
    found = true;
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
  if (!found && LoadCarriedModule(module, reason)) return;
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

void SetCarriedCalendarStoreModule(const void* data, std::size_t size) {
  CarriedModule() = {data, size};
}

std::unique_ptr<ICalendarStore> CreateDesktopCalendarStore() {
  const TStoreModule& module = StoreModule();
  std::unique_ptr<ICalendarStore> store;
  if (module.Create) module.Create(store);
  if (!store) store = std::make_unique<TMissingCalendarStore>(module.Error);
  return store;
}

}  // namespace ost
