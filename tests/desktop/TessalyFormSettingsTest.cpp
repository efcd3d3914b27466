// The main form's settings: the about dialog, the page index, the autostart entry, the interval,
// the settings dialog's pages and names, and saves that fail.
#include "TessalyFormFixture.h"

#include <limits>

#include "desktop/TessalyProperties.h"

namespace ost::tessaly_form_test {
namespace {

// Presses the about dialog's second button.
class TSettingsPressingAboutWindow : public Implements<TInterfacedObject, IAboutWindow> {
  OST_CLASS(TSettingsPressingAboutWindow, TInterfacedObject)

 public:
  void ShowModal(const TAboutFormContent& content, const std::function<void()>& settingsAction) override {
    Titles.push_back(content.Title);
    settingsAction();
  }
  void Focus() override {}
  std::vector<std::string> Titles;
};

TEST_F(TessalyFormTest, InfoAndTheIconClickOpenTheAboutDialogWhoseSecondButtonOpensTheSettings) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  auto about = Make<TSettingsPressingAboutWindow>();
  SetAboutWindow(about);
  form.ExecuteCommand(TTrayCommand::About);
  EXPECT_TRUE(view_->Dialog) << "the settings dialog opened from the about dialog";
  view_->Dialog.reset();
  form.IconClicked();
  EXPECT_TRUE(view_->Dialog);
  EXPECT_EQ(about->Titles, (std::vector<std::string>{"Norvik Plenwick", "Norvik Plenwick"}));
  EXPECT_TRUE(view_->Messages.empty()) << "no plain information box";
  SetAboutWindow(nullptr);
}

TEST_F(TessalyFormTest, ThePageIndexIsSavedOnCloseAndSwitchIForgetsIt) {
  std::ofstream(ProgramFile()) << "kein Paket";
  StartForm(DocumentArgs());
  form_->Changer->PageIndex = 7;  // as if the last change had shown page 7
  CloseForm();
  SetProcessArguments({ProgramFile()});
  {
    TOwned<TPlenwickForm> again(New<TPlenwickForm>(Make<TFakeTrayView>()));
    again->LoadFromRegistry();
    EXPECT_EQ(again->TessalySettings().PageIndex, 7);
  }
  std::vector<std::string> args = DocumentArgs();
  args.push_back("-i");
  // The page index reaches the changer only until the first change, which picks today's page.
  StartForm(args);
  EXPECT_EQ(form_->Changer->PageIndex, 0);
}

TEST_F(TessalyFormTest, AutostartIsWrittenUnlessSwitchedOffOrSwitchN) {
  std::ofstream(ProgramFile()) << "kein Paket";
  StartForm(DocumentArgs());
  EXPECT_TRUE(IsAutoRunSet(AutoRunCommand()));
  EXPECT_TRUE(view_->Item(TTrayCommand::Autostart)->Checked);

  // Toggling twice restores the entry; toggling once keeps it off over the next start.
  form_->ExecuteCommand(TTrayCommand::Autostart);
  EXPECT_FALSE(IsAutoRunSet(AutoRunCommand()));
  EXPECT_FALSE(view_->Item(TTrayCommand::Autostart)->Checked);
  form_->ExecuteCommand(TTrayCommand::Autostart);
  EXPECT_TRUE(IsAutoRunSet(AutoRunCommand()));
  form_->ExecuteCommand(TTrayCommand::Autostart);
  CloseForm();
  StartForm(DocumentArgs());
  EXPECT_FALSE(IsAutoRunSet(AutoRunCommand()));
  CloseForm();

  // Switched on again by the user, then "-n": nothing written.
  RemoveAutoRun(AutoRunCommand());
  std::vector<std::string> args = DocumentArgs();
  args.push_back("-n");
  StartForm(args);
  EXPECT_FALSE(IsAutoRunSet(AutoRunCommand()));
}

TEST_F(TessalyFormTest, ClosingRewritesAnExistingEntryWithTheCurrentDocumentsUnlessTheFormClosedItself) {
  std::ofstream(ProgramFile()) << "kein Paket";
  std::vector<std::string> args = DocumentArgs();
  args.push_back("-n");
  StartForm(args);
  WriteAutoRun(AutoRunCommand() + " \"-p/alt/liste.qvs\" \"-t/alt/vorlage.pwt\"");
  CloseForm();
  std::string name;
  ASSERT_TRUE(FindAutoRunValue(AutoRunCommand(), name));
  const fs::path entry = fs::path(home_.ConfigHome()) / "autostart" / (name + ".desktop");
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("bilder.qvs"), std::string::npos) << text;
  EXPECT_EQ(text.find("/alt/"), std::string::npos) << text;

