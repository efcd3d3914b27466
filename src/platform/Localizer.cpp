#include "platform/Localizer.h"

#include <utility>

#include "platform/GlobalReference.h"

namespace ost {
namespace {

TGlobalReference<ILocalizer>& InstalledLocalizer() {
  static TGlobalReference<ILocalizer> localizer;
  return localizer;
}

struct TLanguageName {
  std::int32_t id;
  const char* name;
};

// The abbreviated language names of the common language IDs, as the platform's locale tables give
// them: primary language in the low 10 bits, sub-language above.
constexpr TLanguageName kLanguageNames[] = {
    {0x0401, "ARA"},  // Arabic (Saudi Arabia)
    {0x0402, "BGR"},  // Bulgarian
    {0x0403, "CAT"},  // Catalan
    {0x0404, "CHT"},  // Chinese (Taiwan)
    {0x0804, "CHS"},  // Chinese (PRC)
    {0x0405, "CSY"},  // Czech
    {0x0406, "DAN"},  // Danish
    {0x0407, "DEU"},  // German (Germany)
    {0x0807, "DES"},  // German (Switzerland)
    {0x0C07, "DEA"},  // German (Austria)
    {0x1007, "DEL"},  // German (Luxembourg)
    {0x1407, "DEC"},  // German (Liechtenstein)
    {0x0408, "ELL"},  // Greek
    {0x0409, "ENU"},  // English (United States)
    {0x0809, "ENG"},  // English (United Kingdom)
    {0x0C09, "ENA"},  // English (Australia)
    {0x1009, "ENC"},  // English (Canada)
    {0x1409, "ENZ"},  // English (New Zealand)
    {0x1809, "ENI"},  // English (Ireland)
    {0x1C09, "ENS"},  // English (South Africa)
    {0x040A, "ESP"},  // Spanish (Spain, traditional sort)
    {0x080A, "ESM"},  // Spanish (Mexico)
    {0x0C0A, "ESN"},  // Spanish (Spain, international sort)
    {0x040B, "FIN"},  // Finnish
    {0x040C, "FRA"},  // French (France)
    {0x080C, "FRB"},  // French (Belgium)
    {0x0C0C, "FRC"},  // French (Canada)
    {0x100C, "FRS"},  // French (Switzerland)
    {0x140C, "FRL"},  // French (Luxembourg)
    {0x040D, "HEB"},  // Hebrew
    {0x040E, "HUN"},  // Hungarian
    {0x040F, "ISL"},  // Icelandic
    {0x0410, "ITA"},  // Italian (Italy)
    {0x0810, "ITS"},  // Italian (Switzerland)
    {0x0411, "JPN"},  // Japanese
    {0x0412, "KOR"},  // Korean
    {0x0413, "NLD"},  // Dutch (Netherlands)
    {0x0813, "NLB"},  // Dutch (Belgium)
    {0x0414, "NOR"},  // Norwegian (Bokmål)
    {0x0814, "NON"},  // Norwegian (Nynorsk)
    {0x0415, "PLK"},  // Polish
    {0x0416, "PTB"},  // Portuguese (Brazil)
    {0x0816, "PTG"},  // Portuguese (Portugal)
    {0x0418, "ROM"},  // Romanian
    {0x0419, "RUS"},  // Russian
    {0x041A, "HRV"},  // Croatian
    {0x041B, "SKY"},  // Slovak
    {0x041D, "SVE"},  // Swedish
    {0x041E, "THA"},  // Thai
    {0x041F, "TRK"},  // Turkish
    {0x0422, "UKR"},  // Ukrainian
    {0x0424, "SLV"},  // Slovenian
    {0x0425, "ETI"},  // Estonian
    {0x0426, "LVI"},  // Latvian
    {0x0427, "LTH"},  // Lithuanian
};

constexpr std::int32_t kPrimaryLanguageMask = 0x03FF;
constexpr std::int32_t kDefaultSubLanguage = 0x0400;

}  // namespace

Ref<ILocalizer> GetLocalizer() {
  if (Ref<ILocalizer> installed = InstalledLocalizer().Get()) return installed;
  return Make<TDefaultLocalizer>();
}

void SetLocalizer(Ref<ILocalizer> localizer) { InstalledLocalizer().Set(std::move(localizer)); }

std::string GetAbbreviatedLanguageName(std::int32_t languageID) {
  for (const TLanguageName& entry : kLanguageNames)
    if (entry.id == languageID) return entry.name;
  return {};
}

std::string GetLanguageSuffix(std::int32_t languageID) {
  if (languageID > 0 && (languageID & ~kPrimaryLanguageMask) == 0)
    return GetAbbreviatedLanguageName(kDefaultSubLanguage | languageID).substr(0, 2);
  return GetAbbreviatedLanguageName(languageID);
}

}  // namespace ost
