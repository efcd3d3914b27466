// The window of `pwttool edit` on the toolkit's offscreen screen: each variable in the control of its
// kind under its caption, the focus in the first editor, a date typed into the calendar date frame
// and confirmed with Return saved into the project, Cancel saving nothing, and a failed save shown
// in a message box while the window stays open with the edits.
#include "pages/ui/PageTemplateVariablesWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "editing/ui/DateEditWidget.h"
#include "pages/CalendarEventTools.h"
#include "pages/PagesTestTools.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

class PageTemplateVariablesWindowTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    test::TPagesServicesTest::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set and not empty; otherwise the folder goes under /tmp.
    folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "variables-window";
    // Clears whatever an earlier run left, including a directory standing where the project file
    // belongs.
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = folder / "kalender.pwt";
    // A calendar date first, then one variable of each other kind.
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    // The order in which variables are added fixes the editor indexes 0 to 3 that the tests pass
    // to GetEditorWidget.
    TPageTemplateVariableList& list = *project->Settings().Variables->Variables;
    auto* start = static_cast<TPageTemplateCalendarDateVariable*>(
        list.AddNew(TPageTemplateCalendarDateVariable::StaticClass()));
    start->Name = "Stichtag";
    start->Caption = "Erster Tag";
    // Stored with a CR LF break; the description label is expected to show it as a single line
    // feed.
    start->Description = "Der Tag, an dem\r\nder Kalender beginnt";
    start->CalendarDate->Value->Date = EncodeCalendarDay(2027, 3, 15);
    auto* name = static_cast<TPageTemplateStringVariable*>(list.AddNew(TPageTemplateStringVariable::StaticClass()));
    name->Name = "Name";
    name->Content = "Erika";
    auto* birthday = static_cast<TPageTemplateDateVariable*>(list.AddNew(TPageTemplateDateVariable::StaticClass()));
    birthday->Name = "Geburtstag";
    birthday->Date = EncodeCalendarDay(1990, 5, 4);
    auto* notes = static_cast<TPageTemplateTextVariable*>(list.AddNew(TPageTemplateTextVariable::StaticClass()));
    notes->Name = "Notizen";
    // CR LF lines; the memo shows "a\nb\n", and a save must write CR LF back.
    notes->Lines.SetText("a\r\nb\r\n");
    project->IncludeEvents = true;
    // The project goes to disk and is loaded through edit, so the window shows what a file holds,
    // not the in-memory object.
    ASSERT_TRUE(project->SaveToFileDefault(file.string()));
    std::string problem;
    ASSERT_TRUE(edit.Load(file.string(), problem)) << problem;
    // The window works on edit, a member declared before window, so edit is destroyed after it.
    window = std::make_unique<TPageTemplateVariablesWindow>(edit);
    // Null when the window's widget is not a QDialog; every later test relies on it.
    dialog = qobject_cast<QDialog*>(window->GetWidget());
    ASSERT_TRUE(dialog);
  }
  void TearDown() override {
    // The window's widgets go before the QApplication, which must still exist while they are
    // destroyed.
    window.reset();
    app.reset();
    test::TPagesServicesTest::TearDown();
  }
  // Waiting until the dialog is active makes sure focus and the simulated keys reach it.
  void Show() {
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  }
  // Null when no push button carries that object name; the callers click it directly.
  QPushButton* Button(const char* name) { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); }
  // The variables as the file holds them now.
  TOwned<TPrintWizardPageTemplateProject> Saved() {
    // A fresh project read from the file, independent of edit, so it shows only what a save really
    // wrote.
    TOwned<TPrintWizardPageTemplateProject> saved = MakeOwned<TPrintWizardPageTemplateProject>();
    // EXPECT rather than ASSERT because the helper returns a value; the load error is printed on
    // failure.
    EXPECT_TRUE(saved->LoadFromFileDefault(file.string())) << saved->LoadError;
    return saved;
  }
  TCalendarDate& SavedStart(TPrintWizardPageTemplateProject& saved) {
    // The cast and dereference assume a variable named Stichtag exists and is a calendar date
    // variable.
    return *static_cast<TPageTemplateCalendarDateVariable*>(saved.Settings().Variables->FindByName("Stichtag"))->CalendarDate;
  }

  // The QApplication keeps a reference to argc and argv, so they live as members as long as app
  // does; name is writable storage for argv[0].
  int argc = 1;
  char name[16] = "test_pages";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  fs::path folder, file;
  TPageTemplateVariablesEdit edit;
  std::unique_ptr<TPageTemplateVariablesWindow> window;
  // Not owned; it points at the window's own widget and is valid only while window lives.
  QDialog* dialog = nullptr;
};

