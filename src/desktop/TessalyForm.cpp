#include "desktop/TessalyForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "desktop/ApplicationInfoInt.h"
#include "desktop/Autostart.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/ParameterParser.h"
#include "desktop/TemplateLanguageTools.h"
#include "desktop/TrayNotice.h"
#include "framework/ExternalPluginManager.h"
#include "framework/LanguageAccess.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageElementCustomImage.h"
#include "pages/PictureListTree.h"
#include "persistence/FileAccessTools.h"
#include "persistence/Packager.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/DynamicLibrary.h"
#include "platform/Localizer.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// What the user chose of the calendars to read, as values (taken before the settings dialog and
// handed to the render thread).
struct TCalendarSourceValues {
  bool UseFolderList = false, ImportBirthdays = true, ImportAppointments = true;
  std::vector<std::string> FolderIDs, CalendarFiles;
  bool operator==(const TCalendarSourceValues&) const = default;
};

TCalendarSourceValues ValuesOf(const TCalendarDynamicEventTreeProperties& sources) {
  return {sources.UseFolderList, sources.ImportBirthdays, sources.ImportAppointments, sources.FolderIDs,
          sources.CalendarFiles};
}

void PutValues(TCalendarDynamicEventTreeProperties& sources, const TCalendarSourceValues& values) {
  sources.UseFolderList = values.UseFolderList;
  sources.ImportBirthdays = values.ImportBirthdays;
  sources.ImportAppointments = values.ImportAppointments;
  sources.FolderIDs = values.FolderIDs;
  sources.CalendarFiles = values.CalendarFiles;
}

// Days per month on average over the Gregorian cycle.
constexpr double kDaysPerMonth = 30.4375;
// Days of the neighbouring months that a month's grid shows at most.
constexpr double kNeighbourDays = 14;
// The last millisecond of a day.
constexpr double kEndOfDay = (86400000.0 - 1.0) / 86400000.0;

TDateTime WithTime(std::int64_t day, double time) {
  return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

void SetFixedDate(TCalendarDate& date, TDateTime value) {
  date.ClearFunction();
  date.Value->Kind = kCalendarValueDate;
  date.Value->Date = value;
}

// The years the project's dynamic event trees read: those of the range from Start to End, widened by
// the days of the neighbouring months that the grids' first and last rows show.
void SetCalendarYearsOf(TPrintWizardPageTemplateProject& project, TDateTime start, TDateTime end) {
  const int first = DecodeCalendarDay(start - kNeighbourDays).Year;
  const int last = DecodeCalendarDay(end + kNeighbourDays).Year;
  for (const Ref<TCalendarEventTree>& tree : project.Settings().CalendarEventTrees.Trees)
    if (auto* dynamic = dynamic_cast<TCalendarDynamicEventTree*>(tree.get())) {
      dynamic->FirstYear = std::max(1, first);
      dynamic->LastYear = std::min(9999, last);
    }
}

// The project's range fixed at Start and End when Fix is set, and the project laid out by Engine.
// Touches only the project and the engine, so it runs on whichever thread owns them.
TOwned<TRenderPageTemplateList> LayOutPages(TPrintWizardPageTemplateProject& project, TPrintWizardPictureEngine& engine,
                                            TDateTime start, TDateTime end, bool fix) {
  if (fix) {
    SetFixedDate(*project.Settings().StartDate, start);
    SetFixedDate(*project.Settings().EndDate, end);
  }
  TOwned<TRenderPageTemplateList> pages = engine.BuildPageList();
  project.ObjectTree = nullptr;
  SetCalendarYearsOf(project, start, end);
  return pages;
}

}  // namespace

