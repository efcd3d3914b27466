// The language-selection dialog of the first start (or of "-lDIALOG"): a sorted list of the languages
// the localizer has, texts in the selected language, a link to the language download page when there
// is one, and a box that keeps the dialog away at the next start. Choosing a language the localizer
// does not have asks whether to download it. The dialog's logic lives here without a toolkit; the
// tray program gives it the window that shows it (ILanguageSelectionView) and installs the dialog
// with SetLanguageDialog.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop/LanguageDialogInt.h"
#include "platform/Interface.h"

namespace ost {

// Built-in languages a product may offer although the localizer lacks them; 0 offers none.
inline constexpr std::uint8_t olNone = 0, olEnglish = 1, olFrench = 2, olGerman = 3, olHungarian = 4,
                              olPortuguese = 5;
using TOfferedLanguages = std::set<std::uint8_t>;

// The dialog's seven texts in one language.
struct TLanguageSelectionTexts {
  std::string Caption;
  std::string Welcome;
  std::string DownloadInfo;
  std::string LinkCaption;
  std::string CheckBox;
  std::string NotInstalled;
  std::string DownloadQuestion;
};

// The texts for LanguageID: German, Spanish, French, Italian, Hungarian and Portuguese have their own,
// every other language the English ones. The caption is company name + " " + product name, the
// product name in its English form except for German and Hungarian.
TLanguageSelectionTexts GetLanguageSelectionTexts(std::int32_t languageID);
// "native name / English name" of a language.
std::string GetLanguageDisplayName(std::int32_t languageID);
// Whether the localizer has the language (an ID without sub-language matches any of its forms).
bool LocalizerHasLanguage(std::int32_t languageID);

struct TLanguageEntry {
  std::int32_t LanguageID = 0;
  std::string Caption;
};

class TStartLanguageSelectionForm;

// The window that shows the dialog.
class ILanguageSelectionView : public IInterface {
  OST_INTERFACE(IInterface, "{A4E9D2C7-61B3-4F8A-B05E-3D7C1A92E6F4}")
  // Runs the dialog modally. The window shows Form's entries, texts and check box, reports a chosen
  // entry with Form.SelectEntry (then shows the renewed texts) and "OK" with Form.ConfirmOK, after
  // which it closes. Closing the window otherwise leaves Form unconfirmed.
  virtual void ShowModal(TStartLanguageSelectionForm& form) = 0;
  // A question with the buttons Yes and Cancel; True for Yes.
  virtual bool AskYesCancel(const std::string& caption, const std::string& text) = 0;
  // Opens a web address with the desktop's default handler.
  virtual void OpenAddress(const std::string& address) = 0;
};

class TStartLanguageSelectionForm {
 public:
  // The localizer's current language selected (German without one); the "Skinning" setting of the
  // program key is read into SkinningAllowed (the program has no skins, so it stays a flag).
  explicit TStartLanguageSelectionForm(Ref<ILanguageSelectionView> view);

  // Every language the localizer has, then the offered built-ins it lacks, sorted by caption.
  std::vector<TLanguageEntry> Entries() const;
  // The entry of LanguageID, else the first.
  std::size_t SelectedIndex() const;
  TLanguageSelectionTexts Texts() const { return GetLanguageSelectionTexts(LanguageID); }
  // The download label and link are shown only with an address.
  bool ShowsDownload() const { return !DownloadAddress.empty(); }

  // A list entry chosen: it becomes LanguageID, and a language the localizer lacks brings the
  // download question.
  void SelectEntry(std::size_t index);
  // "OK": the same question once, then the dialog is confirmed.
  void ConfirmOK();

  std::int32_t LanguageID;
  std::string DownloadAddress;
  TOfferedLanguages OfferedLanguages;
  bool Confirmed = false;
  bool SkinningAllowed = true;
  bool UseSkins = false;
  // The box "do not show at the next start".
  bool DontShowAgain = false;

 private:
  void CheckLanguage();

  Ref<ILanguageSelectionView> view_;
};

// Runs the dialog: ChosenLanguageID becomes the selected language when the localizer has it, else
// CurrentLanguageID; AskAgain becomes not the box. True when the chosen language differs from
// CurrentLanguageID.
bool ShowLanguageDialog(const Ref<ILanguageSelectionView>& view, std::int32_t currentLanguageID,
                        const std::string& downloadAddress, const TOfferedLanguages& offeredLanguages,
                        bool useSkins, bool& askAgain, std::int32_t& chosenLanguageID);

// The start-up's language dialog over a window; the program offers no built-in languages.
class TStartLanguageSelectionDialog : public Implements<TInterfacedObject, ILanguageDialog> {
  OST_CLASS(TStartLanguageSelectionDialog, TInterfacedObject)

 public:
  explicit TStartLanguageSelectionDialog(Ref<ILanguageSelectionView> view) : view_(std::move(view)) {}
  bool ShowLanguageDialog(std::int32_t currentLanguageID, const std::string& downloadAddress, bool useSkins,
                          bool& askAgain, std::int32_t& chosenLanguageID) override;

 private:
  Ref<ILanguageSelectionView> view_;
};

}  // namespace ost
