#include "slideshow/ui/QtSlideShowPlayer.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/FailureReport.h"
#include "platform/MainThread.h"
#include "platform/ui/WindowToolkit.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerBase.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/ui/PlayFrameHandOver.h"

namespace ost {

namespace {

enum TRequest : int { kRequestNone = 0, kRequestPause = 1, kRequestNext = 2, kRequestPrevious = 3 };

// What the GUI thread asks of the frame thread.
struct TControl {
  std::atomic<int> Request{kRequestNone};
  std::atomic<bool> Quit{false};
};

using TFrameSlot = TPlayFrameHandOver<QImage>;

// A player with a real-time show clock on its own thread; it presents by copying the output into
// the frame slot and asking the window for a repaint.
class TWindowFramePlayer : public TBaseSlideShowPlayer {
  OST_CLASS(TWindowFramePlayer, TBaseSlideShowPlayer)

 public:
  // The CPU benchmark runs once the clocks below exist.
  TWindowFramePlayer() { RunCPUBenchmark(); }
  TWindowFramePlayer(TFrameSlot* slot, TControl* control, QPaintDeviceWindow* window, int width, int height)
      : slot_(slot), control_(control), window_(window) {
    front_.SetSize(width, height);
    back_.SetSize(width, height);
    front_.Clear(0xFF000000);
    back_.Clear(0xFF000000);
    RunCPUBenchmark();
  }
  ~TWindowFramePlayer() override {
    try {
      DoneSlideShow();
    } catch (...) {
      ReportCaughtFailure("Die Wiedergabe konnte nicht beendet werden");
    }
  }

  // The clocks are read by the initialization workers too.
  void SetTime(std::int32_t time) override {
    std::lock_guard<std::mutex> guard(clockLock_);
    base_ = time;
    started_ = Clock::now();
  }
  std::int32_t GetTime() override {
    std::lock_guard<std::mutex> guard(clockLock_);
    return running_ ? base_ + Elapsed() : base_;
  }
  void SetRealTime(std::int32_t time) override {
    std::lock_guard<std::mutex> guard(clockLock_);
    realBase_ = time;
    realStarted_ = Clock::now();
  }
  std::int32_t GetRealTime() override {
    std::lock_guard<std::mutex> guard(clockLock_);
    return realBase_ + static_cast<std::int32_t>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - realStarted_).count());
  }
  void StartClock(std::int32_t position) override {
    SetTime(position);
    std::lock_guard<std::mutex> guard(clockLock_);
    running_ = true;
  }
  void StopClock() override {
    std::lock_guard<std::mutex> guard(clockLock_);
    if (running_) base_ += Elapsed();
    running_ = false;
  }
  void RestartClock() override {
    const std::int32_t now = GetTime();
    SetTime(now);
    std::lock_guard<std::mutex> guard(clockLock_);
    running_ = true;
  }
  void DoJumpTo(std::int32_t time, bool fullInit) override {
    TBaseSlideShowPlayer::DoJumpTo(time, fullInit);
    // A jump while paused shows the new place and stays there.
    if (IsPaused() && !IsPausePositionPending()) StopClock();
  }
  TBitmap32* GetFrontBuffer() override { return &front_; }
  TBitmap32* GetBackBuffer() override { return &back_; }
  Ref<ISoundSystem> MakeSoundSystem() override {
    try {
      return CreateSoundSystem(false, kSoundOutputAutodetect, 48000, 32, 0, 0, 1, "", 0, 0);
    } catch (...) {
      return nullptr;  // the show plays without sound
    }
  }
  // The frame loop paces the frames itself (RunFrames).
  void WaitFrameInterval(std::int32_t) override {}
  void PresentFrame(TRectList&) override { Publish(); }
  // With the frame-rate overlay the frame goes out once the overlay is drawn (PresentRect).
  void PresentRects(TRectList&, const TRectList& rects) override {
    if (rects.Count() > 0 && !ShowFrameRate) Publish();
  }
  void PresentRect(TRectList&, const TRect&) override { Publish(); }
  // The last frame stays on screen while the viewer decides: a key that plays on starts the show
  // again (0), Escape or closing the window ends it (1). The frame thread sleeps meanwhile.
  std::uint8_t QueryEndOfShow() override {
    while (!control_->Quit.load()) {
      if (control_->Request.exchange(kRequestNone) != kRequestNone) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(GetFrameInterval()));
    }
    return 1;
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::int32_t Elapsed() const {
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count());
  }
  void Publish() {
    // The output's pixels are 0xAARRGGBB words, the toolkit's 32-bit RGB layout. The frame is copied
    // into an image that went round before whenever there is one: fresh memory for each frame costs
    // the first touch of its pages, at 1920 x 1080 some two thousand page faults a frame, more than
    // the copy itself.
    std::shared_ptr<QImage> frame = slot_->Recycled();
    if (!frame || frame->width() != front_.Width() || frame->height() != front_.Height())
      frame = std::make_shared<QImage>(front_.Width(), front_.Height(), QImage::Format_RGB32);
    const auto* from = reinterpret_cast<const uchar*>(front_.Bits());
    const std::size_t row = static_cast<std::size_t>(front_.Width()) * 4;
    uchar* to = frame->bits();
    const auto stride = static_cast<std::size_t>(frame->bytesPerLine());
    if (stride == row) {
      std::memcpy(to, from, row * static_cast<std::size_t>(front_.Height()));
    } else {
      for (int y = 0; y < front_.Height(); ++y)
        std::memcpy(to + stride * static_cast<std::size_t>(y), from + row * static_cast<std::size_t>(y), row);
    }
    slot_->Hand(std::move(frame));
    QPaintDeviceWindow* window = window_;
    QMetaObject::invokeMethod(window, [window] { window->update(); }, Qt::QueuedConnection);
  }

  TFrameSlot* slot_ = nullptr;
  TControl* control_ = nullptr;
  QPaintDeviceWindow* window_ = nullptr;
  TBitmap32 front_;
  TBitmap32 back_;
  std::mutex clockLock_;
  std::int32_t base_ = 0;
  Clock::time_point started_ = Clock::now();
  bool running_ = false;
  std::int32_t realBase_ = 0;
  Clock::time_point realStarted_ = Clock::now();
};

