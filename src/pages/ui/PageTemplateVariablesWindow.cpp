#include "pages/ui/PageTemplateVariablesWindow.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "editing/ui/DateEditWidget.h"
#include "editing/ui/SaveElsewhere.h"
#include "editing/ui/WindowNotifyHints.h"
#include "pages/ui/CalendarDateFrames.h"
#include "platform/Localizer.h"
#include "platform/ui/ToolkitPlatform.h"
#include "platform/ui/WindowToolkit.h"

namespace ost {

namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// The platform's line breaks (CR LF) in and out of the toolkit's text (LF).
QString FromPlatformText(const std::string& text) { return ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
std::string ToPlatformText(QString text) { return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString(); }

class TEditControl : public TVariableEditorControl {
 public:
  explicit TEditControl(QLineEdit* edit) : edit_(edit) {}
  TVariableEditorKind GetKind() const override { return TVariableEditorKind::Edit; }
  std::string GetText() const override { return edit_ ? edit_->text().toStdString() : std::string(); }
  void SetText(const std::string& text) override {
    if (!edit_) return;
    const QSignalBlocker blocker(edit_.data());
    edit_->setText(ToQString(text));
  }
  TDateTime GetDate() const override { return 0; }
  void SetDate(TDateTime) override {}
  void EditCalendarDate(TCalendarDate*) override {}

 private:
  QPointer<QLineEdit> edit_;
};

// The date field; a text that is no date is the control's problem, and no day is read from it.
class TDateEditControl : public TVariableEditorControl {
 public:
  explicit TDateEditControl(QWidget* edit) : edit_(edit) {}
  TVariableEditorKind GetKind() const override { return TVariableEditorKind::DateEdit; }
  std::string GetText() const override { return {}; }
  void SetText(const std::string&) override {}
  TDateTime GetDate() const override {
    std::int64_t day = 0;
    return edit_ && DateEditOf(edit_)->GetDay(day) ? static_cast<TDateTime>(day) : 0;
  }
  void SetDate(TDateTime date) override {
    if (edit_) DateEditOf(edit_)->SetDay(CalendarDayOf(date));
  }
  void EditCalendarDate(TCalendarDate*) override {}
  std::string GetProblem() const override { return edit_ ? DateEditOf(edit_)->GetProblem() : std::string(); }

 private:
  QPointer<QWidget> edit_;
};

class TMemoControl : public TVariableEditorControl {
 public:
  explicit TMemoControl(QPlainTextEdit* memo) : memo_(memo) {}
  TVariableEditorKind GetKind() const override { return TVariableEditorKind::Memo; }
  std::string GetText() const override { return memo_ ? ToPlatformText(memo_->toPlainText()) : std::string(); }
  void SetText(const std::string& text) override {
    if (!memo_) return;
    const QSignalBlocker blocker(memo_.data());
    memo_->setPlainText(FromPlatformText(text));
  }
  TDateTime GetDate() const override { return 0; }
  void SetDate(TDateTime) override {}
  void EditCalendarDate(TCalendarDate*) override {}

 private:
  QPointer<QPlainTextEdit> memo_;
};

// The calendar date frame; the control owns it.
class TCalendarDateFrameControl : public TVariableEditorControl {
 public:
  TCalendarDateFrameControl() : frame_(New<TCalendarDatePropertyEditorFrame>()) {}
  TCalendarDatePropertyEditorFrame& Frame() { return *frame_; }
  TVariableEditorKind GetKind() const override { return TVariableEditorKind::CalendarDateFrame; }
  std::string GetText() const override { return {}; }
  void SetText(const std::string&) override {}
  TDateTime GetDate() const override { return 0; }
  void SetDate(TDateTime) override {}
  void EditCalendarDate(TCalendarDate* date) override {
    frame_->InitProperties(date);
    frame_->UpdateControls();
  }
  std::string GetProblem() const override { return frame_->GetInputProblem(); }

 private:
  TOwned<TCalendarDatePropertyEditorFrame> frame_;
};

// A memo that does not accept Return hands it to its window (whose default button takes it).
class TReturnToWindow : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (auto* widget = qobject_cast<QWidget*>(watched)) QCoreApplication::sendEvent(widget->window(), event);
    return true;
  }
};

// The box of one variable: it makes the variable's editor control inside it, Layout.Left pixels in
// from its left edge, below the caption the box shows (which takes the place of Layout.Top).
class TVariableBox : public TVariableEditorParent {
 public:
  TVariableBox(QWidget* box, QVBoxLayout* layout, std::vector<std::unique_ptr<TVariableEditorControl>>& controls)
      : box_(box), layout_(layout), controls_(controls) {}

