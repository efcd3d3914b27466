/*
 * Starts and stops the widget toolkit for the tray program and supplies the toolkit side of its
 * interfaces: the tray view, message boxes, screen data for other threads and the start and end of
 * the event loop. StartUi makes the one QApplication from TToolkitArguments. It then wires the end
 * signals, the session end, the main-thread wake handler and the screen snapshot, and StopUi
 * undoes them. End signals reach the loop through a pipe that a socket notifier watches. Screen
 * geometry is copied under a mutex, so GetPrimaryScreen can be called off the main thread.
 */
#include "platform/ui/UiApplication.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/ui/ToolkitPlatform.h"
#include "platform/ui/WindowToolkit.h"

namespace ost {

namespace {

// The application object: null before StartUi and after StopUi, which several functions here test
// before touching the toolkit.
std::unique_ptr<QApplication>& App() {
  static std::unique_ptr<QApplication> app;
  return app;
}

// The end signals (SIGTERM at logout, SIGINT, SIGHUP) end the event loop like "beenden", so the
// program's closing runs and saves. The handler only writes a byte to a pipe that the loop watches.
struct TQuitSignals {
  // Read end [0] is watched by Notifier and write end [1] is written by the signal handler; both
  // are -1 while no signals are watched.
  int Pipe[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> Notifier;
  // Set by a signal (or QuitEventLoop) before the loop ran; RunEventLoop then returns at once.
  std::atomic<bool> QuitRequested{false};
  // Run on the session manager's commit-data request; set by SetSessionEndHandler.
  std::function<void()> SessionEnd;
};

TQuitSignals& QuitSignals() {
  static TQuitSignals state;
  return state;
}

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only a write and the saving of errno, since the handler can interrupt any code. The pipe does
// not block, so a full pipe drops the byte; one waiting byte is enough to quit.
void OnQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (QuitSignals().Pipe[1] >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(QuitSignals().Pipe[1], &byte, 1);
  }
  errno = saved;
}

void WatchQuitSignals() {
  TQuitSignals& quit = QuitSignals();
  // Does nothing when already watching or when no pipe can be made; the signals then keep their
  // previous handling.
  if (quit.Pipe[0] >= 0 || ::pipe2(quit.Pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  quit.Notifier = std::make_unique<QSocketNotifier>(quit.Pipe[0], QSocketNotifier::Read);
  QObject::connect(quit.Notifier.get(), &QSocketNotifier::activated, [] {
    char buffer[16];
    // Drains every waiting byte, so several signals give one quit and old bytes do not fire the
    // notifier again.
    while (::read(QuitSignals().Pipe[0], buffer, sizeof buffer) > 0) {
    }
    QuitEventLoop();
  });
  for (const int signal : kQuitSignals) {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    // A second signal while the program is ending ends it at once.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

// Only handlers still set to OnQuitSignal go back to the default; a handler set by other code
// meanwhile stays. The notifier goes before its descriptor is closed.
void UnwatchQuitSignals() {
  TQuitSignals& quit = QuitSignals();
  if (quit.Pipe[0] < 0) return;
  for (const int signal : kQuitSignals) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    if (action.sa_handler == OnQuitSignal) ::signal(signal, SIG_DFL);
  }
  quit.Notifier.reset();
  ::close(quit.Pipe[0]);
  ::close(quit.Pipe[1]);
  quit.Pipe[0] = quit.Pipe[1] = -1;
}

// What the main thread last saw of the primary screen, for the render thread.
struct TScreenSnapshot {
  std::mutex Lock;
  bool Known = false;
  TSize Size;
  TRect WorkArea;
};

TScreenSnapshot& Snapshot() {
  static TScreenSnapshot snapshot;
  return snapshot;
}

// Converts logical to device pixels with rounding. With ratio 1.5, a 1920x1080 screen becomes
// 2880x1620, and a 30-pixel panel at the top makes the work area start at y 45. The work area is
// left, top, right and bottom, measured from the screen's own corner.
void TakeScreenSnapshot() {
  QScreen* screen = QGuiApplication::primaryScreen();
  TScreenSnapshot& snapshot = Snapshot();
  std::lock_guard<std::mutex> guard(snapshot.Lock);
  // With no screen, Known stays false and GetPrimaryScreen fails until a screen appears.
  snapshot.Known = screen != nullptr;
  if (!screen) return;
  // Wallpapers are made in device pixels.
  const qreal ratio = screen->devicePixelRatio();
  const QRect all = screen->geometry();
  const QRect free = screen->availableGeometry();
  auto px = [ratio](int v) { return static_cast<std::int32_t>(v * ratio + 0.5); };
  snapshot.Size = {px(all.width()), px(all.height())};
  snapshot.WorkArea = {px(free.left() - all.left()), px(free.top() - all.top()),
                       px(free.left() - all.left() + free.width()), px(free.top() - all.top() + free.height())};
}

void WatchScreen(QScreen* screen) {
  if (!screen) return;
  // The application is the context, so these connections end with it; whichever screen fires, only
  // the current primary screen is measured.
  QObject::connect(screen, &QScreen::geometryChanged, App().get(), [] { TakeScreenSnapshot(); });
  QObject::connect(screen, &QScreen::availableGeometryChanged, App().get(), [] { TakeScreenSnapshot(); });
}

// The tray icon's pictures: a calendar sheet, and while a page renders the sheet with a turning mark.
QIcon CalendarIcon(int frame) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 3, 3);
  painter.setBrush(QColor(200, 40, 40));
  painter.drawRect(QRectF(3.5, 5.5, 25, 7));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(60, 60, 60));
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 4; ++col) painter.drawRect(QRectF(7 + col * 5.5, 16 + row * 5.5, 3, 3));
  if (frame > 0) {
    painter.setBrush(QColor(40, 120, 220));
    painter.translate(16, 20);
    painter.rotate(frame * 45.0);
    painter.drawEllipse(QPointF(0, -7), 3, 3);
  }
  return QIcon(pixmap);
}

// Holds the icon, its menu and two timers: timer_ is the form's tick, and animation_ turns the
// icon every 150 ms. Reports reach the form only while events_ is set, so Detach silences the
// view.
class TQtTrayView : public Implements<TInterfacedObject, ITrayView> {
  OST_CLASS(TQtTrayView, TInterfacedObject)