bool MoveRangeAroundToday(TDateTime& start, TDateTime& end, TDateTime today) {
  const TDateTime originalStart = WithTime(DayNumber(start), 0);
  const TDateTime originalEnd = WithTime(DayNumber(end), kEndOfDay);
  start = originalStart;
  end = originalEnd;
  const double day = static_cast<double>(DayNumber(today));
  if (day >= start && day <= end) return false;
  // A span of 0 months would never reach today.
  const std::int64_t span =
      std::max<std::int64_t>(1, std::llround((originalEnd - originalStart) / kDaysPerMonth));
  // Step by step from the dates reached so far: a day clamped to a short month stays clamped (31
  // January, 28 February, 28 March, ...). Beyond the years 1 to 9999 there is no range to move to:
  // the last one reached stays.
  const auto step = [&](std::int64_t months) {
    const TDateTime nextStart = AddMonths(start, months);
    const TDateTime nextEnd = AddMonths(end, months);
    if (nextStart == kInvalidCalendarDate || nextEnd == kInvalidCalendarDate) return false;
    start = nextStart;
    end = nextEnd;
    return true;
  };
  while (day < start && step(-span)) {
  }
  while (day > end && step(span)) {
  }
  return start != originalStart || end != originalEnd;
}

TTessalyForm::TTessalyForm(Ref<ITrayView> view)
    : TPhotoAlbumTrayIcon(std::move(view)), ErrorCounter(MakeOwned<TErrorCounter>()), Today(&TodayDate) {
  CreateSettings();
}

TTessalyForm::~TTessalyForm() {
  // The render thread reads the project, the object tree and the engine: it ends before they go.
  // This is the program's one wait for it, at its end after the event loop (Close cancelled the
  // render), so no event of the GUI waits.
  if (Changer) Changer->Shutdown();
  if (Engine) {
    Engine->ObjectTree = nullptr;
    Engine->Project = nullptr;
  }
  // The wrapper leaves the list before the names it wraps go.
  if (languageWrapper_) PropertyList->RemoveKey(TAlbumLanguagePropertiesWrapper::StaticClass());
  languageWrapper_ = nullptr;
  LanguageProperties.reset();
  Engine = nullptr;
  Changer.reset();
  ObjectTree = nullptr;
  PictureList.reset();
  Project.reset();
}

void TTessalyForm::CreateSettings() {
  Settings = PropertyList->AddClass(TTessalyProperties::StaticClass(), TTessalyProperties::StaticClass(), true, {});
  calendarSources_ = static_cast<TCalendarDynamicEventTreeProperties*>(PropertyList->AddClass(
      TCalendarDynamicEventTreeProperties::StaticClass(), TCalendarDynamicEventTreeProperties::StaticClass(), true, {}));
  LanguageProperties = MakeOwned<TAlbumLanguageProperties>();
  TOwned<TAlbumLanguagePropertiesWrapper> wrapper = MakeOwned<TAlbumLanguagePropertiesWrapper>();
  wrapper->SetWrapped(Ref<IProperty>(LanguageProperties.get()));
  languageWrapper_ = wrapper.get();
  PropertyList->Add(TAlbumLanguagePropertiesWrapper::StaticClass(), wrapper.detach(), true, {});
}

bool TTessalyForm::OpenProgramKey(TRegistry& registry, bool create) {
  Ref<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return false;
  registry.SetRootKey(HKEY_CURRENT_USER);
  try {
    return registry.OpenKey(info->GetRegistryKey(), create);
  } catch (const Exception&) {
    return false;
  }
}

void TTessalyForm::LoadFromRegistry() {
  TRegistry registry;
  std::string section;
  GetSectionName(section);
  if (!OpenProgramKey(registry, false)) return;
  Settings->LoadFromRegistry(registry, section, 0, 0);
  if (registry.ValueExists(kCalendarSourcesValue))
    calendarSources_->LoadFromRegistry(registry, kCalendarSourcesValue, 0, 0);
  if (registry.ValueExists(kLanguageNamesValue)) languageWrapper_->LoadFromRegistry(registry, kLanguageNamesValue, 0, 0);
}

bool TTessalyForm::SaveToRegistry() {
  Ref<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return false;
  std::string section;
  GetSectionName(section);
  try {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(info->GetRegistryKey(), true) || !Settings->SaveToRegistry(registry, section, 0, 0) ||
        !calendarSources_->SaveToRegistry(registry, kCalendarSourcesValue, 0, 0) ||
        !languageWrapper_->SaveToRegistry(registry, kLanguageNamesValue, 0, 0)) {
      ReportSaveFailure(info->GetRegistryKey());
      return false;
    }
    // Written here, so that a failure is seen (the destructor would swallow it).
    registry.CloseKey();
  } catch (const Exception& e) {
    ReportSaveFailure(e.Message());
    return false;
  }
  savedPageIndex_ = TessalySettings().PageIndex;
  saveFailuresSaid_.clear();
  return true;
}

