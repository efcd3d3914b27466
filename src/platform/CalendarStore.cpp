#include "platform/CalendarStore.h"

#include <sys/stat.h>

#include <cstdlib>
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

// The store of the loaded module, made on the first question asked while a session bus is known.
// Without a bus the store cannot be reached whatever the module holds, so the module and the fifty
// libraries it brings are not loaded for that answer (a wallpaper render in a session without a bus
// would spend more on loading them than on its page's grid); a bus that turns up later is used.
class TStoreOnTheBus : public ICalendarStore {
 public:
  std::vector<TCalendarStoreFolder> Folders() override { return Store().Folders(); }
  std::string ReadCalendar(const TCalendarStoreFolder& folder) override { return Store().ReadCalendar(folder); }
  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder& folder) override {
    return Store().ReadBirthdays(folder);
  }

 private:
  ICalendarStore& Store() {
    if (!store_) {
      if (!DesktopSessionBusKnown()) throw ECalendarStoreError(kNoSessionBusMessage);
      const TStoreModule& module = StoreModule();
      if (module.Create) module.Create(store_);
      if (!store_) store_ = std::make_unique<TMissingCalendarStore>(module.Error);
    }
    return *store_;
  }

  std::unique_ptr<ICalendarStore> store_;
};

}  // namespace

void PreloadDesktopCalendarStore() {
  static std::once_flag started;
  // Without a session bus the store is never reached, and the module is not loaded at all.
  if (!DesktopSessionBusKnown()) return;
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

std::unique_ptr<ICalendarStore> CreateDesktopCalendarStore() { return std::make_unique<TStoreOnTheBus>(); }

}  // namespace ost
