// TOstrevanApplicationInfo: this product's answers to IApplicationInfo and IApplicationLanguageInfo.
// It has no state: every answer is a constant or made from constants and the localizer's current
// language (German when its primary language is 7).
#pragma once

#include "desktop/ApplicationInfoInt.h"
#include "platform/Interface.h"

namespace ost {

inline constexpr const char* kCompanyName = "Norvik";
inline constexpr const char* kProductNameGerman = "Plenwick";
inline constexpr const char* kProductNameIntl = "Marbury";
inline constexpr const char* kInternalProductName = "Ostrevan";
inline constexpr const char* kMajorVersion = "3";
inline constexpr const char* kReleaseSuffix = ".07";
inline constexpr const char* SLanguagePrompt =
    "Bitte wählen Sie die Sprache aus, in der Sie das Programm benutzen möchten.";

// True when the localizer's current language is German (primary language 7).
bool IsGermanUserInterface();

class TOstrevanApplicationInfo
    : public Implements<TInterfacedObject, IApplicationInfo, IApplicationLanguageInfo, IApplicationCloneFiles,
                        IApplicationRemoteSupport, IApplicationForum, IApplicationInfoMarkerA,
                        IApplicationInfoMarkerB> {
  OST_CLASS(TOstrevanApplicationInfo, TInterfacedObject)

 public:
  std::string GetCompanyName() override { return kCompanyName; }
  std::string GetProductName() override;
  std::string GetCopyright() override;
  std::string GetHomepageURL() override;
  std::string GetHomepageHost() override;
  std::string GetMajorVersion() override { return kMajorVersion; }
  std::string GetShortVersion() override;
  std::string GetReleaseSuffix() override { return kReleaseSuffix; }
  std::string GetVersion() override;
  std::string GetRegistryKey() override;
  std::string GetDataSubFolder() override;
  std::string GetHelpFileName() override;
  std::string GetLogoFileName() override;
  std::string GetInternalName() override { return kInternalProductName; }
  std::string GetSupportEMail() override;
  std::string GetPluginFolder() override;

  std::int32_t GetPreferredLanguageID() override { return 0; }
  bool CanChooseLanguage() override { return true; }
  std::string GetLanguagePrompt() override;
  std::string GetLanguageDownloadAddress() override { return {}; }
  std::string GetLanguageDLLFolder() override;
  bool AskLanguageAtFirstStart() override { return true; }

  // The program links every library it needs: no file travels beside it.
  std::vector<std::string> GetCloneFiles() override { return {}; }
  // The German pages with the German user interface, else the English ones.
  std::string GetRemoteSupportURL() override;
  std::string GetForumURL() override;
  std::string GetForumText1() override { return {}; }
  std::string GetForumText2() override { return {}; }
};

// Puts this product's version, product name (in the current language) and internal name into the
// writer information that every saved slide-show document carries. The program does it at start-up,
// the tools that write documents before they write.
void SetProductDocumentWriterInfo();

// The module's start-up: registers a new TOstrevanApplicationInfo as the singleton of
// IApplicationInfo for the program module (the factories must exist), keeps a reference to it and
// sets the documents' writer information.
void InitApplicationInfoModule();
// The module's end: lets go of the kept reference and clears the global language information and the
// documents' writer information.
void FinalizeApplicationInfoModule();

}  // namespace ost
