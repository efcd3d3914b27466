#include "desktop/TemplateLanguageTools.h"

#include <exception>
#include <utility>

#include "framework/SimpleTranslation.h"
#include "framework/TextStreamLines.h"
#include "persistence/FileAccessTools.h"
#include "platform/Localizer.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// The name of a file without its folder (and without the "|" of a package entry).
std::string BareName(const std::string& fileName) {
  const std::size_t cut = fileName.find_last_of("/\\|");
  return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

// The section header under which a project looks for its texts (ImportTexts): the bare name of its
// file; a project loaded from a package has no file name of its own.
std::string SectionHeader(const std::string& name) { return "[" + BareName(name) + "]"; }

// The lines of FileName, through the file access (so also inside a package). False when it is not
// there or cannot be read: the project then keeps its texts.
bool ReadLanguageFile(const std::string& fileName, TStringList& lines) {
  const Ref<IFileAccess> access = GetFileAccess();
  if (!access || !access->FileExists(fileName)) return false;
  TOwned<TStream> stream = OpenAccessStream(fileName, nullptr);
  if (!stream) return false;
  try {
    LoadTextStreamLines(*stream, lines, TSimpleTranslation::kMaxFileSize);
  } catch (const std::exception&) {
    // A file too large or unreadable is no translation of the project.
    return false;
  }
  return true;
}

}  // namespace

TTemplateTexts::TTemplateTexts(TPrintWizardPageTemplateProject& project, const std::string& templateFile)
    : templateFile_(templateFile) {
  auto own = std::make_shared<TStringList>();
  project.ExportTexts(*own);
  own_ = std::move(own);
}

std::string TTemplateTexts::LanguageFileName(std::int32_t languageID) const {
  return templateFile_ + "." + GetLanguageSuffix(languageID);
}

bool TTemplateTexts::Apply(TPrintWizardPageTemplateProject& project, std::int32_t languageID) const {
  const std::string section = SectionHeader(project.FileName());
  if (own_) {
    TStringList lines;
    lines.Add(section);
    lines.AddStrings(*own_);
    TSimpleTranslation original;
    original.SetFileLines(lines);
    project.ImportTexts(original);
  }
  project.TextLanguage = kLanguageGerman;
  TStringList lines;
  if (templateFile_.empty() || !ReadLanguageFile(LanguageFileName(languageID), lines)) return false;
  // The file's section is named after the template file; where the project asks under another name
  // (it has none in a package), the section is given that name.
  const std::string fileSection = SectionHeader(templateFile_);
  bool found = false;
  for (int i = 0; i < lines.GetCount(); ++i)
    if (SameText(lines.Get(i), fileSection)) {
      lines.Put(i, section);
      found = true;
      break;
    }
  if (!found) return false;
  TSimpleTranslation translation;
  translation.SetFileLines(lines);
  project.ImportTexts(translation);
  project.TextLanguage = languageID;
  return true;
}

}  // namespace ost
