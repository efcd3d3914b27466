// The run-time translator of the user interface: the current language, the languages it has files
// for, switching between them and translating a form or control. The program's own texts are German;
// every other language comes from message catalogues ("name.SUFFIX.lng", the binary catalogue form
// that msgfmt writes, German text as the key) in the language folders the start-up names. The
// program installs TCatalogLocalizer with SetLocalizer at start-up; until then (and in console runs
// and tests) the default one knows German only, so switching is never offered.
//
// The catalogues are gettext's (lang/<language>.po, compiled by msgfmt at build time) rather than the
// toolkit's, because the toolkit-free layers translate too: LoadCatalogFile reads the binary table
// without any toolkit, every offset checked. A language whose catalogues all fail to load leaves
// German in place and says so in one line on stderr.
//
// Texts of the toolkit-free layers are translated where they are shown: Tr with the German text
// gives the current language's text. A switch renews the catalogue and then calls the language listeners, which
// put the new texts into open windows and menus.
//
// Also the language suffix of a language ID: the three-letter abbreviated language name ("DEU" for
// German, "ENU" for English (United States)) under which the language's files are stored.
//
// Threads: GetLocalizer and SetLocalizer may be called from any thread, and so may a localizer's
// GetLanguageID and GetLanguages (language files are named from any thread); SwitchLanguage and
// TranslateComponent touch the user interface and belong to the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/HookId.h"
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
  // The current language's text for a German text; the text itself when there is none.
  virtual std::string TranslateText(const std::string& text) = 0;
  // The current language's form of a message made from German texts: the text as TranslateText
  // gives it, else a message that a German resource string with placeholders ("%s", "%d") made,
  // translated with the same values in the places of its translation (values that are such
  // messages themselves translated too), each line alone, or the part after a leading "NAME: ".
  // The message itself when none of these fits.
  virtual std::string TranslateMessage(const std::string& message) = 0;
  // The German text a shown text stands for (the text itself when it is German or unknown).
  virtual std::string SourceText(const std::string& text) = 0;
  // Makes the catalogues in Folder known (a missing folder adds nothing).
  virtual void AddLanguageFolder(const std::string& folder) = 0;
};

// German and nothing else: switching keeps German, translating leaves the component as it is.
class TDefaultLocalizer : public Implements<TInterfacedObject, ILocalizer> {
  OST_CLASS(TDefaultLocalizer, TInterfacedObject)

 public:
  std::int32_t GetLanguageID() override { return kLanguageGerman; }
  std::vector<std::int32_t> GetLanguages() override { return {kLanguageGerman}; }
  void SwitchLanguage(std::int32_t) override {}
  bool TranslateComponent(TObject*) override { return true; }
  std::string TranslateText(const std::string& text) override { return text; }
  std::string TranslateMessage(const std::string& message) override { return message; }
  std::string SourceText(const std::string& text) override { return text; }
  void AddLanguageFolder(const std::string&) override {}
};

// A message catalogue: German text to translated text.
using TCatalog = std::map<std::string, std::string, std::less<>>;

// Reads a binary message catalogue (little- or big-endian); the header entry (empty key) and entries
// without a translation are left out. False, with Error set, when the file cannot be read or its
// tables point outside it.
bool LoadCatalogFile(const std::string& fileName, TCatalog& catalog, std::string& error);

// The localizer over catalogue files. German (the program's own language) is always there; a language
// is there when a folder holds a file "name.SUFFIX.lng" whose suffix names it. Every file of the
// language is loaded when switching to it; a language whose files are all missing or damaged leaves
// German in place and says so in one line on stderr.
class TCatalogLocalizer : public Implements<TInterfacedObject, ILocalizer> {
  OST_CLASS(TCatalogLocalizer, TInterfacedObject)

 public:
  std::int32_t GetLanguageID() override;
  std::vector<std::int32_t> GetLanguages() override;
  void SwitchLanguage(std::int32_t languageID) override;
  bool TranslateComponent(TObject* component) override;
  std::string TranslateText(const std::string& text) override;
  std::string TranslateMessage(const std::string& message) override;
  std::string SourceText(const std::string& text) override;
  void AddLanguageFolder(const std::string& folder) override;

 private:
  std::mutex lock_;
  std::vector<std::string> folders_;
  // The catalogue files by language.
  std::map<std::int32_t, std::vector<std::string>> files_;
  std::int32_t current_ = kLanguageGerman;
  std::shared_ptr<const TCatalog> catalog_;
  // The reverse of every catalogue loaded in this run, so that a text shown in an earlier language
  // still finds its German source.
  std::map<std::string, std::string, std::less<>> sources_;
};

// The language ID of a three-letter abbreviated name (any case); 0 when the table lacks it.
std::int32_t LanguageIDFromAbbreviation(const std::string& name);

// The installed localizer's text for a German text.
std::string Tr(const std::string& german);
// The installed localizer's form of a message made from German texts (an exception's text, a reason
// put into another message), for where it reaches the user.
std::string TrMessage(const std::string& message);

// Called on the main thread after each language switch (in the order they were added).
using TLanguageListener = std::function<void()>;
int AddLanguageListener(TLanguageListener listener);
void RemoveLanguageListener(int id);
// Calls every listener; the localizer does after a switch.
void NotifyLanguageListeners();
// Translates a form or control of the toolkit layer; the toolkit layer installs it (nil removes it).
inline constexpr THookId kComponentTranslatorHook{"SetComponentTranslator"};
void SetComponentTranslator(std::function<void(TObject*)> translator);

// The installed localizer, or the default one when none is installed.
Ref<ILocalizer> GetLocalizer();
// Installs Localizer; nil goes back to the default.
inline constexpr THookId kLocalizerHook{"SetLocalizer"};
void SetLocalizer(Ref<ILocalizer> localizer);

// The three-letter abbreviated name of a language ID (a table of the common languages); the empty
// string for an ID not in it.
std::string GetAbbreviatedLanguageName(std::int32_t languageID);
// The suffix of the language's files: the abbreviated name, or for an ID that names a primary
// language only (no sub-language bits) the first two letters of its default form's name.
std::string GetLanguageSuffix(std::int32_t languageID);

}  // namespace ost
