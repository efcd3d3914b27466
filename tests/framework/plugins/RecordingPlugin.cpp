// A plug-in library for the tests of the plug-in manager. Each call it receives is appended as one
// line to the file named by $OST_TEST_PLUGIN_LOG, and so are the library's start-up and end. The
// build makes several libraries from this file; the PLUGIN_* definitions choose what each exports:
//   PLUGIN_VERSION        0: no PluginSystemVersion export, else the version it answers
//   PLUGIN_FACTORIES      SetInterfaceFactory and SetPluginFactory (registers a probe into both)
//   PLUGIN_PLUGIN_FACTORY SetPluginFactory only
//   PLUGIN_LANGUAGE       SetLanguage
//   PLUGIN_QUEUE          GetAfterInitialization (a queue whose run is logged)
//   PLUGIN_DEINIT         DeinitPlugin and ProcessCommandLine
//   PLUGIN_THROWS         SetLanguage raises
// The library links nothing of the program: it only calls through the interfaces it is handed, so
// its counted objects keep their own count instead of the program's counting base.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "framework/PluginExports.h"
#include "platform/DynamicLibrary.h"
#include "plugins/PluginProbe.h"

namespace {

using namespace ost;

void Log(const char* text, long value = -1) {
  const char* path = std::getenv(test::kPluginLogVariable);
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    if (value >= 0)
      std::fprintf(f, "%s %ld\n", text, value);
    else
      std::fprintf(f, "%s\n", text);
    std::fclose(f);
  }
}

// Any address inside this library names its module.
const char kAnchor = 0;
[[maybe_unused]] HMODULE ThisModule() { return ModuleOfAddress(&kAnchor); }

__attribute__((constructor)) void Start() { Log("start"); }
__attribute__((destructor)) void End() { Log("end"); }

[[maybe_unused]] std::int32_t g_language = -1;

// QueryInterface and counting of an object of this library that answers IInterface and I; the last
// release logs Self::kFreed and frees it.
template <class Self, class I>
class TOwnCounted : public I {
 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    if (iid == I::IID || iid == IInterface::IID) {
      _AddRef();
      *obj = static_cast<I*>(this);
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  std::int32_t _AddRef() noexcept override { return ++count_; }
  std::int32_t _Release() noexcept override {
    const std::int32_t n = --count_;
    if (n == 0) {
      Log(Self::kFreed);
      delete static_cast<Self*>(this);
    }
    return n;
  }

 private:
  std::atomic<std::int32_t> count_{0};
};

class TProbe final : public TOwnCounted<TProbe, test::IPluginProbe> {
 public:
  static constexpr const char* kFreed = "probe freed";
  std::int32_t GetLanguage() override { return g_language; }
};

class TQueue final : public TOwnCounted<TQueue, IAfterInitialization> {
 public:
  static constexpr const char* kFreed = "queue freed";
  void RunList(bool freeList) override { Log("RunList", freeList ? 1 : 0); }
  void AddProc(TProcedure) override {}
  Ref<IChangeNotifier> GetChangeNotifier() override { return nullptr; }
  void AddProcRef(const Ref<TProcRefPointer>&) override {}
};

}  // namespace

extern "C" {

#if PLUGIN_VERSION > 0
std::int32_t PluginSystemVersion() {
  Log("PluginSystemVersion");
  return PLUGIN_VERSION;
}
#endif

#if PLUGIN_FACTORIES
void SetInterfaceFactory(IInterfaceFactory* factory) {
  Log("SetInterfaceFactory", factory ? 1 : 0);
  if (factory) factory->RegisterSingleton(test::IPluginProbe::IID, Ref<IInterface>(new TProbe), ThisModule());
}
#endif

#if PLUGIN_FACTORIES || PLUGIN_PLUGIN_FACTORY
void SetPluginFactory(IPluginInterfaceFactory* factory) {
  Log("SetPluginFactory", factory ? 1 : 0);
#if PLUGIN_FACTORIES
  if (factory) factory->RegisterSingleton(test::IPluginProbe::IID, Ref<IInterface>(new TProbe), ThisModule());
#endif
}
#endif

#if PLUGIN_LANGUAGE || PLUGIN_THROWS
void SetLanguage(std::int32_t languageID) {
  Log("SetLanguage", languageID);
#if PLUGIN_THROWS
  throw std::runtime_error("Sprache fehlt");
#endif
  g_language = languageID;
}
#endif

#if PLUGIN_QUEUE
void GetAfterInitialization(IAfterInitialization** queue) {
  Log("GetAfterInitialization");
  *queue = new TQueue;
  (*queue)->_AddRef();
}
#endif

#if PLUGIN_DEINIT
void DeinitPlugin() { Log("DeinitPlugin"); }
OST_PLUGIN_EXPORT void ProcessCommandLine() { Log("ProcessCommandLine"); }
#endif

}  // extern "C"