bool TTessalyForm::SaveSettings() {
  if (!Settings || !Changer) return false;
  TessalySettings().PageIndex = Changer->PageIndex;
  return SaveToRegistry();
}

void TTessalyForm::ReportSaveFailure(const std::string& reason) {
  const std::string text = Format(Tr(SSettingsNotSaved), {TrMessage(reason)});
  if (std::find(saveFailuresSaid_.begin(), saveFailuresSaid_.end(), text) != saveFailuresSaid_.end()) return;
  saveFailuresSaid_.push_back(text);
  std::fprintf(stderr, "%s: %s\n", CompanyAndProduct().c_str(), text.c_str());
  if (!View()) return;
  if (HasTrayIcon())
    ShowTrayNotice(*View(), CompanyAndProduct(), text);
  else
    pendingBalloon_ += (pendingBalloon_.empty() ? "" : "\n") + text;
}

void TTessalyForm::TrayIconShown(bool shown) {
  if (pendingBalloon_.empty()) return;
  const std::string text = std::exchange(pendingBalloon_, {});
  if (shown)
    ShowTrayNotice(*View(), CompanyAndProduct(), text);
  else
    View()->ShowMessage(text);
}

void TTessalyForm::LanguageSwitched() {
  TPhotoAlbumTrayIcon::LanguageSwitched();
  // An open settings dialog is titled with the product's name, which follows the language.
  if (openSettingsDialog_) openSettingsDialog_->SetCaption(SettingsCaption());
  if (!Changer || !Project) return;
  // The render under way is stopped (without waiting for it); the render thread, which reads the
  // texts, renews them before it draws the page again.
  Changer->Stop();
  TPrintWizardPageTemplateProject* project = Project.get();
  Changer->ChangeAfterEdit([project, texts = templateTexts_, language = GetLocalizer()->GetLanguageID()] {
    // The effects' shared texts are merged again for the new language on their next use, here.
    ReleaseBitmapFXTranslation();
    texts.Apply(*project, language);
  });
}

void TTessalyForm::ShowStartMessage(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", CompanyAndProduct().c_str(), text.c_str());
  View()->ShowError(text, false);
}

void TTessalyForm::ReportStartFailure(const std::string& text) {
  StartFailed = true;
  ShowStartMessage(text);
}

void TTessalyForm::SavePageIndexWhenChanged() {
  if (!Changer || Changer->PageIndex == savedPageIndex_) return;
  TessalySettings().PageIndex = Changer->PageIndex;
  SaveToRegistry();
}

bool TTessalyForm::UserSwitchedAutoRunOff() {
  TRegistry registry;
  try {
    return OpenProgramKey(registry, false) && registry.ValueExists(kAutoRunOffValue) &&
           registry.ReadInteger(kAutoRunOffValue) != 0;
  } catch (const Exception&) {
    return false;
  }
}

void TTessalyForm::SetUserSwitchedAutoRunOff(bool off) {
  try {
    TRegistry registry;
    if (!OpenProgramKey(registry, true)) return ReportSaveFailure("Autostart");
    if (off)
      registry.WriteInteger(kAutoRunOffValue, 1);
    else if (registry.ValueExists(kAutoRunOffValue))
      registry.DeleteValue(kAutoRunOffValue);
    registry.CloseKey();
  } catch (const Exception& e) {
    ReportSaveFailure(e.Message());
  }
}

bool TTessalyForm::ProgramFileCarriesDamagedPackage() {
  try {
    TFileStream file(ProgramFile, fmOpenRead | fmShareDenyWrite);
    const std::uint64_t size = static_cast<std::uint64_t>(file.GetSize());
    const std::uint64_t image = ElfImageEnd(
        [&](std::uint64_t offset, void* buffer, std::size_t count) {
          file.SetPosition(static_cast<std::int64_t>(offset));
          return file.Read(buffer, static_cast<std::int32_t>(count)) == static_cast<std::int32_t>(count);
        },
        size);
    return image != 0 && image != size;
  } catch (const std::exception&) {
    return false;
  }
}