  // A form that closed itself (a missing file) leaves the entry as it is.
  WriteAutoRun(AutoRunCommand() + " \"-p/alt/liste.qvs\" \"-t/alt/vorlage.pwt\"");
  fs::remove(Path("bilder.qvs"));
  StartForm(args);
  EXPECT_TRUE(form_->Closing);
  CloseForm();
  std::ifstream again(entry);
  const std::string kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_NE(kept.find("/alt/liste.qvs"), std::string::npos) << kept;
}

TEST_F(TessalyFormTest, WithoutNotificationAreaTheTimerStillRuns) {
  std::ofstream(ProgramFile()) << "kein Paket";
  view_->HasNotificationArea = false;
  testing::internal::CaptureStderr();
  StartForm(DocumentArgs());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ohne Symbol"), std::string::npos) << err;
  EXPECT_TRUE(view_->TimerEnabled);
  EXPECT_EQ(Installed(), 1u);
}

TEST_F(TessalyFormTest, ADamagedDocumentIsNamedAndTheStartFails) {
  const std::string damagedPackage = std::string("ausführbare Datei") + "EPKG" + std::string(16, '\x7f');
  const struct {
    const char* What;
    const char* File;     // written with Bytes
    std::string Bytes;
    std::string Message;  // what the box and stderr say
  } cases[] = {
      // The loader's reason follows in brackets, as for the picture list.
      {"a damaged project", "kalender.pwt", "ZIRP kaputt",
       Format(SDocumentDamaged, {Path("kalender.pwt")}) + " (Stream-Lesefehler)"},
      {"a damaged picture list", "bilder.qvs", std::string(40, '\0'),
       Format(SDocumentDamaged, {Path("bilder.qvs")}) + " (Keine Zirp-Datei!)"},
      {"an empty project", "kalender.pwt", "", Format(SDocumentDamaged, {Path("kalender.pwt")}) + " (Stream-Lesefehler)"},
      {"a damaged package behind the program", "plenwick", damagedPackage, Format(SPackageDamaged, {ProgramFile()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    CloseForm();
    view_ = Make<TFakeTrayView>();
    WriteProject(Path("kalender.pwt"), "2026-01-01", "2026-12-31");
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_TRUE(show->SaveToFile(Path("bilder.qvs")));
    std::ofstream(ProgramFile()) << "kein Paket";
    std::ofstream(Path(c.File), std::ios::binary | std::ios::trunc) << c.Bytes;
    testing::internal::CaptureStderr();
    StartForm(DocumentArgs());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(view_->Messages, std::vector<std::string>{c.Message});
    EXPECT_NE(err.find(c.Message), std::string::npos) << err;
    EXPECT_TRUE(form_->StartFailed);
    EXPECT_TRUE(form_->Closing);
    EXPECT_EQ(view_->Quits, 1);
    EXPECT_FALSE(view_->TimerEnabled);
    EXPECT_EQ(Installed(), 0u);
  }
  // Documents that load start the program.
  CloseForm();
  view_ = Make<TFakeTrayView>();
  WriteProject(Path("kalender.pwt"), "2026-01-01", "2026-12-31");
  std::ofstream(ProgramFile()) << "kein Paket";
  StartForm(DocumentArgs());
  EXPECT_FALSE(form_->StartFailed);
  EXPECT_TRUE(view_->Messages.empty());
}

TEST_F(TessalyFormTest, AfterASuspendOrAClockChangeTheNextTickRendersTheNewDay) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs(), "2026-05-10");
  TPhotoalbumDesktopChanger& changer = *form.Changer;
  // The program's tick count goes on while the machine sleeps, the plain monotonic clock does not.
  const std::uint64_t ours = changer.TickCount();
  const std::uint64_t boot = GetTickCount64();
  EXPECT_LE(boot - ours, 5000u);
  std::uint64_t clock = 1'000'000;
  changer.TickCount = [&clock] { return clock; };
  TDateTime today = D("2026-05-10");
  form.Today = [&today] { return today; };
  changer.Today = form.Today;
  const struct {
    const char* What;
    std::uint64_t Elapsed;  // of the tick count since the render before
    const char* Today;
    bool Renders;
  } cases[] = {
      {"a tick within the interval, the same day", 2000, "2026-05-10", false},
      {"a night of suspend: the boot clock jumped past the interval", 8 * 3600 * 1000, "2026-05-11", true},
      {"a tick after that, the same day", 2000, "2026-05-11", false},
      // A clock set forward (or a suspend the tick count did not see): the date alone.
      {"the date changed under the program within the interval", 2000, "2026-05-12", true},
      {"the next tick", 2000, "2026-05-12", false},
  };
  form.ExecuteCommand(TTrayCommand::Next);  // the last change at the faked clock
  changer.WaitForRender();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const size_t before = Installed();
    clock += c.Elapsed;
    today = D(c.Today);
    form.TimerTick();
    changer.WaitForRender();
    EXPECT_EQ(Installed(), before + (c.Renders ? 1 : 0));
  }
}

