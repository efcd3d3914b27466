#include "editing/ui/PropertyEditorFrame.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ost {

namespace {

std::function<void(QWidget*)>& ShownHook() {
  static std::function<void(QWidget*)> hook;
  return hook;
}

constexpr const char* kSettingsCaption = "Einstellungen";

// The dialog's frame: the pages or the frame inside BorderPanel and MainPanel (6 pixels in), and the
// bottom panel with OK and Cancel either side of its middle, 5 pixels from it.
struct TFrameDialog {
  QDialog Dialog;
  QWidget* MainPanel = nullptr;
  QPushButton* Ok = nullptr;
  // The first frame's widget: the focus starts in it when it names a control to start in.
  QWidget* FirstFrame = nullptr;

  TFrameDialog(const std::string& caption, bool stayOnTop, bool otherWindowsUsable = false) {
    Dialog.setObjectName(QStringLiteral("TPropertyFrameDialog"));
    Dialog.setWindowTitle(QString::fromStdString(caption.empty() ? std::string(kSettingsCaption) : caption));
    if (stayOnTop) Dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Modal to its parent windows only, and it has none: nothing else is blocked while it runs.
    if (otherWindowsUsable) Dialog.setWindowModality(Qt::WindowModal);
    auto* outer = new QVBoxLayout(&Dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* border = new QFrame(&Dialog);
    border->setObjectName(QStringLiteral("BorderPanel"));
    auto* borderLayout = new QVBoxLayout(border);
    borderLayout->setContentsMargins(6, 6, 6, 6);
    MainPanel = new QWidget(border);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* mainLayout = new QVBoxLayout(MainPanel);
    mainLayout->setContentsMargins(1, 1, 1, 1);
    borderLayout->addWidget(MainPanel);
    outer->addWidget(border, 1);
    auto* bottom = new QWidget(&Dialog);
    bottom->setObjectName(QStringLiteral("Panel2"));
    bottom->setMinimumHeight(41);
    // Two halves of equal width: OK at the right of the left one, Cancel at the left of the right
    // one, each 5 pixels from the middle.
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    auto* left = new QWidget(bottom);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 5, 0);
    auto* right = new QWidget(bottom);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(5, 0, 0, 0);
    Ok = new QPushButton(QStringLiteral("OK"), left);
    Ok->setObjectName(QStringLiteral("OkBtn"));
    Ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), right);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    leftLayout->addStretch(1);
    leftLayout->addWidget(Ok);
    rightLayout->addWidget(cancel);
    rightLayout->addStretch(1);
    buttons->addWidget(left, 1);
    buttons->addWidget(right, 1);
    outer->addWidget(bottom);
    QObject::connect(cancel, &QPushButton::clicked, &Dialog, &QDialog::reject);
  }

  void Add(QWidget* widget) { MainPanel->layout()->addWidget(widget); }

  bool Run(const std::function<bool()>& valid) {
    QObject::connect(Ok, &QPushButton::clicked, &Dialog, [this, valid] {
      if (valid()) Dialog.accept();
    });
    Dialog.adjustSize();
    if (FirstFrame && FirstFrame->focusProxy()) FirstFrame->setFocus();
    if (ShownHook()) QTimer::singleShot(0, &Dialog, [this] { ShownHook()(&Dialog); });
    return Dialog.exec() == QDialog::Accepted;
  }
};

TOwned<TPropertyEditorFrame> MakeFrame(TClass cls) {
  if (!cls || !cls->InheritsFrom(TPropertyEditorFrame::StaticClass())) return nullptr;
  return CreateOwnedAs<TPropertyEditorFrame>(cls);
}

}  // namespace

struct TPropertyEditorFrame::TWidgets {
  QPointer<QWidget> Widget;
  ~TWidgets() { delete Widget.data(); }
};

TPropertyEditorFrame::TPropertyEditorFrame() : widgets_(std::make_unique<TWidgets>()) {}
TPropertyEditorFrame::~TPropertyEditorFrame() = default;

QWidget* TPropertyEditorFrame::GetWidget(QWidget* parent) {
  if (!widgets_->Widget) {
    widgets_->Widget = CreateWidget(parent);
    if (widgets_->Widget) widgets_->Widget->setObjectName(QString::fromStdString(ClassName()));
  } else if (parent && widgets_->Widget->parentWidget() != parent) {
    widgets_->Widget->setParent(parent);
  }
  return widgets_->Widget;
}

QWidget* TPropertyEditorFrame::CreateWidget(QWidget* parent) { return new QWidget(parent); }

void TPropertyEditorFrame::InitProperties(TProperties* properties) {
  SetProperties(properties);
  UpdateControls();
}

void TPropertyEditorFrame::SetEditorParam(std::int32_t) {}
void TPropertyEditorFrame::SetProperties(TProperties* properties) { properties_ = properties; }

void TPropertyEditorFrame::DoChange() {
  if (OnChange) OnChange(*this);
}

void TPropertyEditorFrame::UpdateControls() { ++updates_; }

bool TPropertyEditorFrame::IsValid() { return true; }

