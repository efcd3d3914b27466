// The language access the desktop shell installs at start-up: the current language and switching it
// through the platform's localizer, and the naming rule of language files. A language file carries
// the language suffix (platform/Localizer.h) after a data file's extension ("x.fxp.DEU") or between
// name and extension ("x.DEU.fxp"), beside the data file or in the language folder.
//
// CleanupLanguageFiles removes the language files of program files that changed since the files were
// made: the user's language folder holds translations made for one build of a program file or
// plug-in, which are useless once that file is replaced.
//
// Threads: the naming operations, GetLanguageID and CanSwitchLanguage may be called from any thread;
// TranslateComponent and SwitchLanguage touch the user interface and belong to the main thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "framework/LanguageInterface.h"

namespace ost {

inline constexpr const char* SLanguageSwitch = "Sprachwechsel";
inline constexpr const char* SLanguageSwitchRestart =
    "Um den Vorgang vollständig abzuschließen, starten Sie bitte die Anwendung neu.";
inline constexpr const char* SLanguageNotLoaded =
    "Die Sprache \"%s\" kann nicht geladen werden (Sprachdatei fehlt oder beschädigt); die bisherige bleibt.";

class TLanguageAccess : public Implements<TInterfacedObject, ILanguageAccess> {
  OST_CLASS(TLanguageAccess, TInterfacedObject)

 public:
  // Both folders get a trailing delimiter (an empty one stays empty); the user's language folder is
  // created with its parents (a failure is ignored).
  TLanguageAccess(const std::string& languageDir, const std::string& userLanguageDir);

  std::int32_t GetLanguageID() override;
  bool TranslateComponent(TObject* component) override;
  // FileName's folder (or the language folder when InLanguageFolder) + its name without extension
  // + "." + suffix + extension (LanguageBeforeExt), or + extension + "." + suffix.
  void GetLanguageFileName(const std::string& fileName, bool inLanguageFolder, bool languageBeforeExt,
                           std::string& langFileName) override;
  void FindLanguageFile(const std::string& fileName, bool inLanguageFolder, bool languageBeforeExt,
                        std::string& langFileName) override;
  // True when the localizer knows more than one language.
  bool CanSwitchLanguage() override;
  // Switches the localizer under the wait window, then tells the user to start the program again.
  // When the localizer does not take the language (its catalogue missing or damaged) the language
  // shown before stays and the user is told so instead: a restart would not help.
  void SwitchLanguage(std::int32_t languageID) override;
  void GetUserLanguageDir(std::string& dir) override { dir = userLanguageDir_; }

  const std::string& LanguageDir() const { return languageDir_; }

 private:
  std::string languageDir_;
  std::string userLanguageDir_;
};

// Switches the localizer to LanguageID at once (the open windows follow). When it does not take the
// language (no catalogue of it, or a damaged one) the language shown before is switched back, the user
// is told in a message naming the language as ShownName (its abbreviated name when empty), and the
// answer is False. Main thread.
bool SwitchLanguageOrTell(std::int32_t languageID, const std::string& shownName = {});

// A time as a 32-bit DOS date-time in local time (date in the high word: years since 1980, month,
// day; time in the low word: hours, minutes, seconds / 2); 0 outside the years 1980 to 2107.
std::uint32_t DateTimeToDosDateTime(std::time_t time);
// The stamp of a program file: its modification time as a DOS date-time plus its size, added as
// 32-bit numbers with wrap-around; 0 when either cannot be read.
std::uint32_t GetCompanionStamp(const std::string& fileName);

// Deletes the language files directly in LanguageDir whose program file in CompanionDir changed since
// the last start. The program file of "name.ext" is the first of name.plg, name.exe, name.bpl,
// name.dll and name (program files here have no extension) that exists; its stamp is kept as a DWORD
// value named after it under HKEY_CURRENT_USER\RegistryKey. A stamp seen for the first time is only
// stored; a changed one deletes the language file and is stored when the deletion worked, so a file
// that could not be deleted is tried again at the next start. An empty LanguageDir does nothing.
void CleanupLanguageFiles(const std::string& languageDir, const std::string& companionDir,
                          const std::string& registryKey);
// The same with the deletion passed in (answers whether the file is gone).
void CleanupLanguageFiles(const std::string& languageDir, const std::string& companionDir,
                          const std::string& registryKey, const std::function<bool(const std::string&)>& deleteFile);

}  // namespace ost