TEST_F(TessalyFormTest, TheIntervalIsAtLeastAMinute) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  // The dialog is told the least interval and a confirmed 0:00 becomes a minute.
  view_->NewInterval = 0;
  form.ExecuteCommand(TTrayCommand::Settings);
  ASSERT_TRUE(view_->Dialog);
  EXPECT_EQ(view_->Dialog->MinInterval, kMinRefreshInterval);
  EXPECT_EQ(form.TessalySettings().Interval, kMinRefreshInterval);
  EXPECT_EQ(form.Changer->Interval, static_cast<std::uint32_t>(kMinRefreshInterval));
  // A stored interval below it (a hand-edited settings file) renders at the least one as well.
  form.TessalySettings().Interval = 2000;
  form.ApplySettings();
  EXPECT_EQ(form.Changer->Interval, static_cast<std::uint32_t>(kMinRefreshInterval));
}

// The settings dialog's one rule for the interval its two fields show: each field within its range,
// the whole at least a minute.
TEST(RefreshIntervalOfFieldsTest, EachFieldWithinItsRangeAndTheWholeAtLeastAMinute) {
  const struct {
    double Minutes, Seconds;
    std::int32_t Interval;
  } cases[] = {
      {0, 0, kMinRefreshInterval},
      {0, 10, kMinRefreshInterval},
      {0, 59, kMinRefreshInterval},
      {1, 0, 60000},
      {1, 10, 70000},
      {2, 75, 2 * 60000 + 59000},
      {-3, 5, kMinRefreshInterval},
      {4, -1, 4 * 60000},
      {kMaxRefreshMinutes, 59, kMaxRefreshMinutes * 60000 + 59000},
      {1e12, 0, kMaxRefreshMinutes * 60000},
      {std::numeric_limits<double>::quiet_NaN(), 30, kMinRefreshInterval},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RefreshIntervalOfFields(c.Minutes, c.Seconds), c.Interval) << c.Minutes << " min " << c.Seconds << " s";
}

