// The template variables' editors without a toolkit: which control each kind asks for, what it writes
// into each kind of control and reads back; and the editing of a project's variables as `pwttool
// edit` does it: OK saves what changed through a temporary file, keeping the rest of the project;
// a save that fails leaves the file as it was.
#include "pages/PageTemplateVariablesEdit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/CalendarEventItem.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/PagesTestTools.h"
#include "pages/TreeItemPlugin.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// A control of any kind that keeps what it is given; Changed stands for the user's edit.
class TFakeControl : public TVariableEditorControl {
 public:
  TFakeControl(TVariableEditorKind kind, std::function<void()> onChange) : kind_(kind), onChange_(std::move(onChange)) {}
  TVariableEditorKind GetKind() const override { return kind_; }
  std::string GetText() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }
  TDateTime GetDate() const override { return date_; }
  void SetDate(TDateTime date) override { date_ = date; }
  void EditCalendarDate(TCalendarDate* date) override { calendarDate_ = date; }

  // The user types Text (or picks Date) into the control.
  void Type(const std::string& text) {
    text_ = text;
    onChange_();
  }
  void Pick(TDateTime date) {
    date_ = date;
    onChange_();
  }
  TCalendarDate* EditedCalendarDate() const { return calendarDate_; }

 private:
  TVariableEditorKind kind_;
  std::function<void()> onChange_;
  std::string text_ = "(leer)";
  TDateTime date_ = -1;
  TCalendarDate* calendarDate_ = nullptr;
};

// Makes fake controls and remembers what was asked for.
class TFakeParent : public TVariableEditorParent {
 public:
  TVariableEditorControl* CreateControl(const TVariableEditorLayout& layout, std::function<void()> onChange) override {
    Layouts.push_back(layout);
    Controls.push_back(std::make_unique<TFakeControl>(layout.Kind, std::move(onChange)));
    return Controls.back().get();
  }
  TFakeControl& Last() { return *Controls.back(); }

  std::vector<TVariableEditorLayout> Layouts;
  std::vector<std::unique_ptr<TFakeControl>> Controls;
};

TVariableEditorLayout Layout(TVariableEditorKind kind, int height, bool memo = false) {
  TVariableEditorLayout layout;
  layout.Kind = kind;
  layout.Height = height;
  layout.VerticalScrollBar = layout.WordWrap = layout.WantReturns = memo;
  return layout;
}

TEST(PageTemplateVariableEditorsTest, EachKindAsksForItsControlAndReportsItsChanges) {
  TPageTemplateStringVariable text;
  TPageTemplateDateVariable date;
  TPageTemplateTextVariable lines;
  TPageTemplateCalendarDateVariable calendar;
  struct TCase {
    TPageTemplateVariable* Variable;
    TVariableEditorLayout Expected;
  };
  const TCase cases[] = {
      {&text, Layout(TVariableEditorKind::Edit, 21)},
      {&date, Layout(TVariableEditorKind::DateEdit, 21)},
      // Return makes a new line, Tab goes on to the next control.
      {&lines, Layout(TVariableEditorKind::Memo, 60, true)},
      {&calendar, Layout(TVariableEditorKind::CalendarDateFrame, 100)},
  };
  for (const TCase& c : cases) {
    TFakeParent parent;
    int changes = 0;
    TVariableEditorControl* control = c.Variable->CreateEditor(parent, [&changes] { ++changes; });
    ASSERT_EQ(control, parent.Controls.at(0).get()) << c.Variable->ClassName();
    EXPECT_EQ(parent.Layouts.at(0), c.Expected) << c.Variable->ClassName();
    EXPECT_EQ(parent.Layouts.at(0).Left, 12);
    EXPECT_EQ(parent.Layouts.at(0).Top, 20);
    EXPECT_EQ(parent.Layouts.at(0).Height, c.Variable->GetEditorHeight());
    EXPECT_FALSE(parent.Layouts.at(0).WantTabs);
    // Made empty: the caller writes the variable into it.
    EXPECT_EQ(parent.Last().GetText(), "(leer)");
    parent.Last().Type("x");
    EXPECT_EQ(changes, 1) << c.Variable->ClassName();
  }
}

