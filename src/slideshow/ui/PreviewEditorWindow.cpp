#include "slideshow/ui/PreviewEditorWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QHBoxLayout>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "editing/VisualDesignHelperInt.h"
#include "editing/VisualDesignTools.h"
#include "editing/ui/ControlTools.h"
#include "editing/ui/DesignShiftState.h"
#include "editing/ui/MultiPropEditorWidget.h"
#include "editing/ui/ViewWidgets.h"
#include "editing/ui/VisualDesignToolBar.h"
#include "editing/ui/VisualDesignPopupMenu.h"
#include "imaging/Bitmap32Imp.h"
#include "platform/ui/BalloonWindow.h"
#include "platform/ui/WidgetTranslator.h"
#include "platform/Streams.h"
#include "slideshow/PathClipboard.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/UndoList.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "slideshow/ui/QtClipboard.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/ui/MediaPropertyFrames.h"
#include "slideshow/ui/TextPropertyFrames.h"
#include "slideshow/ui/WindowNotifyHints.h"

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

// The object a designer lays out: a picture object through its picture part.
TSlideShowObject* DesignedObject(TSlideShowObject* obj) {
  if (auto* picture = dynamic_cast<TPictureSlideShowObject*>(obj); picture && picture->PicturePart())
    return picture->PicturePart();
  return obj;
}

std::string DocumentBytes(TSlideShow& show) {
  TMemoryStream m;
  if (!show.SaveToStream(m)) return {};
  return std::string(static_cast<const char*>(m.GetMemory()), static_cast<std::size_t>(m.GetSize()));
}

class TPreviewEditorWidget : public QWidget {
 public:
  TPreviewEditorWidget(TSlideShow& show, TSlideShowObject* object, const Ref<IVisualDesignHelper>& editor, int width,
                       int height, QWidget* parent)
      : QWidget(parent), show_(show), object_(object), editor_(editor), width_(std::max(width, 16)),
        height_(std::max(height, 16)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    view_.Bitmap = NewBitmap32();
    // The overlays' right-click hook shows the designer's menu with this window as its owner.
    InstallVisualDesignPopupMenu(this);
    PreparePicture();
    Render();
  }

  TSlideShowObject* GetObject() const { return object_; }
  IVisualDesignHelper* GetEditor() const { return editor_.get(); }
  // The overlay a command works on copies and pastes its path through the desktop's clipboard.
  void ConnectPathHooks(IVisualDesignHelper* overlay) { pathHooks_.Connect(overlay); }
  // After each redraw for what the user did in the view (the tool bar follows the designer's state).
  std::function<void()> OnRendered;
  // After an undo has restored the document (the property pages show the restored values).
  std::function<void()> OnUndone;