// A settings dialog that records its pages and answers with edits of the refresh settings.
class TFakeSettingsDialog : public Implements<TInterfacedObject, ISettingsDialog> {
  OST_CLASS(TFakeSettingsDialog, TInterfacedObject)

 public:
  bool EditSettings(const std::vector<TSettingsDialogPage>& pages, const std::string& caption) override {
    Caption = caption;
    Classes.clear();
    for (const TSettingsDialogPage& page : pages) Classes.push_back(page.Properties->ClassName());
    if (!Confirm) return false;
    auto* refresh = dynamic_cast<TTessalyProperties*>(pages.front().Properties);
    refresh->Interval = Interval;
    refresh->Mode = Mode;
    refresh->PageIndex = 99;  // a copy's stale page must not win over the changer's
    return true;
  }
  std::string Caption;
  std::vector<std::string> Classes;
  bool Confirm = true;
  std::int32_t Interval = 0;
  std::uint8_t Mode = kRefreshAtInterval;
};

TEST_F(TessalyFormTest, SettingsDialogPagesAreAppliedSavedAndCancelChangesNothing) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  Ref<TFakeSettingsDialog> dialog = Make<TFakeSettingsDialog>();
  SetSettingsDialog(dialog.As<ISettingsDialog>());
  struct TReset {
    ~TReset() { SetSettingsDialog(nullptr); }
  } reset;

  dialog->Interval = 7 * 60000 + 30000;
  form.ExecuteCommand(TTrayCommand::Settings);
  EXPECT_FALSE(view_->Dialog) << "the view's own dialog is not used";
  EXPECT_EQ(dialog->Caption.rfind(" - Einstellungen"), dialog->Caption.size() - 16);
  ASSERT_FALSE(dialog->Classes.empty());
  EXPECT_EQ(dialog->Classes.front(), "TTessalyProperties");
  EXPECT_EQ(form.Changer->Interval, 7u * 60000 + 30000) << "the timer's changer uses the new interval";
  EXPECT_TRUE(view_->TimerEnabled);
  EXPECT_EQ(form.TessalySettings().PageIndex, form.Changer->PageIndex);
  {
    TOwned<TPlenwickForm> stored(New<TPlenwickForm>(Make<TFakeTrayView>()));
    stored->LoadFromRegistry();
    EXPECT_EQ(stored->TessalySettings().Interval, 7 * 60000 + 30000) << "saved at once";
  }

  // Below the least interval: a minute. Mode 1: no timer.
  dialog->Interval = 1000;
  dialog->Mode = kRefreshAtStart;
  form.ExecuteCommand(TTrayCommand::Settings);
  EXPECT_EQ(form.TessalySettings().Interval, kMinRefreshInterval);
  EXPECT_FALSE(view_->TimerEnabled);

  // Cancel: nothing changes.
  dialog->Confirm = false;
  dialog->Interval = 20 * 60000;
  dialog->Mode = kRefreshAtInterval;
  form.ExecuteCommand(TTrayCommand::Settings);
  EXPECT_EQ(form.TessalySettings().Interval, kMinRefreshInterval);
  EXPECT_EQ(form.TessalySettings().Mode, kRefreshAtStart);
  EXPECT_FALSE(view_->TimerEnabled);
}

// A settings dialog that types names into the names page.
class TNamesSettingsDialog : public Implements<TInterfacedObject, ISettingsDialog> {
  OST_CLASS(TNamesSettingsDialog, TInterfacedObject)

 public:
  bool EditSettings(const std::vector<TSettingsDialogPage>& pages, const std::string&) override {
    NamesPages = 0;
    for (const TSettingsDialogPage& page : pages)
      if (auto* wrapper = dynamic_cast<TAlbumLanguagePropertiesWrapper*>(page.Properties)) {
        ++NamesPages;
        if (Confirm)
          for (const auto& [key, value] : Names) wrapper->GetNames()->Names.SetValue(key, value);
      }
    return Confirm;
  }
  std::vector<std::pair<std::string, std::string>> Names;
  bool Confirm = true;
  int NamesPages = 0;
};