TEST_F(PageTemplateVariablesWindowTest, EachVariableShowsInTheControlOfItsKindUnderItsCaption) {
  // The title is "Variablen - " followed by the file's name without its folder.
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Variablen - kalender.pwt"));
  const QStringList captions{"Erster Tag", "Name", "Geburtstag", "Notizen"};
  for (int i = 0; i < 4; ++i) {
    QWidget* editor = window->GetEditorWidget(i);
    ASSERT_TRUE(editor) << i;
    auto* box = qobject_cast<QGroupBox*>(editor->parentWidget());
    ASSERT_TRUE(box) << i;
    // The caption, or the name where there is none.
    EXPECT_EQ(box->title(), captions[i]);
    // Each editor is at least as tall as its variable asks for.
    EXPECT_GE(editor->minimumHeight(), edit.GetVariable(i).GetEditorHeight()) << i;
  }
  // The calendar date's editor is the whole date frame; its date field is the child named "Edit".
  EXPECT_EQ(window->GetEditorWidget(0)->objectName(), QStringLiteral("Editor"));
  auto* description = window->GetEditorWidget(0)->parentWidget()->findChild<QLabel*>(QStringLiteral("Description"));
  ASSERT_TRUE(description);
  EXPECT_EQ(description->text(), QStringLiteral("Der Tag, an dem\nder Kalender beginnt"));
  TDateEdit* frameDate = DateEditOf(window->GetEditorWidget(0)->findChild<QWidget*>(QStringLiteral("Edit")));
  ASSERT_TRUE(frameDate);
  EXPECT_EQ(frameDate->GetText(), "15.03.2027");
  auto* line = qobject_cast<QLineEdit*>(window->GetEditorWidget(1));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text(), QStringLiteral("Erika"));
  TDateEdit* date = DateEditOf(window->GetEditorWidget(2));
  ASSERT_TRUE(date);
  EXPECT_EQ(date->GetText(), "04.05.1990");
  auto* memo = qobject_cast<QPlainTextEdit*>(window->GetEditorWidget(3));
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb\n"));
  // Filling the controls from the variables must not mark the edit as modified.
  EXPECT_FALSE(edit.IsModified()) << "showing the variables is no edit";
}

TEST_F(PageTemplateVariablesWindowTest, ADateTypedIntoTheFrameAndReturnSaveTheProject) {
  Show();
  // The focus starts in the first variable's editor: the frame's date field, its date selected.
  QWidget* frameDate = window->GetEditorWidget(0)->findChild<QWidget*>(QStringLiteral("Edit"));
  ASSERT_TRUE(DateEditOf(frameDate));
  // The date is selected, so the typed digits replace "15.03.2027" rather than adding to it.
  ASSERT_EQ(QApplication::focusWidget(), frameDate->findChild<QLineEdit*>(QStringLiteral("DateLine")));
  // The date as German writes it, points and all, typed over the one shown.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20.07.2028"));
  EXPECT_EQ(DateEditOf(frameDate)->GetText(), "20.07.2028");
  // Return in the date field accepts the dialog, which saves before it closes.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());
  TOwned<TPrintWizardPageTemplateProject> saved = Saved();
  EXPECT_EQ(SavedStart(*saved).Value->Date, EncodeCalendarDay(2028, 7, 20));
  std::string content;
  // The untouched memo variable is checked too: it must keep its CR LF lines through the save.
  saved->Settings().Variables->FindByName("Notizen")->GetContent(content);
  EXPECT_EQ(content, "a\r\nb\r\n");
}