void TTessalyForm::ProcessCommandLine() {
  Packaged = TPackager().HasAppendedPackage(ProgramFile);
  if (!Packaged && ProgramFileCarriesDamagedPackage()) {
    // A package cut short has lost its trailer, and with it the mark that it is there: the bytes
    // after the program's image show it, and the program file is named instead of the switches.
    ReportStartFailure(Format(Tr(SPackageDamaged), {ProgramFile}));
    CloseProgram();
    return;
  }
  if (!Packaged) {
    const TParameterParser& parameters = GetParameterParser();
    PictureListFile = parameters.SwitchValue('p');
    TemplateFile = parameters.SwitchValue('t');
    std::string message;
    if (PictureListFile.empty()) message += std::string("\n") + Tr(SNoPictureList);
    if (TemplateFile.empty()) message += std::string("\n") + Tr(SNoTemplate);
    if (!message.empty()) {
      StartFailed = true;
      std::fprintf(stderr, "%s:%s\n", CompanyAndProduct().c_str(), message.c_str());
      View()->ShowMessage(message);
      CloseProgram();
      return;
    }
  }
  // "-b" finds the entry by the program file alone and is kept like the menu's "Autostart" off, so
  // that the next start writes no entry; "-a" follows in Initialize, once the documents the entry
  // names are known.
  if (GetParameterParser().HasSwitch('b')) {
    RemoveAutoRun();
    SetUserSwitchedAutoRunOff(true);
  }
}

bool TTessalyForm::OpenPackage() {
  // The package carries the documents only, no codec libraries, and none are copied out and loaded
  // here: the JPEG 2000 codec is linked into the program, and LuraWave pictures have no codec on this
  // platform (their class refuses them with its message).
  auto packager = MakeOwned<TPackager>();
  if (!packager->OpenAppendedPackage(ProgramFile)) {
    ReportStartFailure(Format(Tr(SPackageDamaged), {ProgramFile}));
    return false;
  }
  auto firstMatch = [&](const char* mask) -> std::string {
    std::unique_ptr<TFileList> found = packager->Items().FilterByMaskText(mask);
    return found && found->First() ? "|" + found->First()->Name : std::string();
  };
  PictureListFile = firstMatch("*.qvs");
  TemplateFile = firstMatch("*.pwt");
  packager.reset();
  if (PictureListFile.empty() || TemplateFile.empty()) {
    // A document the package lacks is missing: the program file is named, not an empty name.
    StartFailed = true;
    ShowMissingFile(Format(Tr(PictureListFile.empty() ? SPackageWithoutPictureList : SPackageWithoutTemplate), {ProgramFile}));
    return false;
  }
  if (GetPackageRegistry()->RegisterAppendedPackage(ProgramFile)) return true;
  ReportStartFailure(Format(Tr(SPackageDamaged), {ProgramFile}));
  return false;
}

void TTessalyForm::ShowMissingFile(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", CompanyAndProduct().c_str(), text.c_str());
  if (IsAutoRunSet()) {
    if (View()->ShowError(text + "\n\n" + Format(Tr(SRemoveAutostart), {CompanyAndProduct()}), true)) RemoveAutoRun();
  } else {
    View()->ShowError(text, false);
  }
}

std::string TTessalyForm::DocumentMessage(const char* fileText, const char* packagedText, const std::string& name) const {
  if (Packaged && name.starts_with('|')) return Format(Tr(packagedText), {name.substr(1), ProgramFile});
  return Format(Tr(fileText), {name});
}

bool TTessalyForm::FindFile(std::string& name) {
  if (GetFileAccess()->FileExists(name)) {
    // A file named relative to the working directory at start is named in full from here on: the
    // documents look for their pictures beside themselves, and a relative folder would be taken for
    // one below the program's. Names inside a package ("|") stay as they are.
    std::error_code error;
    if (name.find('|') == std::string::npos)
      if (const std::filesystem::path whole = std::filesystem::absolute(name, error); !error)
        name = whole.lexically_normal().string();
    return true;
  }
  if (Packaged) {
    // The package named the entry itself: one it cannot find is the program file's fault.
    ShowMissingFile(DocumentMessage(SFileNotFound, SPackagedDocumentNotOpened, name));
    return false;
  }
  std::string found;
  ResolveProgramFile(name, {}, found);
  if (found.empty()) {
    ShowMissingFile(Format(Tr(SFileNotFound), {name}));
    return false;
  }
  name = found;
  return true;
}