TEST(PageTemplateVariableEditorsTest, TextsGoIntoEditsAndMemosAndComeBack) {
  TFakeParent parent;
  const auto control = [&parent](TVariableEditorKind kind) -> TFakeControl& {
    parent.CreateControl(Layout(kind, 21), [] {});
    return parent.Last();
  };
  TPageTemplateStringVariable text;
  text.Content = " \tDr. Erika Muster\r\n";
  TPageTemplateTextVariable lines;
  lines.Lines.SetText("  erste Zeile\r\nzweite Zeile\r\n");
  struct TCase {
    TPageTemplateVariable* Variable;
    TVariableEditorKind Kind;
    std::string Written;
  };
  const TCase cases[] = {
      // A memo shows the content as it is; a line shows it without the blanks and breaks at its ends.
      {&text, TVariableEditorKind::Memo, " \tDr. Erika Muster\r\n"},
      {&text, TVariableEditorKind::Edit, "Dr. Erika Muster"},
      {&lines, TVariableEditorKind::Memo, "  erste Zeile\r\nzweite Zeile\r\n"},
      // A line has no breaks: each becomes a blank.
      {&lines, TVariableEditorKind::Edit, "erste Zeile zweite Zeile"},
  };
  for (const TCase& c : cases) {
    TFakeControl& shown = control(c.Kind);
    c.Variable->WriteToEditor(shown);
    EXPECT_EQ(shown.GetText(), c.Written) << c.Variable->ClassName() << " " << int(c.Kind);
  }

  TFakeControl& line = control(TVariableEditorKind::Edit);
  line.SetText("  Max Muster ");
  text.ReadFromEditor(line);
  EXPECT_EQ(text.Content, "  Max Muster ") << "taken as typed";
  TFakeControl& memo = control(TVariableEditorKind::Memo);
  memo.SetText("a\r\nb");
  lines.ReadFromEditor(memo);
  ASSERT_EQ(lines.Lines.GetCount(), 2);
  EXPECT_EQ(lines.Lines.Get(0), "a");
  EXPECT_EQ(lines.Lines.Get(1), "b");

  // Controls of another kind are left alone and give nothing.
  TFakeControl& dateEdit = control(TVariableEditorKind::DateEdit);
  text.WriteToEditor(dateEdit);
  EXPECT_EQ(dateEdit.GetText(), "(leer)");
  dateEdit.SetText("fremd");
  text.ReadFromEditor(dateEdit);
  EXPECT_EQ(text.Content, "  Max Muster ");
}

TEST(PageTemplateVariableEditorsTest, DatesGoThroughTheDateEditAndCalendarDatesThroughTheFrame) {
  TFakeParent parent;
  TPageTemplateDateVariable date;
  date.Date = EncodeCalendarDay(2027, 3, 15);
  date.CreateEditor(parent, [] {});
  TFakeControl& dateEdit = parent.Last();
  date.WriteToEditor(dateEdit);
  EXPECT_EQ(dateEdit.GetDate(), EncodeCalendarDay(2027, 3, 15));
  dateEdit.SetDate(EncodeCalendarDay(2028, 7, 20));
  date.ReadFromEditor(dateEdit);
  EXPECT_EQ(date.Date, EncodeCalendarDay(2028, 7, 20));
  // A line edit gives the date variable nothing.
  parent.CreateControl(Layout(TVariableEditorKind::Edit, 21), [] {});
  parent.Last().SetDate(1);
  date.ReadFromEditor(parent.Last());
  EXPECT_EQ(date.Date, EncodeCalendarDay(2028, 7, 20));

  // The frame edits the variable's own calendar date; reading from it changes nothing more.
  TPageTemplateCalendarDateVariable calendar;
  calendar.CreateEditor(parent, [] {});
  TFakeControl& frame = parent.Last();
  calendar.WriteToEditor(frame);
  EXPECT_EQ(frame.EditedCalendarDate(), calendar.CalendarDate.get());
  frame.EditedCalendarDate()->Value->Kind = kCalendarValueYears;
  calendar.ReadFromEditor(frame);
  EXPECT_EQ(calendar.CalendarDate->Value->Kind, kCalendarValueYears);
}

// ---- the editing of a project's variables

fs::path FreshFolder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / ("variables-edit-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

class PageTemplateVariablesEditTest : public test::TPagesServicesTest {
 protected:
  // A project with a string, a date and a calendar-date variable and one event tree, saved at File.
  void SaveProject(const fs::path& file) {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    TPageTemplateVariableList& list = *project->Settings().Variables->Variables;
    auto* name = static_cast<TPageTemplateStringVariable*>(list.AddNew(TPageTemplateStringVariable::StaticClass()));
    name->Name = "Name";
    name->Content = "Erika";
    auto* birthday = static_cast<TPageTemplateDateVariable*>(list.AddNew(TPageTemplateDateVariable::StaticClass()));
    birthday->Name = "Geburtstag";
    birthday->Date = EncodeCalendarDay(1990, 5, 4);
    auto* start = static_cast<TPageTemplateCalendarDateVariable*>(
        list.AddNew(TPageTemplateCalendarDateVariable::StaticClass()));
    start->Name = "Start";
    start->CalendarDate->Value->Date = EncodeCalendarDay(2027, 1, 1);
    Ref<TCalendarEventTree> tree = Make<TCalendarStaticEventTree>();
    Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
    ASSERT_TRUE(item);
    auto* event = dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf());
    ASSERT_TRUE(event);
    event->Fixed().Title = "Jahrestag";
    event->Fixed().Date = EncodeCalendarDay(2000, 6, 1);
    tree->AddEvent(item);
    project->Settings().CalendarEventTrees.Trees.push_back(tree);
    project->IncludeEvents = true;
    ASSERT_TRUE(project->SaveToFileDefault(file.string()));
  }

  // Loads File and makes the editors of all its variables.
  void Open(const fs::path& file) {
    std::string problem;
    ASSERT_TRUE(edit.Load(file.string(), problem)) << problem;
    for (int i = 0; i < edit.GetCount(); ++i) ASSERT_TRUE(edit.CreateEditor(i, parent));
  }

  TPageTemplateVariablesEdit edit;
  TFakeParent parent;
};

