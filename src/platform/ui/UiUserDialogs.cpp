/*
 * Implements the user dialogs with Qt widgets, with state kept only for the wait window and the
 * error boxes. One frameless label serves as the wait window: it is built and styled on first use,
 * reused until HideWaitWindow drops it, and built again on the next call. ShowMessage runs a modal
 * box on the stack. ShowError leaves a non-modal box open and tracks it through a guarded pointer,
 * so boxes the user already closed are skipped. The destructor hides the wait window and deletes
 * any error boxes still open.
 */
#include "platform/ui/UiUserDialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <memory>
#include <vector>

#include "platform/ui/UiApplication.h"

namespace ost {

namespace {

QString ToQ(const std::string& text) { return QString::fromStdString(text); }

class TUiUserDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TUiUserDialogs, TInterfacedObject)

 public:
  ~TUiUserDialogs() override {
    HideWaitWindow();
    // A box that deleted itself on close has a null guarded pointer here, and deleting null does
    // nothing, so only boxes still open are freed.
    for (const QPointer<QMessageBox>& box : errors_) delete box.data();
  }

  void ShowWaitWindow(const std::string& text, const std::string& caption) override {
    // The window flags and styling are set only when the label is built, so later calls change
    // just the title, text, size and place.
    if (!wait_) {
      wait_ = std::make_unique<QLabel>();
      wait_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
      wait_->setFrameStyle(QFrame::Box | QFrame::Plain);
      wait_->setMargin(16);
      wait_->setAlignment(Qt::AlignCenter);
    }
    wait_->setWindowTitle(ToQ(UiWindowTitle(caption)));
    wait_->setText(ToQ(text));
    wait_->adjustSize();
    // Moving by the difference of the two centres centres the label on the work area. For example,
    // a work-area centre of (960,520) and a label centre of (100,20) put the label's corner at
    // (860,500). Without a primary screen the label stays wherever it already is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      wait_->move(screen->availableGeometry().center() - wait_->rect().center());
    wait_->show();
    // Painted now: the long operation that follows keeps the event loop from running.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  void HideWaitWindow() override { wait_.reset(); }

  void ShowMessage(const std::string& text) override {
    QMessageBox box(QMessageBox::Information, ToQ(UiDisplayName()), ToQ(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  void ShowError(const std::string& text) override {
    // Drops the entries of boxes that were closed, so the list holds only boxes that are still
    // open.
    std::erase_if(errors_, [](const QPointer<QMessageBox>& box) { return box.isNull(); });
    auto* box = new QMessageBox(QMessageBox::Critical, ToQ(UiDisplayName()), ToQ(text),
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    errors_.emplace_back(box);
    box->show();
  }

 private:
  std::unique_ptr<QLabel> wait_;
  // The open error boxes; each frees itself when closed, the rest go with this object.
  std::vector<QPointer<QMessageBox>> errors_;
};

}  // namespace

Ref<IUserDialogs> CreateUiUserDialogs() { return Make<TUiUserDialogs>(); }

}  // namespace ost
