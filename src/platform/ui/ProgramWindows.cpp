/*
 * Builds the tray program's small windows on the widget toolkit: the about dialog, the language
 * dialog, a Yes/Cancel question and the logo window. Each is filled from a params struct whose
 * callbacks the caller supplies. The about dialog runs its own modal loop in RunAboutWindow. While
 * that loop runs, a function-local static pointer lets RenewAboutWindow and FocusAboutWindow reach
 * the dialog, and every close goes through TAboutDialog::done, which fades the window with
 * FadeOutOpacity before really ending it. The logo window owns its params and reports back through
 * Tick, Activated and Closed; ShowLogoWindow wraps Closed to end a local loop when the logo is
 * modal.
 */
#include "platform/ui/ProgramWindows.h"
#include "platform/ui/WidgetTranslator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "platform/ui/URL.h"
#include "platform/ui/UiApplication.h"

namespace ost {

namespace {

QString ToQ(const std::string& text) { return QString::fromStdString(text); }

QImage ToImage(const TWindowPicture& picture) {
  // Empty also covers a pixel count that does not match Width x Height, so the wrap below never
  // reads past the vector; callers test the null image it gives.
  if (picture.Empty()) return {};
  // The wrap borrows the vector's memory with 4 bytes per pixel, so a row is Width * 4 bytes (640
  // bytes for a 160 pixel wide logo).
  QImage image(reinterpret_cast<const uchar*>(picture.Pixels.data()), picture.Width, picture.Height,
               picture.Width * 4, QImage::Format_ARGB32);
  return image.copy();  // the image owns its pixels
}

// Sizes the window to its layout first, so the frame moved here has the size it will be shown at.
// The frame is then centred on the primary screen's available area; with no primary screen the
// window stays where the toolkit puts it.
void CentreOnScreen(QWidget& window) {
  window.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

// A link label: underlined dark red text with the hand cursor; a click opens its address (http and
// https only).
class TURL : public QLabel {
 public:
  TURL() {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));  // 0x000080 as BGR
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
    // Plain text, so a link caption is shown as it stands and never read as markup.
    setTextFormat(Qt::PlainText);
  }
  std::string Address;

 protected:
  // Only a left-button release opens the address; every release still goes on to the label.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) OpenAddress(Address);
    QLabel::mouseReleaseEvent(event);
  }
};

// The about dialog. Closing it fades it out first: a timer of the dialog's own lowers its opacity step
// by step while the program's event loop goes on as always, and ends the dialog once the time is over.
class TAboutDialog : public QDialog {
 public:
  // Each tick sets the opacity from the time since done started the clock. At 250 ms this is
  // round(0.5 * 255) = 128, about half opaque. Once kFadeOutTime has passed, the timer stops and
  // the base done ends exec with the stored result.
  TAboutDialog() {
    fade_.setInterval(kFadeStep);
    QObject::connect(&fade_, &QTimer::timeout, this, [this] {
      const std::int64_t elapsed = clock_.elapsed();
      setWindowOpacity(FadeOutOpacity(elapsed) / 255.0);
      if (elapsed < kFadeOutTime) return;
      fade_.stop();
      QDialog::done(result_);
    });
  }
  // accept and reject both end up here, so OK, Escape and closing the window all fade.
  void done(int result) override {
    // A second close during a fade is ignored, so the clock does not restart.
    if (fade_.isActive()) return;
    // A hidden dialog has nothing to fade, so it ends at once.
    if (!isVisible()) {
      QDialog::done(result);
      return;
    }
    // Kept for the timer, which passes it to QDialog::done when the fade is over.
    result_ = result;
    clock_.start();
    fade_.start();
  }

  // The widgets the content goes into.
  QLabel* Logo = nullptr;
  QLabel* Title = nullptr;
  QLabel* Notice = nullptr;
  QLabel* Version = nullptr;
  TURL* Link = nullptr;

 private:
  // About 60 steps a second.
  static constexpr int kFadeStep = 16;
  // Runs only while a fade is under way, so isActive marks a close in progress.
  QTimer fade_;
  // Started by done; its milliseconds feed FadeOutOpacity.
  QElapsedTimer clock_;
  int result_ = 0;
};

// The about dialog while RunAboutWindow's exec runs, else null. Being a QPointer, it also reads
// null once that dialog object is destroyed.
QPointer<TAboutDialog>& OpenAboutDialog() {
  static QPointer<TAboutDialog> dialog;
  return dialog;
}

