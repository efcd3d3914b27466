// The program-wide language access: the current language and the naming rule for the language files
// that sit beside data files or in the language folder. The desktop shell sets the global reference at
// start-up and clears it at the end; without one, no language file is ever found.
// Threads: the global reference is read and set under a lock, so any thread may fetch it; what the
// language access itself allows is up to the implementation the shell registers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/HookId.h"
#include "platform/Interface.h"
#include "platform/Object.h"

namespace ost {

class ILanguageAccess : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-0000000001D4}")
  virtual std::int32_t GetLanguageID() = 0;
  virtual bool TranslateComponent(TObject* component) = 0;
  virtual void GetLanguageFileName(const std::string& fileName, bool inLanguageFolder, bool languageBeforeExt,
                                   std::string& langFileName) = 0;
  // As GetLanguageFileName, but the empty string unless a file of that name exists. Never raises.
  virtual void FindLanguageFile(const std::string& fileName, bool inLanguageFolder, bool languageBeforeExt,
                                std::string& langFileName) = 0;
  virtual bool CanSwitchLanguage() = 0;
  virtual void SwitchLanguage(std::int32_t languageID) = 0;
  virtual void GetUserLanguageDir(std::string& dir) = 0;
};

// The global language access; null when none is set. Safe from any thread.
Ref<ILanguageAccess> GetLanguageAccess();
inline constexpr THookId kLanguageAccessHook{"SetLanguageAccess"};
void SetLanguageAccess(Ref<ILanguageAccess> access);

}  // namespace ost
