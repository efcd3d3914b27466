#include "platform/ui/BalloonWindow.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ost {

namespace {

// The balloon's window: reports a click anywhere but on its close button.
class TBalloonFrame : public QFrame {
 public:
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
    QFrame::mouseReleaseEvent(event);
  }
};

}  // namespace

TPoint PlaceBalloon(TPoint point, TSize size, std::uint8_t placement, TRect screen) {
  // Automatic: left and up of the point when there is room (a tray at the bottom right), else the
  // side that has room.
  if (placement == 0 || placement > 4) {
    const bool left = point.X - size.cx >= screen.Left;
    const bool up = point.Y - size.cy >= screen.Top;
    placement = left ? (up ? 1 : 2) : (up ? 3 : 4);
  }
  const bool left = placement == 1 || placement == 2;
  const bool up = placement == 1 || placement == 3;
  TPoint corner{left ? point.X - size.cx : point.X, up ? point.Y - size.cy : point.Y};
  corner.X = std::clamp(corner.X, screen.Left, std::max(screen.Left, screen.Right - size.cx));
  corner.Y = std::clamp(corner.Y, screen.Top, std::max(screen.Top, screen.Bottom - size.cy));
  return corner;
}

struct TBalloonWindow::TImpl {
  QPointer<TBalloonFrame> Frame;
  std::function<void()> OnClosed;

  void Closed() {
    if (Frame) {
      Frame->hide();
      Frame->deleteLater();
      Frame.clear();
    }
    if (std::function<void()> closed = std::exchange(OnClosed, nullptr)) closed();
  }
};

TBalloonWindow::TBalloonWindow() : impl_(std::make_shared<TImpl>()) {}

TBalloonWindow::~TBalloonWindow() {
  impl_->OnClosed = nullptr;
  if (impl_->Frame) impl_->Frame->deleteLater();
}

void TBalloonWindow::Show(const TBalloonWindowParams& params, std::function<void()> onClick,
                          std::function<void()> onClosed) {
  Cancel();
  if (!QApplication::instance()) {
    if (onClosed) onClosed();
    return;
  }
  auto* frame = new TBalloonFrame;
  frame->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  frame->setAttribute(Qt::WA_ShowWithoutActivating);
  frame->setFrameShape(QFrame::Box);
  frame->setStyleSheet("QFrame { background: #ffffe1; color: black; }");
  frame->OnClick = std::move(onClick);
  auto* layout = new QVBoxLayout(frame);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(QString::fromStdString(params.Title));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  head->addWidget(title, 1);
  const std::weak_ptr<TImpl> impl = impl_;
  if (params.ShowCloseButton) {
    auto* close = new QToolButton;
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, frame, [impl] {
      if (const std::shared_ptr<TImpl> alive = impl.lock()) alive->Closed();
    });
    head->addWidget(close);
  }
  layout->addLayout(head);
  auto* text = new QLabel(QString::fromStdString(params.Text));
  text->setWordWrap(true);
  text->setMaximumWidth(360);
  layout->addWidget(text);
  frame->adjustSize();

  QRect area(0, 0, 1 << 15, 1 << 15);
  if (QScreen* screen = QGuiApplication::screenAt(QPoint(params.Position.X, params.Position.Y)))
    area = screen->availableGeometry();
  else if (QScreen* primary = QGuiApplication::primaryScreen())
    area = primary->availableGeometry();
  const TPoint corner = PlaceBalloon(params.Position, {frame->width(), frame->height()}, params.Placement,
                                     {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
  frame->move(corner.X, corner.Y);
  impl_->Frame = frame;
  impl_->OnClosed = std::move(onClosed);
  QTimer::singleShot(std::max(0, params.DisplayTime), frame, [impl] {
    if (const std::shared_ptr<TImpl> alive = impl.lock()) alive->Closed();
  });
  frame->show();
}

void TBalloonWindow::Cancel() {
  if (impl_->Frame || impl_->OnClosed) impl_->Closed();
}

}  // namespace ost
