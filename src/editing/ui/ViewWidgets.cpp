#include "editing/ui/ViewWidgets.h"

#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMoveEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "editing/VisualDesignHelperInt.h"
#include "editing/ui/DesignShiftState.h"
#include "editing/ui/PropertySheetTools.h"
#include "editing/ui/WexoBitBtnWidget.h"
#include "platform/Localizer.h"

namespace ost {

namespace {

class TViewDockPanelWidget : public QDockWidget {
 public:
  TViewDockPanelWidget(QWidget* parent, TView* view, QWidget* viewWidget) : QDockWidget(parent), controls_(panel_) {
    panel_.View = view;
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    floatingControls_ = new QWidget(content);
    floatingControls_->setObjectName(QStringLiteral("TfraFloatingViewControls"));
    auto* row = new QHBoxLayout(floatingControls_);
    row->setContentsMargins(3, 3, 3, 3);
    dockButton_ = CreateWexoBitBtnWidget(floatingControls_, "AllowDockButton");
    // At least its designed size: the caption is set after the layout first asked for a size.
    dockButton_->setMinimumSize(62, 25);
    dockButton_->setToolTip(QString::fromUtf8(kDockableHint));
    TWexoBitBtn* button = WexoBitBtnOf(dockButton_);
    button->ActAsCheckBtn = true;
    // The widget's button latches itself; the panel follows its state.
    button->OnClick = [this] {
      controls_.SetDockingAllowed(!WexoBitBtnOf(dockButton_)->GetDown());
      Apply();
    };
    auto* close = new QPushButton(QString::fromUtf8(kCloseViewCaption), floatingControls_);
    close->setObjectName(QStringLiteral("ButtonClose"));
    row->addWidget(dockButton_);
    row->addStretch(1);
    row->addWidget(close);
    layout->addWidget(floatingControls_);
    if (viewWidget) layout->addWidget(viewWidget, 1);
    setWidget(content);

    controls_.OnUpdateFloatingControls = [this] { Apply(); };
    // The toggle paints its caption itself, where the windows' translator does not reach it: a
    // language switch shows it anew.
    languageListener_ = AddLanguageListener([this] { ShowDockCaption(); });
    ArmCloseLink();
    QObject::connect(close, &QPushButton::clicked, this, [this] { controls_.CloseButtonClick(); });
    QObject::connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
      // A pinned panel docks by no road: one the toolkit still took floats it again at once.
      if (!floating && panel_.Floating && !controls_.IsDockingAllowed()) {
        Float();
        return;
      }
      UpdateFloatingControls(panel_, &controls_, floating);
    });
    Apply();
  }

  ~TViewDockPanelWidget() override { RemoveLanguageListener(languageListener_); }

  TViewDockPanel& Panel() { return panel_; }
  TFloatingViewControls& Controls() { return controls_; }

  void Float() {
    if (isFloating()) return;
    std::optional<TPoint> panelPos;
    if (testAttribute(Qt::WA_WState_Created) && isVisible()) {
      const QPoint global = GetControlScreenRect(this).topLeft();
      panelPos = TPoint{global.x(), global.y()};
    }
    const TPoint at = FloatPosition(floatingTopLeft_, panelPos);
    setFloating(true);
    move(at.X, at.Y);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDockWidget::showEvent(event);
    // A panel shown again can be closed again.
    ArmCloseLink();
  }

  void moveEvent(QMoveEvent* event) override {
    QDockWidget::moveEvent(event);
    if (isFloating()) floatingTopLeft_ = TPoint{pos().x(), pos().y()};
  }

  bool event(QEvent* event) override {
    // A pinned panel docks nowhere: the double click on its title, which docks a floating panel, does
    // nothing to it.
    if (event->type() == QEvent::MouseButtonDblClick && isFloating() && !controls_.IsDockingAllowed()) {
      event->accept();
      return true;
    }
    return QDockWidget::event(event);
  }

  void wheelEvent(QWheelEvent* event) override {
    const QPoint at = event->globalPosition().toPoint();
    if (ForwardMouseWheel(panel_, ShiftStateOf(event->modifiers().toInt(), event->buttons().toInt()), event->angleDelta().y(),
                          TPoint{at.x(), at.y()}))
      event->accept();
    else
      QDockWidget::wheelEvent(event);
  }

 private:
  void ArmCloseLink() {
    controls_.CloseLink = [this] { close(); };
  }

  // The panel's state onto the widgets: where it may dock, whether the controls show, the toggle.
  void Apply() {
    setAllowedAreas(panel_.AllowedDockingKinds != 0 ? Qt::AllDockWidgetAreas : Qt::NoDockWidgetArea);
    // Pinned, the float button leaves the title (it would dock the panel).
    setFeatures(controls_.IsDockingAllowed() ? features() | QDockWidget::DockWidgetFloatable
                                             : features() & ~QDockWidget::DockWidgetFloatable);
    floatingControls_->setVisible(panel_.Floating);
    ApplyBorder();
    WexoBitBtnOf(dockButton_)->SetDown(controls_.AllowDockButton.GetDown());
    ShowDockCaption();
  }

  // The toggle's caption ("Dockbar" or "Fixiert") in the current language, also as the name a screen
  // reader reads for the button.
  void ShowDockCaption() {
    TWexoBitBtn* button = WexoBitBtnOf(dockButton_);
    button->Caption = Tr(controls_.AllowDockButton.Caption);
    dockButton_->setAccessibleName(QString::fromStdString(button->Caption));
    dockButton_->updateGeometry();
    dockButton_->update();
  }

  // A floating panel that may dock is a tool window; pinned, it is an ordinary sizeable window.
  void ApplyBorder() {
    if (!isFloating()) return;
    const Qt::WindowType wanted = panel_.FloatingBorder == TFloatingBorder::Sizeable ? Qt::Window : Qt::Tool;
    if (windowType() == wanted) return;
    const bool shown = isVisible();
    const QPoint at = pos();
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | wanted);
    move(at);
    if (shown) show();
  }

  TViewDockPanel panel_;
  TFloatingViewControls controls_;
  std::optional<TPoint> floatingTopLeft_;
  QWidget* floatingControls_ = nullptr;
  QWidget* dockButton_ = nullptr;
  int languageListener_ = 0;
};

}  // namespace

QDockWidget* CreateViewDockPanel(QWidget* parent, const char* objectName, TView* view, QWidget* viewWidget) {
  auto* panel = new TViewDockPanelWidget(parent, view, viewWidget);
  panel->setObjectName(QString::fromLatin1(objectName));
  return panel;
}

void FloatViewDockPanel(QWidget* dockPanel) {
  if (auto* panel = dynamic_cast<TViewDockPanelWidget*>(dockPanel)) panel->Float();
}

TViewDockPanel* ViewDockPanelOf(QWidget* dockPanel) {
  auto* panel = dynamic_cast<TViewDockPanelWidget*>(dockPanel);
  return panel ? &panel->Panel() : nullptr;
}

TFloatingViewControls* FloatingViewControlsOf(QWidget* dockPanel) {
  auto* panel = dynamic_cast<TViewDockPanelWidget*>(dockPanel);
  return panel ? &panel->Controls() : nullptr;
}

}  // namespace ost
