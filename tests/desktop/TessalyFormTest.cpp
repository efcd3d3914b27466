// The desktop program's main form over a fake tray view: the calendar range moved around today, the
// documents found in the package or on the command line, the first change, the timer, the autostart
// entry and the settings saved on close.
#include "TessalyFormFixture.h"

namespace ost::tessaly_form_test {
namespace {

TEST(MoveRangeAroundTodayTest, MovesByWholeSpansStepByStep) {
  struct Case {
    const char* What;
    const char* Start;
    const char* End;
    const char* Today;
    bool Moved;
    const char* NewStart;
    const char* NewEnd;
  };
  const Case cases[] = {
      {"a past year moves by 12 months", "2020-01-01", "2020-12-31", "2026-05-10", true, "2026-01-01", "2026-12-31"},
      {"a future year moves back by 12 months", "2030-01-01", "2030-12-31", "2026-05-10", true, "2026-01-01",
       "2026-12-31"},
      {"a range holding today stays", "2026-01-01", "2026-12-31", "2026-05-10", false, "2026-01-01", "2026-12-31"},
      {"today on the start day is inside", "2026-05-10", "2026-12-31", "2026-05-10", false, "2026-05-10",
       "2026-12-31"},
      {"today on the end day is inside", "2026-01-01", "2026-05-10", "2026-05-10", false, "2026-01-01", "2026-05-10"},
      // A range of a few days rounds to 0 months; it still moves, by one month at a time.
      {"a short range moves by 1 month", "2026-01-01", "2026-01-05", "2026-03-03", true, "2026-03-01", "2026-03-05"},
      // One month at a time from the dates reached: 31 January, 28 February, 28 March, 28 April, 28 May.
      {"a range starting on the 31st moves step by step", "2026-01-31", "2026-02-27", "2026-05-30", true,
       "2026-05-28", "2026-06-27"},
      {"and back again", "2026-05-31", "2026-06-30", "2026-02-10", true, "2026-01-28", "2026-02-28"},
      {"a day clamped to a short month", "2026-01-31", "2026-02-27", "2026-02-28", true, "2026-02-28", "2026-03-27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TDateTime start = D(c.Start);
    TDateTime end = D(c.End) + 0.5;
    EXPECT_EQ(MoveRangeAroundToday(start, end, D(c.Today) + 0.25), c.Moved);
    EXPECT_EQ(FormatIsoDate(start), c.NewStart);
    EXPECT_EQ(FormatIsoDate(end), c.NewEnd);
    EXPECT_DOUBLE_EQ(start, static_cast<double>(DayNumber(start)));  // from 00:00
    EXPECT_GT(end - static_cast<double>(DayNumber(end)), 0.9999);    // to the day's end
  }
}

TEST_F(TessalyFormTest, WithoutPackageAndSwitchesBothMessagesAndTheProgramCloses) {
  std::ofstream(ProgramFile()) << "kein Paket";
  StartForm({});
  ASSERT_EQ(view_->Messages.size(), 1u);
  EXPECT_EQ(view_->Messages[0], std::string("\n") + SNoPictureList + "\n" + SNoTemplate);
  EXPECT_TRUE(form_->Closing);
  EXPECT_EQ(view_->Quits, 1);
  EXPECT_FALSE(view_->TimerEnabled);
  EXPECT_EQ(Installed(), 0u);
}

TEST_F(TessalyFormTest, DocumentsOnTheCommandLineRenderTodaysPageAndStartTheTimer) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  EXPECT_TRUE(view_->Messages.empty());
  ASSERT_EQ(Installed(), 1u);
  EXPECT_EQ(installed_[0], kPageColor);
  EXPECT_EQ(form.Changer->PageIndex, 0);
  EXPECT_TRUE(view_->TimerEnabled);
  EXPECT_EQ(view_->TimerInterval, kTrayTimerInterval);
  EXPECT_EQ(form.Changer->Interval, static_cast<std::uint32_t>(kDefaultRefreshInterval));
  // The icon turned while the page rendered.
  ASSERT_FALSE(view_->Animations.empty());
  EXPECT_TRUE(view_->Animations.front());
  EXPECT_FALSE(view_->Animations.back());
  // The calendar's menu: "Aktualisieren" in place of the two changes, no "Pause".
  ASSERT_NE(view_->Item(TTrayCommand::Next), nullptr);
  EXPECT_EQ(view_->Item(TTrayCommand::Next)->Caption, "Aktualisieren");
  EXPECT_FALSE(view_->Item(TTrayCommand::Pause)->Visible);
  EXPECT_FALSE(view_->Item(TTrayCommand::Previous)->Visible);
  // "Aktualisieren" renders again.
  form.ExecuteCommand(TTrayCommand::Next);
  form.Changer->WaitForRender();
  EXPECT_EQ(Installed(), 2u);
}

// In English (the catalogue the build makes): the menu and the messages are English, a language
// switch renews the menu and the project's texts, which come from its language file beside it.
TEST_F(TessalyFormTest, TheMenuMessagesAndProjectTextsFollowTheLanguage) {
#ifdef OST_LANGUAGE_FOLDER
  std::ofstream(ProgramFile()) << "kein Paket";
  Ref<ILocalizer> localizer = GetLocalizer();
  localizer->AddLanguageFolder(OST_LANGUAGE_FOLDER);
  localizer->SwitchLanguage(test::kEnglishUS);
  ASSERT_EQ(localizer->GetLanguageID(), test::kEnglishUS);
  StartForm({});
  ASSERT_EQ(view_->Messages.size(), 1u);
  EXPECT_EQ(view_->Messages[0], "\nNo picture list given\nNo template given");
  CloseForm();

  std::ofstream(Path("kalender.pwt.ENU")) << "[andere.pwt]\nPage0Name=Falsch\n[kalender.pwt]\nPage0Name=Front page\n";
  TPlenwickForm& form = StartForm(DocumentArgs());
  ASSERT_TRUE(form.Project);
  EXPECT_EQ(form.Project->Pages().Page(0)->Properties()->Caption, "Front page");
  const auto captions = [this] {
    std::vector<std::string> shown;
    for (const TTrayMenuItem& item : view_->Items)
      if (item.Visible) shown.push_back(item.Caption);
    return shown;
  };
  TProductNames names;
  ASSERT_TRUE(GetProductNames(names));
  EXPECT_EQ(captions(), (std::vector<std::string>{"Settings", "Autostart", "Refresh", "About...",
                                                  "Quit " + names.ProductName}));
  localizer->SwitchLanguage(kLanguageGerman);
  ASSERT_TRUE(GetProductNames(names));
  EXPECT_EQ(captions(), (std::vector<std::string>{"Einstellungen", "Autostart", "Aktualisieren", "Info über...",
                                                  names.ProductName + " beenden"}));
  // The project's texts follow a switch while the program runs: the render thread puts its own
  // German ones back before it draws again, and takes the new language's after the next switch.
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_EQ(form.Project->Pages().Page(0)->Properties()->Caption, "Seite");
  EXPECT_EQ(FirstPageCaptionIn(form, test::kEnglishUS), "Front page");
#else
  GTEST_SKIP() << "the catalogues are not built";
#endif
}

// A packaged calendar takes its language file from the package ("|kalender.pwt.ENU" beside
// "|kalender.pwt"), at the start and after every switch; German gives its own texts back.
TEST_F(TessalyFormTest, APackagedCalendarTakesItsLanguageFileFromThePackage) {
#ifdef OST_LANGUAGE_FOLDER
  Ref<ILocalizer> localizer = GetLocalizer();
  localizer->AddLanguageFolder(OST_LANGUAGE_FOLDER);
  localizer->SwitchLanguage(test::kEnglishUS);
  std::ofstream(Path("kalender.pwt.ENU")) << "\xEF\xBB\xBF[kalender.pwt]\nPage0Name=Front page\n";
  std::ofstream(ProgramFile()) << "ausführbare Datei";
  PackageIntoProgram({"bilder.qvs", "kalender.pwt", "kalender.pwt.ENU"});
  for (const char* name : {"bilder.qvs", "kalender.pwt", "kalender.pwt.ENU"}) fs::remove(Path(name));
  TPlenwickForm& form = StartForm({"-n"});
  ASSERT_TRUE(form.Project);
  EXPECT_EQ(form.TemplateFile, "|kalender.pwt");
  EXPECT_EQ(form.Project->Pages().Page(0)->Properties()->Caption, "Front page");
  EXPECT_EQ(FirstPageCaptionIn(form, kLanguageGerman), "Seite");
  EXPECT_EQ(FirstPageCaptionIn(form, test::kEnglishUS), "Front page");
#else
  GTEST_SKIP() << "the catalogues are not built";
#endif
}

// The effects of a calendar without a language file of its own take the effects' shared texts as
// the project loads: a mask preset of the user's effect folder takes the file its section in the
// "bitmapfx" language file names.
TEST_F(TessalyFormTest, EffectsTakeTheirSharedTextsAsTheCalendarLoads) {
  const fs::path masks = folder_ / "effekte" / "Masks";
  fs::create_directories(masks);
  for (const char* mask : {"herz.bmp", "heart.bmp"}) std::ofstream(masks / mask) << "BM";
  GetService<IDirManager>()->SetDir(kUserBitmapFXDir, (folder_ / "effekte").string(), 0);
  const test::TLanguageAccessScope access(folder_.string() + "/");
  std::ofstream(Path("bitmapfx.deu")) << "[herz.bmp.user.mask]\nFile=heart.bmp\nName=Heart\n";
  {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    project->Settings().StartDate->Value->Date = D("2026-01-01");
    project->Settings().EndDate->Value->Date = D("2026-12-31");
    TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Seite", 1);
    auto* text = New<TPrintPageElementUserText>();
    page->Elements().Add(text);
    auto* mask = New<TFXMask>();
    mask->Settings()->FileName = "herz.bmp";
    mask->Settings()->Name = "Herz";
    text->ImageSettings().ImageEffects.As<ITree>()->GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(mask)));
    test::AddPageNode(project->Structure().GetItems(), 1);
    ASSERT_TRUE(project->SaveToFileDefault(Path("kalender.pwt")));
  }
  ReleaseBitmapFXTranslation();
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  ASSERT_TRUE(form.Project);
  ASSERT_FALSE(fs::exists(Path("kalender.pwt.deu")));
  TFXMask* mask = nullptr;
  TPageElementList& elements = form.Project->PrintPage(0)->Elements();
  for (int i = 0; i < elements.GetCount() && !mask; ++i)
    if (auto* image = dynamic_cast<TPageElementCustomImage*>(elements.Element(i)))
      if (const Ref<ITree> effects = image->ImageSettings().ImageEffects.As<ITree>(); effects && effects->GetItems()->GetCount() > 0)
        mask = dynamic_cast<TFXMask*>(GetObjectOfInterface(Ref<IInterface>(effects->GetItems()->GetItem(0))));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Settings()->FileName, "heart.bmp");
  EXPECT_EQ(mask->Settings()->Name, "Heart");
  CloseForm();
  ReleaseBitmapFXTranslation();
}

