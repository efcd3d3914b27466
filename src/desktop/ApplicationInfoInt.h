// The product's language rules beside the product information (framework/ApplicationInfoInt.h).
// The shell registers one implementation of both (TOstrevanApplicationInfo, ApplicationInfoImp.h) as
// the interface factory's singleton at start-up.
//
// Threads: the answers are computed from constants, so any thread may ask. The global language
// information is set and cleared on the main thread at start-up and shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ApplicationInfoInt.h"
#include "platform/HookId.h"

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
// The files that belong to the program besides its program file (copied with it).
class IApplicationCloneFiles : public IInterface {
  OST_INTERFACE(IInterface, "{2EACAA03-E65B-462F-ACB4-A0DB321160FE}")
  virtual std::vector<std::string> GetCloneFiles() = 0;
};

// The maker's remote-support page, in the user interface's language.
class IApplicationRemoteSupport : public IInterface {
  OST_INTERFACE(IInterface, "{BB2132D2-5FB4-482B-997F-C7D990FA078E}")
  virtual std::string GetRemoteSupportURL() = 0;
};

// The maker's community forum, in the user interface's language, and two further texts.
class IApplicationForum : public IInterface {
  OST_INTERFACE(IInterface, "{441DE927-130E-40FC-B605-EA68E243E1DF}")
  virtual std::string GetForumURL() = 0;
  virtual std::string GetForumText1() = 0;
  virtual std::string GetForumText2() = 0;
};

// Markers the product information answers; they have no operations of their own.
class IApplicationInfoMarkerA : public IInterface {
  OST_INTERFACE(IInterface, "{417C0E31-F045-4D27-B4BD-4185F2A16108}")
};
class IApplicationInfoMarkerB : public IInterface {
  OST_INTERFACE(IInterface, "{233A10EF-64D4-49FE-8811-1AEA58934017}")
};

inline constexpr THookId kLanguageInfoHook{"SetLanguageInfo"};
void SetLanguageInfo(const Ref<IApplicationLanguageInfo>& info);
bool HasLanguageInfo();
Ref<IApplicationLanguageInfo> GetLanguageInfo();

}  // namespace ost
