// The desktop program's main form: finds the picture list and the calendar project (in the package
// appended to the program file, or named by "-p" and "-t"), loads both, moves the calendar's date
// range around today, lays the project out into dated pages, makes the wallpaper changer and its
// picture engine, applies the default and the stored settings and triggers the first change.
//
// The range is moved again, and the pages laid out again, when today leaves it while the program
// runs; that layout runs on the changer's render thread (the project is the thread's while it
// renders), so the form never waits for a render. The user's choice to switch autostart off is kept: the form writes the autostart entry at
// start only while the user has not switched it off through the menu.
//
// Threads: main thread only; the layout it hands to the render thread touches only the project and
// the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/CalendarSourcesEdit.h"
#include "desktop/IPropertyToTPropertiesWrapper.h"
#include "desktop/SettingsDialogInt.h"
#include "desktop/TemplateLanguageTools.h"
#include "desktop/TessalyProperties.h"
#include "desktop/TrayIconForm.h"
#include "framework/ErrorCounter.h"
#include "pages/CalendarDynamicEventTree.h"
#include "pages/PrintWizardPageTemplate.h"
#include "platform/Registry.h"
#include "slideshow/SlideShow.h"

namespace ost {

inline constexpr const char* SNoPictureList = "Keine Bilderliste angegeben";
inline constexpr const char* SNoTemplate = "Keine Vorlage angegeben";
inline constexpr const char* SRemoveAutostart = "Soll der Autostart von %s gelöscht werden?";
inline constexpr const char* SDocumentNotOpened = "Die Datei \"%s\" kann nicht geöffnet werden.";
inline constexpr const char* SDocumentDamaged = "Die Datei \"%s\" ist beschädigt und kann nicht geladen werden.";
inline constexpr const char* SPackageDamaged = "Das Paket am Ende der Programmdatei \"%s\" ist beschädigt.";
// A document of the program's own package: the entry first, then the program file the user has.
inline constexpr const char* SPackagedDocumentNotOpened =
    "Die Datei \"%s\" im Paket der Programmdatei \"%s\" kann nicht geöffnet werden.";
inline constexpr const char* SPackagedDocumentDamaged =
    "Die Datei \"%s\" im Paket der Programmdatei \"%s\" ist beschädigt und kann nicht geladen werden.";
inline constexpr const char* SPackageWithoutPictureList = "Das Paket der Programmdatei \"%s\" enthält keine Bilderliste (*.qvs).";
inline constexpr const char* SPackageWithoutTemplate = "Das Paket der Programmdatei \"%s\" enthält keine Vorlage (*.pwt).";
inline constexpr const char* SSettingsNotSaved = "Die Einstellungen konnten nicht gespeichert werden: %s";
// The value under the program's registry key that records the user's "Autostart" off.
inline constexpr const char* kAutoRunOffValue = "AutostartAus";
// The registry value of the month and weekday names set in the settings dialog.
inline constexpr const char* kLanguageNamesValue = "TAlbumLanguagePropertiesWrapper";

// The calendar range made to hold Today. Start is taken at 00:00, End at 23:59:59.999. When Today
// (its day) lies outside, both move by the span (the range's length in months, rounded, at least 1)
// one step after another, each step from the dates the last one reached, the day of the month
// clamped to the target month and the time of day kept. Moving back stops at the first range that
// starts on or before Today, moving forward at the first that ends on or after it. Answers whether
// the range moved.
bool MoveRangeAroundToday(TDateTime& start, TDateTime& end, TDateTime today);


class TTessalyForm : public TPhotoAlbumTrayIcon {
  OST_CLASS(TTessalyForm, TPhotoAlbumTrayIcon)

 public:
  explicit TTessalyForm(Ref<ITrayView> view);
  ~TTessalyForm() override;

  virtual void LoadFromRegistry();
  // Saves the settings and waits for the file to be written; a failure is reported once (balloon
  // and stderr) and answered False.
  virtual bool SaveToRegistry();
  // The changer's page index taken into the settings, and the settings saved (closing, the end of
  // the desktop session).
  bool SaveSettings();
  virtual void GetSectionName(std::string& name) { name = "TessalyProperties"; }
  virtual void CreateChanger();
  virtual void ApplyDefaults();
  // The project's range moved around today, the project's dates fixed at the moved values when it
  // moved, and the project laid out over the object tree by the changer's engine (CreateChanger
  // comes first).
  virtual TOwned<TRenderPageTemplateList> BuildPageList();

  void ApplySettings() override;
  // The settings dialog (one page per settings object) when the program installed one, else the
  // view's refresh-settings dialog; confirmed, the settings are taken over, applied and saved.
  void EditSettings() override;
  // The settings objects the settings dialog shows, a page each: the refresh settings, the
  // language, the user's calendars, then the month and weekday names.
  virtual std::vector<TSettingsDialogPage> SettingsPages();
  // Whether the dialog offers "Nicht automatisch wechseln".
  virtual bool OffersNoAutoChange() { return true; }
  // "Standardwerte": the first refresh settings of "|Plenwick.cfg" in the package, else the class
  // defaults.
  void LoadDefaultSettings(TTessalyProperties& target);
  // The settings dialog over SettingsPages; confirmed: the interval kept at the least one, the
  // settings applied and saved, a new language saved and switched to (one that cannot be loaded is
  // said, and the language before stays), changed names and changed calendar sources rendered.
  // Cancelled: the language shown before comes back.
  void EditSettingsInDialog(ISettingsDialog& dialog, const std::string& caption);
  // The settings dialog's title: company and product (in the current language) and "Einstellungen".
  std::string SettingsCaption();
  void StartTimer() override;
  // "-p" and "-t" with the documents' paths when they are files; none when the documents are the
  // package's, which the program file brings itself (it refuses other documents).
  void GetAutoRunParameters(std::string& text) override;
  // A program that carries its documents starts with its file alone.
  bool AutoRunStartsProgram() override;
  void CreateSettings() override;
  bool Initialize() override;
  // Without a package the documents of "-p" and "-t" (both missing: a message, and the program
  // closes); "-b" removes the autostart entry. "-a" waits for Initialize, which knows the documents.
  void ProcessCommandLine() override;
  std::vector<TTrayMenuItem> BuildMenu() override;
  void ExecuteCommand(TTrayCommand command) override;
  // When today has left the range: the range moved and a change that lays the pages out again on
  // the render thread first (returns at once); otherwise the changer's tick.
  void TimerTick() override;
  // The tray form's closing, then the page index saved and the render thread stopped before the
  // documents go.
  void Close() override;