// Messages of the shared user dialogs, recorded.
class TRecordedUserDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TRecordedUserDialogs, TInterfacedObject)

 public:
  void ShowWaitWindow(const std::string&, const std::string&) override {}
  void HideWaitWindow() override {}
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  void ShowError(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

// A settings dialog that does what it is told while it is open: asks for the settings again (as
// the icon's menu, usable meanwhile, can), switches the language as its language page does, and
// sets the language it answers with.
class TLanguageSettingsDialog : public Implements<TInterfacedObject, ISettingsDialog> {
  OST_CLASS(TLanguageSettingsDialog, TInterfacedObject)

 public:
  bool EditSettings(const std::vector<TSettingsDialogPage>& pages, const std::string& caption) override {
    ++Opened;
    Captions.push_back(caption);
    for (const TSettingsDialogPage& page : pages)
      if (auto* language = dynamic_cast<TLanguageProperties*>(page.Properties)) {
        if (WhileOpen) WhileOpen(*language);
      }
    return Confirm;
  }
  void Focus() override { ++Focused; }
  void SetCaption(const std::string& caption) override { Captions.push_back(caption); }

  std::function<void(TLanguageProperties&)> WhileOpen;
  bool Confirm = true;
  int Opened = 0;
  int Focused = 0;
  std::vector<std::string> Captions;
};

// The settings dialog leaves the icon's menu usable: its "Einstellungen" brings the open dialog to the
// front, and a language switch renames the open dialog after the product's name in the new language.
// OK on a language the catalogues cannot give is said, and the language before stays chosen and
// stored; no restart is asked for. Cancel gives the language shown before back.
TEST_F(TessalyFormTest, TheSettingsDialogFollowsASwitchAndKeepsALanguageThatCannotLoadAway) {
#ifdef OST_LANGUAGE_FOLDER
  Ref<ILocalizer> localizer = GetLocalizer();
  localizer->AddLanguageFolder(OST_LANGUAGE_FOLDER);
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  Ref<TLanguageSettingsDialog> dialog = Make<TLanguageSettingsDialog>();
  SetSettingsDialog(dialog.As<ISettingsDialog>());
  Ref<TRecordedUserDialogs> dialogs = Make<TRecordedUserDialogs>();
  SetUserDialogs(dialogs);
  struct TReset {
    ~TReset() {
      SetSettingsDialog(nullptr);
      SetUserDialogs(nullptr);
    }
  } reset;
  const auto stored = [] {
    TOwned<TLanguageProperties> read(New<TLanguageProperties>());
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKeyReadOnly(GetApplicationInfo()->GetRegistryKey() + "ProgProperties"))
      read->LoadFromRegistry(registry, "TLanguageProperties", 0, 0);
    return read->LanguageID;
  };

  dialog->WhileOpen = [&](TLanguageProperties& language) {
    form.ExecuteCommand(TTrayCommand::Settings);
    localizer->SwitchLanguage(test::kEnglishUS);
    language.LanguageID = test::kEnglishUS;
  };
  form.ExecuteCommand(TTrayCommand::Settings);
  EXPECT_EQ(dialog->Opened, 1);
  EXPECT_EQ(dialog->Focused, 1);
  TProductNames names;
  ASSERT_TRUE(GetProductNames(names));
  EXPECT_EQ(dialog->Captions, (std::vector<std::string>{"Norvik Plenwick - Einstellungen",
                                                        "Norvik " + names.ProductName + " - Settings"}));
  EXPECT_EQ(GetLanguageProperties()->LanguageID, test::kEnglishUS);
  EXPECT_EQ(stored(), test::kEnglishUS);
  EXPECT_TRUE(dialogs->Messages.empty());

  // Italian has no catalogue: OK cannot switch to it.
  dialog->WhileOpen = [](TLanguageProperties& language) { language.LanguageID = 0x0410; };
  testing::internal::CaptureStderr();
  form.ExecuteCommand(TTrayCommand::Settings);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(localizer->GetLanguageID(), test::kEnglishUS);
  EXPECT_EQ(GetLanguageProperties()->LanguageID, test::kEnglishUS);
  EXPECT_EQ(stored(), test::kEnglishUS);
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].rfind("The language \"ITA\" cannot be loaded", 0), 0u) << dialogs->Messages[0];

  // Cancel after a switch on the page: the language shown before comes back.
  dialog->WhileOpen = [&](TLanguageProperties& language) {
    localizer->SwitchLanguage(kLanguageGerman);
    language.LanguageID = kLanguageGerman;
  };
  dialog->Confirm = false;
  form.ExecuteCommand(TTrayCommand::Settings);
  EXPECT_EQ(localizer->GetLanguageID(), test::kEnglishUS);
  EXPECT_EQ(stored(), test::kEnglishUS);
