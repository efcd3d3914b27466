#include "slideshow/ui/PreviewEditorWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "editing/DesignViewGrid.h"
#include "editing/VisualDesignHelperInt.h"
#include "editing/VisualDesignTools.h"
#include "editing/ui/ControlTools.h"
#include "editing/ui/DesignShiftState.h"
#include "editing/ui/DocumentUndoKeys.h"
#include "editing/ui/MultiPropEditorWidget.h"
#include "editing/ui/PanelWheelGuard.h"
#include "editing/ui/SaveElsewhere.h"
#include "editing/ui/ViewWidgets.h"
#include "editing/ui/VisualDesignHelperDialogWidgets.h"
#include "editing/ui/VisualDesignToolBar.h"
#include "editing/ui/VisualDesignPopupMenu.h"
#include "imaging/Bitmap32Imp.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "platform/ui/BalloonWindow.h"
#include "platform/ui/WidgetTranslator.h"
#include "platform/ui/WindowToolkit.h"
#include "slideshow/BackgroundPictureDecoder.h"
#include "slideshow/ClipboardInt.h"
#include "slideshow/PathClipboard.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInt.h"
#include "slideshow/SlideShowObjectListImp.h"
#include "slideshow/SlideShowSaving.h"
#include "slideshow/UndoList.h"
#include "slideshow/UndoListInt.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "slideshow/ui/QtClipboard.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/ui/MediaPropertyFrames.h"
#include "slideshow/ui/PreviewEditorObjects.h"
#include "slideshow/ui/TextPropertyFrames.h"
#include "editing/ui/WindowNotifyHints.h"
#include "platform/ui/ToolkitPlatform.h"

namespace ost {

namespace {

constexpr TColor32 kViewBackground = 0xFF404040;

class TPreviewEditorWidget : public QWidget {
 public:
  // The view leaves this many pixels around the object's content, so that the grips on the content's
  // edges show whole.
  static constexpr int kMargin = 16;

  // Shows nothing until SetEditor gives it a designer; drags snap to a grid of Grid cells (0: none).
  TPreviewEditorWidget(TSlideShow& show, int width, int height, int grid, QWidget* parent)
      : QWidget(parent), show_(show), width_(std::max(width, 16)), height_(std::max(height, 16)), grid_(grid) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(width_ + 2 * kMargin, height_ + 2 * kMargin);
    content_ = NewBitmap32();
    whole_ = NewBitmap32();
    // The overlays' right-click hook shows the designer's menu with this window as its owner.
    InstallVisualDesignPopupMenu(this);
  }
  ~TPreviewEditorWidget() override { Unlisten(); }

  TSlideShowObject* GetObject() const { return object_; }
  IVisualDesignHelper* GetEditor() const { return editor_.get(); }
  // The overlay a command works on copies and pastes its path through the desktop's clipboard.
  void ConnectPathHooks(IVisualDesignHelper* overlay) { pathHooks_.Connect(overlay); }
  // After each redraw for what the user did in the view (the tool bar follows the designer's state).
  std::function<void()> OnRendered;
  // After an undo has restored the document (the property pages show the restored values).
  std::function<void()> OnUndone;
  // After a change of the designer's data is complete (a drag when it ends): the pages show it.
  std::function<void()> OnDesignerChanged;
  // A picture the view cannot show: its file name and why (once the decode has answered).
  std::function<void(const std::string& fileName, const std::string& reason)> OnPictureNotShown;

  // Shows Object's designer Editor instead of the one shown; the manual entry, when open, follows it.
  void SetEditor(TSlideShowObject* object, const Ref<IVisualDesignHelper>& editor) {
    Unlisten();
    object_ = object;
    editor_ = editor;
    if (editor_) {
      notifier_ = editor_->GetChangeNotifier();
      if (notifier_) notifier_->AddListener(0, TChangeNotifyEvent::Of<&TPreviewEditorWidget::DesignerChanged>(this));
      if (VisualDesignManualTypeInWindow())
        AttachVisualDesignManualTypeIn(QueryAs<IRectItemVisualDesignHelper>(editor_.get()).get());
    }
    pathHooks_.Connect(editor_.get());
    PreparePicture();
    Render();
  }

