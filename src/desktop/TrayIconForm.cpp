/*
 * Runs the tray form's life over an ITrayView. The constructor creates an events adapter. Start
 * handles the command line, initializes the form, shows the menu and applies the settings. Close
 * and the destructor wind it down. The view's menu commands, timer ticks and icon clicks arrive
 * through the adapter at ExecuteCommand, TimerTick and IconClicked, and each tick drives the
 * changer. Writing, removing and testing the autostart entry all use one command built from
 * ProgramFile and GetAutoRunParameters. timerEnabled_ mirrors what was last sent to the view, so
 * Pause can tell whether to stop or start the timer.
 */
#include "desktop/TrayIconForm.h"

#include <cstdio>
#include <utility>

#include "desktop/AboutFormUnit.h"
#include "desktop/ApplicationInfoInt.h"
#include "desktop/Autostart.h"
#include "desktop/ParameterParser.h"
#include "persistence/FileAccessTools.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// Reports the view's events to the form while the form lives.
class TTrayEvents : public Implements<TInterfacedObject, ITrayEvents> {
  OST_CLASS(TTrayEvents, TInterfacedObject)

 public:
  explicit TTrayEvents(TPhotoAlbumTrayIcon* form) : form_(form) {}
  void ExecuteCommand(TTrayCommand command) override {
    if (form_) form_->ExecuteCommand(command);
  }
  void TimerTick() override {
    if (form_) form_->TimerTick();
  }
  void IconClicked() override {
    if (form_) form_->IconClicked();
  }
  // The destructor calls this before detaching the view, so a callback still delivered afterwards
  // finds form_ null and reaches nothing.
  void Forget() { form_ = nullptr; }

 private:
  TPhotoAlbumTrayIcon* form_;
};

}  // namespace

TPhotoAlbumTrayIcon::TPhotoAlbumTrayIcon(Ref<ITrayView> view)
    : ProgramFile(GetProgramFileName()), PropertyList(MakeOwned<TPropertiesList>()), view_(std::move(view)) {
  // The view receives this adapter only in Start, through ShowTray.
  events_ = Make<TTrayEvents>(this);
}

TPhotoAlbumTrayIcon::~TPhotoAlbumTrayIcon() {
  // The listener is removed first, because its lambda captures this.
  if (languageListener_) RemoveLanguageListener(languageListener_);
  static_cast<TTrayEvents*>(events_.get())->Forget();
  if (view_) view_->Detach();
  Changer.reset();
  Engine = nullptr;
  PropertyList.reset();
  ObjectTree = nullptr;
}

void TPhotoAlbumTrayIcon::Start() {
  // Stale temporaries go before the command line, which may write or remove the entry.
  RemoveStaleAutoRunTemporaries(AutoRunCommand());
  ProcessCommandLine();
  // If CloseProgram ran during the command line, Closing is set and Initialize is never called.
  if (!Closing && Initialize()) {
    hasTrayIcon_ = view_->ShowTray(BuildMenu(), {}, events_);
    // Without a notification area the program keeps running, and hasTrayIcon_ stays false, so
    // UpdateMenu does nothing.
    if (!hasTrayIcon_)
      std::fprintf(stderr, "%s\n", Format(Tr(SNoNotificationArea), {CompanyAndProduct()}).c_str());
    TrayIconShown(hasTrayIcon_);
    UpdateMenu();
    // A language switch renews the menu's texts.
    languageListener_ = AddLanguageListener([this] { LanguageSwitched(); });
    ApplySettings();
  } else {
    StartFailed = true;
    SetTimerEnabled(false);
    // CloseProgram sets Closing itself, so it is called only when no close is under way.
    if (!Closing) CloseProgram();
  }
}

void TPhotoAlbumTrayIcon::Close() {
  // A second call returns at once.
  if (closed_) return;
  closed_ = true;
  SetTimerEnabled(false);
  // Closing is set only by CloseProgram, so an exit through the menu still rewrites an existing
  // entry with the current parameters.
  if (!Closing && IsAutoRunSet()) WriteAutoRun();
}

void TPhotoAlbumTrayIcon::CloseProgram() {
  Closing = true;
  view_->Quit();
}

void TPhotoAlbumTrayIcon::SetTimerEnabled(bool enabled) {
  timerEnabled_ = enabled;
  view_->SetTimer(enabled, kTrayTimerInterval);
}

// While Paused, this switches the timer off instead of on.
void TPhotoAlbumTrayIcon::StartTimer() { SetTimerEnabled(!Paused); }

void TPhotoAlbumTrayIcon::StopTimer() { SetTimerEnabled(false); }

