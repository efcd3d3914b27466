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
// Interface pointers are passed raw: the program keeps its own reference for the duration of the
// call; a plug-in that keeps one takes a Ref. Exceptions may pass out of the exports (the program and
// its plug-ins are built with the same compiler and run-time library). A plug-in registers its services with
// its own module id, ModuleOfAddress (platform/DynamicLibrary.h) of any address inside it, so that the
// program can take them out again before it unloads the library.
#pragma once

#include <cstdint>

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

extern "C" {
using TPluginSystemVersionProc = std::int32_t (*)();
using TSetInterfaceFactoryProc = void (*)(IInterfaceFactory* factory);
using TSetPluginFactoryProc = void (*)(IPluginInterfaceFactory* factory);
using TSetLanguageProc = void (*)(std::int32_t languageID);
using TGetAfterInitializationProc = void (*)(IAfterInitialization** queue);
using TDeinitPluginProc = void (*)();
}

}  // namespace ost

extern "C" {
OST_PLUGIN_EXPORT std::int32_t PluginSystemVersion();
OST_PLUGIN_EXPORT void SetInterfaceFactory(ost::IInterfaceFactory* factory);
OST_PLUGIN_EXPORT void SetPluginFactory(ost::IPluginInterfaceFactory* factory);
OST_PLUGIN_EXPORT void SetLanguage(std::int32_t languageID);
OST_PLUGIN_EXPORT void GetAfterInitialization(ost::IAfterInitialization** queue);
OST_PLUGIN_EXPORT void DeinitPlugin();
}