#else
  GTEST_SKIP() << "the catalogues are not built";
#endif
}

TEST_F(TessalyFormTest, APastProjectIsMovedToTodayAndFixed) {
  WriteProject(Path("kalender.pwt"), "2020-01-01", "2020-12-31");
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  EXPECT_EQ(FormatIsoDate(form.Project->Settings().StartDate->GetDate(nullptr)), "2026-01-01");
  EXPECT_EQ(FormatIsoDate(form.Project->Settings().EndDate->GetDate(nullptr)), "2026-12-31");
  ASSERT_EQ(Installed(), 1u);
  EXPECT_EQ(installed_[0], kPageColor);
}

TEST_F(TessalyFormTest, TodayLeavingTheRangeLaysThePagesOutAgain) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs(), "2026-12-31");
  ASSERT_EQ(Installed(), 1u);
  form.Today = [] { return D("2027-01-01"); };
  form.Changer->Today = form.Today;
  form.TimerTick();
  form.Changer->WaitForRender();
  EXPECT_EQ(FormatIsoDate(form.RangeStart), "2027-01-01");
  ASSERT_EQ(Installed(), 2u);
  EXPECT_EQ(installed_[1], kPageColor);  // a page, not the white no-page picture
  EXPECT_EQ(form.Changer->PageIndex, 0);
}

