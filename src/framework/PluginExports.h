// The export protocol of library plug-ins: the functions a plug-in library exports by name and the
// program calls. A plug-in includes this header, so its definitions are checked against these
// declarations, and defines the exports it wants with OST_PLUGIN_EXPORT; only
// PluginSystemVersion is required.
//
//   extern "C" OST_PLUGIN_EXPORT std::int32_t PluginSystemVersion() { return 2; }
//   extern "C" OST_PLUGIN_EXPORT void SetInterfaceFactory(ost::IInterfaceFactory* factory) { ... }
//
// Calls, in this order, each only when exported:
//   PluginSystemVersion      after the library is loaded; below kPluginSystemVersion it is unloaded
//   SetInterfaceFactory      the program's interface factory; nullptr before the library is unloaded
//   SetPluginFactory         the program's plug-in factory; nullptr before the library is unloaded
//   SetLanguage              the language id the plug-in manager holds
//   GetAfterInitialization   the plug-in answers a queue (a counted reference for the caller, or
//                            nullptr), which the program runs at once and frees
//   ProcessCommandLine       only looked up; its address is kept for the command-line handling
//   DeinitPlugin             when the program unloads all plug-ins, before anything else of it
//
// A run-time package (any plug-in file whose extension is not ".plg") is a shared library built
// against the program: it binds to the framework the loading program exports (the program is linked
// with its symbols exported) and shares the program's class registry. Loading it runs its start-up
// code, which enters its registrar classes (TPluginRegistrar, ExternalPluginManager.h) in the class
// registry; then, when exported,
//   RegisterPluginsClassname the names of those registrar classes, one per line; each is made,
//                            registers its plug-in classes and is freed again
// Unloading takes every class of the package out of the registries, then runs its end code.
//
// Interface pointers are passed raw: the program keeps its own reference for the duration of the
// call; a plug-in that keeps one takes a Ref. Exceptions may pass out of the exports (the program and
// its plug-ins are built with the same compiler and run-time library). A plug-in registers its services with
// its own module id, ModuleOfAddress (platform/DynamicLibrary.h) of any address inside it, so that the
// program can take them out again before it unloads the library.
#pragma once

#include <cstdint>
#include <string>

#include "framework/AfterInitialization.h"
#include "framework/InterfaceFactoryInt.h"

#define OST_PLUGIN_EXPORT __attribute__((visibility("default")))

namespace ost {

// The lowest protocol version the program loads.
inline constexpr std::int32_t kPluginSystemVersion = 2;

inline constexpr const char* kPluginSystemVersionExport = "PluginSystemVersion";
inline constexpr const char* kSetInterfaceFactoryExport = "SetInterfaceFactory";
inline constexpr const char* kSetPluginFactoryExport = "SetPluginFactory";
inline constexpr const char* kSetLanguageExport = "SetLanguage";
inline constexpr const char* kGetAfterInitializationExport = "GetAfterInitialization";
inline constexpr const char* kProcessCommandLineExport = "ProcessCommandLine";
inline constexpr const char* kDeinitPluginExport = "DeinitPlugin";
inline constexpr const char* kRegisterPluginsClassnameExport = "RegisterPluginsClassname";

extern "C" {
using TPluginSystemVersionProc = std::int32_t (*)();
using TSetInterfaceFactoryProc = void (*)(IInterfaceFactory* factory);
using TSetPluginFactoryProc = void (*)(IPluginInterfaceFactory* factory);
using TSetLanguageProc = void (*)(std::int32_t languageID);
using TGetAfterInitializationProc = void (*)(IAfterInitialization** queue);
using TDeinitPluginProc = void (*)();
// A package answers its registrar class names, one per line, in ClassNames.
using TRegisterPluginsClassnameProc = void (*)(std::string* classNames);
}

}  // namespace ost

extern "C" {
OST_PLUGIN_EXPORT std::int32_t PluginSystemVersion();
OST_PLUGIN_EXPORT void SetInterfaceFactory(ost::IInterfaceFactory* factory);
OST_PLUGIN_EXPORT void SetPluginFactory(ost::IPluginInterfaceFactory* factory);
OST_PLUGIN_EXPORT void SetLanguage(std::int32_t languageID);
OST_PLUGIN_EXPORT void GetAfterInitialization(ost::IAfterInitialization** queue);
OST_PLUGIN_EXPORT void DeinitPlugin();
OST_PLUGIN_EXPORT void RegisterPluginsClassname(std::string* classNames);
}
