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
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/MainThread.h"

namespace ost {

namespace {

std::unique_ptr<QApplication>& App() {
  static std::unique_ptr<QApplication> app;
  return app;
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

void TakeScreenSnapshot() {
  QScreen* screen = QGuiApplication::primaryScreen();
  TScreenSnapshot& snapshot = Snapshot();
  std::lock_guard<std::mutex> guard(snapshot.Lock);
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

class TQtTrayView : public Implements<TInterfacedObject, ITrayView> {
  OST_CLASS(TQtTrayView, TInterfacedObject)

 public:
  TQtTrayView() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (events_) events_->TimerTick();
    });
    animation_.setInterval(150);
    QObject::connect(&animation_, &QTimer::timeout, [this] {
      frame_ = frame_ % 8 + 1;
      if (tray_) tray_->setIcon(CalendarIcon(frame_));
    });
  }
  ~TQtTrayView() override {
    timer_.stop();
    animation_.stop();
    tray_.reset();
    menu_.reset();
  }

  bool ShowTray(const std::vector<TTrayMenuItem>& items, const std::string& hint,
                const Ref<ITrayEvents>& events) override {
    events_ = events;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    menu_ = std::make_unique<QMenu>();
    tray_ = std::make_unique<QSystemTrayIcon>(CalendarIcon(0));
    tray_->setContextMenu(menu_.get());
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger && events_) events_->IconClicked();
    });
    UpdateTray(items, hint);
    tray_->show();
    return true;
  }

  void UpdateTray(const std::vector<TTrayMenuItem>& items, const std::string& hint) override {
    if (!menu_) return;
    menu_->clear();
    for (const TTrayMenuItem& item : items) {
      if (!item.Visible) continue;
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
      frame_ = 0;
      if (tray_) tray_->setIcon(CalendarIcon(0));
    }
  }

  void SetTimer(bool enabled, std::uint32_t intervalMs) override {
    timer_.setInterval(static_cast<int>(intervalMs));
    if (enabled)
      timer_.start();
    else
      timer_.stop();
  }

  void ShowMessage(const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
  }

  bool ShowError(const std::string& text, bool yesNo) override {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), QString::fromStdString(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    return box.exec() == QMessageBox::Yes;
  }

  bool EditRefreshSettings(TRefreshSettingsEdit& edit) override {
    QDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(edit.Caption));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral(" Aktualisierung: "));
    auto* groupLayout = new QVBoxLayout(group);
    auto* atStart = new QRadioButton(QStringLiteral("Beim Start von ") + QApplication::applicationDisplayName());
    auto* atInterval = new QRadioButton(QStringLiteral("Aktualisierungsintervall"));
    auto* never = new QRadioButton(QStringLiteral("Nicht automatisch wechseln"));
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

    auto show = [&] {
      std::int32_t min = 0, sec = 0;
      SplitRefreshInterval(edit.Interval, min, sec);
      minutes->setValue(min);
      seconds->setValue(sec);
      (edit.Mode == 1 ? atStart : edit.Mode == 2 ? never : atInterval)->setChecked(true);
      panel->setEnabled(edit.Mode == 0);
    };
    show();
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
    return dialog.exec() == QDialog::Accepted;
  }

  void ShowInformation(const std::string& caption, const std::string& text) override {
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  }

  void Quit() override { QuitEventLoop(); }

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

bool StartUi(int& argc, char** argv) {
  if (App()) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland) && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "Keine grafische Sitzung gefunden (DISPLAY und WAYLAND_DISPLAY sind leer).\n");
    return false;
  }
  App() = std::make_unique<QApplication>(argc, argv);
  // A program without windows: closing a message box must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  SetWakeMainThreadHandler([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [] { CheckSynchronize(0); }, Qt::QueuedConnection);
  });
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

void SetUiDisplayName(const std::string& name) {
  if (App()) QGuiApplication::setApplicationDisplayName(QString::fromStdString(name));
}

int RunEventLoop() { return App() ? QApplication::exec() : 1; }

void QuitEventLoop() {
  if (App()) QMetaObject::invokeMethod(App().get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void StopUi() {
  SetWakeMainThreadHandler(nullptr);
  App().reset();
  std::lock_guard<std::mutex> guard(Snapshot().Lock);
  Snapshot().Known = false;
}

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
  if (!App()) return false;
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace ost