bool TTessalyForm::Initialize() {
  TPhotoAlbumTrayIcon::Initialize();
  if (Closing) return false;
  if (Packaged && !OpenPackage()) return false;
  if (!FindFile(PictureListFile) || !FindFile(TemplateFile)) {
    StartFailed = true;
    return false;
  }

  TOwned<TStream> stream = OpenAccessStream(TemplateFile, nullptr);
  if (!stream) {
    ReportStartFailure(DocumentMessage(SDocumentNotOpened, SPackagedDocumentNotOpened, TemplateFile));
    return false;
  }
  Project = MakeOwned<TPrintWizardPageTemplateProject>();
  if (!Packaged) Project->SetFileName(TemplateFile);
  bool loaded = false;
  std::string projectDamage;
  try {
    loaded = Project->LoadFromStreamDefault(*stream);
    projectDamage = Project->WholeDocumentProblem(loaded);
  } catch (const std::exception& e) {
    projectDamage = e.what();
  }
  if (!loaded || !projectDamage.empty()) {
    // Why, as for the picture list: which page, element or structure node could not be read, or
    // which part was stepped over (its pages would show other dates and events than the file's).
    ReportStartFailure(DocumentMessage(SDocumentDamaged, SPackagedDocumentDamaged, TemplateFile) +
                       (projectDamage.empty() ? "" : " (" + TrMessage(projectDamage) + ")"));
    return false;
  }
  stream.reset();
  // The project's texts in the user interface's language: its section of the language file beside
  // it ("kalender.pwt.ENU" holding "[kalender.pwt]", in the package too), and its effects' texts from
  // the effects' shared translation, with a language file of the project or without. Its own texts
  // are kept for a switch.
  templateTexts_ = TTemplateTexts(*Project, TemplateFile);
  templateTexts_.Apply(*Project, GetLocalizer()->GetLanguageID());

  stream = OpenAccessStream(PictureListFile, nullptr);
  if (!stream) {
    ReportStartFailure(DocumentMessage(SDocumentNotOpened, SPackagedDocumentNotOpened, PictureListFile));
    return false;
  }
  // A list that lost a picture on the way is damaged too: every later page would show the wrong one.
  std::string damage;
  try {
    PictureList = MakeOwned<TSlideShow>();
    damage = PictureList->WholeDocumentProblem(PictureList->LoadFromStream(*stream));
    if (damage.empty()) {
      if (!Packaged) PictureList->SetFileName(PictureListFile);
      ObjectTree = CreatePictureListTree(*PictureList);
    }
  } catch (const std::exception& e) {
    damage = e.what();
  }
  if (!ObjectTree) {
    PictureList.reset();
    ReportStartFailure(DocumentMessage(SDocumentDamaged, SPackagedDocumentDamaged, PictureListFile) +
                       (damage.empty() ? "" : " (" + TrMessage(damage) + ")"));
    return false;
  }
  if (GetParameterParser().HasSwitch('a')) {
    WriteAutoRun();
    SetUserSwitchedAutoRunOff(false);
  }

  CreateChanger();
  Changer->Pages = BuildPageList();
  // Today's picture decodes while the settings are read and the first change reaches the render
  // thread, whose render of the page takes it.
  Changer->StartPictureDecodeEarly(Today());
  ApplyDefaults();
  LoadFromRegistry();
  const TParameterParser& parameters = GetParameterParser();
  if (parameters.HasSwitch('i')) TessalySettings().PageIndex = -1;
  savedPageIndex_ = TessalySettings().PageIndex;
  // The user's own calendars join the project's events. Nothing is read here: the render thread
  // reads them before each rendering, and a store that is missing leaves the tree empty.
  const std::size_t treesBefore = Project->Settings().CalendarEventTrees.Trees.size();
  Ref<TCalendarDynamicEventTree> userTree = AddUserCalendars(Project->Settings().CalendarEventTrees, *calendarSources_);
  if (Project->Settings().CalendarEventTrees.Trees.size() > treesBefore) userCalendars_ = userTree;
  // Read here, before the render thread owns the trees; later the form's own values say it.
  Changer->CalendarStoreRead = ReadsCalendarStore(Project->Settings().CalendarEventTrees);
  SetCalendarYears();
  ApplyLanguageNames();

  if (ErrorCounter->HasCriticalErrors()) return true;
  Changer->PageIndex = TessalySettings().PageIndex;
  if (TessalySettings().Mode == kRefreshAtStart) {
    Changer->Change(1);
  } else {
    Changer->Change(0);
    if (TessalySettings().Mode != kRefreshNever) StartTimer();
  }
  if (!parameters.HasSwitch('n') && !parameters.HasSwitch('b') && !UserSwitchedAutoRunOff()) WriteAutoRun();
  SavePageIndexWhenChanged();
  return true;
}

