// A run-time package for the tests of the plug-in manager: a shared library that links nothing of
// the program and binds to the framework the test program exports. Its start-up code enters its
// registrar class in the class registry (and logs "start"), its end code takes it out again (and logs
// "end"); the registrar logs "RegisterPlugins" and registers one plug-in class. The PACKAGE_*
// definitions choose the variant:
//   PACKAGE_NAMES   1: RegisterPluginsClassname names the registrar; 2: the registrar, then a class
//                   nobody registered; without it the library has no such export
//   PACKAGE_THROWS  the registrar raises after it has registered its plug-in
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/ExternalPluginManager.h"
#include "framework/PluginExports.h"
#include "framework/Plugins.h"
#include "plugins/PluginProbe.h"

namespace {

using namespace ost;

void Log(const char* text) {
  const char* path = std::getenv(test::kPluginLogVariable);
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
  }
}

class TPackagedPlugin : public TPlugin {
  OST_CLASS(TPackagedPlugin, TPlugin)

 public:
  static std::string GetCaption() { return "Aus dem Package"; }
};

class TTestPackageRegistrar : public TPluginRegistrar {
  OST_CLASS(TTestPackageRegistrar, TPluginRegistrar)

 public:
  void RegisterPlugins(TPlugins& plugins) override {
    Log("RegisterPlugins");
    plugins.RegisterPlugin(TPackagedPlugin::StaticClass());
#ifdef PACKAGE_THROWS
    throw Exception("Registrierung misslungen");
#endif
  }
};

__attribute__((constructor)) void Start() {
  RegisterClass(TTestPackageRegistrar::StaticClass());
  Log("start");
}

__attribute__((destructor)) void End() {
  UnRegisterClass(TTestPackageRegistrar::StaticClass());
  Log("end");
}

}  // namespace

#ifdef PACKAGE_NAMES
extern "C" OST_PLUGIN_EXPORT void RegisterPluginsClassname(std::string* classNames) {
  Log("RegisterPluginsClassname");
#if PACKAGE_NAMES == 1
  *classNames = "TTestPackageRegistrar\r\n";
#else
  *classNames = "TTestPackageRegistrar\r\nTKeinRegistrar\r\n";
#endif
}
#endif
