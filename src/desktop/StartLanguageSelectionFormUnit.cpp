/*
 * Builds the language-selection dialog's model: the texts come from six fixed sets chosen by the
 * language's primary part, the list merges the localizer's languages with offered built-ins it
 * lacks, and display names come from a table of native and English names. The form holds the
 * selected ID and rebuilds its entry list on each call, so indexes refer to the list as it is at
 * that moment. Choosing a language the localizer lacks, and confirming with one, asks through the
 * view whether to open the download address. ShowLanguageDialog runs the form and turns its
 * selection into the chosen ID and the ask-again flag.
 */
#include "desktop/StartLanguageSelectionFormUnit.h"

#include <algorithm>
#include <exception>

#include "desktop/ApplicationInfoImp.h"
#include "platform/Localizer.h"
#include "platform/Registry.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// Keeps the low ten bits of a language ID, its primary part: 1031 & 0x3FF = 7, so 1031 and 7 both
// count as the same primary language.
constexpr std::int32_t kPrimaryMask = 0x3FF;

// The six texts after the caption, in the order of TLanguageSelectionTexts.
struct TTextSet {
  const char* Welcome;
  const char* DownloadInfo;
  const char* LinkCaption;
  const char* CheckBox;
  const char* NotInstalled;
  const char* DownloadQuestion;
};

constexpr TTextSet kGerman = {
    "Bitte wählen Sie die Sprache aus, in der Sie %s benutzen möchten.",
    "Ist Ihre Sprache nicht vorhanden? Evtl. gibt es schon weitere Sprachen auf unserer Homepage zum kostenlosen "
    "Download.",
    "Weitere Sprachen herunterladen (Download more Languages)",
    "Beim nächsten Start nicht mehr anzeigen",
    "nicht installiert",
    "Die ausgewählte Sprache ist momentan nicht installiert. Möchten Sie die Sprach-Dateien von unserer Homepage "
    "herunterladen?"};
constexpr TTextSet kEnglish = {
    "Please select the language you would like to use with %s.",
    "Don't find your language? More languages are available for free download at our Homepage",
    "Download more Languages",
    "Don't show at next start up",
    "not installed",
    "The selected language is not installed. Do you want to download it from our homepage?"};
constexpr TTextSet kFrench = {
    "Choisissez la langue avec laquelle vous voulez utiliser %s.",
    "Si votre langue n´est pas disponible, peut-être pouvez-vous télécharger d´autres langues sur notre site "
    "internet.",
    "Télécharger d´autres langues (Download more Languages)",
    "Ne pas indiquer lors du prochain démarrage",
    "Non installé",
    "La langue choisie n´est pas encore installée. Souhaitez-vous télécharger les fichiers langues à partir de "
    "notre site internet ?"};
constexpr TTextSet kHungarian = {
    "Kérem válassza ki azt a nyelvet, amelyet a(z) %s-hez használni szeretne.",
    "Nincs meg az Ön nyelve? Talán találhatók további ingyenesen letölthetõ nyelvek honlapunkon.",
    "További nyelvek letöltése  (Download more Languages)",
    "Következõ indításkor nem mutatni",
    "nincs telepítve",
    "A választott nyelv jelenleg nincs telepítve. Szeretné a nyelv-fájlokat letölteni honlapunkról?"};
constexpr TTextSet kItalian = {
    "Si prega di selezionare la lingua che si desidera utilizzare con %s.",
    "Non trovare la tua lingua? Altre lingue sono disponibili per il download gratuito presso la nostra Homepage",
    "Scarica altre lingue",
    "Non mostrare al prossimo avvio",
    "non installato",
    "La lingua selezionata non è installato. Vuoi scaricarlo dal nostro sito?"};
constexpr TTextSet kPortuguese = {
    "Por favor, escolha o seu idioma, para usar o  %s.",
    "Não encontrou seu idioma? Eventualmente encontra o seu idioma na nossa página, download-gratis.",
    "buscar outros idiomas  (Download more Languages)",
    "Na próxima vez não mostrar mais",
    "não instalado",
    "O idioma escolhido não está instalado ainda. Quer fazer o download da nossa página?"};
constexpr TTextSet kSpanish = {
    "Por favor, seleccione el idioma que quieras usar con %s.",
    "¿No encuentra su idioma? Más idiomas están disponibles para descarga gratuita en nuestra página web",
    "Descargar más idiomas",
    "No mostrar en la próxima puesta en marcha",
    "no se instala",
    "El idioma seleccionado no está instalado. ¿Quieres descargar desde nuestra página web?"};