void TTessalyForm::CreateChanger() {
  Changer = MakeOwned<TPhotoalbumDesktopChanger>();
  Engine = Make<TPrintWizardPictureEngine>();
  EngineSettings.reset(New<TPrintWizardPictureEngineProperties>());
  Engine->SetErrorCounter(ErrorCounter.get());
  Engine->SetProperties(EngineSettings.get());
  Engine->ObjectTree = ObjectTree;
  Engine->Project = Project.get();
  Changer->Engine = Engine.get();
  Changer->Today = Today;
  Changer->OnChangeStarted = TChangerEvent::Of<&TTessalyForm::ChangeStarted>(this);
  Changer->OnChangeFinished = TChangerEvent::Of<&TTessalyForm::ChangeFinished>(this);
}

TOwned<TRenderPageTemplateList> TTessalyForm::BuildPageList() {
  TPrintWizardPageTemplateProjectProperties& settings = Project->Settings();
  RangeStart = settings.StartDate->GetDate(nullptr);
  RangeEnd = settings.EndDate->GetDate(nullptr);
  const bool moved = MoveRangeAroundToday(RangeStart, RangeEnd, Today());
  return LayOutPages(*Project, *Engine, RangeStart, RangeEnd, moved);
}

void TTessalyForm::SetCalendarYears() {
  if (Project) SetCalendarYearsOf(*Project, RangeStart, RangeEnd);
}

void TTessalyForm::ApplyDefaults() {
  if (Packaged) {
    // A missing settings file leaves the class defaults; a damaged one leaves them too, and the
    // start-up report names it and why, the program going on with the defaults.
    if (TOwned<TStream> stream = OpenAccessStream(kPackageSettingsFile, nullptr)) {
      std::string damage;
      try {
        TZirpStreamWinTypes zirp(stream.get(), zmRead);
        if (!PropertyList->LoadFromZirpStream(zirp)) damage = SPageSettingsNotRead;
      } catch (const std::exception& e) {
        damage = e.what();
      }
      if (!damage.empty())
        ShowStartMessage(DocumentMessage(SDocumentDamaged, SPackagedDocumentDamaged, kPackageSettingsFile) + " (" +
                         TrMessage(damage) + ")");
    }
  } else {
    Settings->ResetToDefaults();
    calendarSources_->ResetToDefaults();
    languageWrapper_->ResetToDefaults();
  }
  ApplySettings();
}

void TTessalyForm::ApplySettings() {
  if (!Changer) return;
  if (TessalySettings().Mode != kRefreshAtInterval) {
    StopTimer();
  } else {
    // A stored interval below the least one (a damaged or hand-made value) renders at the least.
    Changer->SetInterval(static_cast<std::uint32_t>(std::max(kMinRefreshInterval, TessalySettings().Interval)));
    StartTimer();
  }
}

std::string TTessalyForm::SettingsCaption() { return CompanyAndProduct() + " - " + Tr("Einstellungen"); }

