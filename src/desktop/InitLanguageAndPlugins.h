// The program's start-up sequence after the modules' start-up routines (ProgramModules.h): the
// program settings read from the settings store (machine-wide, then the user's, so the user's values
// win), the user-interface language set up, external plug-ins loaded when asked, the
// after-initialization queue run once, the settings read again for what the queue added, and the
// command line handed to a loaded plug-in that switch "p" names.
//
//   InitProgramModules();
//   StartApplication({.LoadPlugins = false});
//   ... the tray program's main form and event loop ...
//   FinalizeProgramModules();
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/ApplicationInfoInt.h"
#include "desktop/ParameterParser.h"
#include "persistence/ExternalPlugins.h"
#include "persistence/PropertiesList.h"

namespace ost {

class TAppStart;

class IAppStart : public IInterface {
  OST_INTERFACE(IInterface, "{0E5B8C0D-7A9E-4B7C-8F3A-5C1D2E6F9A47}")
  virtual TAppStart* GetStartObject() = 0;
  virtual bool Execute() = 0;
};

struct TAppStartOptions {
  bool LoadPlugins = true;             // load external plug-ins
  bool InitLanguage = true;            // set up the user-interface language
  bool AllowLanguageDialog = true;     // the language dialog may be shown
  bool ShowLogo = true;                // show the logo window
  bool SkinnedLanguageDialog = false;  // the language dialog uses the program's skin
  // A language dialog due at this start waits for RunDeferredLanguageDialog, so that it does not
  // hold up what the program shows first.
  bool DeferLanguageDialog = false;
};

class TAppStart : public Implements<TInterfacedObject, IAppStart> {
  OST_CLASS(TAppStart, TInterfacedObject)

 public:
  // Over the process's command line.
  TAppStart();
  // Over a command line of the caller's, the program first ("-lENU" is switch "l" with "ENU").
  explicit TAppStart(TParameterParser parameters);

  TAppStart* GetStartObject() override { return this; }
  // The sequence; False when a plug-in took the command line (HandCommandLineToPlugin).
  bool Execute() override;
  // With plug-ins loaded and switch "p" given: its value split like a command line, the first word
  // a file; the loaded plug-in whose file is that one (the same path, or the same time stamp and
  // contents) and that exports ProcessCommandLine becomes the manager's command-line plug-in and
  // gets the other words as its command line. True when a plug-in took it.
  virtual bool HandCommandLineToPlugin();

  // The program's folder + "Plugins/".
  virtual std::string GetPluginFolder();
  // The folder of the program file, with a trailing "/".
  virtual std::string GetProgramFolder();
  // The program's folder + "Lang/".
  virtual std::string GetLanguageFolder();
  // The logo window for 5000 ms, not modal, freed when it closes (shown only where the tray program
  // installed its window).
  virtual void ShowLogo();
  // The preferred language of the product, then the settings under the program key's "ProgProperties"
  // from the machine, then from the user; a prescribed language wins over the stored one.
  virtual void LoadProgProperties();
  // Every "*.plg" file of the program's plug-in folder and the product's plug-in folder (with their
  // sub-folders) through the plug-in manager, the skip list taken from and given back to the plug-in
  // settings, which are then saved.
  virtual void LoadExternalPlugins();
  // Switches the localizer to the chosen language when it differs (a failure is ignored).
  virtual void ApplyLanguage();
  // List (or the program property list) under the program key's "ProgProperties" of the user.
  virtual void SaveProgProperties(TPropertiesList* list);
  // The language access, the localizer's catalogue folders and the language choice: the language
  // "-l" names, then the language dialog when it is due (with that language selected); False when
  // setting up the language access failed.
  virtual bool InitLanguage();
  virtual void GetTranslationDomain(std::string& name) { name.clear(); }
  virtual std::int32_t GetFormatType() { return 0; }
  virtual std::int32_t GetFormatVersion() { return 0; }
  virtual char GetLanguageSwitch() { return 'l'; }

  // The program's translator over the language folders InitLanguage names, switched to the language
  // Named (as "-l" takes it) when the catalogues have it, else to the one the program would start
  // with (the product's prescribed language, the stored choice); nothing is written and no dialog
  // comes. For what shows before or without the program's start: its help text and argument
  // errors, the windows of the tools.
  void UseStoredLanguage(const std::string& named);

  // The language of the first "*.*lng" file of the language folder that the localizer knows (the
  // part between the last two dots: "Texte.ENU.lng"); 0 when none.
  std::int32_t GetDefaultLanguageID();

  TAppStartOptions Options;
  Ref<IApplicationInfo> AppInfo;
  TPropertiesList* PropertyList = nullptr;
  TExternalPluginProperties* PluginSettings = nullptr;
  TExternalPluginManager* PluginManager = nullptr;

 private:
  std::string ProgPropertiesKey();
  // The program-wide language information, or before the start has set it the product's.
  Ref<IApplicationLanguageInfo> LanguageInfo();
  // The user's "LangDLL" folder below the product's data folder.
  std::string UserLanguageFolder();
  // The localizer's catalogue folders: the user's LangDLL and "Lang", then "Lang" and "LangDLL"
  // beside the program.
  void AddLanguageFolders(const std::string& userLanguageDir);
  void SaveLanguageChoice();

  TParameterParser parameters_;
};

// The language ID the localizer has under Name: its three-letter abbreviated name, file suffix or
// two-letter language name ("en", "de"), any case, or its number; 0 when the localizer has no such
// language.
std::int32_t LanguageIDFromName(const std::string& name);
// The language a name stands for as "-l" takes it: LanguageIDFromName, else a language the localizer
// has no catalogue of, by its three-letter abbreviated name or its two letters; 0 for no language.
std::int32_t NamedLanguageID(const std::string& name);

// Runs a TAppStart with Options over the process's command line and, when product information
// exists, sets the application title to company name + " " + product name.
void StartApplication(const TAppStartOptions& options);
// TAppStart::UseStoredLanguage over the product information of the started set, or over the
// product's own before a set has started: the tools (their messages, the texts of the layers below in
// them, and their windows) and the program's messages before its start follow the language the user
// chose for the program. Main thread.
void UseProgramLanguage(const std::string& named = std::string());
// Shows the language dialog a start with DeferLanguageDialog found due (once), stores the choice and
// switches the localizer to a new language. True when the language changed.
bool RunDeferredLanguageDialog();
// The title StartApplication set; empty before.
std::string GetApplicationTitle();
void SetApplicationTitle(const std::string& title);

}  // namespace ost
