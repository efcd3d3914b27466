/*
 * Holds the external-plug-in module's state in one function-local static, which
 * InitExternalPluginsModule fills and FinalizeExternalPluginsModule empties. Init derives the
 * folders, makes the class registry before the manager that is built over it, and registers the
 * settings object with the program property list. The getters hand out pointers into that state.
 * The settings stream the skip list as one joined string and read it back by splitting it into
 * lines.
 */
#include "persistence/ExternalPlugins.h"

#include "framework/AfterInitialization.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/TempDirInt.h"
#include "persistence/PluginStreaming.h"
#include "persistence/PropertiesList.h"

namespace ost {

namespace {

struct TModuleState {
  TExternalPluginFolders Folders;
  TOwned<TPlugins> Classes;
  TOwned<TExternalPluginManager> Manager;
  TExternalPluginProperties* Properties = nullptr;
};

TModuleState& State() {
  static TModuleState state;
  return state;
}

// Lines "a" and "b" give "a\r\nb"; an empty list gives an empty string.
std::string JoinLines(const TStringList& lines) {
  std::string text;
  for (int i = 0; i < lines.GetCount(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines.Get(i);
  }
  return text;
}

void SetCategoryAgain() {
  if (TPropertiesList* list = GetProgramProperties())
    list->SetCategory(TExternalPluginProperties::StaticClass(), SBasicSettingsCategory);
}

}  // namespace

// The inherited data comes first, as LoadFromZirpStream reads it first; when the base save fails,
// no sub-chunk is written.
bool TExternalPluginProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TProperties::SaveToZirpStream(stream)) return false;
  TWriteSubChunkScope scope(stream, 0);
  stream.WriteString(JoinLines(SkipList));
  scope.Close();
  return true;
}

bool TExternalPluginProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  TReadSubChunkScope scope(stream);
  SkipList.SetText(stream.ReadString());
  return true;
}

void TExternalPluginProperties::UpdateFromManager(TExternalPluginManager& manager) {
  manager.CleanSkipList();
  // Cleared first, so the copy replaces the stored list instead of adding to it.
  SkipList.Clear();
  SkipList.AddStrings(manager.SkipList);
}

const TExternalPluginFolders& GetExternalPluginFolders() { return State().Folders; }

void InitExternalPluginsModule() {
  TModuleState& state = State();
  TExternalPluginFolders& folders = state.Folders;
  folders.ProgramDir = GetProgramFolder();
  GetUserDataDir(false, folders.UserDataDir);
  folders.ProgramPresets = folders.ProgramDir + kPresetsFolderName;
  folders.UserPresets = folders.UserDataDir + kPresetsFolderName;
  folders.ProgramStyles = folders.ProgramPresets + kStylesFolderName;
  folders.UserStyles = folders.UserPresets + kStylesFolderName;

  // The registry is made first because the manager is given it when it is constructed.
  state.Classes.reset(New<TPlugins>());
  state.Manager.reset(New<TExternalPluginManager>(state.Classes.get()));
  if (TPropertiesList* list = GetProgramProperties()) {
    const TClass cls = TExternalPluginProperties::StaticClass();
    state.Properties = static_cast<TExternalPluginProperties*>(list->AddClass(cls, cls, true, SBasicSettingsCategory));
  }
  GetAfterInitialization()->AddProc(&SetCategoryAgain);
}

void FinalizeExternalPluginsModule() {
  TModuleState& state = State();
  // The manager goes before the registry it was made over. Properties is only forgotten, not
  // freed, because the property list owns it.
  state.Manager.reset();
  if (InterfaceFactoryAssigned()) GetInterfaceFactory()->Unregister(ITempDir::IID);
  state.Classes.reset();
  state.Properties = nullptr;
  state.Folders = {};
}

TPlugins* GetExternalPluginClasses() { return State().Classes.get(); }
TExternalPluginManager* GetExternalPluginManager() { return State().Manager.get(); }
TExternalPluginProperties* GetExternalPluginProperties() { return State().Properties; }

}  // namespace ost
