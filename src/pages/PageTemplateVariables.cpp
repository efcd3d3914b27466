/*
 * Implements the variable kinds declared in the header: each kind's exchange with its editor
 * control, its content text, its stream content and its text export and import, plus the list that
 * owns and finds variables and the properties record that streams the whole list. A static object
 * registers the five variable classes at start-up and unregisters them at the end, so the list
 * loader can turn a stored class name back into a class with GetClass. Saving runs from the
 * properties record, through each entry's class name and the variable's SaveToZirpStream, to the
 * kind's SaveContent, each step in its own sub-chunk; loading reads the same chain in the same
 * order.
 */
#include "pages/PageTemplateVariables.h"

#include <cmath>

#include <string_view>

#include "framework/VariableInt.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageTemplateTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/Persistent.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// Builds a translation key: name "Price" and field "Caption=" give "VarPriceCaption=". The export
// passes fields ending in "=" to make "key=value" lines; the import passes them without it.
std::string Key(const std::string& name, const char* field) { return "Var" + name + field; }

// Text without the blanks and control characters at its ends.
std::string Trimmed(const std::string& text) {
  // Every character with a code of 32 or below counts as blank, so tabs, CR and LF go too; an
  // all-blank text gives "".
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// Text with every CR LF a blank.
std::string LineBreaksAsBlanks(std::string text) {
  // The search goes on one place after the blank that replaced the pair, so "a\r\n\r\nb" becomes
  // "a  b", with two blanks.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1))
    text.replace(at, 2, " ");
  return text;
}

// Only the kind is set; left 12, top 20, height 21 and the memo settings keep their defaults.
TVariableEditorLayout OneLineEditor(TVariableEditorKind kind) {
  TVariableEditorLayout layout;
  layout.Kind = kind;
  return layout;
}

// The base class is registered along with the four kinds; the list loader accepts any registered
// class that inherits from it.
constexpr TClass (*kVariableClasses[])() = {
    &TPageTemplateVariable::StaticClass,
    &TPageTemplateStringVariable::StaticClass,
    &TPageTemplateDateVariable::StaticClass,
    &TPageTemplateTextVariable::StaticClass,
    &TPageTemplateCalendarDateVariable::StaticClass,
};

// A namespace-scope object: it registers the classes during static initialisation, and its
// destructor unregisters the same classes at program end.
struct TRegisterVariableClasses {
  TRegisterVariableClasses() {
    for (auto staticClass : kVariableClasses) RegisterClass(staticClass());
  }
  ~TRegisterVariableClasses() {
    for (auto staticClass : kVariableClasses) UnRegisterClass(staticClass());
  }
} registerVariableClasses;

}  // namespace

// ---- TPageTemplateVariable

void TPageTemplateVariable::ExportTexts(TStringList& list) {
  // GetDisplayCaption exports Name when Caption is empty; the description line is written only
  // when there is one, its line breaks escaped so it stays on one line.
  list.Add(Key(Name, "Caption=") + GetDisplayCaption());
  if (!Description.empty()) list.Add(Key(Name, "Description=") + EscapeLineBreaks(Description));
}

void TPageTemplateVariable::ImportTexts(TSimpleTranslation& translation) {
  // The name the translation files know it by: its own as loaded, also after a translation renamed it
  // (a later import, after a language switch, finds its texts under the same keys).
  if (ImportName.empty()) ImportName = Name;
  // The current description is the default when the translation has no entry; it is unescaped
  // because the export escaped it.
  Description = UnescapeLineBreaks(translation.Translate(Key(ImportName, "Description"), Description));
  translation.TranslateText(Key(ImportName, "Caption"), Caption);
  translation.TranslateText(Key(ImportName, "Name"), Name);
}

