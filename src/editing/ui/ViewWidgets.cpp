#include "editing/ui/ViewWidgets.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/ui/WexoBitBtnWidget.h"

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
    ArmCloseLink();
    QObject::connect(close, &QPushButton::clicked, this, [this] { controls_.CloseButtonClick(); });
    QObject::connect(this, &QDockWidget::topLevelChanged, this,
                     [this](bool floating) { UpdateFloatingControls(panel_, &controls_, floating); });
    Apply();
  }

  TViewDockPanel& Panel() { return panel_; }
  TFloatingViewControls& Controls() { return controls_; }

 protected:
  void showEvent(QShowEvent* event) override {
    QDockWidget::showEvent(event);
    // A panel shown again can be closed again.
    ArmCloseLink();
  }

 private:
  void ArmCloseLink() {
    controls_.CloseLink = [this] { close(); };
  }

  // The panel's state onto the widgets: where it may dock, whether the controls show, the toggle.
  void Apply() {
    setAllowedAreas(panel_.AllowedDockingKinds != 0 ? Qt::AllDockWidgetAreas : Qt::NoDockWidgetArea);
    floatingControls_->setVisible(panel_.Floating);
    TWexoBitBtn* button = WexoBitBtnOf(dockButton_);
    button->Caption = controls_.AllowDockButton.Caption;
    button->SetDown(controls_.AllowDockButton.GetDown());
    dockButton_->update();
  }

  TViewDockPanel panel_;
  TFloatingViewControls controls_;
  QWidget* floatingControls_ = nullptr;
  QWidget* dockButton_ = nullptr;
};

}  // namespace

QDockWidget* CreateViewDockPanel(QWidget* parent, const char* objectName, TView* view, QWidget* viewWidget) {
  auto* panel = new TViewDockPanelWidget(parent, view, viewWidget);
  panel->setObjectName(QString::fromLatin1(objectName));
  return panel;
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