TEST_F(TessalyFormTest, NamesSetInTheSettingsReachTheRenderedPageAndAreStored) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  Ref<TNamesSettingsDialog> dialog = Make<TNamesSettingsDialog>();
  SetSettingsDialog(dialog.As<ISettingsDialog>());
  struct TReset {
    ~TReset() { SetSettingsDialog(nullptr); }
  } reset;
  TAlbumLanguageProperties& rendered = *form.Project->Settings().LanguageNames;
  const auto name = [&rendered](const char* key) {
    std::string text;
    rendered.GetName(key, text);
    return text;
  };
  const std::size_t before = Installed();

  dialog->Names = {{"mondayshort", "Mon"}, {"march", "March"}};
  form.ExecuteCommand(TTrayCommand::Settings);
  form.Changer->WaitForRender();
  EXPECT_EQ(dialog->NamesPages, 1);
  EXPECT_EQ(name("mondayshort"), "Mon");
  EXPECT_EQ(name("march"), "March");
  EXPECT_EQ(name("tuesdayshort"), "Di");
  EXPECT_EQ(Installed(), before + 1) << "the page is rendered again with the new names";
  {
    TOwned<TPlenwickForm> stored(New<TPlenwickForm>(Make<TFakeTrayView>()));
    stored->LoadFromRegistry();
    EXPECT_EQ(stored->LanguageProperties->Names.GetValue("mondayshort"), "Mon") << "saved at once";
  }

  // Cancel changes nothing and renders nothing.
  dialog->Confirm = false;
  dialog->Names = {{"mondayshort", "Xx"}};
  form.ExecuteCommand(TTrayCommand::Settings);
  form.Changer->WaitForRender();
  EXPECT_EQ(name("mondayshort"), "Mon");
  EXPECT_EQ(Installed(), before + 1);

  // A name cleared again gives the project's own name back.
  dialog->Confirm = true;
  dialog->Names = {{"mondayshort", ""}};
  form.ExecuteCommand(TTrayCommand::Settings);
  form.Changer->WaitForRender();
  EXPECT_EQ(name("mondayshort"), "Mo");
  EXPECT_EQ(name("march"), "March");
}

// The settings' OK while a page renders: the dialog's end does not wait for the render (it is
// stopped and installs nothing), and the render thread puts the new names in place before it draws
// the page again; the project is not touched on the main thread meanwhile.
TEST_F(TessalyFormTest, NamesConfirmedDuringARenderReachTheNextPageWithoutWaiting) {
  std::ofstream(ProgramFile()) << "kein Paket";
  THeldChangerForm& form = StartForm<THeldChangerForm>(DocumentArgs(), "2026-05-10");
  ASSERT_NE(form.Held, nullptr);
  Ref<TNamesSettingsDialog> dialog = Make<TNamesSettingsDialog>();
  SetSettingsDialog(dialog.As<ISettingsDialog>());
  struct TReset {
    ~TReset() { SetSettingsDialog(nullptr); }
  } reset;
  ASSERT_TRUE(form.Changer->WaitForRender());
  const std::size_t before = Installed();
  form.Held->Held = true;
  form.ExecuteCommand(TTrayCommand::Next);
  ASSERT_TRUE(Eventually([&] { return form.Held->Began.load() == 2; }));

  dialog->Names = {{"march", "March"}};
  form.ExecuteCommand(TTrayCommand::Settings);
  EXPECT_EQ(form.Held->Ended, 1) << "the settings' OK waited for the render";

  form.Held->Held = false;
  ASSERT_TRUE(form.Changer->WaitForRender());
  ASSERT_TRUE(Eventually([&] { return form.Changer->ThreadIdle(); }));
  EXPECT_TRUE(form.Held->Cancelled) << "the render under way was not stopped";
  EXPECT_EQ(form.Held->Ended, 3);
  EXPECT_EQ(Installed(), before + 1) << "the stopped render installed its page, or the new one none";
  std::string march;
  form.Project->Settings().LanguageNames->GetName("march", march);
  EXPECT_EQ(march, "March");
}

