// The product's language rules beside the product information (framework/ApplicationInfoInt.h).
// The shell registers one implementation of both (TOstrevanApplicationInfo, ApplicationInfoImp.h) as
// the interface factory's singleton at start-up.
//
// Threads: the answers are computed from constants, so any thread may ask. The global language
// information is set and cleared on the main thread at start-up and shut-down.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ApplicationInfoInt.h"

namespace ost {

// The product's rules for the user-interface language, offered by the same object.
class IApplicationLanguageInfo : public IInterface {
  OST_INTERFACE(IInterface, "{DC6A5D48-6D8E-4C5B-A8D5-E2A6C851A7F6}")
  // 0: no prescribed language; -1: the language of the first language file found; above 0 that ID.
  virtual std::int32_t GetPreferredLanguageID() = 0;
  virtual bool CanChooseLanguage() = 0;
  virtual std::string GetLanguagePrompt() = 0;
  virtual std::string GetLanguageDownloadAddress() = 0;
  // GetDataSubFolder + "LangDLL/".
  virtual std::string GetLanguageDLLFolder() = 0;
  virtual bool AskLanguageAtFirstStart() = 0;
};

// The program-wide language information, set once by the start-up and cleared at shut-down.
void SetLanguageInfo(const Ref<IApplicationLanguageInfo>& info);
bool HasLanguageInfo();
Ref<IApplicationLanguageInfo> GetLanguageInfo();

}  // namespace ost
