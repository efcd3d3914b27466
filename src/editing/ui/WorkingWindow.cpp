#include "editing/ui/WorkingWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace ost {

namespace {

class TQtWorkingWindow : public IWorkingWindow {
 public:
  TQtWorkingWindow() {
    window_.setObjectName(QStringLiteral("TImWorkingForm"));
    window_.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    window_.setFrameShape(QFrame::Box);
    window_.setStyleSheet(QStringLiteral("#TImWorkingForm { background: white; }"));
    auto* layout = new QVBoxLayout(&window_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    animator_ = new QLabel(&window_);
    animator_->setObjectName(QStringLiteral("Animator"));
    animator_->setAlignment(Qt::AlignCenter);
    animator_->setMinimumSize(kWorkingAnimatorSize.cx, kWorkingAnimatorSize.cy);
    animator_->setText(QString::fromUtf8(kWorkingWindowText));
    caption_ = new QLabel(&window_);
    caption_->setObjectName(QStringLiteral("CaptionLabel"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->hide();
    layout->addWidget(animator_);
    layout->addWidget(caption_);
  }
  ~TQtWorkingWindow() override {
    timer_.stop();
    window_.hide();
  }

  bool LoadAnimation(const std::string& fileName) override {
    auto movie = std::make_unique<QMovie>(QString::fromStdString(fileName));
    if (!movie->isValid() || movie->frameCount() == 0) return false;
    // Frames are stepped by our timer, not by the movie's own.
    movie->setCacheMode(QMovie::CacheAll);
    movie->jumpToFrame(0);
    movie_ = std::move(movie);
    animator_->setText({});
    animator_->setPixmap(movie_->currentPixmap());
    return true;
  }

  void SetCaption(const std::string& text) override {
    caption_->setText(QString::fromStdString(text));
    caption_->setVisible(!text.empty());
    window_.adjustSize();
    // A placed window keeps its place for its new size (centred stays centred).
    if (placed_) Place(placeRect_, placement_);
  }

  void Place(const TRect& rect, std::uint8_t placement) override {
    window_.adjustSize();
    const QRect frame = window_.frameGeometry();
    TRect bounds{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    if (placement >= 1 && placement <= 5) {
      bounds = PlaceControl(rect, placement, bounds);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // The tray program has no visible main window: the screen's centre.
      const QRect area = screen->availableGeometry();
      bounds = PlaceControl({area.left(), area.top(), area.right() + 1, area.bottom() + 1}, 1, bounds);
    }
    window_.move(bounds.Left, bounds.Top);
    placed_ = true;
    placeRect_ = rect;
    placement_ = placement;
  }

  void Show() override {
    window_.show();
    window_.raise();
  }

  void AdvanceFrame() override {
    if (!movie_) return;
    const int next = movie_->currentFrameNumber() + 1;
    if (!movie_->jumpToFrame(next < movie_->frameCount() ? next : 0)) movie_->jumpToFrame(0);
    animator_->setPixmap(movie_->currentPixmap());
  }

  void StartTimer(std::int32_t intervalMs, std::function<void()> tick) override {
    timer_.stop();
    QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
    QObject::connect(&timer_, &QTimer::timeout, &window_, std::move(tick));
    timer_.start(intervalMs);
  }

  void ProcessEvents() override { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

  QFrame& Window() { return window_; }

 private:
  QFrame window_;
  QLabel* animator_ = nullptr;
  QLabel* caption_ = nullptr;
  std::unique_ptr<QMovie> movie_;
  QTimer timer_;
  bool placed_ = false;
  TRect placeRect_;
  std::uint8_t placement_ = 0;
};

}  // namespace

std::unique_ptr<IWorkingWindow> CreateWorkingWindow() { return std::make_unique<TQtWorkingWindow>(); }

void InstallWorkingWindows() { SetWorkingWindowFactory(&CreateWorkingWindow); }
void RemoveWorkingWindows() { SetWorkingWindowFactory(nullptr); }

}  // namespace ost