// German, Spanish, French and Italian in any of their forms; Hungarian and Portuguese (Portugal) by
// their full IDs.
const TTextSet& TextSetOf(std::int32_t languageID) {
  switch (languageID & kPrimaryMask) {
    case 0x07:
      return kGerman;
    case 0x0A:
      return kSpanish;
    case 0x0C:
      return kFrench;
    case 0x10:
      return kItalian;
  }
  if (languageID == 1038) return kHungarian;
  if (languageID == 2070) return kPortuguese;
  return kEnglish;
}

// The English form of a product name: its German words replaced, ignoring case.
std::string EnglishProductName(std::string name) {
  struct TWord {
    const char* German;
    const char* English;
  };
  static constexpr TWord kWords[] = {{kProductNameGerman, kProductNameIntl}};
  // The search runs on a lowercased copy, but the replacement is made in name itself. It goes on
  // past the inserted English word, so that word is not searched again.
  for (const TWord& word : kWords) {
    const std::string german = LowerCase(word.German);
    for (std::size_t at = LowerCase(name).find(german); at != std::string::npos;
         at = LowerCase(name).find(german, at + std::char_traits<char>::length(word.English)))
      name.replace(at, german.size(), word.English);
  }
  return name;
}

struct TLanguageName {
  std::int32_t Primary;
  const char* Native;
  const char* English;
};

constexpr TLanguageName kLanguageNames[] = {
    {0x05, "Čeština", "Czech"},      {0x06, "Dansk", "Danish"},          {0x07, "Deutsch", "German"},
    {0x08, "Ελληνικά", "Greek"},     {0x09, "English", "English"},       {0x0A, "Español", "Spanish"},
    {0x0B, "Suomi", "Finnish"},      {0x0C, "Français", "French"},       {0x0E, "Magyar", "Hungarian"},
    {0x10, "Italiano", "Italian"},   {0x13, "Nederlands", "Dutch"},      {0x14, "Norsk", "Norwegian"},
    {0x15, "Polski", "Polish"},      {0x16, "Português", "Portuguese"},  {0x19, "Русский", "Russian"},
    {0x1D, "Svenska", "Swedish"},    {0x1F, "Türkçe", "Turkish"},
};

// The built-in languages a product may offer, by flag.
struct TOffered {
  std::uint8_t Flag;
  std::int32_t LanguageID;
};
constexpr TOffered kOffered[] = {
    {olEnglish, 9}, {olFrench, 12}, {olGerman, 7}, {olHungarian, 1038}, {olPortuguese, 2070}};

// Skinning counts as allowed when there is no application info, when the key or value is missing,
// and when reading throws; only a stored 0 turns it off.
bool ReadSkinningSetting() {
  Ref<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return true;
  try {
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(info->GetRegistryKey()) || !registry.ValueExists("Skinning")) return true;
    return registry.ReadInteger("Skinning") != 0;
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace

TLanguageSelectionTexts GetLanguageSelectionTexts(std::int32_t languageID) {
  const TTextSet& set = TextSetOf(languageID);
  std::string company, product;
  if (Ref<IApplicationInfo> info = FindApplicationInfo()) {
    company = info->GetCompanyName();
    product = info->GetProductName();
  }
  // Compared by address, since TextSetOf returns references to the constants: German and Hungarian
  // keep the product name as it is. Without application info both names are empty and the caption
  // is a single space.
  const bool nameAsItIs = &set == &kGerman || &set == &kHungarian;
  TLanguageSelectionTexts texts;
  texts.Caption = company + " " + (nameAsItIs ? product : EnglishProductName(product));
  texts.Welcome = Format(set.Welcome, {texts.Caption});
  texts.DownloadInfo = set.DownloadInfo;
  texts.LinkCaption = set.LinkCaption;
  texts.CheckBox = set.CheckBox;
  texts.NotInstalled = set.NotInstalled;
  texts.DownloadQuestion = set.DownloadQuestion;
  return texts;
}

std::string GetLanguageDisplayName(std::int32_t languageID) {
  // Matched by primary part only: 2070 masks to 0x16 and shows as "Português / Portuguese".
  // Without a table entry the abbreviated name is used, and the decimal ID when that is empty.
  for (const TLanguageName& name : kLanguageNames)
    if (name.Primary == (languageID & kPrimaryMask)) return std::string(name.Native) + " / " + name.English;
  const std::string abbreviated = GetAbbreviatedLanguageName(languageID);
  return abbreviated.empty() ? std::to_string(languageID) : abbreviated;
}

bool LocalizerHasLanguage(std::int32_t languageID) {
  for (std::int32_t id : GetLocalizer()->GetLanguages())
    if (id == languageID || (languageID <= kPrimaryMask && (id & kPrimaryMask) == languageID)) return true;
  return false;
}

TStartLanguageSelectionForm::TStartLanguageSelectionForm(Ref<ILanguageSelectionView> view)
    : LanguageID(GetLocalizer()->GetLanguageID()), SkinningAllowed(ReadSkinningSetting()), view_(std::move(view)) {
  // 0 falls back to 7, which TextSetOf maps to the German texts.
  if (LanguageID == 0) LanguageID = 7;
}

std::vector<TLanguageEntry> TStartLanguageSelectionForm::Entries() const {
  std::vector<TLanguageEntry> entries;
  for (std::int32_t id : GetLocalizer()->GetLanguages()) entries.push_back({id, GetLanguageDisplayName(id)});
  // The suffix is in the selected language, so the captions change when LanguageID changes.
  const std::string notInstalled = Texts().NotInstalled;
  for (const TOffered& offered : kOffered)
    if (OfferedLanguages.contains(offered.Flag) && !LocalizerHasLanguage(offered.LanguageID))
      entries.push_back(
          {offered.LanguageID, GetLanguageDisplayName(offered.LanguageID) + " (" + notInstalled + ")"});
  // Captions compare byte by byte, not by any alphabet, so names beginning with non-ASCII letters
  // such as "Čeština" sort after the ASCII ones. The stable sort keeps equal captions in insertion
  // order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TLanguageEntry& a, const TLanguageEntry& b) { return a.Caption < b.Caption; });
  return entries;
}

std::size_t TStartLanguageSelectionForm::SelectedIndex() const {
  const std::vector<TLanguageEntry> entries = Entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].LanguageID == LanguageID) return i;
  // Also 0 for an empty list, where no entry exists at that index.
  return 0;
}

