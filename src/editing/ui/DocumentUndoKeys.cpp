#include "editing/ui/DocumentUndoKeys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace ost {

// Sees the keys of the application before any control: the undo and redo keys of the document's
// windows are the document's.
class TDocumentUndoKeys::TFilter : public QObject {
 public:
  TFilter(std::function<bool(QWidget*)> serves, std::function<void()> undo)
      : serves_(std::move(serves)), undo_(std::move(undo)) {}

  // Each Ctrl+Z counts one undo owed; whichever comes first, the queued call or RunPending, runs it.
  void RunOne() {
    if (pending_ == 0) return;
    --pending_;
    if (undo_) undo_();
  }
  void RunPending() {
    while (pending_ > 0) RunOne();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool undo = key->matches(QKeySequence::Undo);
    if (!undo && !key->matches(QKeySequence::Redo)) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !serves_ || !serves_(widget->window())) return false;
    if (type == QEvent::ShortcutOverride) {
      // The key comes as a key press to the focus, where this filter takes it.
      event->accept();
      return true;
    }
    if (undo) {
      ++pending_;
      QTimer::singleShot(0, this, [this] { RunOne(); });
    }
    return true;
  }

 private:
  std::function<bool(QWidget*)> serves_;
  std::function<void()> undo_;
  int pending_ = 0;
};

TDocumentUndoKeys::TDocumentUndoKeys(std::function<bool(QWidget* window)> serves, std::function<void()> undo)
    : filter_(std::make_unique<TFilter>(std::move(serves), std::move(undo))) {
  qApp->installEventFilter(filter_.get());
}

TDocumentUndoKeys::~TDocumentUndoKeys() {
  if (qApp) qApp->removeEventFilter(filter_.get());
}

void TDocumentUndoKeys::RunPending() { filter_->RunPending(); }

}  // namespace ost