TEST_F(TessalyFormTest, SwitchesAAndBInAPackagedProgram) {
  std::ofstream(ProgramFile()) << "ausführbare Datei";
  PackageIntoProgram({"bilder.qvs", "kalender.pwt"});
  // "-a" names the package's documents, known only once the package is open.
  StartForm({"-a", "-n"});
  EXPECT_TRUE(IsAutoRunSet(AutoRunCommand()));
  EXPECT_TRUE(view_->Item(TTrayCommand::Autostart)->Checked);
  CloseForm();
  // "-b" removes it, and the start does not write it back.
  StartForm({"-b"});
  EXPECT_FALSE(IsAutoRunSet(AutoRunCommand()));
  EXPECT_FALSE(view_->Item(TTrayCommand::Autostart)->Checked);
}

TEST_F(TessalyFormTest, AFailedSaveIsReportedOnceAndSettingsAreSavedWhenChanged) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  // Confirmed settings are in the file at once, before any closing.
  view_->NewInterval = 5 * 60000;
  form.ExecuteCommand(TTrayCommand::Settings);
  {
    TOwned<TPlenwickForm> stored(New<TPlenwickForm>(Make<TFakeTrayView>()));
    stored->LoadFromRegistry();
    EXPECT_EQ(stored->TessalySettings().Interval, 5 * 60000);
    EXPECT_EQ(stored->TessalySettings().PageIndex, 0) << "the page shown at start";
  }

  // The program's balloons, and the warning picture of its image list.
  const Ref<TRecordedBalloons> balloons = Make<TRecordedBalloons>();
  RegisterSingletonInterface<IBalloonBackend>(balloons.As<IInterface>());
  const Ref<IBaseImageList> images = GetService<IBaseImageList>();
  images->Add(GetService<IBitmap32>().As<IInterface>(), kWarningImageName);

  // The settings folder cannot be made (a file stands where it belongs): the user hears of each
  // failure once.
  const fs::path hive = GetHiveFileName(HKEY_CURRENT_USER);
  fs::remove_all(hive.parent_path());
  std::ofstream(hive.parent_path().string()) << "eine Datei, wo der Ordner hingehört";
  testing::internal::CaptureStderr();
  view_->NewInterval = 6 * 60000;
  form.ExecuteCommand(TTrayCommand::Settings);
  form.ExecuteCommand(TTrayCommand::Autostart);  // the "off" of the user, not saved either
  EXPECT_FALSE(form.SaveSettings());
  const std::string err = testing::internal::GetCapturedStderr();
  // Each failure once: the settings' (three times) and the autostart choice's, shown through the
  // program's notification hints at the icon.
  ASSERT_EQ(balloons->Shown.size(), 2u);
  EXPECT_NE(balloons->Shown[0].Text, balloons->Shown[1].Text);
  for (const auto& shown : balloons->Shown) {
    EXPECT_EQ(shown.Text.rfind("Die Einstellungen konnten nicht gespeichert werden: ", 0), 0u) << shown.Text;
    EXPECT_EQ(shown.Position, TFakeTrayView::kIconPoint);
    EXPECT_TRUE(SameObject(shown.ImageList, images.As<IInterface>()));
    EXPECT_EQ(shown.ImageName, kWarningImageName);
    const size_t said = err.find(shown.Text);
    EXPECT_NE(said, std::string::npos) << err;
    EXPECT_EQ(err.find(shown.Text, said + 1), std::string::npos) << err;
  }
  fs::remove(hive.parent_path());
}

