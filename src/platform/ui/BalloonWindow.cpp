/*
 * Shows balloon windows with Qt. Show builds a frameless, always-on-top frame holding an optional
 * picture, a bold title, an optional close button and wrapped text. It places the frame at the
 * point with PlaceBalloon, shifts it off the balloons already on screen with BesideBalloons, and
 * records it in a static list. The frame's timer, close button and OnCancel reach TImpl only
 * through weak pointers. Whichever of them closes the balloon first runs Closed, which hides and
 * deletes the frame and runs OnClosed once. CloseAllBalloons closes each listed frame through its
 * OnCancel.
 */
#include "platform/ui/BalloonWindow.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace ost {

namespace {

// The balloon's window: reports a click anywhere but on its close button.
class TBalloonFrame : public QFrame {
 public:
  std::function<void()> OnClick;
  // Closes the balloon as its close button does.
  std::function<void()> OnCancel;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only the left button reports a click; the base handler still runs for every button.
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
    QFrame::mouseReleaseEvent(event);
  }
};

// The balloons on screen, oldest first: a new one stands beside them.
std::vector<QPointer<TBalloonFrame>>& FramesOnScreen() {
  static std::vector<QPointer<TBalloonFrame>> frames;
  // The list is pruned on every access: frames already deleted (null QPointer) or hidden by Closed
  // drop out, so callers iterating it may dereference each entry.
  std::erase_if(frames, [](const QPointer<TBalloonFrame>& f) { return !f || !f->isVisible(); });
  return frames;
}

}  // namespace

TWindowPicture StandardWarningPicture(int size) {
  TWindowPicture picture;
  if (!QApplication::instance() || size <= 0) return picture;
  const QImage image = QApplication::style()
                           ->standardIcon(QStyle::SP_MessageBoxWarning)
                           .pixmap(size, size)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return picture;
  picture.Width = image.width();
  picture.Height = image.height();
  // The picture holds one 32-bit ARGB value per pixel; rows are copied one at a time, each row's
  // width of values, into this reserved buffer.
  picture.Pixels.reserve(std::size_t(picture.Width) * std::size_t(picture.Height));
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    picture.Pixels.insert(picture.Pixels.end(), line, line + image.width());
  }
  return picture;
}

TRect BesideBalloons(TRect placed, const std::vector<TRect>& shown, bool upward, TRect screen) {
  TRect moved = placed;
  // Every move passes one balloon for good, so this ends after as many moves as there are balloons.
  for (std::size_t pass = 0; pass <= shown.size(); ++pass) {
    const auto covered = std::find_if(shown.begin(), shown.end(),
                                      [&moved](const TRect& r) { return !IntersectRect(moved, r).IsEmpty(); });
    if (covered == shown.end()) return moved;
    const std::int32_t height = moved.Height();
    // Example: moving upward, a 100-high rect that overlaps a balloon with Top 500 becomes Top
    // 400, Bottom 500; the next pass checks it against the others.
    moved.Top = upward ? covered->Top - height : covered->Bottom;
    moved.Bottom = moved.Top + height;
    // When a move would leave the screen, the search gives up and the original place is kept,
    // overlap and all.
    if (moved.Top < screen.Top || moved.Bottom > screen.Bottom) return placed;
  }
  return placed;
}

TPoint PlaceBalloon(TPoint point, TSize size, std::uint8_t placement, TRect screen) {
  // Automatic: left and up of the point when there is room (a tray at the bottom right), else the
  // side that has room.
  if (placement == 0 || placement > 4) {
    const bool left = point.X - size.cx >= screen.Left;
    const bool up = point.Y - size.cy >= screen.Top;
    // Example: point (1900, 1060), size 300x80, screen 0..1920 by 0..1080: both fit, so placement
    // 1 and the corner is (1600, 980).
    placement = left ? (up ? 1 : 2) : (up ? 3 : 4);
  }
  const bool left = placement == 1 || placement == 2;
  const bool up = placement == 1 || placement == 3;
  TPoint corner{left ? point.X - size.cx : point.X, up ? point.Y - size.cy : point.Y};
  // The max keeps the upper bound at least Left, so a balloon wider than the screen is pinned to
  // its left edge.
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
    // OnClosed is cleared before it runs, so a Cancel or Closed reached from inside the callback
    // does not run it twice.
    if (std::function<void()> closed = std::exchange(OnClosed, nullptr)) closed();
  }
};

