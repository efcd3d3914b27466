#include "platform/CalendarStore.h"

#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ProgramModule.h"

namespace ost {

namespace {

using TCreateStore = void (*)(std::unique_ptr<ICalendarStore>& store);

// The store module once loaded, or why it could not be.
struct TStoreModule {
  TDynamicLibrary Library;
  TCreateStore Create = nullptr;
  std::string Error;
};

TCarriedModule& CarriedModule() {
  static TCarriedModule carried;
  return carried;
}

void LoadStoreModule(TStoreModule& module) {
  std::string reason;
  module.Create = reinterpret_cast<TCreateStore>(LoadProgramModule(
      module.Library, kCalendarStoreModule, kCalendarStoreFactory, CarriedModule(), "des Kalenderspeichers", reason));
  if (!module.Create)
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

void PreloadDesktopCalendarStore() {
  static std::once_flag started;
  std::call_once(started, [] {
    try {
      // Detached: the module is kept to the end of the process, and a store made meanwhile waits
      // for this load through the module's one-time set-up.
      std::thread([] { (void)StoreModule(); }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the first store loads the module itself.
    }
  });
}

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
