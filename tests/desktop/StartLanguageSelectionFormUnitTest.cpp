// The language dialog: its texts by language, its list, the download question and the result rule
// (a language the localizer lacks is never the result).
#include "desktop/StartLanguageSelectionFormUnit.h"

#include <gtest/gtest.h>

#include <functional>

#include "desktop/DesktopTestTools.h"
#include "framework/ApplicationInfoInt.h"
#include "platform/Registry.h"

namespace ost {
namespace {

using test::TFakeLocalizer;

// Plays the user: Act runs while the dialog is open; questions are answered with AnswerYes.
class TFakeLanguageView : public Implements<TInterfacedObject, ILanguageSelectionView> {
  OST_CLASS(TFakeLanguageView, TInterfacedObject)

 public:
  // Captures the entries, selection and box state as the form opens, before Act can change them,
  // so tests check what the dialog was opened with.
  void ShowModal(TStartLanguageSelectionForm& form) override {
    Entries = form.Entries();
    Selected = form.SelectedIndex();
    BoxShown = form.DontShowAgain;
    if (Act) Act(form);
  }
  // Every question text is kept in order, and each call gets the same fixed AnswerYes, so a case
  // that expects two questions answers both alike.
  bool AskYesCancel(const std::string&, const std::string& text) override {
    Questions.push_back(text);
    return AnswerYes;
  }
  // Records the address instead of opening anything, so tests can count how often the download
  // page was asked for.
  void OpenAddress(const std::string& address) override { Opened.push_back(address); }

  // When unset, ShowModal returns without a selection change or ConfirmOK, which the result cases
  // treat as the dialog being closed without OK.
  std::function<void(TStartLanguageSelectionForm&)> Act;
  bool AnswerYes = false;
  std::vector<TLanguageEntry> Entries;
  std::size_t Selected = 0;
  bool BoxShown = false;
  std::vector<std::string> Questions;
  std::vector<std::string> Opened;
};

// Linear search by language ID; on no match it records a non-fatal failure and returns 0, so the
// test goes on with the first entry instead of indexing out of range.
std::size_t IndexOf(const std::vector<TLanguageEntry>& entries, std::int32_t id) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].LanguageID == id) return i;
  ADD_FAILURE() << "no entry for " << id;
  return 0;
}

class StartLanguageSelectionFormUnitTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    // Three installed languages, German, English and French (see the captions below); German is
    // the current one, as the default form's LanguageID shows.
    SetLocalizer(Make<TFakeLocalizer>(std::vector<std::int32_t>{0x0407, 0x0409, 0x040C}));
  }
};

TEST_F(StartLanguageSelectionFormUnitTest, TextsFollowTheSelectedLanguage) {
  // The interface is German, so the product name as it is reads "Plenwick", its English form
  // "Marbury".
  struct Case {
    std::int32_t Language;
    const char* Caption;
    const char* Welcome;
    const char* CheckBox;
  };
  const Case cases[] = {
      {0x0407, "Norvik Plenwick", "Bitte wählen Sie die Sprache aus, in der Sie Norvik Plenwick benutzen möchten.",
       "Beim nächsten Start nicht mehr anzeigen"},
      {0x0409, "Norvik Marbury", "Please select the language you would like to use with Norvik Marbury.",
       "Don't show at next start up"},
      {0x0413, "Norvik Marbury", "Please select the language you would like to use with Norvik Marbury.",
       "Don't show at next start up"},  // Dutch has no set of its own: English
      {0x040C, "Norvik Marbury", "Choisissez la langue avec laquelle vous voulez utiliser Norvik Marbury.",
       "Ne pas indiquer lors du prochain démarrage"},
      {1038, "Norvik Plenwick", "Kérem válassza ki azt a nyelvet, amelyet a(z) Norvik Plenwick-hez használni szeretne.",
       "Következõ indításkor nem mutatni"},  // Hungarian keeps the name as it is
      {2070, "Norvik Marbury", "Por favor, escolha o seu idioma, para usar o  Norvik Marbury.",
       "Na próxima vez não mostrar mais"},
      {0x0C0A, "Norvik Marbury", "Por favor, seleccione el idioma que quieras usar con Norvik Marbury.",
       "No mostrar en la próxima puesta en marcha"},  // Spanish in any form
      {0x0410, "Norvik Marbury", "Si prega di selezionare la lingua che si desidera utilizzare con Norvik Marbury.",
       "Non mostrare al prossimo avvio"},
  };
  for (const Case& c : cases) {
    // Texts are looked up by ID alone, so languages the fake localizer lacks (Dutch, Hungarian,
    // Italian and others here) still get their own texts or the English fallback.
    const TLanguageSelectionTexts texts = GetLanguageSelectionTexts(c.Language);
    SCOPED_TRACE(c.Language);
    EXPECT_EQ(texts.Caption, c.Caption);
    EXPECT_EQ(texts.Welcome, c.Welcome);
    EXPECT_EQ(texts.CheckBox, c.CheckBox);
  }
  // The link caption keeps the English words in parentheses after the Hungarian text, double space
  // included, so a reader who can't read the language still finds it.
  EXPECT_EQ(GetLanguageSelectionTexts(1038).LinkCaption, "További nyelvek letöltése  (Download more Languages)");
  EXPECT_EQ(GetLanguageSelectionTexts(0x0413).DownloadQuestion,
            "The selected language is not installed. Do you want to download it from our homepage?");
}