void TTessalyForm::EditSettings() {
  const std::string caption = SettingsCaption();
  if (Ref<ISettingsDialog> dialog = GetSettingsDialog()) {
    // The dialog leaves the icon's menu usable: asked for again, the open one comes to the front.
    if (openSettingsDialog_) {
      openSettingsDialog_->Focus();
      return;
    }
    openSettingsDialog_ = dialog;
    struct TOpenScope {
      Ref<ISettingsDialog>& Open;
      ~TOpenScope() { Open = nullptr; }
    } const open{openSettingsDialog_};
    EditSettingsInDialog(*dialog, caption);
    return;
  }
  TRefreshSettingsEdit edit;
  edit.Caption = caption;
  edit.Interval = TessalySettings().Interval;
  edit.Mode = TessalySettings().Mode;
  edit.OfferNoAutoChange = OffersNoAutoChange();
  edit.MinInterval = kMinRefreshInterval;
  edit.Defaults = [this](TRefreshSettingsEdit& shown) {
    TOwned<TTessalyProperties> defaults = MakeOwned<TTessalyProperties>();
    LoadDefaultSettings(*defaults);
    shown.Interval = defaults->Interval;
    shown.Mode = defaults->Mode;
  };
  if (!View()->EditRefreshSettings(edit)) return;
  TessalySettings().Interval = std::max(kMinRefreshInterval, edit.Interval);
  TessalySettings().Mode = edit.Mode;
  ApplySettings();
  // Kept at once: an end that runs no closing (a lost display) keeps the user's choice.
  SaveToRegistry();
}

std::vector<TSettingsDialogPage> TTessalyForm::SettingsPages() {
  std::vector<TSettingsDialogPage> pages{{Settings, {}}};
  if (TLanguageProperties* language = GetLanguageProperties()) pages.push_back({language, {}});
  pages.push_back({calendarSources_, {}});
  pages.push_back({languageWrapper_, {}});
  return pages;
}

void TTessalyForm::EditSettingsInDialog(ISettingsDialog& dialog, const std::string& caption) {
  TLanguageProperties* language = GetLanguageProperties();
  const std::int32_t languageBefore = language ? language->LanguageID : 0;
  const std::int32_t shownBefore = GetLocalizer()->GetLanguageID();
  const TCalendarSourceValues sourcesBefore = ValuesOf(*calendarSources_);
  if (!dialog.EditSettings(SettingsPages(), caption)) {
    // The language page switches while the dialog is open; a cancelled dialog takes that back.
    if (GetLocalizer()->GetLanguageID() != shownBefore) GetLocalizer()->SwitchLanguage(shownBefore);
    return;
  }
  // The page shown last belongs to the changer, not to the dialog's copy.
  if (Changer) TessalySettings().PageIndex = Changer->PageIndex;
  TessalySettings().Interval = std::max(kMinRefreshInterval, TessalySettings().Interval);
  ApplySettings();
  // Kept at once: an end that runs no closing (a lost display) keeps the user's choice.
  SaveToRegistry();
  // New names show at once: the render under way is stopped (without waiting for it), and the
  // render thread, which reads the names, puts them in place before it draws the page again.
  std::string names;
  if (Changer && Project && ComposeLanguageNames(names)) {
    Changer->Stop();
    TStringList* target = &Project->Settings().LanguageNames->Names;
    Changer->ChangeAfterEdit([target, names] { target->SetText(names); });
  }
  // Changed calendar sources show at once as well: the render thread hands them to its tree before
  // it reads the calendars again.
  if (TCalendarSourceValues sources = ValuesOf(*calendarSources_); Changer && userCalendars_ && sources != sourcesBefore) {
    Changer->Stop();
    // The form's tree is the project's only dynamic one (it was added for want of another): whether
    // the renders read the store follows from the values handed over, not from the tree, which the
    // render thread is about to change.
    Changer->CalendarStoreRead = sources.ImportAppointments || sources.ImportBirthdays;
    Ref<TCalendarDynamicEventTree> tree = userCalendars_;
    Changer->ChangeAfterEdit([tree, sources] { PutValues(*tree->DynamicProperties, sources); });
  }
  if (language) {
    // The page has switched to the language chosen; one chosen otherwise is switched to now. A
    // language the localizer cannot take is said by the switch and leaves the one before chosen.
    if (language->LanguageID != languageBefore && language->LanguageID != GetLocalizer()->GetLanguageID() &&
        !SwitchLanguageOrTell(language->LanguageID))
      language->LanguageID = languageBefore;
    if (Ref<IApplicationInfo> info = FindApplicationInfo())
      language->SaveToRegistryKey(HKEY_CURRENT_USER, info->GetRegistryKey() + "ProgProperties", 0, 0);
  }
}