TEST_F(PageTemplateVariablesWindowTest, TabGoesThroughTheEditorsAsTheyStand) {
  Show();
  QWidget* frame = window->GetEditorWidget(0);
  const std::vector<QWidget*> expected = {
      frame->findChild<QWidget*>(QStringLiteral("Edit"))->findChild<QLineEdit*>(QStringLiteral("DateLine")),
      frame->findChild<QWidget*>(QStringLiteral("FormatComboBox")),
      frame->findChild<QWidget*>(QStringLiteral("FunctionComboBox")),
      qobject_cast<QLineEdit*>(window->GetEditorWidget(1)),
      window->GetEditorWidget(2)->findChild<QLineEdit*>(QStringLiteral("DateLine")),
      window->GetEditorWidget(3),
      Button("OkButton")};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(expected[i]) << i;
    // On failure the message names the widget holding the focus, or "-" when there is none.
    EXPECT_EQ(QApplication::focusWidget(), expected[i])
        << i << ": " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");
    // Each Tab moves on from the widget the previous step checked, so one wrong stop shifts all
    // later ones.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

TEST_F(PageTemplateVariablesWindowTest, TheMemoTakesReturnAndPassesTabOn) {
  Show();
  auto* memo = qobject_cast<QPlainTextEdit*>(window->GetEditorWidget(3));
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, QStringLiteral("c"));
  // In the memo Return inserts a line instead of pressing OK.
  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "Return is a new line in the memo";
  // Tab leaves the memo instead of inserting a tab character.
  QTest::keyClick(memo, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), memo);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb\nc\n"));
  QTest::mouseClick(Button("OkButton"), Qt::LeftButton);
  std::string content;
  Saved()->Settings().Variables->FindByName("Notizen")->GetContent(content);
  // The memo's line feeds are saved back as CR LF.
  EXPECT_EQ(content, "a\r\nb\r\nc\r\n");
}

TEST_F(PageTemplateVariablesWindowTest, CancelSavesNothing) {
  Show();
  const std::string before = test::ReadFileText(file);
  // setText alone already counts as an edit, so IsModified turns true before any button.
  qobject_cast<QLineEdit*>(window->GetEditorWidget(1))->setText(QStringLiteral("Max"));
  EXPECT_TRUE(edit.IsModified());
  QTest::mouseClick(Button("CancelButton"), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  // Cancel leaves the file byte for byte as it was.
  EXPECT_EQ(test::ReadFileText(file), before);
}

TEST_F(PageTemplateVariablesWindowTest, AFailedSaveIsAMessageAndTheWindowStaysWithTheEdits) {
  Show();
  qobject_cast<QLineEdit*>(window->GetEditorWidget(1))->setText(QStringLiteral("Max"));
  fs::remove(file);
  // A directory at the file's path makes the save fail with a reason from the file system.
  fs::create_directory(file);
  QString message;
  // The message box runs its own loop: it is read and closed from there, polled until it shows, so
  // the modal wait never stands unanswered.
  QTimer answer;
  // Polling every 10 ms answers the box from inside its own modal loop, which keeps mouseClick
  // from returning until the box is closed.
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&message, &answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Stopped at once so the same box is not read or accepted twice.
    answer.stop();
    message = box->text();
    box->accept();
  });
  answer.start();
  QTest::mouseClick(Button("OkButton"), Qt::LeftButton);
  // Stopped again in case no box ever showed and the timer is still running.
  answer.stop();
  // The file, then why (on a line of its own).
  const QString head = QString::fromStdString("Die Datei \"" + file.string() + "\" kann nicht gespeichert werden.\n");
  EXPECT_TRUE(message.startsWith(head)) << message.toStdString();
  EXPECT_GT(message.size(), head.size()) << "no reason";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(qobject_cast<QLineEdit*>(window->GetEditorWidget(1))->text(), QStringLiteral("Max"));
  // Once the file's place is free again, OK saves.
  fs::remove(file);
  QTest::mouseClick(Button("OkButton"), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  std::string content;
  Saved()->Settings().Variables->FindByName("Name")->GetContent(content);
  EXPECT_EQ(content, "Max");
}

TEST_F(PageTemplateVariablesWindowTest, AProjectWithoutVariablesSaysSo) {
  // The fixture's window is dropped so this test builds its own over a project with no variables.
  window.reset();
  TOwned<TPrintWizardPageTemplateProject> empty = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_TRUE(empty->SaveToFileDefault((folder / "leer.pwt").string()));
  TPageTemplateVariablesEdit none;
  std::string problem;
  ASSERT_TRUE(none.Load((folder / "leer.pwt").string(), problem)) << problem;
  TPageTemplateVariablesWindow emptyWindow(none);
  auto* label = emptyWindow.GetWidget()->findChild<QLabel*>(QStringLiteral("NoVariablesLabel"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), QStringLiteral("Dieses Projekt hat keine Variablen."));
  // With no variables there is no editor at index 0, and the call returns null rather than
  // failing.
  EXPECT_EQ(emptyWindow.GetEditorWidget(0), nullptr);
}

}  // namespace
}  // namespace ost