TEST_F(StartLanguageSelectionFormUnitTest, ListsTheLocalizersLanguagesSortedAndSelectsTheCurrentOne) {
  auto view = Make<TFakeLanguageView>();
  bool askAgain = true;
  std::int32_t chosen = 0;
  // The list is sorted by caption, so French lands at index 2 and is selected because 0x040C is
  // passed as the current language.
  ShowLanguageDialog(view, 0x040C, {}, {olNone}, false, askAgain, chosen);
  ASSERT_EQ(view->Entries.size(), 3u);
  EXPECT_EQ(view->Entries[0].Caption, "Deutsch / German");
  EXPECT_EQ(view->Entries[1].Caption, "English / English");
  EXPECT_EQ(view->Entries[2].Caption, "Français / French");
  EXPECT_EQ(view->Selected, 2u);
  EXPECT_FALSE(view->BoxShown) << "the box is not AskAgain";

  // A language not in the list selects the first entry.
  ShowLanguageDialog(view, 0x0410, {}, {olNone}, false, askAgain, chosen);
  // Italian is not installed, so no entry matches and the selection falls back to index 0.
  EXPECT_EQ(view->Selected, 0u);
}

TEST_F(StartLanguageSelectionFormUnitTest, OfferedBuiltInsTheLocalizerLacksAreMarkedNotInstalled) {
  auto view = Make<TFakeLanguageView>();
  bool askAgain = true;
  std::int32_t chosen = 0;
  // English is had (0x0409), Hungarian and Portuguese are not.
  ShowLanguageDialog(view, 0x0407, {}, {olEnglish, olHungarian, olPortuguese}, false, askAgain, chosen);
  std::vector<std::string> captions;
  for (const TLanguageEntry& entry : view->Entries) captions.push_back(entry.Caption);
  // English is offered but already installed, so it appears once and is not marked; the lacking
  // ones are appended after the installed entries with the German suffix, German being the dialog
  // language passed in.
  EXPECT_EQ(captions, (std::vector<std::string>{"Deutsch / German", "English / English", "Français / French",
                                                "Magyar / Hungarian (nicht installiert)",
                                                "Português / Portuguese (nicht installiert)"}));
}

