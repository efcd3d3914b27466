/*
 * The toolkit host of a TBaseMultiPropEditor. The editor asks the host to clear its parts and add
 * parts in order. Each view part becomes a TViewPanel that the view's sheet embeds its control
 * into, and each splitter part becomes a bar that resizes the part added just before it. All parts
 * sit in one content widget inside a scroll area. Arrange docks the parts the way an alignment
 * layout would, each taking its slice of the space the earlier parts left, and it runs again
 * whenever a part is placed, sized by its view, dragged, or the content is resized.
 */
#include "editing/ui/MultiPropEditorWidget.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace ost {

namespace {

constexpr int kNoLimit = QWIDGETSIZE_MAX;

// The window of one view: a framed panel the view's sheet embeds its control into.
class TViewPanel : public QFrame, public IPropertyViewHost {
 public:
  TViewPanel(QWidget* parent, TAlign align) : QFrame(parent), align_(align) {
    setFrameShape(QFrame::NoFrame);
    setLineWidth(1);
  }

  // GetClientRect is in the panel's own coordinates. GetBounds is in the parent's, as left, top,
  // right and bottom, with right = x + width.
  TWindowHandle GetWindow() override { return static_cast<QWidget*>(this); }
  TRect GetClientRect() override { return {0, 0, width(), height()}; }
  TAlign GetAlign() override { return align_; }
  void SetBounds(const TRect& bounds) override {
    setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    if (OnSized) OnSized();
  }
  TRect GetBounds() override { return {x(), y(), x() + width(), y() + height()}; }
  // Because the panel is the timer's context object, a posted call is dropped if the panel is
  // deleted before the event loop reaches it.
  void Post(std::function<void()> call) override { QTimer::singleShot(0, this, std::move(call)); }
  void Invalidate() override { update(); }
  // The control is reparented into the panel and made to fill it; resizeEvent then keeps it
  // filling the panel as the panel changes size.
  void FitEmbeddedControl(TWindowHandle control) override {
    auto* widget = static_cast<QWidget*>(control);
    if (!widget) return;
    widget->setParent(this);
    widget->setGeometry(rect());
    widget->setAutoFillBackground(false);
    widget->show();
  }
  // The panel's size was set by its view (its sheet's preferred size).
  std::function<void()> OnSized;

 protected:
  // Every child widget is stretched over the whole panel, not only the embedded control.
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    for (QObject* child : children())
      if (auto* widget = qobject_cast<QWidget*>(child)) widget->setGeometry(rect());
  }

 private:
  TAlign align_;
};

class TMultiPropEditorWidget;

// A 4-pixel bar that resizes the panel before it.
class TSplitterBar : public QFrame {
 public:
  TSplitterBar(QWidget* parent, TAlign align, std::function<void(int delta)> drag)
      : QFrame(parent), align_(align), drag_(std::move(drag)) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setCursor(align == alLeft || align == alRight ? Qt::SplitHCursor : Qt::SplitVCursor);
  }

 protected:
  // The press only records the starting point. Each move measures from the previous point, so the
  // drag reports steps as they happen, not a total.
  void mousePressEvent(QMouseEvent* event) override { last_ = event->globalPosition().toPoint(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint now = event->globalPosition().toPoint();
    // Example: for a right-aligned panel, moving the bar from x 300 to x 290 gives delta -10, and
    // drag receives +10, so the panel grows by 10.
    const int delta = (align_ == alLeft || align_ == alRight) ? now.x() - last_.x() : now.y() - last_.y();
    last_ = now;
    // A bottom or right panel grows when the bar moves towards the middle.
    if (drag_) drag_(align_ == alBottom || align_ == alRight ? -delta : delta);
  }

 private:
  TAlign align_;
  std::function<void(int)> drag_;
  QPoint last_;
};

struct TPlaced {
  QPointer<QWidget> Widget;
  TMultiPropEditorPart Part;
};

