// The run-time translator of the user interface: the current language, the languages it has files
// for, switching between them and translating a form or control. The real translator comes with the
// tray program, which installs it with SetLocalizer; until then (and in console runs and tests) the
// default one knows German only, so switching is never offered.
//
// Also the language suffix of a language ID: the three-letter abbreviated language name ("DEU" for
// German, "ENU" for English (United States)) under which the language's files are stored.
//
// Threads: GetLocalizer and SetLocalizer may be called from any thread, and so may a localizer's
// GetLanguageID and GetLanguages (language files are named from any thread); SwitchLanguage and
// TranslateComponent touch the user interface and belong to the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"
#include "platform/Object.h"

namespace ost {

inline constexpr std::int32_t kLanguageGerman = 0x0407;

class ILocalizer : public IInterface {
  OST_INTERFACE(IInterface, "{3F8CACAC-9A0F-4E3B-8507-AEB03AB6E21C}")
  virtual std::int32_t GetLanguageID() = 0;
  // The IDs of the languages the translator has files for, the current one included.
  virtual std::vector<std::int32_t> GetLanguages() = 0;
  // Loads the language's file and translates the open forms again.
  virtual void SwitchLanguage(std::int32_t languageID) = 0;
  // Translates the form or control into the current language now.
  virtual bool TranslateComponent(TObject* component) = 0;
};

// German and nothing else: switching keeps German, translating leaves the component as it is.
class TDefaultLocalizer : public Implements<TInterfacedObject, ILocalizer> {
  OST_CLASS(TDefaultLocalizer, TInterfacedObject)

 public:
  std::int32_t GetLanguageID() override { return kLanguageGerman; }
  std::vector<std::int32_t> GetLanguages() override { return {kLanguageGerman}; }
  void SwitchLanguage(std::int32_t) override {}
  bool TranslateComponent(TObject*) override { return true; }
};

// The installed localizer, or the default one when none is installed.
Ref<ILocalizer> GetLocalizer();
// Installs Localizer; nil goes back to the default.
void SetLocalizer(Ref<ILocalizer> localizer);

// The three-letter abbreviated name of a language ID (a table of the common languages); the empty
// string for an ID not in it.
std::string GetAbbreviatedLanguageName(std::int32_t languageID);
// The suffix of the language's files: the abbreviated name, or for an ID that names a primary
// language only (no sub-language bits) the first two letters of its default form's name.
std::string GetLanguageSuffix(std::int32_t languageID);

}  // namespace ost