void TPropertyEditorFrame::RequestUpdate() {
  if (updatePosted_) return;
  updatePosted_ = true;
  QWidget* widget = GetWidget();
  // Bound to the widget: a request still queued when the frame goes is dropped with it.
  QTimer::singleShot(0, widget, [this] {
    updatePosted_ = false;
    UpdateControls();
  });
}

std::vector<TClass> EditorFrameClassesOf(const TProperties& properties) {
  std::vector<TClass> classes;
  for (TClass cls : properties.CreateEditorFrameClassList())
    if (cls && cls->InheritsFrom(TPropertyEditorFrame::StaticClass())) classes.push_back(cls);
  return classes;
}

bool ShowEditDialog(TProperties& properties, const std::string& caption, std::int32_t editorParam,
                    std::int32_t frameIndex, bool stayOnTop) {
  TEditDialogOptions options;
  options.StayOnTop = stayOnTop;
  return ShowEditDialog(properties, caption, editorParam, frameIndex, options);
}

namespace {

// A page's title: the one given, else its frame's caption, else the object's, else "Einstellungen".
std::string PageTitle(const TProperties& properties, TClass frameClass, const std::string& given) {
  std::string title = given;
  if (title.empty()) title = properties.GetEditorFrameCaption(frameClass);
  // A frame without a caption of its own (a wrapped object's page) takes the object's caption.
  if (title.empty()) title = properties.GetEditorCaption();
  if (title.empty()) title = kSettingsCaption;
  return title;
}

}  // namespace

// The edited object's frame works on a copy (Clone) that OK assigns back. A program's settings are
// several objects: they are edited in this one dialog, each further object on a page of its own
// beside the edited object's frame, and OK assigns every copy. (One dialog per object would ask the
// user to confirm each of them apart.)
bool ShowEditDialog(TProperties& properties, const std::string& caption, std::int32_t editorParam,
                    std::int32_t frameIndex, const TEditDialogOptions& options) {
  const std::vector<TClass> classes = EditorFrameClassesOf(properties);
  if (frameIndex < 0 || frameIndex >= static_cast<std::int32_t>(classes.size())) return false;
  const TClass frameClass = classes[static_cast<std::size_t>(frameIndex)];
  struct TPage {
    TProperties* Properties;
    TOwnedProperties Copy;
    TOwned<TPropertyEditorFrame> Frame;
    std::string Title;
  };
  std::vector<TPage> shown;
  shown.push_back({&properties, properties.Clone(), MakeFrame(frameClass),
                   PageTitle(properties, frameClass, options.FirstPageTitle)});
  if (!shown.front().Frame) return false;
  for (const TSettingsPage& page : options.FurtherPages) {
    if (!page.Properties) continue;
    const std::vector<TClass> further = EditorFrameClassesOf(*page.Properties);
    if (further.empty()) continue;
    TPage made{page.Properties, page.Properties->Clone(), MakeFrame(further.front()),
               PageTitle(*page.Properties, further.front(), page.Title)};
    if (made.Frame) shown.push_back(std::move(made));
  }
  TFrameDialog dialog(caption, options.StayOnTop, options.OtherWindowsUsable);
  // One object: its frame fills the dialog. With pages asked for: a page (tab) each, also when no
  // further object has a frame, so that the dialog looks the same whatever the objects offer.
  QTabWidget* tabs = nullptr;
  if (options.AsPages || !options.FurtherPages.empty()) {
    tabs = new QTabWidget(dialog.MainPanel);
    tabs->setObjectName(QStringLiteral("Pages"));
    // Every tab whole: without scroll buttons the tabs' width is the pages' least width, which the
    // dialog's layout keeps (and grows to when a switch makes the texts longer).
    tabs->setUsesScrollButtons(false);
    tabs->tabBar()->setElideMode(Qt::ElideNone);
    dialog.Add(tabs);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    TPage& page = shown[i];
    page.Frame->SetEditorParam(i == 0 ? editorParam : 0);
    if (tabs)
      tabs->addTab(page.Frame->GetWidget(tabs), QString::fromStdString(page.Title));
    else
      dialog.Add(page.Frame->GetWidget(dialog.MainPanel));
    page.Frame->InitProperties(page.Copy.get());
  }
  dialog.FirstFrame = shown.front().Frame->GetWidget();
  if (options.Opened) options.Opened(&dialog.Dialog);
  struct TClosed {
    const std::function<void(QWidget*)>& Opened;
    ~TClosed() {
      if (Opened) Opened(nullptr);
    }
  } const closed{options.Opened};
  const bool confirmed = dialog.Run([&shown, tabs] {
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (!shown[i].Frame->IsValid()) {
        if (tabs) tabs->setCurrentIndex(static_cast<int>(i));
        return false;
      }
    return true;
  });
  if (!confirmed) return false;
  for (TPage& page : shown) page.Properties->Assign(page.Copy.get());
  return true;
}

void SetSettingsDialogShownHook(std::function<void(QWidget* dialog)> hook) {
  ReportHookSet(kSettingsDialogShownHook, static_cast<bool>(hook));
  ShownHook() = std::move(hook);
}

}  // namespace ost