 public:
  TQtTrayView() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (events_) events_->TimerTick();
    });
    animation_.setInterval(150);
    QObject::connect(&animation_, &QTimer::timeout, [this] {
      // Cycles through 1..8: after 8 comes 8 % 8 + 1 = 1, and 0 is not reached while animating.
      frame_ = frame_ % 8 + 1;
      if (tray_) tray_->setIcon(CalendarIcon(frame_));
    });
  }
  // The timers stop before the icon and the menu go; the icon is released before the menu it was
  // given.
  ~TQtTrayView() override {
    timer_.stop();
    animation_.stop();
    tray_.reset();
    menu_.reset();
  }

  bool ShowTray(const std::vector<TTrayMenuItem>& items, const std::string& hint,
                const Ref<ITrayEvents>& events) override {
    // Kept even without a notification area, so the form's timer still reaches the form.
    events_ = events;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    menu_ = std::make_unique<QMenu>();
    tray_ = std::make_unique<QSystemTrayIcon>(CalendarIcon(0));
    tray_->setContextMenu(menu_.get());
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
      // Only a plain click reports; a context click opens the menu instead.
      if (reason == QSystemTrayIcon::Trigger && events_) events_->IconClicked();
    });
    UpdateTray(items, hint);
    tray_->show();
    return true;
  }

  void UpdateTray(const std::vector<TTrayMenuItem>& items, const std::string& hint) override {
    // Before a successful ShowTray there is no menu, and the update is dropped.
    if (!menu_) return;
    menu_->clear();
    for (const TTrayMenuItem& item : items) {
      if (!item.Visible) continue;
      // No separator is added while nothing stands above it, so hidden leading items leave no
      // leading line.
      if (item.SeparatorBefore && !menu_->isEmpty()) menu_->addSeparator();
      QAction* action = menu_->addAction(QString::fromStdString(item.Caption));
      action->setCheckable(item.Checkable);
      action->setChecked(item.Checked);
      const TTrayCommand command = item.Command;
      // Queued, so that the menu has closed before a command shows a box or ends the program; bound
      // to the menu, so that a command still queued when the view goes is dropped with it.
      QObject::connect(action, &QAction::triggered, menu_.get(), [this, command] {
        QTimer::singleShot(0, menu_.get(), [this, command] {
          if (events_) events_->ExecuteCommand(command);
        });
      });
    }
    if (tray_) tray_->setToolTip(QString::fromStdString(hint));
  }

  void SetIconAnimated(bool animated) override {
    if (animated) {
      animation_.start();
    } else {
      animation_.stop();
      // Resetting the frame makes the next animation start at frame 1 again.
      frame_ = 0;
      if (tray_) tray_->setIcon(CalendarIcon(0));
    }
  }

  void SetTimer(bool enabled, std::uint32_t intervalMs) override {
    // The interval is stored either way; starting a timer that already runs restarts its count
    // from now.
    timer_.setInterval(static_cast<int>(intervalMs));
    if (enabled)
      timer_.start();
    else
      timer_.stop();
  }

  void ShowMessage(const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(UiDisplayName()), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
  }

  bool ShowError(const std::string& text, bool yesNo) override {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(UiDisplayName()), QString::fromStdString(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    return box.exec() == QMessageBox::Yes;
  }

  // The spin boxes and radio buttons write into Edit as they change, and Defaults refills both
  // Edit and the widgets. After OK the interval is read once more and raised to MinInterval if it
  // is below it.
  bool EditRefreshSettings(TRefreshSettingsEdit& edit) override {
    QDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(UiWindowTitle(edit.Caption)));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral(" Aktualisierung: "));
    auto* groupLayout = new QVBoxLayout(group);
    auto* atStart = new QRadioButton(QStringLiteral("Beim Start von ") + QString::fromStdString(UiDisplayName()));
    auto* atInterval = new QRadioButton(QStringLiteral("Aktualisierungsintervall"));
    auto* never = new QRadioButton(QStringLiteral("Nicht automatisch wechseln"));
    // Offered, or already stored, so a stored mode 2 always has its button.
    never->setVisible(edit.OfferNoAutoChange || edit.Mode == 2);
    groupLayout->addWidget(atStart);
    groupLayout->addWidget(atInterval);
    groupLayout->addWidget(never);
    auto* panel = new QWidget;
    auto* panelLayout = new QHBoxLayout(panel);
    auto* minutes = new QSpinBox;
    minutes->setObjectName(QStringLiteral("MinEdit"));
    minutes->setRange(0, 35790);  // the interval stays within 32 bits of milliseconds
    auto* seconds = new QSpinBox;
    seconds->setObjectName(QStringLiteral("SecEdit"));
    seconds->setRange(0, 59);
    // Less than the least interval cannot be entered: 0 minutes are refused when the least is a minute.
    minutes->setMinimum(std::max(0, edit.MinInterval / 60000));
    panelLayout->addWidget(new QLabel(QStringLiteral("Intervall:")));
    panelLayout->addWidget(minutes);
    panelLayout->addWidget(new QLabel(QStringLiteral("min")));
    panelLayout->addWidget(seconds);
    panelLayout->addWidget(new QLabel(QStringLiteral("s")));
    groupLayout->addWidget(panel);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* defaults = buttons->addButton(QStringLiteral("Standardwerte"), QDialogButtonBox::ResetRole);
    defaults->setVisible(static_cast<bool>(edit.Defaults));
    layout->addWidget(buttons);

    // Runs at the start and after Defaults; at the start the change handlers are not connected
    // yet.
    auto show = [&] {
      std::int32_t min = 0, sec = 0;
      SplitRefreshInterval(edit.Interval, min, sec);
      minutes->setValue(min);
      seconds->setValue(sec);
      (edit.Mode == 1 ? atStart : edit.Mode == 2 ? never : atInterval)->setChecked(true);
      panel->setEnabled(edit.Mode == 0);
    };
    show();
    // 2 min 30 s give 150000 ms.
    auto takeInterval = [&] { edit.Interval = JoinRefreshInterval(minutes->value(), seconds->value()); };
    QObject::connect(minutes, &QSpinBox::valueChanged, &dialog, takeInterval);
    QObject::connect(seconds, &QSpinBox::valueChanged, &dialog, takeInterval);
    auto takeMode = [&](std::uint8_t mode) {
      edit.Mode = mode;
      panel->setEnabled(mode == 0);
    };
    QObject::connect(atInterval, &QRadioButton::toggled, &dialog, [&](bool on) { if (on) takeMode(0); });
    QObject::connect(atStart, &QRadioButton::toggled, &dialog, [&](bool on) { if (on) takeMode(1); });
    QObject::connect(never, &QRadioButton::toggled, &dialog, [&](bool on) { if (on) takeMode(2); });
    QObject::connect(defaults, &QPushButton::clicked, &dialog, [&] {
      edit.Defaults(edit);
      show();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return false;
    takeInterval();
    // With MinInterval 90000 the minutes' minimum is 90000 / 60000 = 1, so 1 min 15 s can be
    // entered; 75000 is then raised to 90000 here.
    if (edit.Interval < edit.MinInterval) edit.Interval = edit.MinInterval;
    return true;
  }

  void ShowInformation(const std::string& caption, const std::string& text) override {
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  }

  bool GetIconPoint(TPoint& point) override {
    if (!tray_ || !tray_->isVisible()) return false;
    const QRect icon = tray_->geometry();
    // An empty geometry gives no point.
    if (icon.isEmpty()) return false;
    point = {icon.center().x(), icon.center().y()};
    return true;
  }

  void Quit() override { QuitEventLoop(); }

  // The view lives on; queued menu commands and later ticks find events_ null and do nothing.
  void Detach() override {
    events_ = nullptr;
    timer_.stop();
    animation_.stop();
  }

 private:
  Ref<ITrayEvents> events_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QTimer timer_;
  QTimer animation_;
  int frame_ = 0;
};

}  // namespace