class TShowWindow : public QRasterWindow {
 public:
  TShowWindow(TFrameSlot& slot, TControl& control) : slot_(slot), control_(control) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // While the next frame is being handed over, this paint shows the frame before and the next
    // paint takes the new one.
    if (slot_.TryTake(shown_) == TFrameSlot::TTake::Busy) update();
    QPainter painter(this);
    if (!shown_ || shown_->isNull()) {
      painter.fillRect(QRect(0, 0, width(), height()), Qt::black);
      return;
    }
    if (shown_->size() == size()) {
      painter.drawImage(0, 0, *shown_);
      return;
    }
    // Scaled to the window with its aspect kept; the bars beside it are black.
    const QSize scaled = shown_->size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
    const QRegion bars = QRegion(0, 0, width(), height()).subtracted(QRegion(target));
    for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *shown_);
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Space:
        control_.Request.store(kRequestPause);
        break;
      case Qt::Key_Right:
        control_.Request.store(kRequestNext);
        break;
      case Qt::Key_Left:
        control_.Request.store(kRequestPrevious);
        break;
      case Qt::Key_F11:
        if (windowStates() & Qt::WindowFullScreen)
          showNormal();
        else
          showFullScreen();
        break;
      case Qt::Key_Escape:
        control_.Quit.store(true);
        QGuiApplication::quit();
        break;
      default:
        QRasterWindow::keyPressEvent(event);
    }
  }
  void closeEvent(QCloseEvent* event) override {
    control_.Quit.store(true);
    QRasterWindow::closeEvent(event);
  }

 private:
  TFrameSlot& slot_;
  TControl& control_;
  std::shared_ptr<QImage> shown_;
};

