// User variables of a page-template project: named values (a line of text, a date, a multi-line text
// or a calendar date) that a template's author defines and the user fills in. Page texts refer to
// them as "%name%"; the project's dynamic variable looks a variable up by its name (without regard to
// case) and expands it to the variable's content text. Each variable takes part in the text export
// and import that translates templates ("Var<name>Caption=...", "Var<name>Description=...",
// "Var<name>Content=...", a line break written as "#13#10").
//
// Each variable makes its own editor control and moves its content into it and back. The controls
// belong to the user interface (pages/ui); a variable sees them through TVariableEditorControl and
// asks for them through TVariableEditorParent, saying which kind of control it wants and where:
// a string variable a one-line edit, a date variable a date edit (both 21 pixels high), a text
// variable a memo of 60 pixels (vertical scroll bar, word wrap, Return accepted, Tab not), a
// calendar-date variable the calendar date frame of 100 pixels; each at left 12, top 20 of its parent.
//
// Stored form of a variable (one sub-chunk): three empty strings, the content sub-chunk, an empty
// string, three empty wide strings, then the strings Name, Description, Caption. Older versions wrote
// Name and Description into the first two strings and stopped after the content or after any later
// group; a reader takes every group that is present, the last one winning.
// Content sub-chunks: string variable: string '', wide string '', string Content (older: fewer);
// date variable: the 8-byte date; text variable: sub-chunk with ID 1 holding the lines' text (older:
// without ID, the text as a string and then as a wide string); calendar-date variable: the calendar
// date's data.
// The variable list: one sub-chunk with the 32-bit count and, per variable, a sub-chunk with its class
// name and its data; entries of unknown classes are skipped.
//
// Threads: no lock: owned and used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/SimpleTranslation.h"
#include "pages/CalendarDate.h"
#include "persistence/Properties.h"
#include "platform/FloatTypes.h"
#include "platform/ObjectList.h"
#include "platform/StringList.h"

namespace ost {

// The kinds of editor control a variable asks for.
enum class TVariableEditorKind : std::uint8_t { Edit, DateEdit, Memo, CalendarDateFrame };

// Which control a variable asks for and where it sits in its parent, in pixels.
struct TVariableEditorLayout {
  TVariableEditorKind Kind = TVariableEditorKind::Edit;
  int Left = 12;
  int Top = 20;
  int Height = 21;
  // A memo's settings.
  bool VerticalScrollBar = false;
  bool WordWrap = false;
  bool WantReturns = false;
  bool WantTabs = false;
  friend bool operator==(const TVariableEditorLayout&, const TVariableEditorLayout&) = default;
};

// An editor control as the variables see it. What does not fit the control's kind is ignored (a
// date given to an edit) or answers empty (the text of a date edit).
class TVariableEditorControl {
 public:
  virtual ~TVariableEditorControl() = default;
  virtual TVariableEditorKind GetKind() const = 0;
  // Edit and memo: the text shown, a memo's lines separated by CR LF.
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
  // Date edit: the day shown, as a date-time number of whole days.
  virtual TDateTime GetDate() const = 0;
  virtual void SetDate(TDateTime date) = 0;
  // Calendar date frame: the calendar date it shows and changes in place (InitProperties, then
  // UpdateControls).
  virtual void EditCalendarDate(TCalendarDate* date) = 0;
  // What keeps the control's content from being taken, in the user's language (a date field whose
  // text is no date); '' when it can be taken.
  virtual std::string GetProblem() const { return {}; }
};

// What makes the editor controls: the owner and parent the variable's editor goes into.
class TVariableEditorParent {
 public:
  virtual ~TVariableEditorParent() = default;
  // A new control as Layout says, which calls OnChange on every change the user makes in it; the
  // parent owns it.
  virtual TVariableEditorControl* CreateControl(const TVariableEditorLayout& layout, std::function<void()> onChange) = 0;
};

class TPageTemplateVariable : public TProperties {
  OST_CLASS(TPageTemplateVariable, TProperties)

 public:
  // The height of the kind's editor control in pixels.
  virtual int GetEditorHeight() const = 0;
  // The kind's editor control, made by Parent, its changes reported to OnChange. It is empty: the
  // caller writes the variable into it (WriteToEditor).
  virtual TVariableEditorControl* CreateEditor(TVariableEditorParent& parent, std::function<void()> onChange) = 0;
  // The content from the editor control, and into it.
  virtual void ReadFromEditor(TVariableEditorControl& control) = 0;
  virtual void WriteToEditor(TVariableEditorControl& control) = 0;
  // The content as text, and its counterpart.
  virtual void GetContent(std::string& text) const = 0;
  virtual void SetContent(const std::string& text) = 0;
  // The content sub-chunk (written and read whole, header included).
  virtual bool LoadContent(TZirpStream& stream) = 0;
  virtual bool SaveContent(TZirpStream& stream) = 0;
  // Appends the variable's lines of the text export.
  virtual void ExportTexts(TStringList& list);
  // Takes the texts of the translation over; keys are built from the name before the import.
  virtual void ImportTexts(TSimpleTranslation& translation);

  bool SaveToZirpStream(TZirpStream& stream) override;
  // False when the record is damaged; the names are then unchanged.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Caption, or Name when Caption is empty.
  std::string GetDisplayCaption() const { return Caption.empty() ? Name : Caption; }

  std::string Name;
  std::string Description;
  std::string Caption;
  // The name at the start of the first import: the key of its texts in translation files.
  std::string ImportName;
};

class TPageTemplateStringVariable : public TPageTemplateVariable {
  OST_CLASS(TPageTemplateStringVariable, TPageTemplateVariable)

