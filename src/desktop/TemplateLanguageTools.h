// The calendar project's texts in the user interface's language. A project is translated by its
// language file: the file beside it named after it and the language suffix ("Kalender.pwt.ENU"),
// holding the section of the project ("[Kalender.pwt]") with the keys of ExportTexts. The file is
// found beside a project inside a package too ("|Kalender.pwt.ENU" beside "|Kalender.pwt"). The
// project's own (German) texts are kept as it was loaded, so that every language starts from them and
// a language without a file gives them back.
//
//   TTemplateTexts texts(*project, "|Kalender.pwt");   // right after loading
//   texts.Apply(*project, GetLocalizer()->GetLanguageID());
//
// Threads: made on the thread that loaded the project; a copy may go to and be applied on the thread
// that owns the project then (the wallpaper's render thread). Copies share the kept texts, which no
// one changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pages/PrintWizardPageTemplate.h"
#include "platform/StringList.h"

namespace ost {

class TTemplateTexts {
 public:
  TTemplateTexts() = default;
  // Keeps Project's texts as they are now; TemplateFile is the name it was loaded from (a package
  // entry's "|" name too).
  TTemplateTexts(TPrintWizardPageTemplateProject& project, const std::string& templateFile);

  // TemplateFile + "." + the language suffix of LanguageID.
  std::string LanguageFileName(std::int32_t languageID) const;
  // Puts the kept texts back into Project, then imports the project's section of the language file of
  // LanguageID when there is one. Either way the effects of the project's elements take the effects'
  // shared translation of the current language (ImportTexts). True when the language file gave the
  // texts; False without a file, or one that cannot be read or holds no section of the project. The
  // project's TextLanguage says whose texts it holds then: LanguageID's, or German.
  bool Apply(TPrintWizardPageTemplateProject& project, std::int32_t languageID) const;

 private:
  std::shared_ptr<const TStringList> own_;
  std::string templateFile_;
};

}  // namespace ost