// A second call returns true at once. With DISPLAY and WAYLAND_DISPLAY empty and QT_QPA_PLATFORM
// unset, it writes a line to standard error and makes no application.
bool StartUi(int& argc, char** argv) {
  if (App()) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland) && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "Keine grafische Sitzung gefunden (DISPLAY und WAYLAND_DISPLAY sind leer).\n");
    return false;
  }
  // The toolkit keeps the arguments it was made with: they live until the next start.
  static std::unique_ptr<TToolkitArguments> arguments;
  // Replaced only when no application exists, so the one built from the old arguments is already
  // gone.
  arguments = std::make_unique<TToolkitArguments>(argc, argv);
  App() = std::make_unique<QApplication>(arguments->Count(), arguments->Values());
  // A program without windows: closing a message box must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallToolkitTexts();
  WatchQuitSignals();
  // The session ends (logout): the program keeps what it must before the session manager ends it.
  QObject::connect(App().get(), &QGuiApplication::commitDataRequest, App().get(), [](QSessionManager&) {
    if (QuitSignals().SessionEnd) QuitSignals().SessionEnd();
  });
  // Another thread wakes the main thread by queueing CheckSynchronize on the application.
  SetWakeMainThreadHandler([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [] { CheckSynchronize(0); }, Qt::QueuedConnection);
  });
  // Taken before the loop runs, so GetPrimaryScreen answers from the start.
  TakeScreenSnapshot();
  WatchScreen(QGuiApplication::primaryScreen());
  QObject::connect(App().get(), &QGuiApplication::primaryScreenChanged, App().get(), [](QScreen* screen) {
    WatchScreen(screen);
    TakeScreenSnapshot();
  });
  // Work handed over before the loop ran.
  CheckSynchronize(0);
  return true;
}