TEST_F(TessalyFormTest, TodayLeavingTheRangeDuringARenderIsLaidOutAfterItWithoutWaiting) {
  std::ofstream(ProgramFile()) << "kein Paket";
  THeldChangerForm& form = StartForm<THeldChangerForm>(DocumentArgs(), "2026-12-31");
  ASSERT_NE(form.Held, nullptr);
  ASSERT_EQ(Installed(), 1u);
  form.Held->Held = true;
  form.ExecuteCommand(TTrayCommand::Next);
  ASSERT_TRUE(Eventually([&] { return form.Held->Began.load() == 2; }));

  form.Today = [] { return D("2027-01-01"); };
  form.Changer->Today = form.Today;
  form.TimerTick();
  // The tick came back while the render went on.
  EXPECT_EQ(form.Held->Ended, 1) << "the tick waited for the render";
  EXPECT_EQ(FormatIsoDate(form.RangeStart), "2027-01-01");
  EXPECT_TRUE(form.Changer->PagesPending());

  form.Held->Held = false;
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_FALSE(form.Held->Cancelled) << "the render under way was stopped";
  EXPECT_EQ(form.Held->Ended, 3);
  ASSERT_EQ(Installed(), 3u);
  EXPECT_EQ(installed_[2], kPageColor);  // a page of the new range, not the white no-page picture
  EXPECT_EQ(form.Changer->PageIndex, 0);
  EXPECT_FALSE(form.Changer->PagesPending());
  EXPECT_EQ(FormatIsoDate(form.Project->Settings().StartDate->GetDate(nullptr)), "2027-01-01");
  EXPECT_EQ(FormatIsoDate(form.Project->Settings().EndDate->GetDate(nullptr)), "2027-12-31");
}