void TStartLanguageSelectionForm::SelectEntry(std::size_t index) {
  const std::vector<TLanguageEntry> entries = Entries();
  // An index beyond the freshly built list is ignored and the selection stays.
  if (index >= entries.size()) return;
  LanguageID = entries[index].LanguageID;
  CheckLanguage();
}

void TStartLanguageSelectionForm::ConfirmOK() {
  // A missing language is asked about again here; Confirmed is set whatever the answer.
  CheckLanguage();
  Confirmed = true;
}

void TStartLanguageSelectionForm::CheckLanguage() {
  // Without a view the question cannot be shown, so a missing language passes silently.
  if (LocalizerHasLanguage(LanguageID) || !view_) return;
  const TLanguageSelectionTexts texts = Texts();
  // The address opens only on Yes and when one is set.
  if (view_->AskYesCancel(texts.Caption, texts.DownloadQuestion) && !DownloadAddress.empty())
    view_->OpenAddress(DownloadAddress);
}

bool ShowLanguageDialog(const Ref<ILanguageSelectionView>& view, std::int32_t currentLanguageID,
                        const std::string& downloadAddress, const TOfferedLanguages& offeredLanguages,
                        bool useSkins, bool& askAgain, std::int32_t& chosenLanguageID) {
  TStartLanguageSelectionForm form(view);
  form.UseSkins = useSkins;
  form.DownloadAddress = downloadAddress;
  form.LanguageID = currentLanguageID;
  form.OfferedLanguages = offeredLanguages;
  form.DontShowAgain = !askAgain;
  // Without a view nothing is shown and the form keeps currentLanguageID and the box as passed in.
  // Confirmed is not read: a selection made before the window was closed otherwise is taken too.
  if (view) view->ShowModal(form);
  // A language the localizer lacks falls back to currentLanguageID, so choosing one that was only
  // offered for download changes nothing.
  chosenLanguageID = LocalizerHasLanguage(form.LanguageID) ? form.LanguageID : currentLanguageID;
  askAgain = !form.DontShowAgain;
  return chosenLanguageID != currentLanguageID;
}

bool TStartLanguageSelectionDialog::ShowLanguageDialog(std::int32_t currentLanguageID,
                                                       const std::string& downloadAddress, bool useSkins,
                                                       bool& askAgain, std::int32_t& chosenLanguageID) {
  // {olNone} holds only flag 0, which no kOffered entry carries, so the list shows only the
  // localizer's languages.
  return ost::ShowLanguageDialog(view_, currentLanguageID, downloadAddress, {olNone}, useSkins, askAgain,
                                 chosenLanguageID);
}

}  // namespace ost