  // The picture is prepared for the window's size: at the start, again after an undo has read the
  // object's data back (which drops what was prepared), and when a picture it waited for arrives. Its
  // decode runs off this thread (the decode source of the thread, see RunPreviewEditorWindow): until
  // it is there the view says so.
  void PreparePicture() {
    if (const Ref<IVisible> visible = QueryAs<IVisible>(object_)) {
      const Ref<IBitmap32> target = NewBitmap32();
      target->SetSize(width_, height_);
      visible->PrepareBitmap(target);
    }
    message_.clear();
    const TPictureFailure failure = PictureFailureOf(object_);
    if (!failure.Failed) return;
    if (failure.Pending()) {
      message_ = Tr(SPictureLoading);
      return;
    }
    message_ = Format(Tr(SPictureNotShown), {failure.FileName}) + "\n" + TrMessage(failure.Reason);
    if (OnPictureNotShown) OnPictureNotShown(failure.FileName, failure.Reason);
  }

  // A decode the view waited for is done.
  void PictureArrived() {
    PreparePicture();
    Render();
  }

  // Takes back the newest change, a change of the designed object's data: the object reads its data
  // back in place and the picture is prepared anew.
  void UndoLast() {
    RunGuarded(this, kUndoAction, [this] {
      if (TSlideShowUndoList* undo = show_.GetUndoList()) undo->Undo(false);
      PreparePicture();
      // The manual entry shows the values taken back, not what was typed there before.
      RefreshVisualDesignManualTypeIn();
    });
    Render();
    if (OnUndone) OnUndone();
  }