TBalloonWindow::TBalloonWindow() : impl_(std::make_shared<TImpl>()) {}

TBalloonWindow::~TBalloonWindow() {
  // The owner is gone, so its OnClosed must not run; the frame is deleted later, not at once.
  impl_->OnClosed = nullptr;
  if (impl_->Frame) impl_->Frame->deleteLater();
}

void TBalloonWindow::Show(const TBalloonWindowParams& params, std::function<void()> onClick,
                          std::function<void()> onClosed) {
  // Any balloon this object still shows is closed first, reporting its own OnClosed.
  Cancel();
  if (!QApplication::instance()) {
    // Without a Qt application nothing can be shown, so the closing is reported at once.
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
  auto* body = new QHBoxLayout;
  if (!params.Image.Empty()) {
    const QImage image(reinterpret_cast<const uchar*>(params.Image.Pixels.data()), params.Image.Width,
                       params.Image.Height, params.Image.Width * 4, QImage::Format_ARGB32);
    auto* picture = new QLabel;
    // The QImage only wraps the params' pixel buffer; copy() gives the pixmap data of its own.
    picture->setPixmap(QPixmap::fromImage(image.copy()));
    picture->setAlignment(Qt::AlignTop);
    body->addWidget(picture);
  }
  auto* column = new QVBoxLayout;
  body->addLayout(column, 1);
  layout->addLayout(body);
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
  column->addLayout(head);
  auto* text = new QLabel(QString::fromStdString(params.Text));
  text->setWordWrap(true);
  text->setMaximumWidth(360);
  column->addWidget(text);
  frame->adjustSize();

  // When no screen is known, a 32768-pixel square stands for the screen.
  QRect area(0, 0, 1 << 15, 1 << 15);
  if (QScreen* screen = QGuiApplication::screenAt(QPoint(params.Position.X, params.Position.Y)))
    area = screen->availableGeometry();
  else if (QScreen* primary = QGuiApplication::primaryScreen())
    area = primary->availableGeometry();
  const TPoint corner = PlaceBalloon(params.Position, {frame->width(), frame->height()}, params.Placement,
                                     {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
  std::vector<TRect> shown;
  for (const QPointer<TBalloonFrame>& other : FramesOnScreen()) {
    const QRect r = other->frameGeometry();
    shown.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  }
  const TRect beside = BesideBalloons({corner.X, corner.Y, corner.X + frame->width(), corner.Y + frame->height()},
                                      shown, corner.Y < params.Position.Y,
                                      {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
  frame->move(beside.Left, beside.Top);
  // The window system's name of the balloon (what a screen reader or a window list calls it): its
  // title, or its text when it has none (a field's range message).
  frame->setWindowTitle(QString::fromStdString(params.Title.empty() ? params.Text : params.Title));
  impl_->Frame = frame;
  impl_->OnClosed = std::move(onClosed);
  if (params.DisplayTime >= 0)
    QTimer::singleShot(params.DisplayTime, frame, [impl] {
      if (const std::shared_ptr<TImpl> alive = impl.lock()) alive->Closed();
    });
  frame->OnCancel = [impl] {
    if (const std::shared_ptr<TImpl> alive = impl.lock()) alive->Closed();
  };
  frame->show();
  FramesOnScreen().push_back(frame);
}

void CloseAllBalloons() {
  // The list is copied because each OnCancel hides a frame, and the next FramesOnScreen call would
  // erase it from the vector being walked.
  const std::vector<QPointer<TBalloonFrame>> frames = FramesOnScreen();
  for (const QPointer<TBalloonFrame>& frame : frames)
    if (frame && frame->OnCancel) frame->OnCancel();
}

void TBalloonWindow::Cancel() {
  // Closed runs only while a frame is held or a callback is pending; otherwise Cancel does
  // nothing.
  if (impl_->Frame || impl_->OnClosed) impl_->Closed();
}

}  // namespace ost