  // Shows Object's designer Editor instead of the one shown.
  void SetEditor(TSlideShowObject* object, const Ref<IVisualDesignHelper>& editor) {
    object_ = object;
    editor_ = editor;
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
    if (OnRendered) OnRendered();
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
    if (e->key() == Qt::Key_Escape) {
      window()->close();
    } else if (e->matches(QKeySequence::Undo)) {
      RunGuarded(this, kUndoAction, [this] {
        if (TSlideShowUndoList* undo = show_.GetUndoList()) undo->Undo(false);
        PreparePicture();
      });
      Render();
      if (OnUndone) OnUndone();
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
  int width_, height_;
  TVisualDesignView view_;
  QImage frame_;
  TPathClipboardHooks pathHooks_;
};

// The property panel as the window's tool view: it answers its caption, and it tells the window when
// it floats out of it or docks again, so that the window takes the size of what it still holds.
class TPropertyPanelView : public TView {
 public:
  std::function<void()> OnFloatingChanged;
  void GetCaption(std::string& caption) override { caption = kPropertyPanelCaption; }
  void FloatingChanged() override {
    if (OnFloatingChanged) OnFloatingChanged();
  }
};

// Whether a control is one the user types into: its changes while he types make one edit.
bool IsTypingControl(const QWidget* widget) {
  return dynamic_cast<const QLineEdit*>(widget) || dynamic_cast<const QPlainTextEdit*>(widget) ||
         dynamic_cast<const QAbstractSpinBox*>(widget);
}

// The window: the designer view on the left (its top-left at the window's) with the designer's tool
// bar under it, and docked on the right the panel with the property editor, which shows the property
// pages of the object designed, and the document's objects, of which a click opens the designer of
// another. The panel floats out of the window (a double click on its title) with the floating view
// controls on it: "Dockbar" pins it, "Schließen" closes it.
class TPreviewEditorWindow : public QWidget {
 public:
  TPreviewEditorWindow(TSlideShow& show, std::vector<TSlideShowObject*> objects, std::size_t index,
                       const Ref<IVisualDesignHelper>& editor, const std::string& fileName, int width, int height)
      : show_(show), objects_(std::move(objects)), row_(index), fileName_(fileName) {
    setWindowTitle(QString::fromUtf8(kPreviewEditorCaption) + " - " + QString::fromStdString(fileName));
    saved_ = DocumentBytes(show_);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* designColumn = new QVBoxLayout;
    designColumn->setContentsMargins(0, 0, 0, 0);
    designColumn->setSpacing(0);
    view_ = new TPreviewEditorWidget(show_, DesignedObject(objects_[index]), editor, width, height, this);
    designColumn->addWidget(view_, 0, Qt::AlignLeft | Qt::AlignTop);
    // The tool bar of the designer's commands under the view; its buttons follow what the designer
    // can do after each redraw.
    TVisualDesignToolBarHost host;
    host.Designer = [this] { return view_ ? view_->GetEditor() : nullptr; };
    host.BeforeCommand = [this](IVisualDesignHelper* overlay) { view_->ConnectPathHooks(overlay); };
    host.AfterCommand = [this] { view_->Render(); };
    toolBar_ = CreateVisualDesignToolBar(this, "DesignerToolBar", std::move(host));
    designColumn->addWidget(toolBar_);
    view_->OnRendered = [this] { UpdateVisualDesignToolBar(toolBar_); };
    designColumn->addStretch(1);
    columns->addLayout(designColumn);
    view_->OnUndone = [this] { PagesFollowDocument(); };

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    pages_ = CreateMultiPropEditorWidget(panel, "PropertyEditor");
    pages_->setMinimumSize(kPanelWidth, kPagesHeight);
    layout->addWidget(pages_, 1);
    layout->addWidget(new QLabel(QString::fromUtf8(kObjectListLabel), panel));
    list_ = new QListWidget(panel);
    list_->setObjectName(QStringLiteral("ObjectList"));
    for (std::size_t i = 0; i < objects_.size(); ++i)
      list_->addItem(QString::number(i) + ": " + QString::fromStdString(objects_[i]->ClassName()));
    list_->setCurrentRow(static_cast<int>(index));
    layout->addWidget(list_);
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { OpenObject(row); });
    dock_ = CreateViewDockPanel(this, "PropertyDock", &panelView_, panel);
    std::string caption;
    panelView_.GetCaption(caption);
    dock_->setWindowTitle(QString::fromStdString(caption));
    columns->addWidget(dock_, 1);
    // The floating panel's "Schließen" closes it; the window then holds the view alone.
    panelView_.OnFloatingChanged = [this] { QTimer::singleShot(0, this, [this] { adjustSize(); }); };
    // An edit ends when the focus leaves the control typed into.
    focusLink_ = QObject::connect(qApp, &QApplication::focusChanged, this, [this] { edit_ = {}; });

    // Saving works wherever the focus is, in the view or on a page.
    auto* save = new QShortcut(QKeySequence::Save, this);
    QObject::connect(save, &QShortcut::activated, this, [this] { Save(); });
    ShowPages();
    view_->setFocus();
  }
  ~TPreviewEditorWindow() override {
    QObject::disconnect(focusLink_);
    DropPages();
    // The panel goes before the view it hosts.
    delete dock_;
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

  // Answers the object whose designer the window shows at the end, to close it.
  TSlideShowObject* GetObject() const { return view_->GetObject(); }

 protected:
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
  static constexpr int kPanelWidth = 290, kPagesHeight = 380;

  // Opens the designer of the object at Row in the view; an object without one leaves the view as
  // it was and says so.
  void OpenObject(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= objects_.size()) return;
    TSlideShowObject* next = DesignedObject(objects_[static_cast<std::size_t>(row)]);
    TSlideShowObject* shown = view_->GetObject();
    if (next == shown) return;
    RunGuarded(this, kOpenAction, [this, next, shown, row] {
      // One designer is open at a time: they share the designer's form.
      const Ref<IHasPreviewEditor> old = QueryAs<IHasPreviewEditor>(shown);
      if (old) old->ClosePreviewEditor();
      const Ref<IHasPreviewEditor> has = QueryAs<IHasPreviewEditor>(next);
      const Ref<IVisualDesignHelper> editor = has ? has->GetPreviewEditor() : nullptr;
      if (editor) {
        DropPages();
        row_ = static_cast<std::size_t>(row);
        view_->SetEditor(next, editor);
        ShowPages();
        return;
      }
      if (old) view_->SetEditor(shown, old->GetPreviewEditor());
      QMessageBox::information(this, QString::fromUtf8(kPreviewEditorCaption), QString::fromUtf8(kNoDesignerMessage));
    });
    const QSignalBlocker block(list_);
    list_->setCurrentRow(static_cast<int>(row_));
  }

  // The property pages of the object designed: a panel per page in the property editor, each with
  // the page's frame (made by its class name). A change on a page that passes its checks goes into
  // the object at once (with its undo step) and the view shows it.
  void ShowPages() {
    const Ref<IInterfaceList> sources = Make<TIBaseMultiPropEditorSrcList>().As<IInterfaceList>();
    for (const TPropertyPageFrame& page : PropertyPageFramesOf(*objects_[row_])) {
      const TClass cls = GetClass(page.FrameClassName);
      if (!cls) continue;
      TShownPage shown;
      if (page.EffectSide >= 0 && cls->InheritsFrom(TVectorTexteffectPropertyFrame::StaticClass())) {
        // An effect of the text object's pair: its change goes through the object.
        TOwned<TVectorTexteffectPropertyFrame> frame = CreateOwnedAs<TVectorTexteffectPropertyFrame>(cls);
        auto* text = dynamic_cast<TTextSlideShowObject*>(page.Object);
        if (!frame || !text) continue;
        frame->SetTextObjectEffect(text, page.EffectSide == 1);
        TVectorTexteffectPropertyFrame* raw = frame.get();
        shown.Commit = [raw] { return raw->Commit(); };
        shown.Frame = std::move(frame);
      } else if (page.EffectSide < 0 && cls->InheritsFrom(TSlideShowObjectPropertyFrame::StaticClass())) {
        TOwned<TSlideShowObjectPropertyFrame> frame = CreateOwnedAs<TSlideShowObjectPropertyFrame>(cls);
        if (!frame) continue;
        frame->SetObject(page.Object);
        TSlideShowObjectPropertyFrame* raw = frame.get();
        shown.Commit = [raw] { return raw->Commit(); };
        shown.Frame = std::move(frame);
      } else {
        continue;
      }
      QWidget* widget = shown.Frame->GetWidget(nullptr);
      if (!widget) continue;
      TPropertyEditorFrame* raw = shown.Frame.get();
      std::function<bool()> commit = shown.Commit;
      shown.Frame->OnChange = [this, raw, commit](TPropertyEditorFrame&) { CommitPage(*raw, commit); };
      sources->Add(CreateMultiPropEditorSrcItemForObject(QueryAs<IInterface>(page.Object), alTop, false, 0,
                                                         widget->sizeHint().height(), false, false)
                       .As<IInterface>());
      frames_.push_back(std::move(shown));
    }
    if (TBaseMultiPropEditor* editor = MultiPropEditorOf(pages_)) editor->SetSources(sources, nullptr);
    // The panels come in source order: each takes its page's frame.
    const QList<QWidget*> panels = pages_->findChildren<QWidget*>(QStringLiteral("PropertyView"));
    for (std::size_t i = 0; i < frames_.size() && i < static_cast<std::size_t>(panels.size()); ++i) {
      QWidget* widget = frames_[i].Frame->GetWidget(panels[static_cast<qsizetype>(i)]);
      widget->setGeometry(panels[static_cast<qsizetype>(i)]->rect());
      widget->show();
    }
  }

  void DropPages() {
    // The panels (and the frames' widgets on them) go first, then the frames.
    if (TBaseMultiPropEditor* editor = MultiPropEditorOf(pages_))
      editor->SetSources(Make<TIBaseMultiPropEditorSrcList>().As<IInterfaceList>(), nullptr);
    frames_.clear();
  }

  // A change on a page goes into the object with its undo step. While the user goes on typing into
  // the same control, every further change continues that step: one undo takes back the whole edit,
  // not a keystroke.
  void CommitPage(TPropertyEditorFrame& frame, const std::function<bool()>& commit) {
    if (!frame.IsValid()) return;
    TSlideShowUndoList* undo = show_.GetUndoList();
    QWidget* control = QApplication::focusWidget();
    const bool continues = undo && IsTypingControl(control) && edit_.Frame == &frame && edit_.Control == control &&
                           edit_.Steps > 0 && undo->GetStepCount() == edit_.Steps &&
                           &undo->GetStep(edit_.Steps - 1) == edit_.Top;
    RunGuarded(this, kPageAction, [this, &commit, undo, continues] {
      if (!commit()) return;
      if (continues && undo->GetStepCount() == edit_.Steps + 1) undo->DropNewestStep();
      view_->SetEditor(view_->GetObject(), CurrentEditor());
    });
    edit_ = {};
    if (undo && IsTypingControl(control) && undo->GetStepCount() > 0)
      edit_ = {&frame, control, undo->GetStepCount(), &undo->GetStep(undo->GetStepCount() - 1)};
  }

  // The pages show what the document holds after an undo in the view: they are made anew over the
  // restored objects.
  void PagesFollowDocument() {
    edit_ = {};
    RunGuarded(this, kPageAction, [this] {
      DropPages();
      ShowPages();
    });
  }

  Ref<IVisualDesignHelper> CurrentEditor() {
    const Ref<IHasPreviewEditor> has = QueryAs<IHasPreviewEditor>(view_->GetObject());
    return has ? has->GetPreviewEditor() : nullptr;
  }

  TSlideShow& show_;
  std::vector<TSlideShowObject*> objects_;
  std::size_t row_;
  std::string fileName_;
  std::string saved_;
  // The edit typed into a page's control: its frame and control, and the undo list's step count and
  // newest step as that edit left them.
  struct TPageEdit {
    TPropertyEditorFrame* Frame = nullptr;
    QWidget* Control = nullptr;
    int Steps = 0;
    const TSlideShowUndoStep* Top = nullptr;
  };

  TPropertyPanelView panelView_;
  TPageEdit edit_;
  QMetaObject::Connection focusLink_;
  TPreviewEditorWidget* view_ = nullptr;
  QWidget* toolBar_ = nullptr;
  QDockWidget* dock_ = nullptr;
  QWidget* pages_ = nullptr;
  QListWidget* list_ = nullptr;
  // A page shown: its frame and how a change on it goes into the document.
  struct TShownPage {
    TOwned<TPropertyEditorFrame> Frame;
    std::function<bool()> Commit;
  };
  std::vector<TShownPage> frames_;
};

}  // namespace