TEST_F(TessalyFormTest, APackagedProgramUsesItsEntriesAndIgnoresTheSwitches) {
  std::ofstream(ProgramFile()) << "ausführbare Datei";
  PackageIntoProgram({"bilder.qvs", "kalender.pwt"});
  fs::remove(Path("bilder.qvs"));
  fs::remove(Path("kalender.pwt"));
  TPlenwickForm& form = StartForm({"-p/nirgends/a.qvs", "-t/nirgends/b.pwt", "-n"});
  EXPECT_TRUE(view_->Messages.empty());
  EXPECT_TRUE(form.Packaged);
  EXPECT_EQ(form.PictureListFile, "|bilder.qvs");
  EXPECT_EQ(form.TemplateFile, "|kalender.pwt");
  EXPECT_EQ(Installed(), 1u);
}

// The package's settings file, as the package build writes it with pwttool, holds the refresh
// settings' defaults; a packaged program applies what its package's file holds.
TEST_F(TessalyFormTest, APackagedProgramAppliesTheSettingsFileItsPackageCarries) {
  const fs::path folder = fs::path(Path("plenwick")).parent_path();
  const test::TToolRun written = test::RunTool(folder, std::string(OST_PWTTOOL) + " defaults Plenwick.cfg");
  ASSERT_EQ(written.Status, 0) << written.Err;
  {
    TOwned<TPropertiesList> list = MakeOwned<TPropertiesList>();
    auto* stored = static_cast<TTessalyProperties*>(
        list->AddClass(TTessalyProperties::StaticClass(), TTessalyProperties::StaticClass(), true, {}));
    stored->Interval = 1;
    ASSERT_TRUE(list->LoadFromFile(Path("Plenwick.cfg"), 0, 0));
    EXPECT_EQ(stored->Interval, kDefaultRefreshInterval);
    EXPECT_EQ(stored->Mode, kRefreshAtInterval);
    EXPECT_EQ(stored->PageIndex, -1);
    // The program's own package says every two minutes.
    stored->Interval = 120000;
    ASSERT_TRUE(list->SaveToFile(Path("Plenwick.cfg")));
  }
  std::ofstream(ProgramFile()) << "ausführbare Datei";
  PackageIntoProgram({"bilder.qvs", "kalender.pwt", "Plenwick.cfg"});
  TPlenwickForm& form = StartForm({"-n"});
  EXPECT_TRUE(form.Packaged);
  EXPECT_EQ(form.TessalySettings().Interval, 120000);
}