  TVariableEditorControl* CreateControl(const TVariableEditorLayout& layout, std::function<void()> onChange) override {
    QWidget* widget = nullptr;
    std::unique_ptr<TVariableEditorControl> control;
    switch (layout.Kind) {
      case TVariableEditorKind::Edit: {
        auto* edit = new QLineEdit(box_);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [onChange] { onChange(); });
        control = std::make_unique<TEditControl>(edit);
        widget = edit;
        break;
      }
      case TVariableEditorKind::DateEdit: {
        QWidget* edit = CreateDateEditWidget(box_, "DateEdit");
        DateEditOf(edit)->OnChange = [onChange] { onChange(); };
        control = std::make_unique<TDateEditControl>(edit);
        widget = edit;
        break;
      }
      case TVariableEditorKind::Memo: {
        auto* memo = new QPlainTextEdit(box_);
        memo->setVerticalScrollBarPolicy(layout.VerticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        memo->setLineWrapMode(layout.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        memo->setTabChangesFocus(!layout.WantTabs);
        if (!layout.WantReturns) memo->installEventFilter(new TReturnToWindow(memo));
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [onChange] { onChange(); });
        control = std::make_unique<TMemoControl>(memo);
        widget = memo;
        break;
      }
      case TVariableEditorKind::CalendarDateFrame: {
        auto frame = std::make_unique<TCalendarDateFrameControl>();
        frame->Frame().OnChange = [onChange](TPropertyEditorFrame&) { onChange(); };
        widget = frame->Frame().GetWidget(box_);
        control = std::move(frame);
        break;
      }
    }
    if (!widget) return nullptr;
    widget->setObjectName(QStringLiteral("Editor"));
    // At least the height the variable asks for, and what the control needs at the desktop's font.
    widget->setMinimumHeight(std::max(layout.Height, widget->minimumSizeHint().height()));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(layout.Left, 0, 0, 0);
    row->addWidget(widget);
    layout_->addLayout(row);
    editor_ = widget;
    controls_.push_back(std::move(control));
    return controls_.back().get();
  }

  QWidget* Editor() const { return editor_; }

 private:
  QWidget* box_;
  QVBoxLayout* layout_;
  std::vector<std::unique_ptr<TVariableEditorControl>>& controls_;
  QWidget* editor_ = nullptr;
};

// The widgets in and below Widget that take the focus from the keyboard, in the order they stand
// (children in order, each before its own children): the order of the focus chain is the order the
// widgets were made in, and an editor frame makes its edit control after its lists.
void CollectTabStops(QWidget* widget, std::vector<QWidget*>& stops) {
  for (QObject* child : widget->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow()) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) stops.push_back(w);
    CollectTabStops(w, stops);
  }
}

// The first widget in or below Widget that takes the focus from the keyboard.
QWidget* FirstFocusable(QWidget* widget) {
  if (!widget) return nullptr;
  if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()) return widget;
  for (QWidget* child : widget->findChildren<QWidget*>())
    if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && !child->focusProxy()) return child;
  return nullptr;
}

}  // namespace

struct TPageTemplateVariablesWindow::TImpl {
  TPageTemplateVariablesEdit& Edit;
  // The dialog goes after the controls (members are destroyed in reverse order): the calendar date
  // frames leave with their widgets while the dialog still holds them.
  std::unique_ptr<QDialog> Dialog;
  std::vector<std::unique_ptr<TVariableEditorControl>> Controls;
  std::vector<QWidget*> Editors;
  std::function<void(const std::string&)> Complain;
  // A save the user asked for failed, and none succeeded since.
  bool Unsaved = false;