// A frameless tool window that stays on top and deletes itself on close. It draws the picture or
// MissingText and calls Closed at most once, on the first close or on destruction.
class TLogoWidget : public QWidget {
 public:
  explicit TLogoWidget(TLogoWindowParams params)
      : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
        params_(std::move(params)),
        image_(ToImage(params_.Picture)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The size comes from the params, not from the picture; the picture is drawn at its own size
    // from the top-left.
    setFixedSize(params_.Size.cx, params_.Size.cy);
    // Tick is polled only while TimerRunning; a tick that returns true closes the window, which
    // runs Finish.
    if (params_.TimerRunning) {
      timer_.setInterval(static_cast<int>(params_.TimerInterval));
      QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (params_.Tick && params_.Tick()) close();
      });
      timer_.start();
    }
  }
  // Closed still runs if the widget is destroyed without a close event.
  ~TLogoWidget() override { Finish(); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    // WA_DeleteOnClose then deletes the widget, and the destructor's Finish finds Closed already
    // cleared.
    Finish();
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // activated_ limits Activated to the first showing; showing the window again after a hide does
    // not call it.
    if (!activated_ && params_.Activated) params_.Activated();
    activated_ = true;
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Any left press closes the logo; other buttons do nothing.
    if (event->button() == Qt::LeftButton) close();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // With a border, a one-pixel black frame sits on the outermost pixels and the picture starts
    // at (1, 1). A 100x50 window draws its frame over columns 0..99 and rows 0..49.
    const int border = params_.HasBorder ? 1 : 0;
    if (border) {
      painter.setPen(Qt::black);
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (!image_.isNull()) {
      painter.drawImage(border, border, image_);
      return;
    }
    // Without a picture, the inside is filled white and MissingText gets its baseline at 2 +
    // ascent, so the top of the text sits near (2, 2).
    painter.fillRect(rect().adjusted(border, border, -border, -border), Qt::white);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font());
    painter.drawText(2, 2 + metrics.ascent(), ToQ(params_.MissingText));
  }

 private:
  // std::exchange clears Closed before calling it, so a close from inside the callback, or the
  // later destructor, cannot call it a second time.
  void Finish() {
    timer_.stop();
    if (std::function<void()> closed = std::exchange(params_.Closed, nullptr)) closed();
  }

  TLogoWindowParams params_;
  QImage image_;
  QTimer timer_;
  bool activated_ = false;
};

}  // namespace

// Linear from 255 at 0 ms down to 0 at kFadeOutTime: 100 ms of 500 gives round(0.8 * 255) = 204.
// Times outside that span are clamped, so the result always fits a byte.
std::uint8_t FadeOutOpacity(std::int64_t elapsed) {
  if (elapsed <= 0) return 255;
  if (elapsed >= kFadeOutTime) return 0;
  return static_cast<std::uint8_t>(
      std::lround((1.0 - static_cast<double>(elapsed) / static_cast<double>(kFadeOutTime)) * 255.0));
}

namespace {

// Puts Params' texts and logo into the open Dialog.
void ShowAboutContent(TAboutDialog& dialog, const TAboutWindowParams& params) {
  // UiWindowTitle puts the program's display name in place of an empty caption.
  dialog.setWindowTitle(ToQ(UiWindowTitle(params.Caption)));
  if (!params.Logo.Empty()) {
    // The label takes the logo's own size, so the layout does not stretch it.
    dialog.Logo->setPixmap(QPixmap::fromImage(ToImage(params.Logo)));
    dialog.Logo->setFixedSize(params.Logo.Width, params.Logo.Height);
  } else {
    dialog.Logo->clear();
  }
  dialog.Title->setText(ToQ(params.Title));
  dialog.Notice->setText(ToQ(params.Notice));
  dialog.Version->setText(ToQ(params.Version));
  dialog.Link->setText(ToQ(params.LinkText));
  // Stored as given; a click goes through OpenAddress, which refuses anything but web addresses.
  dialog.Link->Address = params.LinkAddress;
}

}  // namespace

// Builds the dialog on the stack, wires OK and the settings button, then blocks in exec.
// OpenAboutDialog points at the dialog only for the time of exec.
void RunAboutWindow(const TAboutWindowParams& params) {
  TAboutDialog dialog;
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Modal to its parent windows only, and it has none: the icon's menu stays usable while it is open.
  dialog.setWindowModality(Qt::WindowModal);
  // The layout and every widget added to it become children of the dialog and are freed with it.
  auto* layout = new QVBoxLayout(&dialog);
  dialog.Logo = new QLabel;
  dialog.Logo->setObjectName(QStringLiteral("Logo"));
  layout->addWidget(dialog.Logo, 0, Qt::AlignHCenter);
  dialog.Title = new QLabel;
  QFont bold = dialog.Title->font();
  bold.setBold(true);
  dialog.Title->setFont(bold);
  dialog.Title->setTextFormat(Qt::PlainText);
  layout->addWidget(dialog.Title);
  dialog.Notice = new QLabel;
  dialog.Notice->setTextFormat(Qt::PlainText);
  layout->addWidget(dialog.Notice);
  dialog.Version = new QLabel;
  dialog.Version->setTextFormat(Qt::PlainText);
  layout->addWidget(dialog.Version);
  dialog.Link = new TURL;
  layout->addWidget(dialog.Link);
  ShowAboutContent(dialog, params);
  auto* buttons = new QHBoxLayout;
  auto* settings = new QPushButton(ToQ(params.SettingsCaption));
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  buttons->addWidget(settings);
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  // The button runs a copy of Settings; an empty one makes the button do nothing.
  std::function<void()> action = params.Settings;
  QObject::connect(settings, &QPushButton::clicked, &dialog, [action] {
    if (action) action();
  });
  // Centred after the content is in, since CentreOnScreen sizes the window to fit it.
  CentreOnScreen(dialog);
  OpenAboutDialog() = &dialog;
  dialog.exec();
  // exec returns only once done lets the base close happen, that is after the fade.
  OpenAboutDialog() = nullptr;
}

