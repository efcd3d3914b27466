#include "slideshow/ui/PreviewEditorWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "editing/VisualDesignHelperInt.h"
#include "editing/VisualDesignTools.h"
#include "editing/ui/ControlTools.h"
#include "editing/ui/DesignShiftState.h"
#include "editing/ui/VisualDesignPopupMenu.h"
#include "imaging/Bitmap32Imp.h"
#include "platform/Streams.h"
#include "slideshow/PathClipboard.h"
#include "slideshow/SlideShow.h"
#include "slideshow/UndoList.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "slideshow/ui/QtClipboard.h"

namespace ost {

namespace {

constexpr TColor32 kViewBackground = 0xFF404040;

Qt::CursorShape QtCursor(TDesignCursor cursor) {
  switch (cursor) {
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

std::string DocumentBytes(TSlideShow& show) {
  TMemoryStream m;
  if (!show.SaveToStream(m)) return {};
  return std::string(static_cast<const char*>(m.GetMemory()), static_cast<std::size_t>(m.GetSize()));
}

class TPreviewEditorWidget : public QWidget {
 public:
  TPreviewEditorWidget(TSlideShow& show, TSlideShowObject* object, const Ref<IVisualDesignHelper>& editor,
                       const std::string& fileName, int width, int height)
      : show_(show), object_(object), editor_(editor), fileName_(fileName), width_(std::max(width, 16)),
        height_(std::max(height, 16)) {
    setWindowTitle(QString::fromUtf8(kPreviewEditorCaption) + " - " + QString::fromStdString(fileName));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    saved_ = DocumentBytes(show_);
    view_.Bitmap = NewBitmap32();
    // The overlays' right-click hook shows the designer's menu with this window as its owner.
    InstallVisualDesignPopupMenu(this);
    PreparePicture();
    Render();
  }

  // The picture is prepared for the window's size: at the start, and again after an undo has read
  // the object's data back (which drops what was prepared).
  void PreparePicture() {
    if (const Ref<IVisible> visible = QueryAs<IVisible>(object_)) {
      const Ref<IBitmap32> target = NewBitmap32();
      target->SetSize(width_, height_);
      visible->PrepareBitmap(target);
    }
  }

  void Render() {
    // The pan-zoom view shows the whole picture fitted into the window; else the area fills it.
    const TPoint size = FittedDesignViewSize(*editor_, width_, height_);
    const int w = size.X, h = size.Y;
    const Ref<IBitmap32>& bitmap = view_.Bitmap;
    bitmap->SetSize(w, h);
    bitmap->Clear(kViewBackground);
    view_.ContentLayer = bitmap;
    view_.ViewLayer = nullptr;
    view_.ContentRect = {0, 0, w, h};
    editor_->SetViewSize(w, h);
    PaintDesignView(*editor_, view_);
    const QImage image(reinterpret_cast<const uchar*>(bitmap->GetBits()), w, h, w * 4, QImage::Format_RGB32);
    frame_ = image.copy();
    setFixedSize(w, h);
    update();
  }

  bool Modified() { return DocumentBytes(show_) != saved_; }

  bool Save() {
    bool saved = false;
    if (!RunGuarded(this, kSaveAction, [this, &saved] { saved = show_.SaveToFile(fileName_); })) return false;
    if (!saved) {
      QMessageBox::warning(this, QString::fromUtf8(kPreviewEditorCaption), QString::fromUtf8(kSaveFailedMessage));
      return false;
    }
    saved_ = DocumentBytes(show_);
    return true;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, frame_);
  }

  // What the mouse and the keys do runs guarded: a failure is a message naming it, and the window
  // stays with the document.
  void mousePressEvent(QMouseEvent* e) override {
    SetMouse(e, e->buttons());
    if (e->button() == Qt::RightButton && !(view_.Shift & ssLeft)) {
      RunGuarded(this, kMenuAction, [this] {
        editor_->UpdatePopupMenu();
        // The overlay the menu serves copies and pastes its path through the desktop's clipboard.
        pathHooks_.Connect(GetVisualDesignDummyForm().GetOverlay());
        if (const Ref<IVisualDesignPopupMenu> menu = editor_->GetPopupMenu()) menu->Popup(view_.X, view_.Y);
      });
      Render();
      return;
    }
    RunGuarded(this, kMouseAction, [this] { editor_->MouseDown(view_); });
    Render();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    SetMouse(e, e->buttons());
    RunGuarded(this, kMouseAction, [this] {
      editor_->MouseMove(view_);
      setCursor(QtCursor(editor_->GetCursorAt(view_)));
    });
    if (e->buttons() != Qt::NoButton) Render();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The released button is no longer held: a left release ends the drag, a right one cancels it.
    SetMouse(e, e->buttons() | (e->button() == Qt::RightButton ? Qt::RightButton : Qt::NoButton));
    RunGuarded(this, kMouseAction, [this] { editor_->MouseUp(view_); });
    Render();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->matches(QKeySequence::Undo)) {
      RunGuarded(this, kUndoAction, [this] {
        if (TSlideShowUndoList* undo = show_.GetUndoList()) undo->Undo(false);
        PreparePicture();
      });
      Render();
    } else if (e->matches(QKeySequence::Save)) {
      Save();
    } else if (e->key() == Qt::Key_Escape) {
      close();
    } else if (e->key() == Qt::Key_Tab) {
      if (const Ref<IPanZoomHelper> pan = QueryAs<IPanZoomHelper>(editor_.get())) {
        pan->SetPanMode(!pan->GetPanMode());
        Render();
      }
    } else {
      QWidget::keyPressEvent(e);
    }
  }
  bool focusNextPrevChild(bool) override { return false; }  // Tab switches the path
  void closeEvent(QCloseEvent* e) override {
    if (!Modified()) return e->accept();
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kPreviewEditorCaption),
                    QString::fromUtf8(kDropChangesQuestion), QMessageBox::NoButton, this);
    QPushButton* save = box.addButton(QString::fromUtf8("&Speichern"), QMessageBox::AcceptRole);
    QPushButton* drop = box.addButton(QString::fromUtf8("&Verwerfen"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QString::fromUtf8("&Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == drop || (box.clickedButton() == save && Save()))
      e->accept();
    else
      e->ignore();
  }

 private:
  void SetMouse(QMouseEvent* e, Qt::MouseButtons buttons) {
    const QPoint p = e->position().toPoint();
    view_.X = p.x();
    view_.Y = p.y();
    view_.Shift = ShiftStateOf(e->modifiers().toInt(), buttons.toInt());
  }

  TSlideShow& show_;
  TSlideShowObject* object_;
  Ref<IVisualDesignHelper> editor_;
  std::string fileName_;
  int width_, height_;
  std::string saved_;
  TVisualDesignView view_;
  QImage frame_;
  TPathClipboardHooks pathHooks_;
};

}  // namespace

int RunPreviewEditorWindow(TSlideShow& show, TSlideShowObject* object, const std::string& fileName, int width,
                           int height, std::string& error) {
  const Ref<IHasPreviewEditor> has = object ? QueryAs<IHasPreviewEditor>(object) : nullptr;
  const Ref<IVisualDesignHelper> editor = has ? has->GetPreviewEditor() : nullptr;
  if (!editor) {
    error = "the object has no layout designer";
    return 1;
  }
  std::unique_ptr<QApplication> app;
  static int argc = 1;
  static char name[] = "qvstool";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  // Paths and objects copied here land on the desktop's clipboard, for this and other windows.
  SetClipboard(CreateQtClipboard());
  int result = 0;
  {
    TPreviewEditorWidget widget(show, object, editor, fileName, width, height);
    widget.show();
    result = QApplication::exec();
  }
  has->ClosePreviewEditor();
  SetClipboard(nullptr);
  return result == 0 ? 0 : 1;
}

}  // namespace ost