int RunPreviewEditorWindow(TSlideShow& show, const std::vector<TSlideShowObject*>& objects, std::size_t index,
                           const std::string& fileName, int width, int height, std::string& error) {
  TSlideShowObject* object = index < objects.size() ? DesignedObject(objects[index]) : nullptr;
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
  // The window, its pages and dialogs show in the current language and follow a switch.
  InstallWidgetTranslator();
  // The pages' frames are made by their class names.
  const bool registerFrames = !GetClass("TTextSlideShowObjectPropertyFrame");
  if (registerFrames) RegisterTextPropertyFrames();
  const bool registerMediaFrames = !GetClass(kPicturePropertyFrame);
  if (registerMediaFrames) RegisterMediaPropertyFrames();
  // The fields' range messages are notification hints.
  const bool registerHints = RegisterWindowNotifyHints();
  int result = 0;
  TSlideShowObject* last = object;
  {
    TPreviewEditorWindow window(show, objects, index, editor, fileName, width, height);
    window.show();
    result = QApplication::exec();
    last = window.GetObject();
  }
  if (const Ref<IHasPreviewEditor> open = QueryAs<IHasPreviewEditor>(last)) open->ClosePreviewEditor();
  if (registerFrames) UnregisterTextPropertyFrames();
  if (registerMediaFrames) UnregisterMediaPropertyFrames();
  if (registerHints) {
    // A balloon still on screen goes with the window.
    CloseAllBalloons();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UnregisterWindowNotifyHints();
  }
  RemoveWidgetTranslator();
  SetClipboard(nullptr);
  return result == 0 ? 0 : 1;
}

}  // namespace ost