// SIGTERM and SIGINT end the run as Escape does, so a session's end or a terminal's Ctrl+C closes
// the window cleanly with status 0. The handler only writes a byte into a pipe whose other end the
// event loop watches; the handlers in place before (a signal ignored stays ignored) come back when
// the run ends.
class TQuitOnSignals {
 public:
  TQuitOnSignals() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
      fds_[0] = fds_[1] = -1;
      return;
    }
    WriteEnd() = fds_[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char bytes[16];
      while (::read(fds_[0], bytes, sizeof bytes) > 0) {
      }
      QGuiApplication::quit();
    });
    for (std::size_t i = 0; i < 2; ++i) {
      struct sigaction action {};
      action.sa_handler = &Handle;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      ::sigaction(kSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
  }
  ~TQuitOnSignals() {
    if (fds_[0] < 0) return;
    for (std::size_t i = 0; i < 2; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    WriteEnd() = -1;
    notifier_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  TQuitOnSignals(const TQuitOnSignals&) = delete;
  TQuitOnSignals& operator=(const TQuitOnSignals&) = delete;

 private:
  static constexpr int kSignals[2] = {SIGTERM, SIGINT};
  static std::atomic<int>& WriteEnd() {
    static std::atomic<int> fd{-1};
    return fd;
  }
  static void Handle(int) {
    const int saved = errno;
    const int fd = WriteEnd().load();
    if (fd >= 0) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
  }

  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[2] {};
};

// The frame thread's loop: requests, one frame, then sleep until the next frame interval begins.
// A frame that took longer than the interval is followed by the next at once.
void RunFrames(TWindowFramePlayer& player, TControl& control) {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::milliseconds(std::max(player.GetFrameInterval(), 1));
  auto next = Clock::now();
  while (!control.Quit.load() && !player.IsFinished()) {
    switch (control.Request.exchange(kRequestNone)) {
      case kRequestPause:
        player.SetPaused(!player.IsPaused());
        break;
      case kRequestNext:
        player.JumpNext(false, false);
        break;
      case kRequestPrevious:
        player.JumpPrevious(false);
        break;
      default:
        break;
    }
    player.DoFrame();
    next += interval;
    const auto now = Clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace

int PlaySlideShowInWindow(TSlideShow* show, const std::string& title, const TPlayWindowOptions& options,
                          TPlayWindowStats& stats, std::string& error) {
  if (!show) {
    error = "no show";
    return 1;
  }
  if (options.Width < 1 || options.Height < 1) {
    error = "no output size";
    return 1;
  }
  std::unique_ptr<QGuiApplication> ownApp;
  if (!QGuiApplication::instance()) {
    if (error = WindowDisplayProblem(); !error.empty()) return 1;
    static int argc = 1;
    static char name[] = "qvstool";
    static char* argv[] = {name, nullptr};
    ownApp = std::make_unique<QGuiApplication>(argc, argv);
  }
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    error = "no GUI application";
    return 1;
  }
  QGuiApplication::setQuitOnLastWindowClosed(true);
  // Work the engine hands to the main thread (notifications) is served from the event loop; the
  // frame thread and the workers may wait for it.
  SetWakeMainThreadHandler([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [] { CheckSynchronize(0); }, Qt::QueuedConnection);
  });
  TFrameSlot slot;
  TControl control;
  std::atomic<bool> finished{false};
  // Why the run failed; written by the frame thread before it sets Finished.
  std::string failure;
  TShowWindow window(slot, control);
  window.setTitle(QString::fromStdString(title));
  window.resize(options.Width, options.Height);
  if (options.FullScreen)
    window.showFullScreen();
  else
    window.show();
  const int width = options.Width;
  const int height = options.Height;
  const TQuitOnSignals quitOnSignals;
  std::thread frames([&] {
    try {
      TOwned<TWindowFramePlayer> player = MakeOwned<TWindowFramePlayer>(&slot, &control, &window, width, height);
      player->ShowFrameRate = options.ShowFrameRate;
      player->OnObjectNotShown = options.OnObjectNotShown;
      player->SetSlideShow(show, false);
      player->InitSlideShow(0, nullptr);
      player->StartPlayback();
      RunFrames(*player, control);
      player->DoneSlideShow();
    } catch (const std::exception& e) {
      failure = *e.what() ? e.what() : "an error of unknown kind";
    } catch (...) {
      // Not a standard exception: it carries no text to show.
      failure = "an error of unknown kind";
    }
    // The window closes once the show has ended (or the run failed).
    if (!control.Quit.load()) QMetaObject::invokeMethod(QGuiApplication::instance(), "quit", Qt::QueuedConnection);
    finished.store(true);
  });
  QGuiApplication::exec();
  control.Quit.store(true);
  // The frame thread may still hand work to the main thread while it ends its run.
  while (frames.joinable()) {
    if (finished.load()) {
      frames.join();
      break;
    }
    CheckSynchronize(10);
  }
  CheckSynchronize(0);
  SetWakeMainThreadHandler(nullptr);
  stats.Presented = slot.Presented();
  stats.Shown = slot.Shown();
  stats.Dropped = slot.Dropped();
  if (!failure.empty()) {
    error = "the show stopped: " + failure;
    return 1;
  }
  return 0;
}

}  // namespace ost
