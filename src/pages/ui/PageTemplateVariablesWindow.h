// The window of `pwttool edit`: a page-template project's user variables one below the other, each
// under its caption (and its description, where it has one) in its own editor control: a line for a
// string variable, a date field for a date variable (editing/ui/DateEditWidget.h: dates typed as the
// current language writes them), a memo for a text variable, the calendar date frame for a
// calendar-date variable. OK (or Return outside a memo) reads the editors back and saves the project;
// Cancel, Escape or closing the window leave the file alone. A date field holding no date is a
// message box under the window's title, and the window stays open with the edits. A save that fails
// (a read-only file) says the file and the reason in the window and on standard error and offers to
// save elsewhere in the file dialog; the window stays open with the edits unless saved there.
// The focus starts in the first variable's editor. The window's own texts come in the current
// language (through Tr, set as the window is made); the variables' captions and descriptions are the
// project's and shown as they are.
//
// The controls answer the variables' toolkit-free face (TVariableEditorControl, pages/
// PageTemplateVariables.h); what the window does with them lives in pages/PageTemplateVariablesEdit.h.
//
// Threads: main thread (the toolkit's GUI thread).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pages/PageTemplateVariablesEdit.h"

class QWidget;

namespace ost {

inline constexpr const char* kVariablesOkButton = "OK";
inline constexpr const char* kVariablesCancelButton = "Abbrechen";

class TPageTemplateVariablesWindow {
 public:
  // The window over Edit (loaded), its editors made and filled; not shown yet.
  explicit TPageTemplateVariablesWindow(TPageTemplateVariablesEdit& edit);
  ~TPageTemplateVariablesWindow();
  TPageTemplateVariablesWindow(const TPageTemplateVariablesWindow&) = delete;
  TPageTemplateVariablesWindow& operator=(const TPageTemplateVariablesWindow&) = delete;

  QWidget* GetWidget() const;
  // The widget of variable Index's editor control (nullptr when it has none).
  QWidget* GetEditorWidget(int index) const;
  // Shows the window and runs it until OK saved or the user cancelled: True for a save (or an OK
  // with nothing to save).
  bool Run();
  // Complain gets a line for standard error ("FILE: cannot be saved: why") for each save that fails.
  void SetComplain(std::function<void(const std::string&)> complain);
  // Whether a save the user asked for failed and none succeeded after it (saved elsewhere).
  bool LeftUnsaved() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Runs the window over Edit (loaded) until it closes, making the toolkit's application object for
// it; Complain as SetComplain. Answers 0; 1 with Error set when there is no display to show the
// window on; 1 with Error empty when a save the user asked for failed (Complain has said why) and
// the window closed without saving elsewhere.
int RunPageTemplateVariablesWindow(TPageTemplateVariablesEdit& edit, std::string& error,
                                   const std::function<void(const std::string&)>& complain = {});

}  // namespace ost