bool TTessalyForm::ComposeLanguageNames(std::string& text) {
  if (!Project || !Project->Settings().LanguageNames || !LanguageProperties) return false;
  if (!projectNames_) {
    // Read once, before the render thread starts; afterwards the names are only written there.
    projectNames_ = Project->Settings().LanguageNames->Names.GetText();
    appliedNames_ = *projectNames_;
  }
  TStringList names;
  names.SetText(*projectNames_);
  for (const std::string& key : AlbumLanguageNameKeys()) {
    const std::string chosen = LanguageProperties->Names.GetValue(key);
    if (!chosen.empty()) names.SetValue(key, chosen);
  }
  text = names.GetText();
  if (text == appliedNames_) return false;
  appliedNames_ = text;
  return true;
}

bool TTessalyForm::ApplyLanguageNames() {
  std::string names;
  if (!ComposeLanguageNames(names)) return false;
  Project->Settings().LanguageNames->Names.SetText(names);
  return true;
}

void TTessalyForm::LoadDefaultSettings(TTessalyProperties& target) { LoadDefaultTessalySettings(target); }

void TTessalyForm::StartTimer() {
  if (TessalySettings().Mode != kRefreshAtInterval)
    SetTimerEnabled(false);
  else
    TPhotoAlbumTrayIcon::StartTimer();
}

void TTessalyForm::GetAutoRunParameters(std::string& text) {
  text.clear();
  if (Packaged || PictureListFile.empty() || TemplateFile.empty()) return;
  text = "\"-p" + ShortPath(PictureListFile) + "\" \"-t" + ShortPath(TemplateFile) + "\"";
}

bool TTessalyForm::AutoRunStartsProgram() {
  return Packaged || (!PictureListFile.empty() && !TemplateFile.empty());
}

std::vector<TTrayMenuItem> TTessalyForm::BuildMenu() {
  std::vector<TTrayMenuItem> items = TPhotoAlbumTrayIcon::BuildMenu();
  // After "Autostart": "Pause", a separator, the two changes and a separator (before "Info über...").
  const std::vector<TTrayMenuItem> added = {
      {TTrayCommand::Pause, Tr("Pause"), true, true, Paused},
      {TTrayCommand::Next, Tr("Nächstes Bild"), true, false, false, true},
      {TTrayCommand::Previous, Tr("Vorheriges Bild")},
  };
  items.insert(items.begin() + 2, added.begin(), added.end());
  return items;
}

void TTessalyForm::ExecuteCommand(TTrayCommand command) {
  switch (command) {
    case TTrayCommand::Next:
      if (Changer) Changer->Change(1);
      SavePageIndexWhenChanged();
      break;
    case TTrayCommand::Previous:
      if (Changer) Changer->Change(-1);
      SavePageIndexWhenChanged();
      break;
    case TTrayCommand::Autostart: {
      const bool wasSet = IsAutoRunSet();
      TPhotoAlbumTrayIcon::ExecuteCommand(command);
      SetUserSwitchedAutoRunOff(wasSet);
      break;
    }
    default:
      TPhotoAlbumTrayIcon::ExecuteCommand(command);
  }
}

void TTessalyForm::TimerTick() {
  if (Changer && Project) {
    const double day = static_cast<double>(DayNumber(Today()));
    if (day < RangeStart || day > RangeEnd) {
      TDateTime start = RangeStart;
      TDateTime end = RangeEnd;
      MoveRangeAroundToday(start, end, Today());
      // Today may lie in a gap between two moved ranges of a short project: lay out only for a
      // range that differs from the one in use.
      if (start != RangeStart || end != RangeEnd) {
        RangeStart = start;
        RangeEnd = end;
        // The render thread reads the project while it renders: the range is fixed and the pages
        // laid out there, after the render under way, so the tray never waits for it.
        TPrintWizardPageTemplateProject* project = Project.get();
        Changer->ChangeWithNewPages([project, engine = Engine, start, end] {
          return LayOutPages(*project, *engine, start, end, true);
        });
        SavePageIndexWhenChanged();
        return;
      }
    }
  }
  TPhotoAlbumTrayIcon::TimerTick();
  SavePageIndexWhenChanged();
}

void TTessalyForm::Close() {
  TPhotoAlbumTrayIcon::Close();
  if (Changer) {
    SaveSettings();
    // The render under way is cancelled and installs nothing; the thread ends with the form.
    Changer->Stop();
  }
}

}  // namespace ost