  TTessalyProperties& TessalySettings() const { return *static_cast<TTessalyProperties*>(Settings); }
  // The user's own calendars the pages show (the desktop's calendar store and .ics files): part of
  // the property list, so that the package's settings file gives their defaults, and stored beside
  // the refresh settings.
  TCalendarDynamicEventTreeProperties& CalendarSources() const { return *calendarSources_; }

  // The month and weekday names offered in the settings (in the property list through a wrapper);
  // a name set there wins over the project's own name of the same key.
  TOwned<TAlbumLanguageProperties> LanguageProperties;

  bool Packaged = false;
  std::string PictureListFile;
  std::string TemplateFile;
  TOwned<TPrintWizardPageTemplateProject> Project;
  TOwned<TSlideShow> PictureList;
  TOwned<TErrorCounter> ErrorCounter;
  TOwned<TPrintWizardPictureEngineProperties> EngineSettings;
  // The day the program takes as today (replaceable for tests).
  std::function<TDateTime()> Today;
  // The range the pages were laid out for.
  TDateTime RangeStart = 0;
  TDateTime RangeEnd = 0;

 protected:
  // Opens the program's registry key under HKEY_CURRENT_USER; False without product information or
  // when the key does not exist (and Create is off) or cannot be opened.
  bool OpenProgramKey(TRegistry& registry, bool create);
  // Name found through the file access (a file name relative to the working directory becomes its
  // full name) or beside the program; the missing-file dialog and False otherwise.
  bool FindFile(std::string& name);
  void ShowMissingFile(const std::string& text);
  // The package behind the program file opened, its documents named and the package registered
  // with the file access; a package that cannot be read is reported (the start fails).
  bool OpenPackage();
  bool UserSwitchedAutoRunOff();
  void SetUserSwitchedAutoRunOff(bool off);
  // A document that cannot be used: the message in a box and on stderr; the start has failed.
  void ReportStartFailure(const std::string& text);
  // The message FileText (a file's name in it) for the document Name; for an entry of the program's
  // package ("|Kalender.pwt") PackagedText, which names the entry and the program file, as the user
  // knows the program file and not the package's inner names.
  std::string DocumentMessage(const char* fileText, const char* packagedText, const std::string& name) const;
  // A settings write that failed: said on stderr and in a balloon, each distinct failure once (the
  // same reason again says nothing) until a write succeeds, after which every failure is said anew.
  // Before the icon is shown the balloon waits for it; a start without a notification area shows
  // it in a message box instead.
  void ReportSaveFailure(const std::string& reason);
  void TrayIconShown(bool shown) override;
  // The menu, and the calendar's texts: the German ones it was loaded with, then those of the new
  // language's file beside it; the effects take the new language's shared texts. The render thread
  // puts them in place before it draws the page again.
  void LanguageSwitched() override;
  // A message of the start: on stderr and in a box.
  void ShowStartMessage(const std::string& text);
  // Bytes after the program file's own image that are no readable package: a package damaged or
  // cut short, which leaves the program without its documents.
  bool ProgramFileCarriesDamagedPackage();
  // Saves the page index when it differs from the one saved last, so that it survives an end that
  // runs no closing (a lost display).
  void SavePageIndexWhenChanged();
  // The project's dynamic event trees read the years of the laid-out range (and the days of the
  // neighbouring months its grids show). Called while no render runs: the render thread reads them.
  void SetCalendarYears();
  // The project's names: its own names as it was loaded, with every name set in LanguageProperties
  // over them, in Text. True when they differ from the names last put in place (which it then
  // takes them for); the project is only read before the render thread starts.
  bool ComposeLanguageNames(std::string& text);
  // Puts them in the project at once when they changed (True). Only before the render thread
  // starts: afterwards it reads them, and the names go to it as an edit (ChangeAfterEdit).
  bool ApplyLanguageNames();

 private:
  TAlbumLanguagePropertiesWrapper* languageWrapper_ = nullptr;
  // The project's own names, taken before the first ApplyLanguageNames.
  std::optional<std::string> projectNames_;
  // The names last put in place (or handed to the render thread to put there).
  std::string appliedNames_;
  TCalendarDynamicEventTreeProperties* calendarSources_ = nullptr;
  // The tree reading the user's calendars when the program added it to the project (a project that
  // brings its own keeps its own sources).
  Ref<TCalendarDynamicEventTree> userCalendars_;
  // The failures said since the last write that succeeded, and those waiting for the icon (a line
  // each).
  std::vector<std::string> saveFailuresSaid_;
  std::string pendingBalloon_;
  // The calendar's own (German) texts as loaded, before a translation replaced them.
  TTemplateTexts templateTexts_;
  // The settings dialog while it is open.
  Ref<ISettingsDialog> openSettingsDialog_;
  std::int32_t savedPageIndex_ = -1;
};

}  // namespace ost