  void Render() {
    changed_ = false;
    if (!editor_) {
      // No designer open: the view shows its background only.
      frame_.fill(QColor::fromRgb(kViewBackground));
      update();
      return;
    }
    // The pan-zoom view shows the whole picture fitted into the window; else the area fills it. The
    // object's picture is painted in content pixels, the overlay over the whole view.
    const TPoint size = FittedDesignViewSize(*editor_, width_, height_);
    const int w = size.X, h = size.Y, m = kMargin;
    view_.Raster = grid_.For(w, h);
    view_.Bitmap = whole_;
    PaintDesignView(*editor_, view_, content_, w, h, m, kViewBackground, kMarginColor);
    const QImage image(reinterpret_cast<const uchar*>(whole_->GetBits()), w + 2 * m, h + 2 * m, (w + 2 * m) * 4,
                       QImage::Format_RGB32);
    frame_ = image.copy();
    if (!message_.empty()) PaintMessage(QRect(m, m, w, h));
    setFixedSize(w + 2 * m, h + 2 * m);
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
    if (!editor_) return;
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
    if (!editor_) return;
    SetMouse(e, e->buttons());
    RunGuarded(this, kMouseAction, [this] {
      editor_->MouseMove(view_);
      setCursor(static_cast<Qt::CursorShape>(CursorShapeOf(editor_->GetCursorAt(view_))));
    });
    if (e->buttons() != Qt::NoButton) Render();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!editor_) return;
    // The released button is no longer held: a left release ends the drag, a right one cancels it.
    SetMouse(e, e->buttons() | (e->button() == Qt::RightButton ? Qt::RightButton : Qt::NoButton));
    RunGuarded(this, kMouseAction, [this] { editor_->MouseUp(view_); });
    Render();
    if (e->buttons() == Qt::NoButton) TellDataChanged();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!editor_) return QWidget::keyPressEvent(e);
    // Ctrl+Z never arrives here: the window's document-wide undo keys take it first.
    if (e->key() == Qt::Key_Tab) {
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
  static constexpr TColor32 kMarginColor = 0xFF303030;

  // The mouse in the designer's pixels: those of the content, which begins at the margin.
  void SetMouse(QMouseEvent* e, Qt::MouseButtons buttons) {
    const QPoint p = e->position().toPoint();
    view_.X = p.x() - kMargin;
    view_.Y = p.y() - kMargin;
    view_.Shift = ShiftStateOf(e->modifiers().toInt(), buttons.toInt());
  }

  // Every change the designer makes is drawn: by the handler of the mouse or the command that made
  // it, and otherwise (a value typed into the manual entry) once the change is complete, changes
  // that come together drawn once.
  // A change of the data (not of the selection alone) is told once it is complete.
  void DesignerChanged(const Ref<IInterface>&, void* param, std::int32_t) {
    changed_ = true;
    if (const auto* change = static_cast<const TVisualDesignChange*>(param); change && change->Kind != 0)
      dataChanged_ = true;
    if (renderPosted_) return;
    renderPosted_ = true;
    QTimer::singleShot(0, this, [this] {
      renderPosted_ = false;
      if (changed_) Render();
      if (QApplication::mouseButtons() == Qt::NoButton) TellDataChanged();
    });
  }
  void TellDataChanged() {
    if (!std::exchange(dataChanged_, false)) return;
    if (OnDesignerChanged) OnDesignerChanged();
  }
  void Unlisten() {
    if (notifier_) notifier_->RemoveListener(TChangeNotifyEvent::Of<&TPreviewEditorWidget::DesignerChanged>(this));
    notifier_ = nullptr;
  }

  // The message in the middle of the content, light on a dark band, wrapped to its width.
  void PaintMessage(const QRect& content) {
    QPainter painter(&frame_);
    QFont font = painter.font();
    font.setPointSize(14);
    font.setBold(true);
    painter.setFont(font);
    const QRect box = content.adjusted(24, 0, -24, 0);
    const QString text = QString::fromStdString(message_);
    const QRect needed = painter.boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.fillRect(QRect(content.left(), needed.top() - 12, content.width(), needed.height() + 24), QColor(0, 0, 0, 160));
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
  }

  TSlideShow& show_;
  TSlideShowObject* object_ = nullptr;
  Ref<IVisualDesignHelper> editor_;
  Ref<IChangeNotifier> notifier_;
  int width_, height_;
  TDesignViewGrid grid_;
  TVisualDesignView view_;
  Ref<IBitmap32> content_, whole_;
  QImage frame_;
  std::string message_;
  bool changed_ = false;
  bool dataChanged_ = false;
  bool renderPosted_ = false;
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

// The window: the designer view on the left (its top-left at the window's) with the designer's tool
// bar under it, and docked on the right the panel with the property editor, which shows the property
// pages of the object designed, and the document's objects, of which a click opens the designer of
// another. The panel floats out of the window (a double click on its title) with the floating view
// controls on it: "Dockbar" pins it, "Schließen" closes it.
class TPreviewEditorWindow : public QWidget {
 public:
  TPreviewEditorWindow(TSlideShow& show, std::vector<TSlideShowObject*> objects, std::size_t index,
                       const Ref<IVisualDesignHelper>& editor, const std::string& fileName, int width, int height,
                       int grid, std::function<void(const std::string&)> complain)
      : show_(show), objects_(std::move(objects)), row_(index), fileName_(fileName), complain_(std::move(complain)) {
    ShowTitle();
    saved_ = DocumentBytes(show_);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* designColumn = new QVBoxLayout;
    designColumn->setContentsMargins(0, 0, 0, 0);
    designColumn->setSpacing(0);
    view_ = new TPreviewEditorWidget(show_, width, height, grid, this);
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
    view_->OnDesignerChanged = [this] { PagesFollowDocument(); };
    // A picture the view cannot show is named on standard error as well, once.
    view_->OnPictureNotShown = [this](const std::string& file, const std::string& reason) {
      if (!notShown_.insert(file).second || !complain_) return;
      complain_(fileName_ + ": " + file + ": cannot be shown" + (reason.empty() ? std::string() : ": " + reason));
    };
    view_->SetEditor(DesignedObject(objects_[index]), editor);

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    pages_ = CreateMultiPropEditorWidget(panel, "PropertyEditor");
    pages_->setMinimumSize(kPanelWidth, kPagesHeight);
    layout->addWidget(pages_, 1);
    auto* label = new QLabel(QString::fromUtf8(kObjectListLabel), panel);
    layout->addWidget(label);
    list_ = new QListWidget(panel);
    list_->setObjectName(QStringLiteral("ObjectList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    label->setBuddy(list_);
    FillList(static_cast<int>(index), {});
    // The list's editing keys: copy, cut, paste, move up and down, take back.
    list_->installEventFilter(this);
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

    // Saving works wherever the focus is: in the view, on a page, on the floating panel (pinned or
    // not) or in the manual entry. So does Escape: it closes the window (asking first when there are
    // changes), and from the manual entry the manual entry.
    const auto shortcut = [this](QKeySequence keys, std::function<void()> action) {
      auto* made = new QShortcut(keys, this);
      made->setContext(Qt::ApplicationShortcut);
      QObject::connect(made, &QShortcut::activated, this, [this, action = std::move(action)] {
        if (OwnsActiveWindow()) action();
      });
    };
    shortcut(QKeySequence::Save, [this] { Save(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveAs(); });
    shortcut(QKeySequence(Qt::Key_Escape), [this] {
      undoKeys_->RunPending();
      QWidget* entry = VisualDesignManualTypeInWindow();
      if (entry && QApplication::activeWindow() == entry)
        entry->close();
      else
        close();
    });
    // Ctrl+Z takes back the document's newest step from any of its windows and any control there.
    undoKeys_ = std::make_unique<TDocumentUndoKeys>(
        [this](QWidget* window) { return window == this || window == dock_ || window == VisualDesignManualTypeInWindow(); },
        [this] { Undo(); });
    // The wheel over the panel scrolls it; it changes a field only when the user gave it the focus.
    wheelGuard_ = std::make_unique<TPanelWheelGuard>(dock_);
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

  // Saves the document to its file. A file that must not be written or a save that fails is said in
  // the window and on standard error, with the file and the reason; the user then saves elsewhere or
  // goes on working. True when the document was saved.
  bool Save() {
    undoKeys_->RunPending();
    bool saved = false;
    std::string reason;
    if (!RunGuarded(this, kSaveAction, [&] { saved = SaveShowToFile(show_, fileName_, reason); })) return false;
    if (!saved) return SaveFailed(fileName_, reason);
    saved_ = DocumentBytes(show_);
    unsaved_ = false;
    return true;
  }

  // Saves the document under a name the user chooses; its file names are stored anew for the new
  // place. From then on the window saves to the new file.
  bool SaveAs() {
    undoKeys_->RunPending();
    const std::string chosen = ChooseSaveFileName(this, fileName_, Tr(kShowFileFilter), "qvs");
    if (chosen.empty()) return false;
    bool saved = false;
    std::string reason;
    if (!RunGuarded(this, kSaveAction, [&] { saved = SaveShowAs(show_, chosen, reason); })) return false;
    if (!saved) return SaveFailed(chosen, reason);
    fileName_ = chosen;
    ShowTitle();
    saved_ = DocumentBytes(show_);
    unsaved_ = false;
    return true;
  }

  // A decode the view waited for is done.
  void PictureArrived() {
    RunGuarded(this, kOpenAction, [this] { view_->PictureArrived(); });
  }

  // Takes back the newest change. One that inserted, removed or moved objects changes what the list
  // holds: the designer closes before and opens again on the object designed when it is back.
  void Undo() {
    TSlideShowUndoList* undo = show_.GetUndoList();
    if (!undo || undo->GetStepCount() == 0) return;
    if (!UndoMovesObjects(*undo) && view_->GetEditor()) {
      view_->UndoLast();
      return;
    }
    ChangeObjects(kUndoAction, [undo] {
      undo->Undo(false);
      return std::vector<TSlideShowObject*>{};
    });
  }

  // Answers the object whose designer the window shows at the end, to close it.
  TSlideShowObject* GetObject() const { return view_->GetObject(); }
  bool LeftUnsaved() const { return unsaved_; }  // a save asked for failed, and none succeeded after it

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != list_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const bool copy = key->matches(QKeySequence::Copy), cut = key->matches(QKeySequence::Cut),
               paste = key->matches(QKeySequence::Paste), move = ctrl && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down);
    // The list's keys act on the objects as an undo typed before them left them.
    if (copy || cut || paste || move) undoKeys_->RunPending();
    if (copy)
      CopyObjects(SelectedObjects());
    else if (cut)
      CutObjects();
    else if (paste)
      PasteObjects();
    else if (move)
      MoveObjects(key->key() == Qt::Key_Down);
    else
      return QWidget::eventFilter(watched, event);
    return true;
  }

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

  void ShowTitle() {
    setWindowTitle(QString::fromStdString(Tr(kPreviewEditorCaption)) + " - " + QString::fromStdString(fileName_));
  }

  // Whether the active window is this one, its floating panel or the manual entry: the windows the
  // window's keys serve (the application's shortcuts fire in any of its windows).
  bool OwnsActiveWindow() const {
    QWidget* active = QApplication::activeWindow();
    return active && (active == this || active == dock_ || active == VisualDesignManualTypeInWindow());
  }

  // Says why File was not saved, in the window and on standard error, and offers to save elsewhere;
  // the window stays with the document either way. True when it was then saved elsewhere.
  bool SaveFailed(const std::string& file, const std::string& reason) {
    unsaved_ = true;
    if (complain_) complain_(file + ": cannot be saved: " + reason);
    return AskSaveElsewhere(this, Tr(kPreviewEditorCaption), Format(Tr(kSaveFailedMessage), {file}) + "\n" + TrMessage(reason)) &&
           SaveAs();
  }

  // Opens the designer of the object at Row in the view; an object without one leaves the view as
  // it was and says so.
  void OpenObject(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= objects_.size()) return;
    TSlideShowObject* next = DesignedObject(objects_[static_cast<std::size_t>(row)]);
    TSlideShowObject* shown = view_->GetObject();
    if (next == shown) return;
    RunGuarded(this, kOpenAction, [this, shown, row] {
      // One designer is open at a time: they share the designer's form.
      const Ref<IHasPreviewEditor> old = QueryAs<IHasPreviewEditor>(shown);
      if (old) old->ClosePreviewEditor();
      DropPages();
      if (OpenDesigner(static_cast<std::size_t>(row))) return;
      if (old) view_->SetEditor(shown, old->GetPreviewEditor());
      ShowPages();
      QMessageBox::information(this, QString::fromUtf8(kPreviewEditorCaption), QString::fromUtf8(kNoDesignerMessage));
    });
    // The row of the object designed stays the current one (the selection is the user's).
    const QSignalBlocker block(list_);
    if (row_ < objects_.size()) list_->setCurrentRow(static_cast<int>(row_), QItemSelectionModel::NoUpdate);
  }

  // Opens the designer of the object at Row in the view, its pages in the panel; False (nothing
  // changed) when it has none.
  bool OpenDesigner(std::size_t row) {
    if (row >= objects_.size()) return false;
    TSlideShowObject* next = DesignedObject(objects_[row]);
    const Ref<IHasPreviewEditor> has = QueryAs<IHasPreviewEditor>(next);
    const Ref<IVisualDesignHelper> editor = has ? has->GetPreviewEditor() : nullptr;
    if (!editor) return false;
    row_ = row;
    view_->SetEditor(next, editor);
    ShowPages();
    return true;
  }

  // The list shows the objects anew: Current is the current row (none when negative), Selected the
  // rows selected besides.
  void FillList(int current, const std::vector<int>& selected) {
    const QSignalBlocker block(list_);
    list_->clear();
    for (std::size_t i = 0; i < objects_.size(); ++i)
      list_->addItem(QString::number(i) + ": " + QString::fromStdString(ObjectListCaption(*objects_[i])));
    if (current >= 0 && current < list_->count()) list_->setCurrentRow(current);
    for (const int row : selected)
      if (QListWidgetItem* item = list_->item(row)) item->setSelected(true);
  }

  // The objects selected in the list (the current one when none is), in the list's order; an object
  // whose ancestor is selected goes with that one.
  std::vector<TSlideShowObject*> SelectedObjects() const {
    std::vector<int> rows;
    for (QListWidgetItem* item : list_->selectedItems()) rows.push_back(list_->row(item));
    if (rows.empty() && list_->currentRow() >= 0) rows.push_back(list_->currentRow());
    return PickedObjects(objects_, std::move(rows));
  }

  // Puts Objects (with their children) on the desktop's clipboard as an object list; whether they
  // are there (a failure is said).
  bool CopyObjects(const std::vector<TSlideShowObject*>& objects) {
    if (objects.empty()) return false;
    return RunGuarded(this, kCopyAction, [&objects] { CopyObjectsToClipboard(objects); });
  }

  // Copies the selected objects and removes them from the document as one undo step. Nothing is
  // removed when the copy failed.
  void CutObjects() {
    const std::vector<TSlideShowObject*> picked = SelectedObjects();
    if (!CopyObjects(picked)) return;
    ChangeObjects(kCutAction, [this, &picked] {
      RemoveObjectsAsOneStep(show_, picked);
      return std::vector<TSlideShowObject*>{};
    });
  }

  // Inserts the objects on the desktop's clipboard after the current object, in its list (appended
  // to the document when the list is empty), as one undo step; they are selected then.
  void PasteObjects() {
    bool hasObjects = false;
    if (!RunGuarded(this, kPasteAction, [&hasObjects] {
          const Ref<IClipboard> clipboard = GetClipboard();
          hasObjects = clipboard && clipboard->HasFormat(kSlideShowObjectListFormat);
        }) ||
        !hasObjects)
      return;
    const int row = list_->currentRow();
    TSlideShowObject* at = row >= 0 && static_cast<std::size_t>(row) < objects_.size()
                               ? objects_[static_cast<std::size_t>(row)]
                               : nullptr;
    ChangeObjects(kPasteAction, [this, at] { return PasteObjectsAfter(show_, at); });
  }

  // Moves the selected objects of the current object's list one place up or Down in it, as one
  // undo step; the others (in other lists) stay. Nothing at the list's edge.
  void MoveObjects(bool down) {
    const int row = list_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= objects_.size()) return;
    TObjectMove move = PlanObjectMove(*objects_[static_cast<std::size_t>(row)], SelectedObjects(), down);
    if (!move.List) return;
    ChangeObjects(kMoveAction, [move] {
      MoveObjectsAsOneStep(move);
      return move.Objects;
    });
  }

  // Runs Change, which inserts, removes or moves objects of the document, with the designer closed
  // (the object designed may go). Afterwards the list shows the objects anew with the objects Change
  // answers selected, else the object designed before when it is still there (or back), else the one
  // now at its row; the first selected one's designer opens.
  void ChangeObjects(const char* what, const std::function<std::vector<TSlideShowObject*>()>& change) {
    const bool designed = row_ < objects_.size();
    const TGUID guid = designed ? objects_[row_]->GetItemGUID() : TGUID{};
    const std::size_t oldRow = designed ? row_ : 0;
    if (const Ref<IHasPreviewEditor> open = QueryAs<IHasPreviewEditor>(view_->GetObject())) open->ClosePreviewEditor();
    DropPages();
    view_->SetEditor(nullptr, nullptr);
    edit_ = {};
    row_ = objects_.size();
    std::vector<TSlideShowObject*> chosen;
    RunGuarded(this, what, [&] { chosen = change(); });
    objects_ = ListedObjects(show_);
    std::vector<int> rows;
    for (TSlideShowObject* obj : chosen)
      if (const auto at = std::find(objects_.begin(), objects_.end(), obj); at != objects_.end())
        rows.push_back(static_cast<int>(at - objects_.begin()));
    if (rows.empty() && designed)
      for (std::size_t i = 0; i < objects_.size() && rows.empty(); ++i)
        if (objects_[i]->GetItemGUID() == guid) rows.push_back(static_cast<int>(i));
    if (rows.empty() && !objects_.empty()) rows.push_back(static_cast<int>(std::min(oldRow, objects_.size() - 1)));
    FillList(rows.empty() ? -1 : rows.front(), rows);
    RunGuarded(this, kOpenAction, [this, &rows] {
      if (!rows.empty()) OpenDesigner(static_cast<std::size_t>(rows.front()));
    });
    view_->Render();
  }

  // The property pages of the object designed: a panel per page in the property editor, each with
  // the page's frame (made by its class name). A change on a page that passes its checks goes into
  // the object at once (with its undo step) and the view shows it.
  void ShowPages() {
    if (row_ >= objects_.size()) return;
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
    int widest = 0;
    for (std::size_t i = 0; i < frames_.size() && i < static_cast<std::size_t>(panels.size()); ++i) {
      QWidget* widget = frames_[i].Frame->GetWidget(panels[static_cast<qsizetype>(i)]);
      widget->setGeometry(panels[static_cast<qsizetype>(i)]->rect());
      widget->show();
      widest = std::max({widest, widget->sizeHint().width(), widget->minimumSizeHint().width()});
    }
    // The pages are as wide as the widest needs (its labels and columns whole), beside the scroll bar.
    const int scrollBar = pages_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    pages_->setMinimumWidth(std::max(kPanelWidth, widest + scrollBar + 4));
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

  // The pages show what the document holds after an undo in the view or a change by the designer:
  // they are made anew over the objects, scrolled where they were.
  void PagesFollowDocument() {
    edit_ = {};
    auto* scroll = pages_->findChild<QScrollArea*>();
    const int at = scroll ? scroll->verticalScrollBar()->value() : 0;
    RunGuarded(this, kPageAction, [this] {
      DropPages();
      ShowPages();
    });
    // The pages' height is known once the toolkit has laid them out.
    if (scroll)
      QTimer::singleShot(0, this, [this, at] {
        if (auto* still = pages_->findChild<QScrollArea*>()) still->verticalScrollBar()->setValue(at);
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
  std::function<void(const std::string&)> complain_;
  std::string saved_;
  bool unsaved_ = false;
  // The pictures already named on standard error.
  std::set<std::string> notShown_;
  std::unique_ptr<TPanelWheelGuard> wheelGuard_;
  std::unique_ptr<TDocumentUndoKeys> undoKeys_;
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
                           const std::string& fileName, int width, int height, std::string& error,
                           const std::function<void(const std::string&)>& complain, int grid) {
  TSlideShowObject* object = index < objects.size() ? DesignedObject(objects[index]) : nullptr;
  const Ref<IHasPreviewEditor> has = object ? QueryAs<IHasPreviewEditor>(object) : nullptr;
  const Ref<IVisualDesignHelper> editor = has ? has->GetPreviewEditor() : nullptr;
  if (!editor) {
    error = "object " + std::to_string(index) + " has no layout designer";
    return 1;
  }
  std::unique_ptr<QApplication> app;
  static char name[] = "qvstool";
  static char* argv[] = {name, nullptr};
  static TToolkitArguments arguments(1, argv);
  if (!QApplication::instance()) {
    if (error = WindowDisplayProblem(); !error.empty()) return 1;
    // In a Wayland session without the toolkit's Wayland platform, its X11 one (ToolkitPlatform.h).
    app = std::make_unique<QApplication>(arguments.Count(), arguments.Values());
    // The dialogs of the toolkit (the file dialog, the standard buttons) speak the program's language.
    InstallToolkitTexts();
  }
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
  // A copy pasted into the document it came from takes a GUID of its own.
  const bool unique = show.GetEnsureUniqueGUIDs();
  show.SetEnsureUniqueGUIDs(true);
  {
    // The pictures the window shows are decoded on a thread of their own: this thread never waits for
    // a decode, and the view shows a picture when it arrives.
    // (The window hears of an arrival through the application object, which outlives it: a decode
    // may be done before the window is complete.)
    TBackgroundPictureDecoder decoder;
    const auto shown = std::make_shared<TPreviewEditorWindow*>(nullptr);
    decoder.SetOnArrived([shown] {
      QMetaObject::invokeMethod(qApp, [shown] {
        if (*shown) (*shown)->PictureArrived();
      }, Qt::QueuedConnection);
    });
    const TPictureDecodeSourceScope decodes(&decoder);
    TPreviewEditorWindow window(show, objects, index, editor, fileName, width, height, grid, complain);
    *shown = &window;
    window.show();
    result = QApplication::exec();
    decoder.SetOnArrived(nullptr);
    *shown = nullptr;
    last = window.GetObject();
    if (result == 0 && window.LeftUnsaved()) result = 2;
  }
  show.SetEnsureUniqueGUIDs(unique);
  if (const Ref<IHasPreviewEditor> open = QueryAs<IHasPreviewEditor>(last)) open->ClosePreviewEditor();
  FreeVisualDesignManualTypeIn();
  if (registerFrames) UnregisterTextPropertyFrames();
  if (registerMediaFrames) UnregisterMediaPropertyFrames();
  if (registerHints) {
    // A balloon still on screen goes with the window.
    CloseAllBalloons();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UnregisterWindowNotifyHints();
  }
  RemoveWidgetTranslator();
  if (app) RemoveToolkitTexts();
  SetClipboard(nullptr);
  // The window is gone; a decode it left under way was cancelled and ends before the caller takes
  // down the file access and the decoders it uses.
  TBackgroundPictureDecoder::EndHandedOverDecodes();
  return result == 0 || result == 2 ? result : 1;
}

}  // namespace ost