TEST_F(StartLanguageSelectionFormUnitTest, TheResultIsAnInstalledLanguageOnly) {
  struct Case {
    const char* What;
    std::int32_t Pick;
    bool AnswerYes;
    bool PressOK;
    bool Box;
    bool Result;
    std::int32_t Chosen;
    std::size_t Questions;
    std::size_t Opened;
  };
  // A lacking pick never becomes the result: Chosen stays at the current 0x0407. With OK pressed
  // the question comes twice, once on selection and once on OK, and with Yes each answer opens the
  // page, so Opened equals Questions.
  const Case cases[] = {
      {"an installed language is chosen without a question", 0x0409, false, true, false, true, 0x0409, 0, 0},
      {"the box set: not asked again", 0x0409, false, true, true, true, 0x0409, 0, 0},
      {"a lacking language, download declined: the question comes again at OK and the old language stays",
       1038, false, true, false, false, 0x0407, 2, 0},
      {"a lacking language, download accepted: the page opens, the old language stays", 1038, true, true, false,
       false, 0x0407, 2, 2},
      {"closed without OK: asked once on selection", 1038, false, false, false, false, 0x0407, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto view = Make<TFakeLanguageView>();
    view->AnswerYes = c.AnswerYes;
    // Act captures the case by reference; this holds because ShowLanguageDialog runs the view
    // synchronously within the same loop iteration.
    view->Act = [&](TStartLanguageSelectionForm& form) {
      form.SelectEntry(IndexOf(form.Entries(), c.Pick));
      form.DontShowAgain = c.Box;
      if (c.PressOK) form.ConfirmOK();
    };
    bool askAgain = true;
    std::int32_t chosen = 0;
    // Only Hungarian is offered as a built-in, and the localizer lacks it, which is what triggers
    // the download question.
    EXPECT_EQ(ShowLanguageDialog(view, 0x0407, "https://www.norvik.example/lang", {olHungarian}, false, askAgain,
                                 chosen),
              c.Result);
    EXPECT_EQ(chosen, c.Chosen);
    // askAgain comes back as the inverse of the box: a ticked "don't show again" box clears it.
    EXPECT_EQ(askAgain, !c.Box);
    EXPECT_EQ(view->Questions.size(), c.Questions);
    EXPECT_EQ(view->Opened.size(), c.Opened);
    for (const std::string& opened : view->Opened) EXPECT_EQ(opened, "https://www.norvik.example/lang");
    // The question is asked in the language picked.
    for (const std::string& question : view->Questions)
      EXPECT_EQ(question, "A választott nyelv jelenleg nincs telepítve. Szeretné a nyelv-fájlokat letölteni "
                          "honlapunkról?");
  }
}

TEST_F(StartLanguageSelectionFormUnitTest, DownloadPartsAndSkinningSetting) {
  // Built without a view, only to read the defaults the constructor takes from the localizer and
  // the registry.
  TStartLanguageSelectionForm form(nullptr);
  EXPECT_EQ(form.LanguageID, 0x0407) << "the localizer's current language";
  EXPECT_FALSE(form.ShowsDownload()) << "no address: label and link hidden";
  form.DownloadAddress = "https://www.norvik.example/lang";
  EXPECT_TRUE(form.ShowsDownload());
  EXPECT_TRUE(form.SkinningAllowed) << "no stored value: on";

  {
    // The registry is closed at the end of this scope, so the value is written before the next
    // form reads it.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(GetApplicationInfo()->GetRegistryKey(), true));
    registry.WriteInteger("Skinning", 0);
  }
  // A fresh form reads the stored 0 and turns skinning off.
  EXPECT_FALSE(TStartLanguageSelectionForm(nullptr).SkinningAllowed);
}

TEST_F(StartLanguageSelectionFormUnitTest, TheStartUpDialogOffersNoBuiltIns) {
  auto view = Make<TFakeLanguageView>();
  view->Act = [](TStartLanguageSelectionForm& form) {
    EXPECT_EQ(form.OfferedLanguages, TOfferedLanguages{olNone});
    form.SelectEntry(1);
    form.ConfirmOK();
  };
  bool askAgain = false;
  std::int32_t chosen = 0;
  // askAgain false on entry shows the box ticked (BoxShown true), the same inversion as the
  // result; entry 1 of the sorted list is English, hence 0x0409.
  EXPECT_TRUE(Make<TStartLanguageSelectionDialog>(view)->ShowLanguageDialog(0x0407, {}, false, askAgain, chosen));
  EXPECT_TRUE(view->BoxShown);
  EXPECT_EQ(chosen, 0x0409);
  EXPECT_EQ(view->Entries.size(), 3u);
}

}  // namespace
}  // namespace ost