namespace {
std::string& DisplayNameSlot() {
  static std::string name;
  return name;
}
}  // namespace

void SetUiDisplayName(const std::string& name) { DisplayNameSlot() = name; }

std::string UiDisplayName() {
  // A name set through SetUiDisplayName comes first; otherwise the application's name is used.
  if (!DisplayNameSlot().empty()) return DisplayNameSlot();
  return QCoreApplication::applicationName().toStdString();
}

// An empty caption gives the display name; any other caption stands as it is.
std::string UiWindowTitle(const std::string& caption) { return caption.empty() ? UiDisplayName() : caption; }

int RunEventLoop() {
  if (!App()) return 1;
  // An end asked for before the loop ran (a signal during the start, which a modal dialog's loop
  // took) ends it at its first turn. (Running it resets the toolkit's own quit state.)
  if (QuitSignals().QuitRequested)
    QMetaObject::invokeMethod(App().get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  const int code = QApplication::exec();
  // Cleared afterwards, so a later RunEventLoop does not end at once.
  QuitSignals().QuitRequested = false;
  return code;
}

// The flag covers a loop that has not started yet, and the queued exit covers one that is running.
// Being queued, the exit waits until the calls under way have returned.
void QuitEventLoop() {
  if (!App()) return;
  QuitSignals().QuitRequested = true;
  QMetaObject::invokeMethod(
      App().get(),
      [] {
        // Every loop ends, the modal dialogs' nested ones too.
        QCoreApplication::exit(0);
      },
      Qt::QueuedConnection);
}

void SetSessionEndHandler(std::function<void()> handler) {
  // Reported as set only for a non-empty handler.
  ReportHookSet(kSessionEndHandlerHook, static_cast<bool>(handler));
  QuitSignals().SessionEnd = std::move(handler);
}

void StopUi() {
  // The wake handler goes first, so no thread queues work on an application being destroyed.
  SetWakeMainThreadHandler(nullptr);
  // Windows that closed themselves wait for the loop to free them; they go before the application.
  if (App()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The signals go back to their default handling before the application goes.
  UnwatchQuitSignals();
  QuitSignals().SessionEnd = nullptr;
  QuitSignals().QuitRequested = false;
  App().reset();
  std::lock_guard<std::mutex> guard(Snapshot().Lock);
  // Other threads get false from GetPrimaryScreen from now on.
  Snapshot().Known = false;
}

// Both values are copied under one lock, so a size and a work area always come from the same
// snapshot.
bool GetPrimaryScreen(TSize& size, TRect& workArea) {
  TScreenSnapshot& snapshot = Snapshot();
  std::lock_guard<std::mutex> guard(snapshot.Lock);
  if (!snapshot.Known) return false;
  size = snapshot.Size;
  workArea = snapshot.WorkArea;
  return true;
}

Ref<ITrayView> CreateTrayView() { return Make<TQtTrayView>(); }

bool AskYesNo(const std::string& caption, const std::string& text) {
  // Without an application it answers No and shows no box.
  if (!App()) return false;
  QMessageBox box(QMessageBox::Question, QString::fromStdString(UiWindowTitle(caption)), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace ost
