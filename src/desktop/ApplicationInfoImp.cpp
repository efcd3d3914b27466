/*
 * Answers the product-information questions from fixed constants and the localizer's current
 * language, and keeps the global references to the registered information and to the language
 * information. The answers that depend on the language (product name, logo file, support and forum
 * pages) call IsGermanUserInterface on each call. Nothing is cached, so they follow a language
 * switch at once. InitApplicationInfoModule creates one information object, registers it as the
 * IApplicationInfo singleton, keeps a reference to it and fills the document writer information.
 * FinalizeApplicationInfoModule clears the kept reference, the writer information and the language
 * information.
 */
#include "desktop/ApplicationInfoImp.h"

#include "framework/SystemTools.h"
#include "platform/GlobalReference.h"
#include "platform/Localizer.h"
#include "slideshow/SlideShow.h"

namespace ost {

namespace {

constexpr const char* kHomepageHost = "www.norvik.example";
constexpr const char* kSupportEMail = "support@norvik.example";
constexpr const char* kCopyright = "Copyright © Norvik. Alle Rechte vorbehalten.";
constexpr const char* kHelpFileName = "Ostrevan_de.chm";
constexpr const char* kLogoGerman = "Ostrevan.jpg";
constexpr const char* kLogoIntl = "Bramfield.jpg";

// A function-local static, built on first use, so it does not depend on the order in which globals
// are initialized.
TGlobalReference<IApplicationInfo>& RegisteredInfo() {
  static TGlobalReference<IApplicationInfo> info;
  return info;
}

TGlobalReference<IApplicationLanguageInfo>& GlobalLanguageInfo() {
  static TGlobalReference<IApplicationLanguageInfo> info;
  return info;
}

}  // namespace

// Only the low ten bits of the language ID are compared. For example, 0x0407 & 0x3FF and 0x0807 &
// 0x3FF both give 7 and count as German, while 0x0409 gives 9 and does not.
bool IsGermanUserInterface() { return (GetLocalizer()->GetLanguageID() & 0x3FF) == 7; }

std::string TOstrevanApplicationInfo::GetProductName() {
  return IsGermanUserInterface() ? kProductNameGerman : kProductNameIntl;
}

std::string TOstrevanApplicationInfo::GetCopyright() { return kCopyright; }
std::string TOstrevanApplicationInfo::GetHomepageURL() { return std::string("https://") + GetHomepageHost(); }
std::string TOstrevanApplicationInfo::GetHomepageHost() { return kHomepageHost; }
// With the major version "3" this gives "3.6", and GetVersion adds the release suffix to give
// "3.6.07".
std::string TOstrevanApplicationInfo::GetShortVersion() { return std::string(kMajorVersion) + ".6"; }
std::string TOstrevanApplicationInfo::GetVersion() { return GetShortVersion() + kReleaseSuffix; }

std::string TOstrevanApplicationInfo::GetRegistryKey() {
  // Backslash-separated with a leading and trailing backslash; with major version "3" the key ends
  // in "\3.x\".
  return std::string("\\Software\\") + kCompanyName + "\\" + kInternalProductName + "\\" + kMajorVersion + ".x\\";
}

std::string TOstrevanApplicationInfo::GetDataSubFolder() {
  // Uses forward slashes and ends in one, so GetLanguageDLLFolder can append "LangDLL/" directly.
  return std::string(kCompanyName) + "/" + kInternalProductName + kMajorVersion + "/";
}

std::string TOstrevanApplicationInfo::GetHelpFileName() { return kHelpFileName; }
std::string TOstrevanApplicationInfo::GetLogoFileName() { return IsGermanUserInterface() ? kLogoGerman : kLogoIntl; }
std::string TOstrevanApplicationInfo::GetSupportEMail() { return kSupportEMail; }

std::string TOstrevanApplicationInfo::GetPluginFolder() {
  // The plugin folder ends in the major version followed by "x/" with no dot, for example "3x/",
  // unlike the registry key's "3.x".
  return GetCommonFilesDir() + kCompanyName + "/Plugins/" + kInternalProductName + kMajorVersion + "x/";
}

std::string TOstrevanApplicationInfo::GetRemoteSupportURL() {
  return GetHomepageURL() + (IsGermanUserInterface() ? "/de/fernwartung" : "/en/remote-support");
}

std::string TOstrevanApplicationInfo::GetForumURL() {
  return GetHomepageURL() + (IsGermanUserInterface() ? "/de/forum" : "/en/forum");
}

// The prompt has no placeholder, so formatting it with the product name leaves it as it is.
std::string TOstrevanApplicationInfo::GetLanguagePrompt() { return SLanguagePrompt; }

std::string TOstrevanApplicationInfo::GetLanguageDLLFolder() { return GetDataSubFolder() + "LangDLL/"; }

void SetLanguageInfo(const Ref<IApplicationLanguageInfo>& info) {
  // The hook is told whether language information is being set or cleared with null.
  ReportHookSet(kLanguageInfoHook, static_cast<bool>(info));
  GlobalLanguageInfo().Set(info);
}
// True only while a non-null language information is set.
bool HasLanguageInfo() { return GlobalLanguageInfo().Get() != nullptr; }
Ref<IApplicationLanguageInfo> GetLanguageInfo() { return GlobalLanguageInfo().Get(); }

void SetProductDocumentWriterInfo() {
  // A new object is made here instead of using the registered one, so tools that never call
  // InitApplicationInfoModule can still set the writer information.
  const Ref<TOstrevanApplicationInfo> info = Make<TOstrevanApplicationInfo>();
  // The product name is taken in the language current at this call; a later language switch does
  // not change what is stored.
  DocumentWriterInfo() = {info->GetVersion(), info->GetProductName(), info->GetInternalName()};
}

void InitApplicationInfoModule() {
  Ref<IApplicationInfo> info = Make<TOstrevanApplicationInfo>();
  RegisterSingletonInterface<IApplicationInfo>(info);
  // The registered singleton and this reference both hold the same object;
  // FinalizeApplicationInfoModule releases only this one.
  RegisteredInfo().Set(info);
  SetProductDocumentWriterInfo();
}

void FinalizeApplicationInfoModule() {
  // Cleared before the references are let go, so no saved document picks up the writer information
  // after the module has ended.
  DocumentWriterInfo() = {};
  RegisteredInfo().Set(nullptr);
  SetLanguageInfo(nullptr);
}

}  // namespace ost