std::string TPhotoAlbumTrayIcon::AutoRunCommand() {
  std::string parameters;
  GetAutoRunParameters(parameters);
  std::string command = "\"" + ShortPath(ProgramFile) + "\"";
  // Without parameters the command is the quoted path alone.
  if (!parameters.empty()) command += " " + parameters;
  return command;
}

bool TPhotoAlbumTrayIcon::AutoRunStartsProgram() {
  std::string parameters;
  GetAutoRunParameters(parameters);
  // In the base form, no parameters means WriteAutoRun writes nothing.
  return !parameters.empty();
}

void TPhotoAlbumTrayIcon::WriteAutoRun() {
  if (AutoRunStartsProgram()) ost::WriteAutoRun(AutoRunCommand());
}

void TPhotoAlbumTrayIcon::RemoveAutoRun() { ost::RemoveAutoRun(AutoRunCommand()); }

std::string TPhotoAlbumTrayIcon::CompanyAndProduct() {
  Ref<IApplicationInfo> info = FindApplicationInfo();
  return info ? info->GetCompanyName() + " " + info->GetProductName() : std::string();
}

bool TPhotoAlbumTrayIcon::IsAutoRunSet() { return ost::IsAutoRunSet(AutoRunCommand()); }

bool TPhotoAlbumTrayIcon::Initialize() { return true; }

std::vector<TTrayMenuItem> TPhotoAlbumTrayIcon::BuildMenu() {
  // The product's name follows the language too.
  Ref<IApplicationInfo> info = FindApplicationInfo();
  const std::string product = info ? info->GetProductName() : std::string();
  // When the product name is empty, the exit item reads "beenden" alone.
  return {
      {TTrayCommand::Settings, Tr("Einstellungen")},
      {TTrayCommand::Autostart, Tr("Autostart"), true, true, IsAutoRunSet()},
      {TTrayCommand::About, Tr("Info über..."), true, false, false, true},
      {TTrayCommand::Exit, product.empty() ? Tr("beenden") : Format(Tr("%s beenden"), {product}), true, false, false,
       true},
  };
}

void TPhotoAlbumTrayIcon::UpdateMenu() {
  if (hasTrayIcon_) view_->UpdateTray(BuildMenu(), CompanyAndProduct());
}

void TPhotoAlbumTrayIcon::ProcessCommandLine() {
  const TParameterParser& parameters = GetParameterParser();
  // Handling b before a means that both switches together leave the entry written with the current
  // command.
  if (parameters.HasSwitch('b')) RemoveAutoRun();
  if (parameters.HasSwitch('a')) WriteAutoRun();
}

void TPhotoAlbumTrayIcon::ExecuteCommand(TTrayCommand command) {
  switch (command) {
    case TTrayCommand::Settings:
      EditSettings();
      break;
    case TTrayCommand::Autostart:
      if (IsAutoRunSet())
        RemoveAutoRun();
      else
        WriteAutoRun();
      // Rebuilds the menu so its check mark, taken from IsAutoRunSet, shows the new state.
      UpdateMenu();
      break;
    case TTrayCommand::Pause:
      Paused = !Paused;
      // The timer is switched only when its state disagrees with the new Paused value.
      if (Paused && timerEnabled_)
        StopTimer();
      else if (!Paused && !timerEnabled_)
        StartTimer();
      UpdateMenu();
      break;
    case TTrayCommand::About:
      IconClicked();
      break;
    case TTrayCommand::Exit:
      // Quit is called directly, not through CloseProgram, so Closing stays false and Close still
      // rewrites the autostart entry.
      view_->Quit();
      break;
    case TTrayCommand::Next:
    // Next and Previous do nothing in this form.
    case TTrayCommand::Previous:
      break;
  }
}

void TPhotoAlbumTrayIcon::TimerTick() {
  // Ticks that arrive before a changer exists do nothing.
  if (Changer) Changer->Tick();
}

void TPhotoAlbumTrayIcon::IconClicked() {
  // The about dialog, its second button bound to "Einstellungen"; a plain box where the program
  // runs without the dialog's window (no toolkit).
  if (ShowAboutDialog([this] { ExecuteCommand(TTrayCommand::Settings); })) return;
  Ref<IApplicationInfo> info = FindApplicationInfo();
  // Without product information no box is shown.
  if (!info) return;
  view_->ShowInformation(Tr("Info über ..."), CompanyAndProduct() + "\n" + Tr("Version") + " " + info->GetVersion() + "\n" +
                                              info->GetCopyright());
}

// The icon animates from the start to the end of a change.
void TPhotoAlbumTrayIcon::ChangeStarted(TObject*) { view_->SetIconAnimated(true); }

void TPhotoAlbumTrayIcon::ChangeFinished(TObject*) { view_->SetIconAnimated(false); }

}  // namespace ost