// A failure before the icon is shown ("-b" keeps the user's "off", and the settings folder cannot be
// made) waits for the icon, or comes in a message box where there is no notification area. The same
// failure again says nothing more; one that differs is said, and so is a failure after a save that
// succeeded.
TEST_F(TessalyFormTest, ASaveFailureBeforeTheIconWaitsForItAndASuccessRearmsTheReport) {
  std::ofstream(ProgramFile()) << "kein Paket";
  const fs::path hive = GetHiveFileName(HKEY_CURRENT_USER);
  const auto block = [&] {
    fs::remove_all(hive.parent_path());
    std::ofstream(hive.parent_path().string()) << "eine Datei, wo der Ordner hingehört";
  };
  const auto unblock = [&] { fs::remove(hive.parent_path()); };
  const std::string said = "Die Einstellungen konnten nicht gespeichert werden: ";
  // The notices the program's notification hints show.
  const Ref<TRecordedBalloons> balloons = Make<TRecordedBalloons>();
  RegisterSingletonInterface<IBalloonBackend>(balloons.As<IInterface>());
  const auto noticeTexts = [&] {
    std::vector<std::string> texts;
    for (const auto& shown : balloons->Shown) texts.push_back(shown.Text);
    return texts;
  };
  for (const bool area : {true, false}) {
    SCOPED_TRACE(area ? "with a notification area" : "without one");
    view_ = Make<TFakeTrayView>();
    view_->HasNotificationArea = area;
    block();
    testing::internal::CaptureStderr();
    std::vector<std::string> args = DocumentArgs();
    args.push_back("-b");
    TPlenwickForm& form = StartForm(args);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<std::string> shown = area ? noticeTexts() : view_->Messages;
    ASSERT_FALSE(shown.empty()) << err;
    EXPECT_EQ(shown[0].rfind(said, 0), 0u) << shown[0];
    EXPECT_NE(err.find(said), std::string::npos) << err;
    if (!area) continue;
    const std::size_t before = shown.size();
    EXPECT_FALSE(form.SaveSettings());
    EXPECT_FALSE(form.SaveSettings());
    EXPECT_LE(noticeTexts().size(), before + 1) << "the same failure twice is said once";
    const std::size_t afterFailures = noticeTexts().size();
    unblock();
    EXPECT_TRUE(form.SaveSettings());
    block();
    EXPECT_FALSE(form.SaveSettings());
    ASSERT_EQ(noticeTexts().size(), afterFailures + 1) << "a failure after a success is said again";
    EXPECT_EQ(noticeTexts().back().rfind(said, 0), 0u);
    CloseForm();
  }
  unblock();
}

TEST_F(TessalyFormTest, TemporariesOfKilledAutostartWritesAreRemovedAtStart) {
  const fs::path folder = fs::path(home_.ConfigHome()) / "autostart";
  fs::create_directories(folder);
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  const struct {
    const char* Name;
    bool Old;
    bool Stays;
  } files[] = {
      {".Norvik Plenwick.desktop.Ab3dEf9h.tmp", true, false},  // ours, left by a killed write
      {".Norvik Plenwick.desktop.Zz0dEf9h.tmp", false, true},  // ours, maybe being written now
      {".Andere Firma.desktop.Ab3dEf9h.tmp", true, true},      // another program's
      {".Norvik Plenwick.desktop.tmp", true, true},            // not a name the writer makes
      {"Norvik Plenwick.desktop.Ab3dEf9h.tmp", true, true},
  };
  for (const auto& f : files) {
    std::ofstream(folder / f.Name) << "[Desktop Entry]\n";
    if (f.Old) fs::last_write_time(folder / f.Name, old);
  }
  std::ofstream(ProgramFile()) << "kein Paket";
  StartForm(DocumentArgs());
  for (const auto& f : files) EXPECT_EQ(fs::exists(folder / f.Name), f.Stays) << f.Name;
}

}  // namespace
}  // namespace ost::tessaly_form_test
