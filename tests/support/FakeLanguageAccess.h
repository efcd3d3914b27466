// A language access for German whose language files carry the suffix ".deu" after the data file's
// extension, beside the data file or in a language folder of the test's choosing. Installed as the
// global language access for the lifetime of a TLanguageAccessScope.
#pragma once

#include <string>
#include <utility>

#include "framework/FileTools.h"
#include "framework/LanguageInterface.h"

namespace ost::test {

class TFakeLanguageAccess : public Implements<TInterfacedObject, ILanguageAccess> {
  OST_CLASS(TFakeLanguageAccess, TInterfacedObject)

 public:
  explicit TFakeLanguageAccess(std::string languageDir) : languageDir_(std::move(languageDir)) {}
  std::int32_t GetLanguageID() override { return 0x0407; }
  bool TranslateComponent(TObject*) override { return true; }
  void GetLanguageFileName(const std::string& fileName, bool inLanguageFolder, bool,
                           std::string& langFileName) override {
    if (!inLanguageFolder) {
      langFileName = fileName + ".deu";
      return;
    }
    const std::size_t slash = fileName.find_last_of('/');
    langFileName = languageDir_ + (slash == std::string::npos ? fileName : fileName.substr(slash + 1)) + ".deu";
  }
  void FindLanguageFile(const std::string& fileName, bool inLanguageFolder, bool languageBeforeExt,
                        std::string& langFileName) override {
    GetLanguageFileName(fileName, inLanguageFolder, languageBeforeExt, langFileName);
    if (!IsExistingFile(langFileName)) langFileName.clear();
  }
  bool CanSwitchLanguage() override { return false; }
  void SwitchLanguage(std::int32_t) override {}
  void GetUserLanguageDir(std::string& dir) override { dir = languageDir_; }

 private:
  std::string languageDir_;
};

class TLanguageAccessScope {
 public:
  explicit TLanguageAccessScope(const std::string& languageDir) {
    SetLanguageAccess(Make<TFakeLanguageAccess>(languageDir));
  }
  ~TLanguageAccessScope() { SetLanguageAccess(nullptr); }
  TLanguageAccessScope(const TLanguageAccessScope&) = delete;
  TLanguageAccessScope& operator=(const TLanguageAccessScope&) = delete;
};

}  // namespace ost::test