TEST_F(PageTemplateVariablesEditTest, OkSavesTheEditsAndKeepsTheRestOfTheProject) {
  const fs::path file = FreshFolder("ok") / "kalender.pwt";
  SaveProject(file);
  Open(file);
  ASSERT_EQ(edit.GetCount(), 3);
  EXPECT_EQ(edit.GetCaption(), "Variablen - kalender.pwt");
  // Each editor shows its variable.
  EXPECT_EQ(parent.Controls[0]->GetText(), "Erika");
  EXPECT_EQ(parent.Controls[1]->GetDate(), EncodeCalendarDay(1990, 5, 4));
  EXPECT_EQ(parent.Controls[2]->EditedCalendarDate(), static_cast<TPageTemplateCalendarDateVariable&>(edit.GetVariable(2)).CalendarDate.get());
  EXPECT_FALSE(edit.IsModified());

  parent.Controls[0]->Type("Max");
  parent.Controls[1]->Pick(EncodeCalendarDay(1991, 6, 5));
  EXPECT_TRUE(edit.IsModified());
  std::string problem;
  ASSERT_TRUE(edit.Accept(problem)) << problem;
  EXPECT_FALSE(edit.IsModified());

  TOwned<TPrintWizardPageTemplateProject> saved = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_TRUE(saved->LoadFromFileDefault(file.string())) << saved->LoadError;
  const TPageTemplateVariableProperties& variables = *saved->Settings().Variables;
  ASSERT_EQ(variables.GetCount(), 3);
  std::string content;
  variables.FindByName("Name")->GetContent(content);
  EXPECT_EQ(content, "Max");
  variables.FindByName("Geburtstag")->GetContent(content);
  EXPECT_EQ(content, "1991-06-05");
  // The event tree the project carried is still in the file.
  ASSERT_EQ(saved->Settings().CalendarEventTrees.Trees.size(), 1u);
  ASSERT_EQ(saved->Settings().CalendarEventTrees.Trees[0]->Events().size(), 1u);
  // Nothing was left behind beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(PageTemplateVariablesEditTest, OkWithoutAChangeLeavesTheFileAsItIs) {
  const fs::path file = FreshFolder("unchanged") / "kalender.pwt";
  SaveProject(file);
  Open(file);
  // The file goes away: a save would bring it back.
  fs::remove(file);
  std::string problem;
  EXPECT_TRUE(edit.Accept(problem)) << problem;
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PageTemplateVariablesEditTest, AFailedSaveSaysSoAndLeavesWhatIsThere) {
  const fs::path file = FreshFolder("failed") / "kalender.pwt";
  SaveProject(file);
  Open(file);
  parent.Controls[0]->Type("Max");
  // Meanwhile a folder took the file's place: no file may replace it.
  fs::remove(file);
  fs::create_directory(file);
  std::string problem;
  EXPECT_FALSE(edit.Accept(problem));
  // The file, then why on a line of its own; the reason alone for the tool's line.
  EXPECT_EQ(problem, "Die Datei \"" + file.string() + "\" kann nicht gespeichert werden.\n" + edit.GetSaveReason());
  EXPECT_FALSE(edit.GetSaveReason().empty());
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_TRUE(edit.IsModified()) << "the edits are still to be saved";
}

TEST_F(PageTemplateVariablesEditTest, OnlyWholeProjectsAreOpened) {
  const fs::path folder = FreshFolder("refused");
  std::ofstream(folder / "text.pwt") << "kein Projekt";
  SaveProject(folder / "ok.pwt");
  const std::string whole = test::ReadFileText(folder / "ok.pwt");
  std::ofstream(folder / "kurz.pwt", std::ios::binary) << whole.substr(0, whole.size() - 5);
  for (const char* name : {"text.pwt", "kurz.pwt", "fehlt.pwt"}) {
    TPageTemplateVariablesEdit refused;
    std::string problem;
    EXPECT_FALSE(refused.Load((folder / name).string(), problem)) << name;
    EXPECT_EQ(problem.rfind("not a readable calendar project", 0), 0u) << problem;
  }
}

}  // namespace
}  // namespace ost
