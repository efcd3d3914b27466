#include "desktop/InitLanguageAndPlugins.h"

#include "desktop/PluginFolders.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <functional>
#include <mutex>

#include "desktop/ApplicationInfoImp.h"
#include "desktop/LanguageDialogInt.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/LogoFormUnit.h"
#include "framework/AfterInitialization.h"
#include "framework/FileTools.h"
#include "framework/LanguageAccess.h"
#include "framework/SystemTools.h"
#include "platform/DynamicLibrary.h"
#include "platform/FailureReport.h"
#include "platform/GlobalReference.h"
#include "platform/Localizer.h"
#include "platform/Registry.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {
// A language switch that raised: the language stays as it was.
constexpr const char* SLanguageNotSwitched = "Die Sprache konnte nicht gewechselt werden";
}  // namespace

namespace {

TGlobalReference<ILanguageDialog>& InstalledLanguageDialog() {
  static TGlobalReference<ILanguageDialog> dialog;
  return dialog;
}

struct TTitle {
  std::mutex Lock;
  std::string Text;
};

TTitle& ApplicationTitle() {
  static TTitle title;
  return title;
}

// The language dialog a start with DeferLanguageDialog left for later; answers whether the
// language changed. Main thread only.
std::function<bool()>& DeferredLanguageDialog() {
  static std::function<bool()> dialog;
  return dialog;
}

// The extension of Name without its dot; empty when it has none.
std::string ExtensionOf(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot + 1);
}

}  // namespace

Ref<ILanguageDialog> GetLanguageDialog() {
  Ref<ILanguageDialog> dialog = InstalledLanguageDialog().Get();
  return dialog ? dialog : Ref<ILanguageDialog>(Make<TSilentLanguageDialog>());
}

void SetLanguageDialog(Ref<ILanguageDialog> dialog) {
  ReportHookSet(kLanguageDialogHook, static_cast<bool>(dialog));
  InstalledLanguageDialog().Set(std::move(dialog));
}

std::int32_t LanguageIDFromName(const std::string& name) {
  if (name.empty()) return 0;
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  const bool isNumber = error == std::errc() && end == name.data() + name.size();
  for (std::int32_t id : GetLocalizer()->GetLanguages()) {
    // Three letters name the language with its region ("ENU"), two its language alone ("en").
    const std::string abbreviation = GetAbbreviatedLanguageName(id);
    if (isNumber ? id == number
                 : SameText(abbreviation, name) || SameText(GetLanguageSuffix(id), name) ||
                       (name.size() == 2 && SameText(abbreviation.substr(0, 2), name)))
      return id;
  }
  return 0;
}

std::int32_t NamedLanguageID(const std::string& name) {
  if (const std::int32_t known = LanguageIDFromName(name)) return known;
  // A language the localizer has no catalogue of: its name in the table of languages ("ENU"), or
  // its two letters ("en"), the language's first form in the table.
  if (const std::int32_t named = LanguageIDFromAbbreviation(name)) return named;
  if (name.size() == 2)
    for (std::int32_t id = 1; id <= 0x3FF; ++id)
      if (SameText(GetLanguageSuffix(id), name)) return 0x0400 | id;
  return 0;
}

TAppStart::TAppStart() : parameters_(GetParameterParser()) {}
TAppStart::TAppStart(TParameterParser parameters) : parameters_(std::move(parameters)) {}

std::string TAppStart::GetPluginFolder() { return GetProgramFolder() + "Plugins/"; }
std::string TAppStart::GetProgramFolder() { return ost::GetProgramFolder(); }
std::string TAppStart::GetLanguageFolder() { return GetProgramFolder() + "Lang/"; }

std::string TAppStart::ProgPropertiesKey() { return (AppInfo ? AppInfo->GetRegistryKey() : std::string()) + "ProgProperties"; }

std::int32_t TAppStart::GetDefaultLanguageID() {
  for (const std::string& file : CreateFileList(GetLanguageFolder(), "*.*lng", false)) {
    const std::string withoutLast = RemoveFileExt(file);
    if (const std::int32_t id = LanguageIDFromName(ExtensionOf(withoutLast))) return id;
  }
  return 0;
}

void TAppStart::ShowLogo() { ost::ShowLogo(false, 5000, nullptr, true); }

