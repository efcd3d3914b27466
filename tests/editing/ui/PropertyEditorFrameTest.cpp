// The settings dialog with editor frames made by class name: OK takes the edited copy over, Cancel
// leaves the object alone, several objects get a page each, a frame that is not valid keeps the
// dialog open, and update requests coalesce.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editing/ui/PropertyEditorFrame.h"
#include "editing/ui/UiTestApp.h"

namespace ost {
namespace {

// Settings with a single integer, Count, which starts at 3; the test code only changes it through
// the frame's edit.
class TCounterSettings : public TProperties {
  OST_CLASS(TCounterSettings, TProperties)
 public:
  // Two class names separated by CRLF. Only TCounterFrame gets registered, so EditorFrameClassesOf
  // yields just that one, as the first test checks.
  std::string GetEditorFrameClassNames() const override { return "TUnknownFrame\r\nTCounterFrame"; }
  // Writes Count after the base data; LoadFromZirpStream must read in the same order.
  bool SaveToZirpStream(TZirpStream& stream) override {
    TProperties::SaveToZirpStream(stream);
    stream.WriteInteger(Count);
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    TProperties::LoadFromZirpStream(stream);
    Count = stream.ReadInteger();
    return true;
  }
  std::int32_t Count = 3;
};

// Names no frame class, so the dialog shows no page for it and refuses to open when it is the
// edited object.
class TNoFrameSettings : public TProperties {
  OST_CLASS(TNoFrameSettings, TProperties)
};

// A line edit holding the count; a negative count is not valid.
class TCounterFrame : public TPropertyEditorFrame {
  OST_CLASS(TCounterFrame, TPropertyEditorFrame)
 public:
  // Used as the tab title: the multi-page test expects "Zähler" for the page that was given no
  // title of its own.
  static std::string EditorCaption() { return "Zähler"; }
  // Every text the user edits is written straight into Count of the edited properties, and
  // DoChange reports it. textEdited fires only for user edits, so setText in UpdateControls does
  // not loop back; the tests emit it themselves.
  QWidget* CreateWidget(QWidget* parent) override {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    edit_ = new QLineEdit(widget);
    edit_->setObjectName(QStringLiteral("CountEdit"));
    layout->addWidget(edit_);
    QObject::connect(edit_, &QLineEdit::textEdited, widget, [this](const QString& text) {
      static_cast<TCounterSettings*>(GetProperties())->Count = text.toInt();
      DoChange();
    });
    return widget;
  }
  void UpdateControls() override {
    TPropertyEditorFrame::UpdateControls();
    GetWidget();
    edit_->setText(QString::number(static_cast<TCounterSettings*>(GetProperties())->Count));
  }
  // A negative count, such as the "-1" typed in the first test, makes the frame invalid, and OK
  // then does not close the dialog.
  bool IsValid() override { return static_cast<TCounterSettings*>(GetProperties())->Count >= 0; }

