// Test helpers of the desktop shell: a localizer that knows a chosen set of languages and records
// switches, a language dialog that answers as told and counts its calls, and a fixture that brings
// the program's modules up and down around each test in a private home.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/LanguageDialogInt.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/ParameterParser.h"
#include "desktop/SingleInstance.h"
#include "framework/ApplicationInfoInt.h"
#include "desktop/ProgramModules.h"
#include "platform/Localizer.h"
#include "platform/Registry.h"
#include "platform/desktop/ProductNames.h"
#include "platform/desktop/ScopedEnv.h"
#include "support/TempHome.h"

namespace ost::test {

inline constexpr std::int32_t kEnglishUS = 0x0409;

class TFakeLocalizer : public Implements<TInterfacedObject, ILocalizer> {
  OST_CLASS(TFakeLocalizer, TInterfacedObject)

 public:
  explicit TFakeLocalizer(std::vector<std::int32_t> languages, std::int32_t current = kLanguageGerman)
      : languages_(std::move(languages)), current_(current) {}
  std::int32_t GetLanguageID() override { return current_; }
  std::vector<std::int32_t> GetLanguages() override { return languages_; }
  // A language whose catalogue does not load (Unloadable) leaves German, as the catalogue localizer does.
  void SwitchLanguage(std::int32_t languageID) override {
    Switches.push_back(languageID);
    current_ = languageID == Unloadable ? kLanguageGerman : languageID;
  }
  bool TranslateComponent(TObject*) override { return true; }
  std::string TranslateText(const std::string& text) override { return text; }
  std::string TranslateMessage(const std::string& message) override { return message; }
  std::string SourceText(const std::string& text) override { return text; }
  void AddLanguageFolder(const std::string&) override {}

  std::vector<std::int32_t> Switches;
  std::int32_t Unloadable = 0;

 private:
  std::vector<std::int32_t> languages_;
  std::int32_t current_;
};

class TFakeLanguageDialog : public Implements<TInterfacedObject, ILanguageDialog> {
  OST_CLASS(TFakeLanguageDialog, TInterfacedObject)

 public:
  bool ShowLanguageDialog(std::int32_t currentLanguageID, const std::string&, bool, bool& askAgain,
                          std::int32_t& chosenLanguageID) override {
    ++Calls;
    AskAgainShown = askAgain;
    LanguageShown = currentLanguageID;
    askAgain = !SuppressNextTime;
    chosenLanguageID = Choice ? Choice : currentLanguageID;
    return chosenLanguageID != currentLanguageID;
  }

  int Calls = 0;
  bool AskAgainShown = false;
  // The language the dialog came with selected.
  std::int32_t LanguageShown = 0;
  // What the user does: the language picked (0: OK on the one selected) and the box "do not show at
  // the next start".
  std::int32_t Choice = kLanguageGerman;
  bool SuppressNextTime = false;
};

// Product information that answers the names a test holds (and may change while it runs), for
// ReplaceService; the desktop session's services read them through the start-up's product names.
// The other answers are empty.
class TNamedProductInfo : public Implements<TInterfacedObject, IApplicationInfo> {
  OST_CLASS(TNamedProductInfo, TInterfacedObject)

 public:
  explicit TNamedProductInfo(const TProductNames& names) : names_(names) {}
  std::string GetCompanyName() override { return names_.CompanyName; }
  std::string GetProductName() override { return names_.ProductName; }
  std::string GetCopyright() override { return {}; }
  std::string GetHomepageURL() override { return {}; }
  std::string GetHomepageHost() override { return {}; }
  std::string GetMajorVersion() override { return {}; }
  std::string GetShortVersion() override { return {}; }
  std::string GetReleaseSuffix() override { return {}; }
  std::string GetVersion() override { return {}; }
  std::string GetRegistryKey() override { return {}; }
  std::string GetDataSubFolder() override { return names_.DataSubFolder; }
  std::string GetHelpFileName() override { return {}; }
  std::string GetLogoFileName() override { return {}; }
  std::string GetInternalName() override { return names_.InternalName; }
  std::string GetSupportEMail() override { return {}; }
  std::string GetPluginFolder() override { return {}; }

 private:
  const TProductNames& names_;
};

// The user's language choice in the settings store, as the program saves and reads it (AskAtStart
// off: no first-start dialog).
inline void StoreLanguageChoice(std::int32_t languageID, bool askAtStart = false) {
  TOwned<TLanguageProperties> language(New<TLanguageProperties>());
  language->LanguageID = languageID;
  language->AskAtStart = askAtStart;
  EXPECT_TRUE(
      language->SaveToRegistryKey(HKEY_CURRENT_USER, GetApplicationInfo()->GetRegistryKey() + "ProgProperties", 0, 0));
}
inline TOwned<TLanguageProperties> StoredLanguageChoice() {
  TOwned<TLanguageProperties> read(New<TLanguageProperties>());
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (registry.OpenKeyReadOnly(GetApplicationInfo()->GetRegistryKey() + "ProgProperties"))
    read->LoadFromRegistry(registry, "TLanguageProperties", 0, 0);
  return read;
}

// The program's modules started for each test and finished after it, in a home of its own with a
// runtime folder of its own, so that the single-instance check of one test program never meets
// another's. A test that ends the instance fails.
class TProgramModulesTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!runtime_) {
      const std::string runtime = home_.Root() + "/run";
      std::filesystem::create_directories(runtime);
      std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
      runtime_.emplace("XDG_RUNTIME_DIR", runtime);
    }
    SetSingleInstanceTerminate([] { ADD_FAILURE() << "the instance was ended"; });
    arguments_ = GetParameterParser().Arguments();
    InitProgramModules();
  }
  void TearDown() override {
    FinalizeProgramModules();
    SetLocalizer(nullptr);
    SetLanguageDialog(nullptr);
    SetSingleInstanceTerminate(nullptr);
    SetProcessArguments(arguments_);
  }
  TTempHome home_;

 private:
  // The runtime folder for the test's lifetime; the one before comes back when the test goes.
  std::optional<TScopedEnv> runtime_;
  std::vector<std::string> arguments_;
};

}  // namespace ost::test