void TAppStart::LoadProgProperties() {
  TLanguageProperties* language = GetLanguageProperties();
  Ref<IApplicationLanguageInfo> info = GetLanguageInfo();
  std::int32_t preferred = 0;
  if (info) {
    preferred = info->GetPreferredLanguageID();
    if (preferred == -1) preferred = GetDefaultLanguageID();
    if (preferred > 0 && language) language->LanguageID = preferred;
  }
  if (PropertyList) {
    const std::string key = ProgPropertiesKey();
    PropertyList->LoadFromRegistry(key, GetFormatType(), GetFormatVersion(), HKEY_LOCAL_MACHINE);
    PropertyList->LoadFromRegistry(key, GetFormatType(), GetFormatVersion(), HKEY_CURRENT_USER);
  }
  // A product that prescribes its language overrides the stored choice.
  if (preferred > 0 && language) language->LanguageID = preferred;
}

void TAppStart::SaveProgProperties(TPropertiesList* list) {
  if (!list) list = GetProgramProperties();
  if (list) list->SaveToRegistry(ProgPropertiesKey(), GetFormatType(), GetFormatVersion(), HKEY_CURRENT_USER);
}

void TAppStart::SaveLanguageChoice() {
  if (TLanguageProperties* language = GetLanguageProperties())
    language->SaveToRegistryKey(HKEY_CURRENT_USER, ProgPropertiesKey(), GetFormatType(), GetFormatVersion());
}

Ref<IApplicationLanguageInfo> TAppStart::LanguageInfo() {
  if (Ref<IApplicationLanguageInfo> info = GetLanguageInfo()) return info;
  return AppInfo ? AppInfo.As<IApplicationLanguageInfo>() : nullptr;
}

std::string TAppStart::UserLanguageFolder() {
  const Ref<IApplicationLanguageInfo> info = LanguageInfo();
  const std::string subFolder = info ? info->GetLanguageDLLFolder()
                                     : (AppInfo ? AppInfo->GetDataSubFolder() + "LangDLL/" : std::string());
  return GetAppDataDir() + subFolder;
}

void TAppStart::AddLanguageFolders(const std::string& userLanguageDir) {
  // The catalogues of the user's "LangDLL" and "Lang" folders, then those beside the program.
  Ref<ILocalizer> localizer = GetLocalizer();
  if (!userLanguageDir.empty()) localizer->AddLanguageFolder(userLanguageDir);
  if (AppInfo) localizer->AddLanguageFolder(GetAppDataDir() + AppInfo->GetDataSubFolder() + "Lang/");
  localizer->AddLanguageFolder(GetLanguageFolder());
  localizer->AddLanguageFolder(GetProgramFolder() + "LangDLL/");
}

