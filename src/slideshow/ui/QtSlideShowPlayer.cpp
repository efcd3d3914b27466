#include "slideshow/ui/QtSlideShowPlayer.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MainThread.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerBase.h"
#include "slideshow/SoundSystem.h"

namespace ost {

namespace {

enum TRequest : int { kRequestNone = 0, kRequestPause = 1, kRequestNext = 2, kRequestPrevious = 3 };

// What the frame thread hands to the GUI thread: the latest finished frame. The frame thread holds
// the lock only to swap a frame in; the GUI thread only tries to take it.
struct TFrameSlot {
  std::mutex Lock;
  std::shared_ptr<QImage> Frame;
};

// A player with a real-time show clock on its own thread; it presents by copying the output into
// the frame slot and asking the window for a repaint.
class TWindowFramePlayer : public TBaseSlideShowPlayer {
  OST_CLASS(TWindowFramePlayer, TBaseSlideShowPlayer)

 public:
  // The CPU benchmark runs once the clocks below exist.
  TWindowFramePlayer() { RunCPUBenchmark(); }
  TWindowFramePlayer(TFrameSlot* slot, QPaintDeviceWindow* window, int width, int height) : slot_(slot), window_(window) {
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
  void PresentFrame(TRectList&) override { Publish(); }
  void PresentRects(TRectList&, const TRectList& rects) override {
    if (rects.Count() > 0) Publish();
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::int32_t Elapsed() const {
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count());
  }
  void Publish() {
    // The output's pixels are 0xAARRGGBB words, the toolkit's 32-bit RGB layout.
    auto frame = std::make_shared<QImage>(
        QImage(reinterpret_cast<const uchar*>(front_.Bits()), front_.Width(), front_.Height(), QImage::Format_RGB32)
            .copy());
    {
      std::lock_guard<std::mutex> guard(slot_->Lock);
      slot_->Frame = std::move(frame);
    }
    // The whole window is repainted: the frame is scaled to it.
    QPaintDeviceWindow* window = window_;
    QMetaObject::invokeMethod(window, [window] { window->update(); }, Qt::QueuedConnection);
  }

  TFrameSlot* slot_ = nullptr;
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
  TShowWindow(TFrameSlot& slot, std::atomic<int>& request, std::atomic<bool>& quit)
      : slot_(slot), request_(request), quit_(quit) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (slot_.Lock.try_lock()) {
      if (slot_.Frame) shown_ = slot_.Frame;
      slot_.Lock.unlock();
    } else {
      update();  // the next frame is being handed over: take it on the next paint
    }
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), height()), Qt::black);
    if (!shown_ || shown_->isNull()) return;
    QSize size = shown_->size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *shown_);
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Space:
        request_.store(kRequestPause);
        break;
      case Qt::Key_Right:
        request_.store(kRequestNext);
        break;
      case Qt::Key_Left:
        request_.store(kRequestPrevious);
        break;
      case Qt::Key_Escape:
        quit_.store(true);
        QGuiApplication::quit();
        break;
      default:
        QRasterWindow::keyPressEvent(event);
    }
  }
  void closeEvent(QCloseEvent* event) override {
    quit_.store(true);
    QRasterWindow::closeEvent(event);
  }

 private:
  TFrameSlot& slot_;
  std::atomic<int>& request_;
  std::atomic<bool>& quit_;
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

}  // namespace

int PlaySlideShowInWindow(TSlideShow* show, const std::string& title, std::string& error) {
  if (!show) {
    error = "no show";
    return 1;
  }
  std::unique_ptr<QGuiApplication> ownApp;
  if (!QGuiApplication::instance()) {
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
  // Work the engine hands to the main thread (picture decoding, notifications) is served from the
  // event loop; the frame thread and the workers may wait for it.
  SetWakeMainThreadHandler([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [] { CheckSynchronize(0); }, Qt::QueuedConnection);
  });
  TFrameSlot slot;
  std::atomic<int> request{kRequestNone};
  std::atomic<bool> quit{false};
  std::atomic<bool> finished{false};
  TShowWindow window(slot, request, quit);
  window.setTitle(QString::fromStdString(title));
  window.resize(960, 540);
  window.show();
  const int width = 960;
  const int height = 540;
  const TQuitOnSignals quitOnSignals;
  std::thread frames([&] {
    TOwned<TWindowFramePlayer> player = MakeOwned<TWindowFramePlayer>(&slot, &window, width, height);
    try {
      player->SetSlideShow(show, false);
      player->InitSlideShow(0, nullptr);
      player->StartPlayback();
      while (!quit.load() && !player->IsFinished()) {
        switch (request.exchange(kRequestNone)) {
          case kRequestPause:
            player->SetPaused(!player->IsPaused());
            break;
          case kRequestNext:
            player->JumpNext(false, false);
            break;
          case kRequestPrevious:
            player->JumpPrevious(false);
            break;
          default:
            break;
        }
        player->DoFrame();
        // A paused player draws nothing; it looks for requests a frame interval apart.
        if (player->IsPaused() && !player->IsPausePositionPending())
          std::this_thread::sleep_for(std::chrono::milliseconds(player->GetFrameInterval()));
      }
      player->DoneSlideShow();
    } catch (...) {
    }
    // The window closes once the show has finished (or the run failed).
    if (!quit.load()) QMetaObject::invokeMethod(QGuiApplication::instance(), "quit", Qt::QueuedConnection);
    finished.store(true);
  });
  QGuiApplication::exec();
  quit.store(true);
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
  return 0;
}

}  // namespace ost