// A damaged settings file in the package is named with why in the start-up report; the program
// starts with the defaults.
TEST_F(TessalyFormTest, ADamagedPackagedSettingsFileIsNamedAndTheDefaultsStay) {
  std::ofstream(Path("Plenwick.cfg"), std::ios::binary | std::ios::trunc) << "ZIRP kaputt";
  std::ofstream(ProgramFile()) << "ausführbare Datei";
  PackageIntoProgram({"bilder.qvs", "kalender.pwt", "Plenwick.cfg"});
  testing::internal::CaptureStderr();
  TPlenwickForm& form = StartForm({"-n"});
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string message = Format(SPackagedDocumentDamaged, {"Plenwick.cfg", ProgramFile()}) + " (Stream-Lesefehler)";
  EXPECT_EQ(view_->Messages, std::vector<std::string>{message});
  EXPECT_NE(err.find(message), std::string::npos) << err;
  EXPECT_TRUE(form.Packaged);
  EXPECT_FALSE(form.StartFailed);
  EXPECT_EQ(form.TessalySettings().Interval, kDefaultRefreshInterval);
}

TEST_F(TessalyFormTest, AMissingFileIsNamedAndTheProgramCloses) {
  std::ofstream(ProgramFile()) << "kein Paket";
  fs::remove(Path("bilder.qvs"));
  StartForm(DocumentArgs());
  ASSERT_EQ(view_->Messages.size(), 1u);
  EXPECT_EQ(view_->Messages[0], "Die Datei \"" + Path("bilder.qvs") + "\" kann nicht gefunden werden.");
  EXPECT_TRUE(form_->Closing);
  EXPECT_EQ(Installed(), 0u);
}

TEST_F(TessalyFormTest, ModeTwoRendersOnceWithoutTimerAndPauseBeatsApplySettings) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  form.TessalySettings().Mode = kRefreshNever;
  CloseForm();  // saves the settings
  installed_.clear();
  StartForm(DocumentArgs());
  EXPECT_EQ(Installed(), 1u);
  EXPECT_FALSE(view_->TimerEnabled);

  form_->TessalySettings().Mode = kRefreshAtInterval;
  form_->ApplySettings();
  EXPECT_TRUE(view_->TimerEnabled);
  form_->ExecuteCommand(TTrayCommand::Pause);
  EXPECT_FALSE(view_->TimerEnabled);
  form_->TessalySettings().Interval = 60000;
  form_->ApplySettings();
  EXPECT_FALSE(view_->TimerEnabled);
  EXPECT_EQ(form_->Changer->Interval, 60000u);
  form_->ExecuteCommand(TTrayCommand::Pause);
  EXPECT_TRUE(view_->TimerEnabled);
}

TEST(RefreshIntervalTest, ShowsMinutesAndSecondsAndStoresTheEdits) {
  std::int32_t minutes = 0, seconds = 0;
  SplitRefreshInterval(90500, minutes, seconds);
  EXPECT_EQ(minutes, 1);
  EXPECT_EQ(seconds, 30);
  EXPECT_EQ(JoinRefreshInterval(1, 31), 91000);
}

TEST_F(TessalyFormTest, TheSettingsDialogAppliesAConfirmedIntervalAndOffersTheDefaults) {
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  form.TessalySettings().Interval = 90500;
  view_->NewInterval = 91000;
  form.ExecuteCommand(TTrayCommand::Settings);
  ASSERT_TRUE(view_->Dialog);
  EXPECT_EQ(view_->Dialog->Interval, 90500);
  EXPECT_FALSE(view_->Dialog->OfferNoAutoChange);  // the calendar offers no "not automatically"
  EXPECT_EQ(form.TessalySettings().Interval, 91000);
  EXPECT_EQ(form.Changer->Interval, 91000u);

  // "Standardwerte" without a package: 30 minutes at the interval. Cancelled, nothing changes.
  form.TessalySettings().Mode = kRefreshAtStart;
  view_->PressDefaults = true;
  view_->Confirm = false;
  view_->Dialog.reset();
  form.ExecuteCommand(TTrayCommand::Settings);
  ASSERT_TRUE(view_->Dialog);
  EXPECT_EQ(form.TessalySettings().Mode, kRefreshAtStart);
  TRefreshSettingsEdit shown = *view_->Dialog;
  shown.Defaults(shown);
  EXPECT_EQ(shown.Interval, kDefaultRefreshInterval);
  EXPECT_EQ(shown.Mode, kRefreshAtInterval);
}

}  // namespace
}  // namespace ost::tessaly_form_test