bool TAppStart::InitLanguage() {
  Ref<IApplicationLanguageInfo> info = GetLanguageInfo();
  bool ready = true;
  std::string userLanguageDir;
  try {
    userLanguageDir = UserLanguageFolder();
    SetLanguageAccess(Make<TLanguageAccess>(GetLanguageFolder(), userLanguageDir));
  } catch (const std::exception&) {
    ready = false;
  }
  try {
    const std::string stampKey = (AppInfo ? AppInfo->GetRegistryKey() : std::string()) + "LangDLL";
    CleanupLanguageFiles(userLanguageDir, GetProgramFolder(), stampKey);
    CleanupLanguageFiles(userLanguageDir, GetPluginFolder(), stampKey);
    AddLanguageFolders(userLanguageDir);
  } catch (const std::exception&) {
    ready = false;
  }

  TLanguageProperties* language = GetLanguageProperties();
  if (info && info->CanChooseLanguage() && language) {
    const bool given = parameters_.HasSwitch(GetLanguageSwitch());
    const std::string value = UpperCase(parameters_.SwitchValue(GetLanguageSwitch()));
    const bool forced = value == "DIALOG";
    // A language "-l" names is the choice of this start and the next ones, also where its catalogue
    // is missing: the switch to it then says so, and a catalogue put in place later is taken.
    if (given && !forced) {
      const std::int32_t id = NamedLanguageID(value);
      if (id != 0 && id != language->LanguageID) {
        language->LanguageID = id;
        SaveLanguageChoice();
      }
    }
    // With one language there is nothing to choose: the dialog would only hold up the start.
    const bool choice = GetLocalizer()->GetLanguages().size() > 1;
    if (ready && choice && Options.AllowLanguageDialog &&
        ((language->AskAtStart && info->AskLanguageAtFirstStart()) || forced)) {
      // The dialog with the language chosen so far selected (the one "-l" named, so that the dialog
      // speaks it) and the box "do not show at the next start" unchecked when it came by itself,
      // checked when it was asked for; the language confirmed becomes the setting.
      auto dialog = [forced, key = ProgPropertiesKey(), type = GetFormatType(), version = GetFormatVersion(),
                     address = info->GetLanguageDownloadAddress(), skinned = Options.SkinnedLanguageDialog] {
        TLanguageProperties* current = GetLanguageProperties();
        if (!current) return false;
        const std::int32_t before = current->LanguageID;
        bool askAgain = !forced;
        std::int32_t chosen = before;
        if (GetLanguageDialog()->ShowLanguageDialog(before, address, skinned, askAgain, chosen))
          current->LanguageID = chosen;
        current->AskAtStart = askAgain;
        current->SaveToRegistryKey(HKEY_CURRENT_USER, key, type, version);
        return current->LanguageID != before;
      };
      if (Options.DeferLanguageDialog)
        DeferredLanguageDialog() = dialog;
      else
        dialog();
    }
  }
  if (PluginManager && language) PluginManager->LanguageID = language->LanguageID;
  return ready;
}

bool RunDeferredLanguageDialog() {
  std::function<bool()> dialog = std::move(DeferredLanguageDialog());
  DeferredLanguageDialog() = nullptr;
  if (!dialog || !dialog()) return false;
  TLanguageProperties* language = GetLanguageProperties();
  if (!language) return false;
  try {
    GetLocalizer()->SwitchLanguage(language->LanguageID);
  } catch (const std::exception&) {
    // The language stays as it was; the log says why.
    ReportCaughtFailure(SLanguageNotSwitched);
  }
  return true;
}

void TAppStart::UseStoredLanguage(const std::string& named) {
  SetLocalizer(Make<TCatalogLocalizer>());
  try {
    AddLanguageFolders(UserLanguageFolder());
  } catch (const std::exception&) {
    // Without the user's folders the catalogues beside the program remain.
  }
  std::int32_t id = named.empty() ? 0 : NamedLanguageID(named);
  if (id == 0) {
    // The choice as the program reads it: the product's preferred language, then the settings of the
    // machine and of the user; a prescribed language wins.
    TOwned<TLanguageProperties> language(New<TLanguageProperties>());
    const Ref<IApplicationLanguageInfo> info = LanguageInfo();
    std::int32_t preferred = info ? info->GetPreferredLanguageID() : 0;
    if (preferred == -1) preferred = GetDefaultLanguageID();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      try {
        TRegistry registry(KEY_READ);
        registry.SetRootKey(root);
        if (registry.OpenKeyReadOnly(ProgPropertiesKey()))
          language->LoadFromRegistry(registry, language->ClassName(), GetFormatType(), GetFormatVersion());
      } catch (const std::exception&) {
        // An unreadable store leaves the language as it was.
      }
    }
    id = preferred > 0 ? preferred : language->LanguageID;
  }
  try {
    if (id != GetLocalizer()->GetLanguageID()) GetLocalizer()->SwitchLanguage(id);
  } catch (const std::exception&) {
    // The language stays as it was; the log says why.
    ReportCaughtFailure(SLanguageNotSwitched);
  }
}

void UseProgramLanguage(const std::string& named) {
  Ref<TAppStart> start = Make<TAppStart>(TParameterParser(std::vector<std::string>{}));
  // Before a set has registered the product information (a tool's first step): the product's own.
  start->AppInfo = InterfaceFactoryAssigned() ? FindApplicationInfo() : nullptr;
  if (!start->AppInfo) start->AppInfo = Make<TOstrevanApplicationInfo>();
  start->UseStoredLanguage(named);
}

