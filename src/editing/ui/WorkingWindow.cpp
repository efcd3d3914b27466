/*
 * Implements IWorkingWindow as a frameless, stay-on-top tool frame with an animator label and a
 * caption label that stays hidden until it has text. The animation comes either from a movie file
 * (LoadAnimation) or from bitmaps turned into pixmaps (LoadFrames); loading one source drops the
 * other. AdvanceFrame may run on another thread: it only raises an atomic step count and queues
 * ShowStep, which maps the count onto a frame on the main thread. Place remembers its arguments,
 * so SetCaption can place the resized window again. CreateWorkingWindow makes one window, and
 * InstallWorkingWindows registers it as the factory.
 */
#include "editing/ui/WorkingWindow.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QVBoxLayout>

#include <atomic>
#include <cstring>
#include <vector>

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
    // Hidden until SetCaption gives non-empty text; until then the window shows only the animator.
    caption_->hide();
    layout->addWidget(animator_);
    layout->addWidget(caption_);
  }
  ~TQtWorkingWindow() override { window_.hide(); }

  bool LoadAnimation(const std::string& fileName) override {
    auto movie = std::make_unique<QMovie>(QString::fromStdString(fileName));
    // An unreadable file or one without frames returns false and leaves the current animation as
    // it was.
    if (!movie->isValid() || movie->frameCount() == 0) return false;
    // Frames are stepped by our timer, not by the movie's own.
    movie->setCacheMode(QMovie::CacheAll);
    // The movie is never started; frame 0 is loaded so currentPixmap has a picture to show right
    // away.
    movie->jumpToFrame(0);
    movie_ = std::move(movie);
    // Clearing the frames makes ShowStep use the movie.
    frames_.clear();
    animator_->setText({});
    animator_->setPixmap(movie_->currentPixmap());
    return true;
  }

  bool LoadFrames(const std::vector<Ref<IBitmap32>>& frames) override {
    std::vector<QPixmap> pixmaps;
    for (const Ref<IBitmap32>& frame : frames) {
      const int w = frame ? frame->GetWidth() : 0, h = frame ? frame->GetHeight() : 0;
      // Null or empty bitmaps are skipped; if none is left, the call returns false and the
      // previous animation stays.
      if (w <= 0 || h <= 0) continue;
      // Our pixels are 0xAARRGGBB words, not premultiplied: the toolkit's ARGB32 format.
      QImage image(w, h, QImage::Format_ARGB32);
      for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), frame->GetScanLine(y), static_cast<std::size_t>(w) * sizeof(TColor32));
      pixmaps.push_back(QPixmap::fromImage(image));
    }
    if (pixmaps.empty()) return false;
    movie_.reset();
    frames_ = std::move(pixmaps);
    animator_->setText({});
    animator_->setPixmap(frames_.front());
    return true;
  }

  void SetCaption(const std::string& text) override {
    caption_->setText(QString::fromStdString(text));
    caption_->setVisible(!text.empty());
    // Resizes the window to fit a caption that has appeared, changed or gone.
    window_.adjustSize();
    // A placed window keeps its place for its new size (centred stays centred).
    if (placed_) Place(placeRect_, placement_);
  }

  void Place(const TRect& rect, std::uint8_t placement) override {
    window_.adjustSize();
    const QRect frame = window_.frameGeometry();
    // QRect's right and bottom are inclusive, so 1 is added: left 100 with width 200 gives right
    // 299, which becomes 300.
    TRect bounds{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    // Placements 1 to 5 are placed against Rect; any other value centres the window on the primary
    // screen's free area.
    if (placement >= 1 && placement <= 5) {
      bounds = PlaceControl(rect, placement, bounds);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // The tray program has no visible main window: the screen's centre.
      const QRect area = screen->availableGeometry();
      bounds = PlaceControl({area.left(), area.top(), area.right() + 1, area.bottom() + 1}, 1, bounds);
    }
    window_.move(bounds.Left, bounds.Top);
    placed_ = true;
    // Remembered so that SetCaption can place the window again after a resize.
    placeRect_ = rect;
    placement_ = placement;
  }

  void Show() override {
    window_.show();
    window_.raise();
  }

  // On the animation thread: the step is counted and posted to the window (a posted call whose
  // window has gone is dropped with it).
  void AdvanceFrame() override {
    ++steps_;
    // Each step posts one call. When several steps pile up, every call reads the current count, so
    // frames in between can be skipped.
    QMetaObject::invokeMethod(&window_, [this] { ShowStep(); }, Qt::QueuedConnection);
  }

  // Leaves out user input, so queued frames and repaints run while the rest of the program takes
  // no clicks or keys.
  void ProcessEvents() override { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

  QFrame& Window() { return window_; }

 private:
  // Shows the frame the steps taken so far lead to (main thread).
  void ShowStep() {
    const std::int64_t steps = steps_.load();
    if (movie_) {
      const int count = movie_->frameCount();
      if (count <= 0) return;
      // The count wraps over the frames: 13 steps over 5 frames shows frame 3. If the jump fails,
      // frame 0 is shown.
      if (!movie_->jumpToFrame(static_cast<int>(steps % count))) movie_->jumpToFrame(0);
      animator_->setPixmap(movie_->currentPixmap());
    } else if (!frames_.empty()) {
      animator_->setPixmap(frames_[static_cast<std::size_t>(steps % static_cast<std::int64_t>(frames_.size()))]);
    }
  }

  QFrame window_;
  QLabel* animator_ = nullptr;
  QLabel* caption_ = nullptr;
  std::unique_ptr<QMovie> movie_;
  std::vector<QPixmap> frames_;
  // Atomic because AdvanceFrame writes it on the animation thread while ShowStep reads it on the
  // main thread.
  std::atomic<std::int64_t> steps_{0};
  bool placed_ = false;
  TRect placeRect_;
  std::uint8_t placement_ = 0;
};

}  // namespace

std::unique_ptr<IWorkingWindow> CreateWorkingWindow() { return std::make_unique<TQtWorkingWindow>(); }

void InstallWorkingWindows() { SetWorkingWindowFactory(&CreateWorkingWindow); }
void RemoveWorkingWindows() { SetWorkingWindowFactory(nullptr); }

}  // namespace ost
