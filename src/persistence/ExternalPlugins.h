// The program's external plug-ins as a module: the program-wide folders, the global plug-in class
// registry and plug-in manager, and the settings object that stores the manager's skip list.
//
// The desktop shell runs InitExternalPluginsModule at start-up (after the program property list
// exists) and FinalizeExternalPluginsModule at the end; nothing here starts by itself. Loading
// plug-ins is the shell's: it copies the stored skip list into the manager and cleans it, passes each
// plug-in file it found to LoadPlugin(file, True), and lets the settings take the cleaned list back
// through UpdateFromManager.
//
// Threads: main thread only.
#pragma once

#include <string>

#include "framework/ExternalPluginManager.h"
#include "persistence/Properties.h"

namespace ost {

inline constexpr const char* kPresetsFolderName = "Presets/";
inline constexpr const char* kStylesFolderName = "Styles/";

// The skip list as a settings object. Stream form after the inherited data: one sub-chunk with ID 0
// holding one string, the list's lines joined by CR LF.
class TExternalPluginProperties : public TProperties {
  OST_CLASS(TExternalPluginProperties, TProperties)

 public:
  std::string GetEditorFrameClassNames() const override { return "TExternalPluginPropertiesEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
  // The manager's CleanSkipList, then its skip list copied into these settings.
  virtual void UpdateFromManager(TExternalPluginManager& manager);

  TStringList SkipList;
};

// The folders, each with a trailing "/", set by InitExternalPluginsModule and cleared at its end.
struct TExternalPluginFolders {
  std::string ProgramDir;      // the folder of the running program
  std::string UserDataDir;     // GetUserDataDir(False)
  std::string ProgramPresets;  // program folder + "Presets/"
  std::string UserPresets;     // user data folder + "Presets/"
  std::string ProgramStyles;   // program folder + "Presets/Styles/"
  std::string UserStyles;      // user data folder + "Presets/Styles/"
};
const TExternalPluginFolders& GetExternalPluginFolders();

// Start-up: sets the folders, makes the plug-in class registry and the manager over it, adds the
// settings object to the program property list (category "Grundeinstellungen", owned by the list)
// when that list exists, and queues the category to be set again once the language is known.
void InitExternalPluginsModule();
// End: frees the manager (which unloads every plug-in), takes the temporary-folder service out of
// the interface factory, frees the registry and clears the folders.
void FinalizeExternalPluginsModule();

// Null outside the module's life.
TPlugins* GetExternalPluginClasses();
TExternalPluginManager* GetExternalPluginManager();
// The settings object in the program property list; null when there was no list.
TExternalPluginProperties* GetExternalPluginProperties();

}  // namespace ost