void TAppStart::ApplyLanguage() {
  TLanguageProperties* language = GetLanguageProperties();
  if (!language) return;
  try {
    Ref<ILocalizer> localizer = GetLocalizer();
    if (language->LanguageID != localizer->GetLanguageID()) localizer->SwitchLanguage(language->LanguageID);
  } catch (const std::exception&) {
    // The language stays as it was; the log says why.
    ReportCaughtFailure(SLanguageNotSwitched);
  }
}

void TAppStart::LoadExternalPlugins() {
  TExternalPluginManager* manager = GetExternalPluginManager();
  if (!manager) return;
  PluginManager = manager;
  LoadPluginsFromFolders(*manager, PluginSettings,
                         {GetPluginFolder(), AppInfo ? AppInfo->GetPluginFolder() : std::string()});
  if (PluginSettings)
    PluginSettings->SaveToRegistryKey(HKEY_CURRENT_USER, ProgPropertiesKey(), GetFormatType(), GetFormatVersion());
}

bool TAppStart::Execute() {
  if (!AppInfo) AppInfo = FindApplicationInfo();
  if (!PropertyList) PropertyList = GetProgramProperties();
  if (!PluginSettings && PropertyList)
    PluginSettings = dynamic_cast<TExternalPluginProperties*>(
        PropertyList->FindProperties(TExternalPluginProperties::StaticClass()));
  if (!HasLanguageInfo() && AppInfo)
    if (Ref<IApplicationLanguageInfo> info = AppInfo.As<IApplicationLanguageInfo>()) SetLanguageInfo(info);

  std::srand(static_cast<unsigned>(std::time(nullptr)));
  DisableWindowsGhosting();
  LoadProgProperties();
  if (Options.InitLanguage && InitLanguage()) ApplyLanguage();
  if (Options.ShowLogo) ShowLogo();
  if (Options.LoadPlugins) LoadExternalPlugins();
  // Runs once: the list is freed, so a later run finds nothing queued before it.
  GetAfterInitialization()->RunList(true);
  LoadProgProperties();
  if (Options.LoadPlugins && HandCommandLineToPlugin()) return false;
  return true;
}

namespace {

// Whether two names are the same file: the same path, or the same time stamp and contents.
bool SamePluginFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  const std::int64_t age = FileAge(a);
  if (age == -1 || age != FileAge(b)) return false;
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  if (!first || !second) return false;
  const std::istreambuf_iterator<char> end;
  return std::equal(std::istreambuf_iterator<char>(first), end, std::istreambuf_iterator<char>(second), end);
}

// Words joined by blanks again; a word holding a blank is quoted.
std::string JoinCommandLine(const std::vector<std::string>& words, std::size_t first) {
  std::string line;
  for (std::size_t i = first; i < words.size(); ++i) {
    if (!line.empty()) line += ' ';
    line += words[i].find(' ') == std::string::npos ? words[i] : "\"" + words[i] + "\"";
  }
  return line;
}

}  // namespace

bool TAppStart::HandCommandLineToPlugin() {
  if (!PluginManager || !parameters_.HasSwitch('p')) return false;
  const std::vector<std::string> words = TParameterParser::Split(parameters_.SwitchValue('p'));
  if (words.empty() || words.front().empty()) return false;
  TPluginPackageList& list = PluginManager->PackageList();
  for (int i = 0; i < list.GetCount(); ++i) {
    TPluginPackageListItem* item = list.GetItem(i);
    if (!item || !item->IsLoaded() || !item->ProcessCommandLine()) continue;
    if (!SamePluginFile(item->FileName(), words.front())) continue;
    PluginManager->CommandLinePlugin = i;
    item->CommandLine = JoinCommandLine(words, 1);
    return true;
  }
  return false;
}

void StartApplication(const TAppStartOptions& options) {
  Ref<TAppStart> start = Make<TAppStart>();
  start->Options = options;
  start->Execute();
  if (start->AppInfo) SetApplicationTitle(start->AppInfo->GetCompanyName() + " " + start->AppInfo->GetProductName());
}

std::string GetApplicationTitle() {
  std::lock_guard<std::mutex> guard(ApplicationTitle().Lock);
  return ApplicationTitle().Text;
}

void SetApplicationTitle(const std::string& title) {
  std::lock_guard<std::mutex> guard(ApplicationTitle().Lock);
  ApplicationTitle().Text = title;
}

}  // namespace ost