// The base properties go first, then the variable's own sub-chunk in the layout the header gives.
bool TPageTemplateVariable::SaveToZirpStream(TZirpStream& stream) {
  try {
    bool saved = TProperties::SaveToZirpStream(stream);
    TWriteSubChunkScope chunk(stream);
    // Three empty strings fill the places where older readers expect the name, the description and
    // a third string.
    for (int i = 0; i < 3; ++i) stream.WriteString("");
    // SaveContent is called even after an earlier failure, so the chunk stays complete; the result
    // still records that failure.
    saved = SaveContent(stream) && saved;
    stream.WriteString("");
    for (int i = 0; i < 3; ++i) stream.WriteWideString("");
    stream.WriteString(Name);
    stream.WriteString(Description);
    stream.WriteString(Caption);
    chunk.Close();
    return saved;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageTemplateVariable::LoadFromZirpStream(TZirpStream& stream) {
  try {
    // When the base record fails, the call returns at once and the names stay unchanged.
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    // The names are taken over at the end; each kind's content reader takes its content whole.
    std::string name, description, caption;
    bool loaded = true;
    {
      TReadSubChunkScope chunk(stream);
      // The first group: the name and description of older files, empty strings in current ones.
      name = stream.ReadString();
      description = stream.ReadString();
      stream.ReadString();
      // Each later group is read only while the sub-chunk has data left; older files end after any
      // of them.
      if (!stream.EndOfSubChunk()) loaded = LoadContent(stream);
      if (!stream.EndOfSubChunk()) caption = stream.ReadString();
      // The wide-string group and then the narrow one overwrite the earlier values, so the last
      // group present wins: in a current file the final Name, Description and Caption.
      if (!stream.EndOfSubChunk()) {
        name = stream.ReadWideString();
        description = stream.ReadWideString();
        caption = stream.ReadWideString();
      }
      if (!stream.EndOfSubChunk()) {
        name = stream.ReadString();
        description = stream.ReadString();
        caption = stream.ReadString();
      }
    }
    // The names are taken over only when the content loaded; LoadContent may already have changed
    // the content itself.
    if (!loaded) return false;
    Name = std::move(name);
    Description = std::move(description);
    Caption = std::move(caption);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- TPageTemplateStringVariable

TVariableEditorControl* TPageTemplateStringVariable::CreateEditor(TVariableEditorParent& parent,
                                                                 std::function<void()> onChange) {
  return parent.CreateControl(OneLineEditor(TVariableEditorKind::Edit), std::move(onChange));
}

void TPageTemplateStringVariable::ReadFromEditor(TVariableEditorControl& control) {
  const TVariableEditorKind kind = control.GetKind();
  // A control of any other kind leaves Content as it is.
  if (kind == TVariableEditorKind::Edit || kind == TVariableEditorKind::Memo) Content = control.GetText();
}

void TPageTemplateStringVariable::WriteToEditor(TVariableEditorControl& control) {
  if (control.GetKind() == TVariableEditorKind::Memo)
    control.SetText(Content);
  else if (control.GetKind() == TVariableEditorKind::Edit)
    control.SetText(Trimmed(Content));
}

bool TPageTemplateStringVariable::SaveContent(TZirpStream& stream) {
  TWriteSubChunkScope chunk(stream);
  // An empty string and an empty wide string come before the content, where older readers find
  // their forms of it.
  stream.WriteString("");
  stream.WriteWideString("");
  stream.WriteString(Content);
  chunk.Close();
  return true;
}

bool TPageTemplateStringVariable::LoadContent(TZirpStream& stream) {
  TReadSubChunkScope chunk(stream);
  std::string content = stream.ReadString();
  if (!stream.EndOfSubChunk()) content = stream.ReadWideString();
  // Older files end after the first or second string; the last string present wins.
  if (!stream.EndOfSubChunk()) content = stream.ReadString();
  Content = std::move(content);
  return true;
}

void TPageTemplateStringVariable::ExportTexts(TStringList& list) {
  TPageTemplateVariable::ExportTexts(list);
  list.Add(Key(Name, "Content=") + Content);
}

void TPageTemplateStringVariable::ImportTexts(TSimpleTranslation& translation) {
  TPageTemplateVariable::ImportTexts(translation);
  translation.TranslateText(Key(ImportName, "Content"), Content);
}

// ---- TPageTemplateDateVariable

TPageTemplateDateVariable::TPageTemplateDateVariable() : Date(TodayDate()) {}

TVariableEditorControl* TPageTemplateDateVariable::CreateEditor(TVariableEditorParent& parent,
                                                               std::function<void()> onChange) {
  return parent.CreateControl(OneLineEditor(TVariableEditorKind::DateEdit), std::move(onChange));
}

void TPageTemplateDateVariable::ReadFromEditor(TVariableEditorControl& control) {
  if (control.GetKind() != TVariableEditorKind::DateEdit) return;
  // The edit shows whole days: a stored time of day stays while the day does.
  const TDateTime day = control.GetDate();
  // With Date 45000.75 and an edit showing 45000, the day matches and the .75 stays; with 45001,
  // Date becomes 45001 and the time of day is dropped.
  if (std::trunc(day) != std::trunc(Date)) Date = day;
}

void TPageTemplateDateVariable::WriteToEditor(TVariableEditorControl& control) {
  if (control.GetKind() == TVariableEditorKind::DateEdit) control.SetDate(Date);
}

void TPageTemplateDateVariable::GetContent(std::string& text) const { text = FormatIsoDate(Date); }

void TPageTemplateDateVariable::SetContent(const std::string& text) {
  // Date changes only when the text parses; otherwise it keeps its value and the exception carries
  // the text.
  TDateTime date = 0;
  if (!ParseIsoDate(text, date)) throw EConvertError("'" + text + "' ist kein gültiges Datum");
  Date = date;
}

bool TPageTemplateDateVariable::SaveContent(TZirpStream& stream) {
  TWriteSubChunkScope chunk(stream);
  // The date-time number as an 8-byte double, time of day included.
  stream.WriteDouble(Date);
  chunk.Close();
  return true;
}

bool TPageTemplateDateVariable::LoadContent(TZirpStream& stream) {
  TReadSubChunkScope chunk(stream);
  Date = stream.ReadDouble();
  return true;
}

// ---- TPageTemplateTextVariable

TVariableEditorControl* TPageTemplateTextVariable::CreateEditor(TVariableEditorParent& parent,
                                                               std::function<void()> onChange) {
  TVariableEditorLayout layout;
  layout.Kind = TVariableEditorKind::Memo;
  // The height comes from GetEditorHeight (60); left and top keep their defaults.
  layout.Height = GetEditorHeight();
  layout.VerticalScrollBar = true;
  layout.WordWrap = true;
  layout.WantReturns = true;
  layout.WantTabs = false;
  return parent.CreateControl(layout, std::move(onChange));
}

void TPageTemplateTextVariable::ReadFromEditor(TVariableEditorControl& control) {
  const TVariableEditorKind kind = control.GetKind();
  if (kind == TVariableEditorKind::Edit || kind == TVariableEditorKind::Memo) Lines.SetText(control.GetText());
}

void TPageTemplateTextVariable::WriteToEditor(TVariableEditorControl& control) {
  if (control.GetKind() == TVariableEditorKind::Memo)
    control.SetText(Lines.GetText());
  else if (control.GetKind() == TVariableEditorKind::Edit)
    control.SetText(LineBreaksAsBlanks(Trimmed(Lines.GetText())));
}

bool TPageTemplateTextVariable::SaveContent(TZirpStream& stream) {
  // ID 1 marks the current form; older files wrote no ID, which the reader sees as 0.
  TWriteSubChunkScope chunk(stream, 1);
  stream.WriteString(Lines.GetText());
  chunk.Close();
  return true;
}

bool TPageTemplateTextVariable::LoadContent(TZirpStream& stream) {
  std::int32_t id = 0;
  stream.BeginReadSubChunkWithID(id);
  std::string text = stream.ReadString();
  // Only the older form, without ID, may hold a wide string after the narrow one; when present it
  // replaces it.
  if (id == 0 && !stream.EndOfSubChunk()) text = stream.ReadWideString();
  stream.EndReadSubChunk();
  Lines.SetText(text);
  return true;
}

void TPageTemplateTextVariable::ExportTexts(TStringList& list) {
  TPageTemplateVariable::ExportTexts(list);
  // Escaped so multi-line content stays on one export line.
  list.Add(Key(Name, "Content=") + EscapeLineBreaks(Lines.GetText()));
}

void TPageTemplateTextVariable::ImportTexts(TSimpleTranslation& translation) {
  TPageTemplateVariable::ImportTexts(translation);
  // The escaped current text is the default, so an untranslated entry gives back the same lines
  // after unescaping.
  const std::string text = translation.Translate(Key(ImportName, "Content"), EscapeLineBreaks(Lines.GetText()));
  Lines.SetText(UnescapeLineBreaks(text));
}

// ---- TPageTemplateCalendarDateVariable

TPageTemplateCalendarDateVariable::TPageTemplateCalendarDateVariable() : CalendarDate(New<TCalendarDate>()) {}

TVariableEditorControl* TPageTemplateCalendarDateVariable::CreateEditor(TVariableEditorParent& parent,
                                                                       std::function<void()> onChange) {
  TVariableEditorLayout layout;
  layout.Kind = TVariableEditorKind::CalendarDateFrame;
  layout.Height = GetEditorHeight();
  return parent.CreateControl(layout, std::move(onChange));
}

void TPageTemplateCalendarDateVariable::WriteToEditor(TVariableEditorControl& control) {
  // The frame gets a pointer to the owned calendar date and changes it in place; this is why
  // ReadFromEditor has nothing to do.
  if (control.GetKind() == TVariableEditorKind::CalendarDateFrame) control.EditCalendarDate(CalendarDate.get());
}

bool TPageTemplateCalendarDateVariable::SaveContent(TZirpStream& stream) {
  TWriteSubChunkScope chunk(stream);
  // The calendar date writes its own data inside this content sub-chunk.
  const bool saved = CalendarDate->SaveToZirpStream(stream);
  chunk.Close();
  return saved;
}

bool TPageTemplateCalendarDateVariable::LoadContent(TZirpStream& stream) {
  TReadSubChunkScope chunk(stream);
  return CalendarDate->LoadFromZirpStream(stream);
}

// ---- TPageTemplateVariableList

TPageTemplateVariable* TPageTemplateVariableList::AddNew(TClass variableClass) {
  TOwned<TPageTemplateVariable> made = CreateOwnedAs<TPageTemplateVariable>(variableClass);
  // nullptr when the class makes no TPageTemplateVariable; nothing is added then.
  if (!made) return nullptr;
  TPageTemplateVariable* variable = made.get();
  // The count before adding gives the index: in an empty list the first is "Variable0", the next
  // "Variable1". The loader then replaces the name with the stored one.
  variable->Name = "Variable" + std::to_string(GetCount());
  // detach hands ownership to the list, which owns its items.
  Add(made.detach());
  return variable;
}

TPageTemplateVariable* TPageTemplateVariableList::FindByName(const std::string& name) const {
  // Both sides are lower-cased, so "Price" finds "PRICE"; with duplicate names the first in list
  // order wins.
  const std::string wanted = LowerCase(name);
  for (int i = 0; i < GetCount(); ++i)
    if (TPageTemplateVariable* v = Variable(i); v && LowerCase(v->Name) == wanted) return v;
  return nullptr;
}

// ---- TPageTemplateVariableProperties

bool TPageTemplateVariableProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    bool saved = TProperties::SaveToZirpStream(stream);
    TWriteSubChunkScope chunk(stream);
    stream.WriteInteger(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
      TPageTemplateVariable* variable = Variables->Variable(i);
      TWriteSubChunkScope entry(stream);
      // The class name comes before the data, so the loader can make the right kind before reading
      // it.
      stream.WriteString(variable->ClassName());
      saved = variable->SaveToZirpStream(stream) && saved;
      entry.Close();
    }
    chunk.Close();
    return saved;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageTemplateVariableProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    // The new list is built aside; on any failure the old list stays in place.
    auto list = std::make_unique<TPageTemplateVariableList>();
    {
      TReadSubChunkScope chunk(stream);
      // Every entry takes at least its sub-chunk header, so a count beyond the bytes present ends
      // in a read error.
      const std::int32_t count = stream.ReadInteger();
      for (std::int32_t i = 0; i < count; ++i) {
        TReadSubChunkScope entry(stream);
        const TClass cls = GetClass(stream.ReadString());
        // Entries whose class is unknown or is no variable class are skipped; the rest of the list
        // still loads.
        if (!cls || !cls->InheritsFrom(TPageTemplateVariable::StaticClass())) continue;
        TPageTemplateVariable* variable = list->AddNew(cls);
        // A variable that fails to load fails the whole record; the partly built list is freed
        // with its unique_ptr.
        if (variable && !variable->LoadFromZirpStream(stream)) return false;
      }
    }
    // The old list is replaced only after the whole chunk has been read.
    Variables = std::move(list);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

void TPageTemplateVariableProperties::ExportTexts(TStringList& list) {
  // Variables export in list order, each appending its own lines.
  for (int i = 0; i < GetCount(); ++i) Variables->Variable(i)->ExportTexts(list);
}

void TPageTemplateVariableProperties::ImportTexts(TSimpleTranslation& translation) {
  for (int i = 0; i < GetCount(); ++i) Variables->Variable(i)->ImportTexts(translation);
}

bool TPageTemplateVariableProperties::SupportsContext(const Ref<IInterface>& obj) const {
  // True only for a non-nil object that answers to IVariable.
  return obj && QueryAs<IVariable>(obj.get());
}

}  // namespace ost
