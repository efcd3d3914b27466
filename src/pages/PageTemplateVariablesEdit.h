// The filling-in of a page-template project's user variables, as `pwttool edit` offers it, without
// the toolkit: the project is loaded, every variable gets its own editor control (made by the user
// interface, one parent per variable, in list order) showing its content; OK reads every editor
// back into its variable and saves the project (to a temporary file beside it, renamed when
// complete); Cancel leaves the project file alone. An OK without a change since the editors were
// made writes nothing: the file already holds what the window shows.
//
// Threads: main thread (the toolkit's GUI thread); owned and used by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "pages/PageTemplateVariables.h"
#include "pages/PrintWizardPageTemplate.h"

namespace ost {

// The window's title before the file's bare name, and what a failed save says.
inline constexpr const char* kVariablesEditCaption = "Variablen";
inline constexpr const char* kVariablesNotSaved = "Die Datei \"%s\" kann nicht gespeichert werden.";
// Why a save failed that the file's and folder's permissions allowed.
inline constexpr const char* kVariablesWriteFailed = "Die Datei konnte nicht geschrieben werden.";
// The file dialog's filter when the project is saved elsewhere.
inline constexpr const char* kVariablesFileFilter = "Vorlagen (*.pwt)";
// What the window shows for a project without variables.
inline constexpr const char* kNoVariablesText = "Dieses Projekt hat keine Variablen.";

class TPageTemplateVariablesEdit {
 public:
  TPageTemplateVariablesEdit();
  ~TPageTemplateVariablesEdit();
  TPageTemplateVariablesEdit(const TPageTemplateVariablesEdit&) = delete;
  TPageTemplateVariablesEdit& operator=(const TPageTemplateVariablesEdit&) = delete;

  // Loads the project FileName; False with Problem (English, for the tool's message) when it is no
  // readable, complete project.
  bool Load(const std::string& fileName, std::string& problem);

  const std::string& GetFileName() const { return fileName_; }
  // kVariablesEditCaption in the current language, " - " and the file's bare name.
  std::string GetCaption() const;
  // The number of variables (0 before a project is loaded).
  int GetCount() const;
  TPageTemplateVariable& GetVariable(int index) const;

  // Makes the editor of variable Index under Parent and writes the variable into it; nullptr when
  // the parent made no control. Each variable gets one editor.
  TVariableEditorControl* CreateEditor(int index, TVariableEditorParent& parent);
  // Whether the user changed an editor since the editors were made.
  bool IsModified() const { return modified_; }

  // Reads every editor back and saves the project when something changed. False with Problem (the
  // message to show, in the user's language) when an editor holds what cannot be taken (a text that
  // is no date: the variable's caption and the editor's message), or when the file could not be
  // written (the file's name, a line break and the reason); the file is as it was then.
  bool Accept(std::string& problem);
  // Accept, saving to FileName (whether or not something changed) instead of the project's file,
  // which is FileName from then on.
  bool AcceptAs(const std::string& fileName, std::string& problem);
  // Why the last Accept or AcceptAs could not write its file (a read-only file or folder, a failed
  // write), in the user's language; "" when it failed for an editor or did not fail.
  const std::string& GetSaveReason() const { return saveReason_; }

 private:
  bool Save(const std::string& target, bool always, std::string& problem);

  std::string fileName_;
  std::string saveReason_;
  TOwned<TPrintWizardPageTemplateProject> project_;
  std::vector<TVariableEditorControl*> editors_;
  bool modified_ = false;
};

}  // namespace ost
