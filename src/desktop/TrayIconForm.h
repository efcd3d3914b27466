// The tray form: the program's hidden main form, whose only visible part is the icon in the
// notification area with its menu. It owns the program's settings list, the form's settings, the
// wallpaper changer and the picture list's object tree, drives the changer from a 2000 ms timer and
// offers the autostart switch, the about box and exit. What is loaded and how the settings reach the
// changer is decided by the derived form through the virtual operations.
//
// Life: construct, Start (the command line, Initialize, menu and settings; a failed Initialize closes
// the program), then the view's events, then Close (the closing steps, while the whole object still
// answers its virtual calls), then destruction.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/PhotoalbumDesktopChanger.h"
#include "platform/ui/TrayViewInt.h"
#include "framework/TreeInt.h"
#include "persistence/PropertiesList.h"
#include "platform/Object.h"

namespace ost {

inline constexpr std::uint32_t kTrayTimerInterval = 2000;
// The line on stderr when the desktop has no notification area; "%s" is company and product.
inline constexpr const char* SNoNotificationArea =
    "%s: keine Infobereich-Leiste vorhanden; das Programm läuft ohne Symbol weiter.";

class TPhotoAlbumTrayIcon : public TObject {
  OST_CLASS(TPhotoAlbumTrayIcon, TObject)

 public:
  explicit TPhotoAlbumTrayIcon(Ref<ITrayView> view);
  ~TPhotoAlbumTrayIcon() override;

  // The form-create handler: what killed autostart writes left is removed; ProcessCommandLine; then,
  // when Initialize succeeds, the icon, UpdateMenu and ApplySettings; otherwise the timer stays off,
  // StartFailed is set and the program closes.
  void Start();
  // The closing steps: an existing autostart entry is written again (so it carries the current
  // parameters) unless the form closed itself. Runs once.
  virtual void Close();

  virtual void ApplySettings() {}
  // "Einstellungen": the settings dialog; the derived form has the settings to edit.
  virtual void EditSettings() {}
  // Ends the program: the event loop ends; Closing is set.
  virtual void CloseProgram();
  virtual void StartTimer();
  virtual void StopTimer();
  virtual void GetAutoRunParameters(std::string& text) { text.clear(); }
  // Whether the autostart command (the program file with the parameters) starts the program with
  // its documents; here: when there are parameters.
  virtual bool AutoRunStartsProgram();
  // The command: the program file's real path in double quotes, a blank and the parameters; nothing
  // is written when it would not start the program (AutoRunStartsProgram).
  virtual void WriteAutoRun();
  virtual void RemoveAutoRun();
  virtual bool IsAutoRunSet();
  virtual void CreateSettings() = 0;
  virtual bool Initialize();
  // Check marks and the hint.
  virtual void UpdateMenu();
  // Switch "b" removes the autostart entry, then switch "a" writes it.
  virtual void ProcessCommandLine();

  // The menu commands and the view's other events.
  virtual void ExecuteCommand(TTrayCommand command);
  virtual void TimerTick();
  virtual void IconClicked();

  // The menu as it stands; the derived form adds and changes items in BuildMenu.
  virtual std::vector<TTrayMenuItem> BuildMenu();
  bool TimerEnabled() const { return timerEnabled_; }
  bool HasTrayIcon() const { return hasTrayIcon_; }
  const Ref<ITrayView>& View() const { return view_; }

  // The program file the autostart entry names (the running program by default).
  std::string ProgramFile;
  TOwned<TPhotoalbumDesktopChanger> Changer;
  // The changer's picture engine, freed with it.
  Ref<TPrintWizardPictureEngine> Engine;
  TOwned<TPropertiesList> PropertyList;
  TProperties* Settings = nullptr;
  Ref<ITree> ObjectTree;
  bool Paused = false;
  bool Closing = false;
  // The start could not bring the program up (documents missing or unusable): the program ends
  // with a failure status.
  bool StartFailed = false;

 protected:
  // The autostart command of the program file with the parameters.
  std::string AutoRunCommand();
  // Company name + " " + product name of the product information; empty without one.
  static std::string CompanyAndProduct();
  void ChangeStarted(TObject* sender);
  void ChangeFinished(TObject* sender);
  void SetTimerEnabled(bool enabled);
  // The start has shown the icon (True) or found no notification area to show it in (False).
  virtual void TrayIconShown(bool /*shown*/) {}
  // The user interface's language was switched while the program runs: the menu's texts renewed.
  virtual void LanguageSwitched() { UpdateMenu(); }

  int languageListener_ = 0;

 private:
  Ref<ITrayView> view_;
  Ref<ITrayEvents> events_;
  bool timerEnabled_ = false;
  bool hasTrayIcon_ = false;
  bool closed_ = false;
};

}  // namespace ost