// Refills captions, texts, logo and link only; the buttons and their actions from RunAboutWindow
// stay.
bool RenewAboutWindow(const TAboutWindowParams& params) {
  TAboutDialog* dialog = OpenAboutDialog();
  if (!dialog) return false;
  ShowAboutContent(*dialog, params);
  return true;
}

bool FocusAboutWindow() {
  TAboutDialog* dialog = OpenAboutDialog();
  if (!dialog) return false;
  // The dialog is first raised above other windows, then asked to take the focus.
  dialog->raise();
  dialog->activateWindow();
  return true;
}

// Changing the list row calls Select and then re-reads every text through Texts, so the dialog
// changes language at once. The lambdas capture the locals and Params by reference; the dialog and
// its connections end before the function returns.
void RunLanguageWindow(TLanguageWindowParams& params) {
  QDialog dialog;
  dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Its texts follow the language selected in it, not the program's.
  dialog.setProperty(kKeepTextsProperty, true);
  auto* layout = new QVBoxLayout(&dialog);
  auto* welcome = new QLabel;
  welcome->setWordWrap(true);
  welcome->setTextFormat(Qt::PlainText);
  layout->addWidget(welcome);
  auto* list = new QListWidget;
  for (const std::string& entry : params.Entries) list->addItem(ToQ(entry));
  layout->addWidget(list);
  auto* downloadInfo = new QLabel;
  downloadInfo->setWordWrap(true);
  downloadInfo->setTextFormat(Qt::PlainText);
  layout->addWidget(downloadInfo);
  auto* link = new TURL;
  link->Address = params.DownloadAddress;
  layout->addWidget(link);
  // The label and the link show or hide together.
  downloadInfo->setVisible(params.ShowDownload);
  link->setVisible(params.ShowDownload);
  auto* box = new QCheckBox;
  box->setChecked(params.DontShowAgain);
  layout->addWidget(box);
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);

  auto showTexts = [&] {
    // Without a Texts callback the widgets keep empty texts.
    if (!params.Texts) return;
    const TLanguageWindowTexts texts = params.Texts();
    dialog.setWindowTitle(ToQ(UiWindowTitle(texts.Caption)));
    welcome->setText(ToQ(texts.Welcome));
    downloadInfo->setText(ToQ(texts.DownloadInfo));
    link->setText(ToQ(texts.LinkCaption));
    box->setText(ToQ(texts.CheckBox));
  };
  showTexts();
  // The row is set before the connection below, so the starting selection does not call Select; an
  // index past the entries leaves no row chosen.
  if (params.Selected < params.Entries.size()) list->setCurrentRow(static_cast<int>(params.Selected));
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
    // Row -1 means no current item and calls nothing.
    if (row < 0) return;
    if (params.Select) params.Select(static_cast<std::size_t>(row));
    showTexts();
  });
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    // Confirm runs while the dialog is still open, before accept ends exec.
    if (params.Confirm) params.Confirm();
    dialog.accept();
  });
  CentreOnScreen(dialog);
  dialog.exec();
  // Read after exec however the dialog ended, so the box's state comes back either way.
  params.DontShowAgain = box->isChecked();
}

bool AskYesCancel(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Question, ToQ(caption), ToQ(text), QMessageBox::Yes | QMessageBox::Cancel);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // Only the Yes button gives true; Cancel, Escape and closing the box give false.
  return box.exec() == QMessageBox::Yes;
}

// For a modal logo, Closed is wrapped to set the flag and quit the local loop before the caller's
// Closed runs. The loop and the flag live in this frame, which lasts until that quit. The widget
// deletes itself on close and is never freed here.
void ShowLogoWindow(TLogoWindowParams params, bool modal) {
  QEventLoop loop;
  bool closed = false;
  if (modal) {
    std::function<void()> then = std::move(params.Closed);
    params.Closed = [&loop, &closed, then] {
      closed = true;
      loop.quit();
      if (then) then();
    };
  }
  auto* window = new TLogoWidget(std::move(params));
  if (modal) window->setWindowModality(Qt::ApplicationModal);
  CentreOnScreen(*window);
  window->show();
  // The flag covers a window that already closed while being shown, for example from Activated;
  // exec would then wait with nothing left to quit it.
  if (modal && !closed) loop.exec();
}

void ProcessUiEvents() {
  // Without an application object there is nothing to process, and the call does nothing.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace ost