 public:
  int GetEditorHeight() const override { return 21; }
  TVariableEditorControl* CreateEditor(TVariableEditorParent& parent, std::function<void()> onChange) override;
  // The control's text.
  void ReadFromEditor(TVariableEditorControl& control) override;
  // Into a memo as it is, into an edit without the blanks and line breaks at its ends.
  void WriteToEditor(TVariableEditorControl& control) override;
  void GetContent(std::string& text) const override { text = Content; }
  void SetContent(const std::string& text) override { Content = text; }
  bool LoadContent(TZirpStream& stream) override;
  bool SaveContent(TZirpStream& stream) override;
  void ExportTexts(TStringList& list) override;
  void ImportTexts(TSimpleTranslation& translation) override;

  std::string Content = "Inhalt";
};

// The content text is the date as "YYYY-MM-DD".
class TPageTemplateDateVariable : public TPageTemplateVariable {
  OST_CLASS(TPageTemplateDateVariable, TPageTemplateVariable)

 public:
  TPageTemplateDateVariable();
  int GetEditorHeight() const override { return 21; }
  TVariableEditorControl* CreateEditor(TVariableEditorParent& parent, std::function<void()> onChange) override;
  // The date edit's day.
  void ReadFromEditor(TVariableEditorControl& control) override;
  void WriteToEditor(TVariableEditorControl& control) override;
  void GetContent(std::string& text) const override;
  // Raises EConvertError for a text that is no date.
  void SetContent(const std::string& text) override;
  bool LoadContent(TZirpStream& stream) override;
  bool SaveContent(TZirpStream& stream) override;

  TDateTime Date = 0;
};

// The content text is the lines, each ended by CR LF.
class TPageTemplateTextVariable : public TPageTemplateVariable {
  OST_CLASS(TPageTemplateTextVariable, TPageTemplateVariable)

 public:
  int GetEditorHeight() const override { return 60; }
  TVariableEditorControl* CreateEditor(TVariableEditorParent& parent, std::function<void()> onChange) override;
  // The control's text as the lines.
  void ReadFromEditor(TVariableEditorControl& control) override;
  // Into a memo as it is; into an edit without the blanks and line breaks at its ends, each line
  // break within it a blank.
  void WriteToEditor(TVariableEditorControl& control) override;
  void GetContent(std::string& text) const override { text = Lines.GetText(); }
  void SetContent(const std::string& text) override { Lines.SetText(text); }
  bool LoadContent(TZirpStream& stream) override;
  bool SaveContent(TZirpStream& stream) override;
  void ExportTexts(TStringList& list) override;
  void ImportTexts(TSimpleTranslation& translation) override;

  TStringList Lines;
};

// A calendar date for the template's own use; its content text is always empty.
class TPageTemplateCalendarDateVariable : public TPageTemplateVariable {
  OST_CLASS(TPageTemplateCalendarDateVariable, TPageTemplateVariable)

 public:
  TPageTemplateCalendarDateVariable();
  int GetEditorHeight() const override { return 100; }
  TVariableEditorControl* CreateEditor(TVariableEditorParent& parent, std::function<void()> onChange) override;
  // Nothing: the frame changes the calendar date itself.
  void ReadFromEditor(TVariableEditorControl&) override {}
  // Gives the frame the calendar date.
  void WriteToEditor(TVariableEditorControl& control) override;
  void GetContent(std::string& text) const override { text.clear(); }
  void SetContent(const std::string&) override {}
  bool LoadContent(TZirpStream& stream) override;
  bool SaveContent(TZirpStream& stream) override;

  TOwned<TCalendarDate> CalendarDate;
};

// Owns its variables.
class TPageTemplateVariableList : public TObjectList {
  OST_CLASS(TPageTemplateVariableList, TObjectList)

 public:
  TPageTemplateVariableList() : TObjectList(true) {}
  TPageTemplateVariable* Variable(int index) const { return static_cast<TPageTemplateVariable*>(GetItem(index)); }
  // A new variable of that class, appended and named "Variable" followed by its index; nullptr when
  // the class makes no variable.
  TPageTemplateVariable* AddNew(TClass variableClass);
  // The first variable whose lower-cased name equals the lower-cased Name; nullptr when none does.
  TPageTemplateVariable* FindByName(const std::string& name) const;
};

class TPageTemplateVariableProperties : public TProperties {
  OST_CLASS(TPageTemplateVariableProperties, TProperties)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override;
  // A new list takes the old one's place only when the record loaded.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  virtual void ExportTexts(TStringList& list);
  virtual void ImportTexts(TSimpleTranslation& translation);
  // Whether Obj is a variable.
  virtual bool SupportsContext(const Ref<IInterface>& obj) const;
  static TClass GetStringVariableClass() { return TPageTemplateStringVariable::StaticClass(); }
  static TClass GetDateVariableClass() { return TPageTemplateDateVariable::StaticClass(); }
  static TClass GetTextVariableClass() { return TPageTemplateTextVariable::StaticClass(); }

  int GetCount() const { return Variables ? Variables->GetCount() : 0; }
  TPageTemplateVariable* FindByName(const std::string& name) const {
    return Variables ? Variables->FindByName(name) : nullptr;
  }

  std::unique_ptr<TPageTemplateVariableList> Variables = std::make_unique<TPageTemplateVariableList>();
};

}  // namespace ost
