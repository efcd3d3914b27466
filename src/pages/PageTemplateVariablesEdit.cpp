/*
 * Edits a page-template project's variables, with one editor control per variable. Load reads the
 * whole project or refuses it, and leaves one empty editor slot per variable. CreateEditor fills a
 * slot, and every change in that control sets the modified flag. Accept and AcceptAs both go
 * through Save, which first asks each editor made so far for a problem and then writes only when
 * something changed or a new file is wanted. Load must succeed before any editor is made.
 */
#include "pages/PageTemplateVariablesEdit.h"

#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "slideshow/SlideShowSaving.h"

namespace ost {

TPageTemplateVariablesEdit::TPageTemplateVariablesEdit() = default;
TPageTemplateVariablesEdit::~TPageTemplateVariablesEdit() = default;

bool TPageTemplateVariablesEdit::Load(const std::string& fileName, std::string& problem) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  // A project that loads only in part (pages or elements of unknown classes, or parts its readers
  // stepped over) would lose them when saved: it is refused as a whole.
  const bool loaded = project->LoadFromFileDefault(fileName);
  // Either failure refuses the file, adding the reason when there is one; the object keeps its
  // earlier project and file name, since neither is assigned before this check passes.
  if (const std::string why = project->WholeDocumentProblem(loaded); !loaded || !why.empty()) {
    problem = why.empty() ? "not a readable calendar project" : "not a readable calendar project: " + why;
    return false;
  }
  // The event trees were read with the project; a save writes them back.
  project->IncludeEvents = true;
  project_ = std::move(project);
  fileName_ = fileName;
  // One slot per variable, empty until CreateEditor fills it; Save skips the empty slots.
  editors_.assign(static_cast<std::size_t>(GetCount()), nullptr);
  modified_ = false;
  return true;
}

std::string TPageTemplateVariablesEdit::GetCaption() const {
  // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is shown; "a/b.pwt"
  // shows "b.pwt".
  return Tr(kVariablesEditCaption) + " - " + fileName_.substr(fileName_.rfind('/') + 1);
}

int TPageTemplateVariablesEdit::GetCount() const { return project_ ? project_->Settings().Variables->GetCount() : 0; }

TPageTemplateVariable& TPageTemplateVariablesEdit::GetVariable(int index) const {
  if (index < 0 || index >= GetCount()) throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  return *project_->Settings().Variables->Variables->Variable(index);
}

TVariableEditorControl* TPageTemplateVariablesEdit::CreateEditor(int index, TVariableEditorParent& parent) {
  TPageTemplateVariable& variable = GetVariable(index);
  // Grows the slots if the variable list has grown past them since Load.
  editors_.resize(static_cast<std::size_t>(GetCount()), nullptr);
  // Every change in the control marks the edit as modified.
  TVariableEditorControl* control = variable.CreateEditor(parent, [this] { modified_ = true; });
  if (!control) return nullptr;
  variable.WriteToEditor(*control);
  editors_[static_cast<std::size_t>(index)] = control;
  return control;
}

bool TPageTemplateVariablesEdit::Accept(std::string& problem) { return Save(fileName_, false, problem); }

bool TPageTemplateVariablesEdit::AcceptAs(const std::string& fileName, std::string& problem) {
  if (!Save(fileName, true, problem)) return false;
  fileName_ = fileName;
  return true;
}

bool TPageTemplateVariablesEdit::Save(const std::string& target, bool always, std::string& problem) {
  // Cleared first, so GetSaveReason tells only of this call.
  saveReason_.clear();
  for (int i = 0; i < GetCount(); ++i)
    if (const TVariableEditorControl* control = editors_[static_cast<std::size_t>(i)]) {
      if (const std::string why = control->GetProblem(); !why.empty()) {
        problem = GetVariable(i).GetDisplayCaption() + ": " + why;
        return false;
      }
    }
  // An unchanged Accept writes nothing and succeeds; with no project loaded it also succeeds.
  if ((!modified_ && !always) || !project_) return true;
  // A file or folder that must not be written is refused with its reason before anything is read back.
  saveReason_ = SaveTargetProblem(target);
  // Editors are read into their variables only when the target may be written, so a refused target
  // leaves the variables as they were.
  if (saveReason_.empty()) {
    for (int i = 0; i < GetCount(); ++i)
      if (TVariableEditorControl* control = editors_[static_cast<std::size_t>(i)]) GetVariable(i).ReadFromEditor(*control);
    if (!project_->SaveToFileDefault(target)) saveReason_ = Tr(kVariablesWriteFailed);
  }
  if (!saveReason_.empty()) {
    problem = Format(Tr(kVariablesNotSaved), {target}) + "\n" + saveReason_;
    return false;
  }
  // After a write the file matches the editors, so the next Accept writes nothing unless something
  // is edited again.
  modified_ = false;
  return true;
}

}  // namespace ost