 private:
  QLineEdit* edit_ = nullptr;
};

class PropertyEditorFrameTest : public test::TWithOffscreenApp, public testing::Test {
 protected:
  // The frame is found by class name only while it is registered; the destructor undoes this and
  // clears the hook, so no later test runs a hook holding dead locals.
  PropertyEditorFrameTest() { RegisterClass(TCounterFrame::StaticClass()); }
  ~PropertyEditorFrameTest() override {
    SetSettingsDialogShownHook(nullptr);
    UnRegisterClass(TCounterFrame::StaticClass());
  }
  // Types Text into the count edit of the shown dialog's current page and presses Button.
  void AnswerWith(const char* text, const char* button, int* shown = nullptr) {
    // Captures by value, because the hook outlives this call. Edits that are not visible belong to
    // other pages and are skipped, so only the current page's count changes.
    SetSettingsDialogShownHook([=](QWidget* dialog) {
      if (shown) ++*shown;
      const auto edits = dialog->findChildren<QLineEdit*>(QStringLiteral("CountEdit"));
      for (QLineEdit* edit : edits) {
        if (!edit->isVisible()) continue;
        edit->setText(QString::fromLatin1(text));
        emit edit->textEdited(edit->text());
      }
      dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
      // A dialog kept open by an invalid frame is closed here, as a user would give up.
      if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
    });
  }
};

// Cancel keeps 3 and OK takes 9. "-1" with OK is refused, the hook rejects, and the result is
// false with Count still 9, after exactly one showing.
TEST_F(PropertyEditorFrameTest, OkTakesTheEditsCancelLeavesTheObject) {
  TOwned<TCounterSettings> settings = MakeOwned<TCounterSettings>();
  EXPECT_EQ(EditorFrameClassesOf(*settings), std::vector<TClass>{TCounterFrame::StaticClass()});
  AnswerWith("9", "CancelBtn");
  EXPECT_FALSE(ShowEditDialog(*settings, "", 0, 0, true));
  EXPECT_EQ(settings->Count, 3);
  AnswerWith("9", "OkBtn");
  EXPECT_TRUE(ShowEditDialog(*settings, "Norvik Plenwick - Einstellungen", 0, 0, true));
  EXPECT_EQ(settings->Count, 9);
  int shown = 0;
  AnswerWith("-1", "OkBtn", &shown);
  EXPECT_FALSE(ShowEditDialog(*settings, "", 0, 0, false)) << "an invalid frame keeps OK from closing";
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(settings->Count, 9);
  EXPECT_FALSE(ShowEditDialog(*settings, "", 0, 1, false)) << "no second frame";
}

// The frameless object adds no page, so the two pages are the first object (captioned "Zähler")
// and the second one (titled "Zweiter"). Editing page 1 changes only the second object.
TEST_F(PropertyEditorFrameTest, OnePagePerObjectWithAFrame) {
  TOwned<TCounterSettings> first = MakeOwned<TCounterSettings>(), second = MakeOwned<TCounterSettings>();
  TOwned<TNoFrameSettings> none = MakeOwned<TNoFrameSettings>();
  int pages = 0;
  std::vector<std::string> titles;
  SetSettingsDialogShownHook([&](QWidget* dialog) {
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"));
    pages = tabs->count();
    for (int i = 0; i < tabs->count(); ++i) titles.push_back(tabs->tabText(i).toStdString());
    // Switches to the second object's page before looking up its edit, so the first object's count
    // stays at 3.
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    auto* edit = tabs->currentWidget()->findChild<QLineEdit*>(QStringLiteral("CountEdit"));
    edit->setText(QStringLiteral("12"));
    emit edit->textEdited(edit->text());
    dialog->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
  });
  TEditDialogOptions options;
  options.StayOnTop = true;
  options.FurtherPages = {{none.get(), {}}, {second.get(), "Zweiter"}};
  EXPECT_TRUE(ShowEditDialog(*first, "", 0, 0, options));
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(titles, (std::vector<std::string>{"Zähler", "Zweiter"}));
  EXPECT_EQ(first->Count, 3);
  EXPECT_EQ(second->Count, 12);
  // Cancel after an edit on a further page leaves every object as it was.
  SetSettingsDialogShownHook([&](QWidget* dialog) {
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"));
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    auto* edit = tabs->currentWidget()->findChild<QLineEdit*>(QStringLiteral("CountEdit"));
    edit->setText(QStringLiteral("20"));
    emit edit->textEdited(edit->text());
    dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
  });
  EXPECT_FALSE(ShowEditDialog(*first, "", 0, 0, options));
  EXPECT_EQ(first->Count, 3);
  EXPECT_EQ(second->Count, 12);
  options.FurtherPages = {{second.get(), {}}};
  EXPECT_FALSE(ShowEditDialog(*none, "", 0, 0, options)) << "nothing to show for the edited object";
}

// InitProperties costs one update; five requests made before the event loop turns add only one
// more, even after two turns of the loop.
TEST_F(PropertyEditorFrameTest, UpdateRequestsBeforeTheLoopTurnsCostOneUpdate) {
  TOwned<TCounterSettings> settings = MakeOwned<TCounterSettings>();
  TOwned<TPropertyEditorFrame> frame = CreateOwnedAs<TPropertyEditorFrame>(TCounterFrame::StaticClass());
  frame->InitProperties(settings.get());
  EXPECT_EQ(frame->GetUpdateCount(), 1);
  for (int i = 0; i < 5; ++i) frame->RequestUpdate();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(frame->GetUpdateCount(), 2);
}

}  // namespace
}  // namespace ost