  explicit TImpl(TPageTemplateVariablesEdit& edit) : Edit(edit), Dialog(std::make_unique<QDialog>()) {
    QDialog& dialog = *Dialog;
    dialog.setObjectName(QStringLiteral("TPageTemplateVariablesWindow"));
    dialog.setWindowTitle(ToQString(edit.GetCaption()));
    auto* outer = new QVBoxLayout(&dialog);
    auto* scroll = new QScrollArea(&dialog);
    scroll->setObjectName(QStringLiteral("VariablesScrollBox"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("VariablesPanel"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    if (edit.GetCount() == 0) {
      auto* none = new QLabel(QString::fromStdString(Tr(kNoVariablesText)), list);
      none->setObjectName(QStringLiteral("NoVariablesLabel"));
      listLayout->addWidget(none);
    }
    for (int i = 0; i < edit.GetCount(); ++i) {
      const TPageTemplateVariable& variable = edit.GetVariable(i);
      auto* box = new QGroupBox(ToQString(variable.GetDisplayCaption()), list);
      box->setObjectName(QStringLiteral("Variable%1").arg(i));
      auto* boxLayout = new QVBoxLayout(box);
      if (!variable.Description.empty()) {
        auto* description = new QLabel(FromPlatformText(variable.Description), box);
        description->setObjectName(QStringLiteral("Description"));
        description->setWordWrap(true);
        description->setTextFormat(Qt::PlainText);
        boxLayout->addWidget(description);
      }
      TVariableBox parent(box, boxLayout, Controls);
      Edit.CreateEditor(i, parent);
      Editors.push_back(parent.Editor());
      listLayout->addWidget(box);
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QString::fromStdString(Tr(kVariablesOkButton)), &dialog);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromStdString(Tr(kVariablesCancelButton)), &dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [this] { Confirm(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Tab goes from control to control as they stand, the buttons last.
    std::vector<QWidget*> stops;
    CollectTabStops(list, stops);
    stops.push_back(ok);
    stops.push_back(cancel);
    for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);

    // The whole list where the screen has room for it, else as much as fits with a scroll bar.
    list->adjustSize();
    QSize wanted = list->sizeHint() + QSize(scroll->verticalScrollBar()->sizeHint().width(), 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QSize room = screen->availableGeometry().size() * 3 / 4;
      wanted = wanted.boundedTo(room);
    }
    scroll->setMinimumSize(std::max(wanted.width(), 360), wanted.height());
    if (QWidget* first = FirstFocusable(Editors.empty() ? nullptr : Editors.front())) first->setFocus();
  }

  ~TImpl() {
    // The controls first, then the widgets they stand for.
    Controls.clear();
    Dialog.reset();
  }

  void Confirm() {
    // A spin edit takes over what was typed into it when it loses the focus: that comes first.
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus) focus->clearFocus();
    std::string problem;
    if (Edit.Accept(problem)) {
      Dialog->accept();
      return;
    }
    if (Edit.GetSaveReason().empty()) {
      QMessageBox::warning(Dialog.get(), Dialog->windowTitle(), ToQString(problem));
    } else if (SaveFailed(Edit.GetFileName(), problem)) {
      Dialog->accept();
      return;
    }
    if (focus) focus->setFocus();
  }

  // Says why File was not saved (Problem) in the window and on standard error and offers to save
  // elsewhere; True when it was then saved elsewhere. The window stays with the edits otherwise.
  bool SaveFailed(const std::string& file, const std::string& problem) {
    Unsaved = true;
    if (Complain) Complain(file + ": cannot be saved: " + Edit.GetSaveReason());
    if (!AskSaveElsewhere(Dialog.get(), Dialog->windowTitle().toStdString(), problem)) return false;
    const std::string chosen = ChooseSaveFileName(Dialog.get(), file, Tr(kVariablesFileFilter), "pwt");
    if (chosen.empty()) return false;
    std::string again;
    if (Edit.AcceptAs(chosen, again)) {
      Unsaved = false;
      return true;
    }
    if (Edit.GetSaveReason().empty()) {
      QMessageBox::warning(Dialog.get(), Dialog->windowTitle(), ToQString(again));
      return false;
    }
    return SaveFailed(chosen, again);
  }
};

TPageTemplateVariablesWindow::TPageTemplateVariablesWindow(TPageTemplateVariablesEdit& edit)
    : impl_(std::make_unique<TImpl>(edit)) {}
TPageTemplateVariablesWindow::~TPageTemplateVariablesWindow() = default;

QWidget* TPageTemplateVariablesWindow::GetWidget() const { return impl_->Dialog.get(); }

QWidget* TPageTemplateVariablesWindow::GetEditorWidget(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < impl_->Editors.size() ? impl_->Editors[static_cast<std::size_t>(index)]
                                                                               : nullptr;
}

bool TPageTemplateVariablesWindow::Run() { return impl_->Dialog->exec() == QDialog::Accepted; }

void TPageTemplateVariablesWindow::SetComplain(std::function<void(const std::string&)> complain) {
  impl_->Complain = std::move(complain);
}

bool TPageTemplateVariablesWindow::LeftUnsaved() const { return impl_->Unsaved; }

int RunPageTemplateVariablesWindow(TPageTemplateVariablesEdit& edit, std::string& error,
                                   const std::function<void(const std::string&)>& complain) {
  std::unique_ptr<QApplication> app;
  static char name[] = "pwttool";
  static char* argv[] = {name, nullptr};
  static TToolkitArguments arguments(1, argv);
  if (!QApplication::instance()) {
    if (error = WindowDisplayProblem(); !error.empty()) return 1;
    // In a Wayland session without the toolkit's Wayland platform, its X11 one (ToolkitPlatform.h).
    app = std::make_unique<QApplication>(arguments.Count(), arguments.Values());
    // The dialogs of the toolkit (the file dialog, the standard buttons) speak the program's language.
    InstallToolkitTexts();
  }
  // The spin edits' range messages are notification hints, shown as balloons while the window is open.
  const bool registerHints = RegisterWindowNotifyHints();
  bool unsaved = false;
  {
    TPageTemplateVariablesWindow window(edit);
    window.SetComplain(complain);
    window.Run();
    unsaved = window.LeftUnsaved();
  }
  if (registerHints) UnregisterWindowNotifyHints();
  if (app) RemoveToolkitTexts();
  return unsaved ? 1 : 0;
}

}  // namespace ost