class TMultiPropEditorWidget : public QWidget, public IMultiPropEditorHost {
 public:
  // editor_ is built with this widget as its host, so the editor's calls come back through
  // ClearParts, AddPart and ShowFrame.
  explicit TMultiPropEditorWidget(QWidget* parent) : QWidget(parent), editor_(this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Panel_Client"));
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(client);
    scroll_->setObjectName(QStringLiteral("ScrollBox1"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The scroll area resizes content_ to its viewport, but never below the minimum height that
    // Arrange sets; beyond that the content scrolls.
    content_ = new TContent(this);
    scroll_->setWidget(content_);
    clientLayout->addWidget(scroll_);
    layout->addWidget(client);
    resize(295, 173);
  }
  // The views let go of their sheets before the panels go.
  ~TMultiPropEditorWidget() override { editor_.ClearViews(); }

  TBaseMultiPropEditor& Editor() { return editor_; }

  void ClearParts() override {
    // The QPointer reads null for a widget that was already destroyed, and deleting null does
    // nothing.
    for (TPlaced& placed : parts_) delete placed.Widget.data();
    parts_.clear();
  }

  IPropertyViewHost* AddPart(const TMultiPropEditorPart& part) override {
    if (part.Kind == TMultiPropEditorPart::Splitter) {
      // The bar resizes the part added just before it, whether that part is a view or a splitter;
      // a bar added first points at index 0, its own slot.
      const std::size_t panel = parts_.empty() ? 0 : parts_.size() - 1;
      auto* bar = new TSplitterBar(content_, part.Align, [this, panel](int delta) { Resize(panel, delta); });
      bar->setObjectName(QStringLiteral("Splitter"));
      Place(bar, part);
      return nullptr;
    }
    auto* panel = new TViewPanel(content_, part.Align);
    panel->setObjectName(QStringLiteral("PropertyView"));
    const TSizeConstraints& c = part.Constraints;
    panel->setMinimumSize(c.MinWidth, c.MinHeight);
    // A maximum of 0 or less in the constraints means no limit.
    panel->setMaximumSize(c.MaxWidth > 0 ? c.MaxWidth : kNoLimit, c.MaxHeight > 0 ? c.MaxHeight : kNoLimit);
    const std::size_t index = parts_.size();
    // The index stays valid because parts_ only grows until ClearParts empties it. The view's
    // chosen size replaces the part's stored Width and Height, so later arranging keeps that size.
    panel->OnSized = [this, index, panel] {
      parts_[index].Part.Width = panel->width();
      parts_[index].Part.Height = panel->height();
      Arrange();
    };
    Place(panel, part);
    return panel;
  }

  void ShowFrame() override { show(); }

  // Docks the parts in order into the content's rectangle, as the toolkit-free plan has them. The
  // content is at least as high as the panels stacked at its top and bottom need, so that the box
  // scrolls to those that do not fit instead of cutting them off.
  void Arrange() {
    // Example: top panels 100 and 80 high give a stacked height of 180; with a viewport 150 high,
    // the content stays 180 and scrolls. Left, right and client parts add nothing here.
    int stacked = 0;
    for (const TPlaced& placed : parts_) {
      QWidget* widget = placed.Widget;
      const TMultiPropEditorPart& part = placed.Part;
      if (!widget || (part.Align != alTop && part.Align != alBottom)) continue;
      stacked += std::clamp(part.AutoSize ? widget->sizeHint().height() : part.Height, widget->minimumHeight(),
                            widget->maximumHeight());
    }
    // Setting the minimum only on a change avoids a layout pass whose resize would call Arrange
    // again to no purpose.
    if (content_->minimumHeight() != stacked) content_->setMinimumHeight(stacked);
    QRect free = content_->rect();
    for (TPlaced& placed : parts_) {
      QWidget* widget = placed.Widget;
      if (!widget) continue;
      const TMultiPropEditorPart& part = placed.Part;
      const int w = std::clamp(part.AutoSize ? widget->sizeHint().width() : part.Width, widget->minimumWidth(),
                               widget->maximumWidth());
      const int h = std::clamp(part.AutoSize ? widget->sizeHint().height() : part.Height, widget->minimumHeight(),
                               widget->maximumHeight());
      switch (part.Align) {
        case alTop:
          widget->setGeometry(free.left(), free.top(), free.width(), h);
          free.setTop(free.top() + h);
          break;
        case alBottom:
          // QRect's bottom is inclusive. Example: free rows 0 to 199 and h 50 place the panel at y
          // 150, and the free bottom becomes 149.
          widget->setGeometry(free.left(), free.bottom() + 1 - h, free.width(), h);
          free.setBottom(free.bottom() - h);
          break;
        case alLeft:
          widget->setGeometry(free.left(), free.top(), w, free.height());
          free.setLeft(free.left() + w);
          break;
        case alRight:
          widget->setGeometry(free.right() + 1 - w, free.top(), w, free.height());
          free.setRight(free.right() - w);
          break;
        case alClient: widget->setGeometry(free); break;
        case alNone:
        // These parts are only resized; they keep their position, and they take nothing from the
        // free rectangle.
        case alCustom: widget->resize(w, h); break;
      }
    }
  }

 private:
  class TContent : public QWidget {
   public:
    explicit TContent(TMultiPropEditorWidget* owner) : owner_(owner) {}

   protected:
    // Any size change of the content, whether from the scroll area or from a new minimum height,
    // docks the parts anew.
    void resizeEvent(QResizeEvent* event) override {
      QWidget::resizeEvent(event);
      owner_->Arrange();
    }

   private:
    TMultiPropEditorWidget* owner_;
  };

  void Place(QWidget* widget, const TMultiPropEditorPart& part) {
    parts_.push_back({widget, part});
    widget->show();
    Arrange();
  }

  void Resize(std::size_t panel, int delta) {
    // A dragged size never goes below 0. Arrange then clamps it again between the widget's minimum
    // and maximum, while the stored value can lie outside those bounds.
    if (panel >= parts_.size()) return;
    TMultiPropEditorPart& part = parts_[panel].Part;
    if (part.Align == alLeft || part.Align == alRight)
      part.Width = std::max(0, part.Width + delta);
    else
      part.Height = std::max(0, part.Height + delta);
    Arrange();
  }

  // The parts before the editor: the editor goes first and clears them.
  std::vector<TPlaced> parts_;
  QScrollArea* scroll_ = nullptr;
  TContent* content_ = nullptr;
  TBaseMultiPropEditor editor_;
};

}  // namespace

QWidget* CreateMultiPropEditorWidget(QWidget* parent, const char* objectName) {
  auto* widget = new TMultiPropEditorWidget(parent);
  widget->setObjectName(QString::fromLatin1(objectName));
  return widget;
}

TBaseMultiPropEditor* MultiPropEditorOf(QWidget* widget) {
  // Answers nullptr for any widget that CreateMultiPropEditorWidget did not make.
  auto* editor = dynamic_cast<TMultiPropEditorWidget*>(widget);
  return editor ? &editor->Editor() : nullptr;
}

}  // namespace ost
