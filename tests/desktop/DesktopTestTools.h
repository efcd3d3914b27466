// Test helpers of the desktop shell: a localizer that knows a chosen set of languages and records
// switches, a language dialog that answers as told and counts its calls, and a fixture that brings
// the program's modules up and down around each test in a private home.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/LanguageDialogInt.h"
#include "desktop/ProgramModules.h"
#include "platform/Localizer.h"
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
  void SwitchLanguage(std::int32_t languageID) override {
    Switches.push_back(languageID);
    current_ = languageID;
  }
  bool TranslateComponent(TObject*) override { return true; }

  std::vector<std::int32_t> Switches;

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
    askAgain = !SuppressNextTime;
    chosenLanguageID = Choice;
    return Choice != currentLanguageID;
  }

  int Calls = 0;
  bool AskAgainShown = false;
  // What the user does: the language picked and the box "do not show at the next start".
  std::int32_t Choice = kLanguageGerman;
  bool SuppressNextTime = false;
};

// The program's modules started for each test and finished after it, in a home of its own.
class TProgramModulesTest : public testing::Test {
 protected:
  void SetUp() override { InitProgramModules(); }
  void TearDown() override {
    FinalizeProgramModules();
    SetLocalizer(nullptr);
    SetLanguageDialog(nullptr);
  }
  TTempHome home_;
};

}  // namespace ost::test
