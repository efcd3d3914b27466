// The desktop program's main form over a fake tray view: the calendar range moved around today, the
// documents found in the package or on the command line, the first change, the timer, the autostart
// entry and the settings saved on close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/AboutFormUnit.h"
#include "desktop/Autostart.h"
#include "desktop/DesktopTestTools.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/PlenwickForm.h"
#include "desktop/ScreenInfoInt.h"
#include "desktop/SettingsDialogInt.h"
#include "desktop/WallpaperSetter.h"
#include "editing/ImageListInt.h"
#include "framework/DirManagerInt.h"
#include "framework/OwnerTools.h"
#include "framework/BalloonInt.h"
#include "imaging/Bitmap32Int.h"
#include "imaging/effects/BitmapFXTools.h"
#include "imaging/effects/FXMask.h"
#include "pages/CalendarDynamicEventTree.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageElementCustomImage.h"
#include "pages/PrintPageElementUserText.h"
#include "pages/RenderTestTools.h"
#include "persistence/Packager.h"
#include "persistence/PropertiesList.h"
#include "support/FakeLanguageAccess.h"
#include "support/ToolRun.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/TickCount.h"
#include "platform/UserDialogs.h"
#include "platform/desktop/ProductNames.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

TDateTime D(const char* iso) {
  TDateTime value = 0;
  EXPECT_TRUE(ParseIsoDate(iso, value)) << iso;
  return value;
}

// Waits up to a minute for Condition; False when it never held.
template <class F>
bool Eventually(F condition) {
  for (int i = 0; i < 60000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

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

class TFakeScreen : public Implements<TInterfacedObject, IScreenInfo> {
  OST_CLASS(TFakeScreen, TInterfacedObject)

 public:
  TSize GetScreenSize() override { return {32, 24}; }
  TRect GetWorkArea() override { return {0, 0, 32, 24}; }
};

class TFakeTrayView : public Implements<TInterfacedObject, ITrayView> {
  OST_CLASS(TFakeTrayView, TInterfacedObject)

 public:
  bool ShowTray(const std::vector<TTrayMenuItem>& items, const std::string& hint, const Ref<ITrayEvents>&) override {
    Items = items;
    Hint = hint;
    return HasNotificationArea;
  }
  void UpdateTray(const std::vector<TTrayMenuItem>& items, const std::string& hint) override {
    Items = items;
    Hint = hint;
  }
  void SetIconAnimated(bool animated) override { Animations.push_back(animated); }
  void SetTimer(bool enabled, std::uint32_t intervalMs) override {
    TimerEnabled = enabled;
    TimerInterval = intervalMs;
  }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool ShowError(const std::string& text, bool) override {
    Messages.push_back(text);
    return AnswerYes;
  }
  bool EditRefreshSettings(TRefreshSettingsEdit& edit) override {
    Dialog = edit;
    if (PressDefaults && edit.Defaults) edit.Defaults(edit);
    if (!Confirm) return false;
    if (NewInterval) edit.Interval = *NewInterval;
    return true;
  }
  void ShowInformation(const std::string&, const std::string& text) override { Messages.push_back(text); }
  bool GetIconPoint(TPoint& point) override {
    point = kIconPoint;
    return HasNotificationArea;
  }
  void Quit() override { ++Quits; }
  void Detach() override {}

  const TTrayMenuItem* Item(TTrayCommand command) const {
    for (const TTrayMenuItem& item : Items)
      if (item.Command == command) return &item;
    return nullptr;
  }

  bool HasNotificationArea = true;
  bool AnswerYes = false;
  // The settings dialog: what it was shown, and what the user does.
  std::optional<TRefreshSettingsEdit> Dialog;
  bool PressDefaults = false;
  bool Confirm = true;
  std::optional<std::int32_t> NewInterval;
  std::vector<TTrayMenuItem> Items;
  std::string Hint;
  std::vector<bool> Animations;
  bool TimerEnabled = false;
  std::uint32_t TimerInterval = 0;
  std::vector<std::string> Messages;
  int Quits = 0;
  static constexpr TPoint kIconPoint{1200, 780};
};

// The program's balloons: what each was asked to show. A recorded balloon closes at once.
class TRecordedBalloons : public Implements<TInterfacedObject, IBalloonBackend> {
  OST_CLASS(TRecordedBalloons, TInterfacedObject)

  class TBalloon : public Implements<TInterfacedObject, IBalloon> {
    OST_CLASS(TBalloon, TInterfacedObject)

   public:
    explicit TBalloon(TRecordedBalloons& owner) : owner_(owner) {}
    void Show(const TBalloonShowParams& params, const Ref<IBalloonEvents>& events) override {
      owner_.Shown.push_back(params);
      events->Closed();
    }
    void Cancel() override {}

   private:
    TRecordedBalloons& owner_;
  };

 public:
  Ref<IBalloon> CreateBalloon() override { return Make<TBalloon>(*this); }
  std::vector<TBalloonShowParams> Shown;
};

// The program's modules, a calendar project of one blue page over 2026 and an empty picture list in
// a folder, and a recorder for the installed wallpapers.
class TessalyFormTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    StartApplication({.LoadPlugins = false, .ShowLogo = false});
    folder_ = fs::path(home_.Root()) / "docs";
    fs::create_directories(folder_);
    SetScreenInfo(Make<TFakeScreen>());
    SetWallpaperInstaller([this](const TWallpaperRequest& request, std::string&) {
      std::lock_guard<std::mutex> guard(lock_);
      installed_.push_back(request.Image.Width > 0 ? request.Image.Pixels[0] : 0);
      return true;
    });
    WriteProject(Path("kalender.pwt"), "2026-01-01", "2026-12-31");
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_TRUE(show->SaveToFile(Path("bilder.qvs")));
    view_ = Make<TFakeTrayView>();
  }
  void TearDown() override {
    CloseForm();
    SetWallpaperInstaller(nullptr);
    SetScreenInfo(nullptr);
    TProgramModulesTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  static void WriteProject(const std::string& fileName, const char* start, const char* end) {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    project->Settings().StartDate->Value->Date = D(start);
    project->Settings().EndDate->Value->Date = D(end);
    test::AddPrintPage(*project, "Seite", 1)->Settings().BackgroundColor = kPageColor;
    test::AddPageNode(project->Structure().GetItems(), 1);
    ASSERT_TRUE(project->SaveToFileDefault(fileName));
  }
  // A form (of class Form) over the command line "plenwick Args..." with today 10 May 2026, started.
  template <class Form = TPlenwickForm>
  Form& StartForm(std::vector<std::string> args, const char* today = "2026-05-10") {
    args.insert(args.begin(), ProgramFile());
    SetProcessArguments(args);
    TOwned<Form> form = MakeOwned<Form>(view_);
    Form& started = *form;
    form_ = std::move(form);
    form_->ProgramFile = ProgramFile();
    const TDateTime day = D(today);
    form_->Today = [day] { return day; };
    form_->Start();
    if (form_->Changer) form_->Changer->WaitForRender();
    return started;
  }
  std::vector<std::string> DocumentArgs() { return {"-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt")}; }
  void CloseForm() {
    if (!form_) return;
    form_->Close();
    form_.reset();
  }
  std::string ProgramFile() const { return Path("plenwick"); }
  // The program file with a package of the folder's files Names appended.
  void PackageIntoProgram(std::initializer_list<const char*> names) {
    TPackager packager;
    ASSERT_TRUE(packager.AppendToFile(ProgramFile()));
    for (const char* name : names) ASSERT_TRUE(packager.AddFile(Path(name), New<TPackageFileListItem>(name)));
    ASSERT_TRUE(packager.Close());
  }
  // The caption of the project's first page once the language switched to Language has reached the
  // project (the render thread renews the texts before it draws again).
  static std::string FirstPageCaptionIn(TPlenwickForm& form, std::int32_t language) {
    GetLocalizer()->SwitchLanguage(language);
    EXPECT_TRUE(form.Changer->WaitForRender());
    return form.Project->Pages().Page(0)->Properties()->Caption;
  }
  std::string AutoRunCommand() { return "\"" + ProgramFile() + "\""; }
  size_t Installed() {
    std::lock_guard<std::mutex> guard(lock_);
    return installed_.size();
  }

  static constexpr TColor32 kPageColor = 0xFF0000FF;
  fs::path folder_;
  Ref<TFakeTrayView> view_;
  TOwned<TPlenwickForm> form_;
  std::mutex lock_;
  std::vector<TColor32> installed_;
};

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

// A changer whose renders wait, while Held is set, until the test clears it (or a minute passed);
// it notes how many renders began and ended and whether one was asked to stop.
class THeldChanger : public TPhotoalbumDesktopChanger {
 public:
  ~THeldChanger() override { Shutdown(); }
  Ref<IBitmap32> RenderPage(std::int32_t pageIndex, TDateTime date, std::int32_t width, std::int32_t height,
                            const std::atomic<bool>& cancel) override {
    ++Began;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (Held.load() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (cancel.load()) Cancelled = true;
    Ref<IBitmap32> page = TPhotoalbumDesktopChanger::RenderPage(pageIndex, date, width, height, cancel);
    ++Ended;
    return page;
  }
  std::atomic<bool> Held{false}, Cancelled{false};
  std::atomic<int> Began{0}, Ended{0};
};

// The program's form with a held changer in place of its own.
class THeldChangerForm : public TPlenwickForm {
 public:
  using TPlenwickForm::TPlenwickForm;
  void CreateChanger() override {
    TPlenwickForm::CreateChanger();
    TOwned<THeldChanger> held = MakeOwned<THeldChanger>();
    held->Engine = Changer->Engine;
    held->Today = Changer->Today;
    held->OnChangeStarted = Changer->OnChangeStarted;
    held->OnChangeFinished = Changer->OnChangeFinished;
    Held = held.get();
    Changer = std::move(held);
  }
  THeldChanger* Held = nullptr;
};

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

// A store of one calendar with an appointment on 12 May 2026 and one address book; it says on which
// thread it was asked for, and waits for the test's word before it answers.
class TGatedStore : public ICalendarStore {
 public:
  struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    std::vector<std::thread::id> Threads;
  };
  explicit TGatedStore(std::shared_ptr<TGate> gate) : gate_(std::move(gate)) {}
  std::vector<TCalendarStoreFolder> Folders() override {
    std::unique_lock<std::mutex> lock(gate_->Lock);
    gate_->Threads.push_back(std::this_thread::get_id());
    gate_->Changed.notify_all();
    gate_->Changed.wait_for(lock, std::chrono::minutes(1), [this] { return gate_->Open; });
    return {{"cal-1", "Privat", false, "local"}, {"book-1", "Kontakte", true, "local"}};
  }
  std::string ReadCalendar(const TCalendarStoreFolder&) override {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:z@test\r\n"
           "DTSTAMP:20260101T000000Z\r\nSUMMARY:Zahnarzt\r\nDTSTART:20260512T100000\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
  }
  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override {
    return {{"Anna Beispiel", 1980, 5, 3}};
  }

 private:
  std::shared_ptr<TGate> gate_;
};

class TessalyFormCalendarsTest : public TessalyFormTest {
 protected:
  void TearDown() override {
    SetCalendarStoreFactory(nullptr);
    SetCalendarImportLog(nullptr);
    TessalyFormTest::TearDown();
  }
  // "class title" of every event of the dynamic trees of List.
  static std::vector<std::string> UserEvents(const TCalendarEventTreeList& list) {
    std::vector<std::string> out;
    for (const Ref<TCalendarEventTree>& tree : list.Trees)
      if (dynamic_cast<TCalendarDynamicEventTree*>(tree.get()))
        for (TCalendarEventItem* event : tree->Events()) out.push_back(event->ClassName() + " " + event->Properties().Title);
    return out;
  }
  // Those the render read (its own copies), once the render thread is idle.
  std::vector<std::string> UserEvents() {
    EXPECT_TRUE(Eventually([&] { return form_->Changer->ThreadIdle(); }));
    return UserEvents(form_->Changer->RenderEventTrees());
  }
};

// The sources stored with the settings reach the project's pages; the store is asked on the render
// thread, and the form's start does not wait for it.
TEST_F(TessalyFormCalendarsTest, TheSourcesOfTheSettingsAreReadOnTheRenderThread) {
  {
    TOwned<TPlenwickForm> stored(New<TPlenwickForm>(Make<TFakeTrayView>()));
    stored->CalendarSources().ImportBirthdays = false;
    ASSERT_TRUE(stored->SaveToRegistry());
  }
  auto gate = std::make_shared<TGatedStore::TGate>();
  SetCalendarStoreFactory([gate] { return std::make_unique<TGatedStore>(gate); });
  std::ofstream(ProgramFile()) << "kein Paket";
  SetProcessArguments({ProgramFile(), "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt")});
  form_.reset(New<TPlenwickForm>(view_));
  form_->ProgramFile = ProgramFile();
  form_->Today = [] { return D("2026-05-10"); };
  form_->Start();
  // Started while the store has not answered yet.
  EXPECT_FALSE(form_->StartFailed);
  {
    std::unique_lock<std::mutex> lock(gate->Lock);
    ASSERT_TRUE(gate->Changed.wait_for(lock, std::chrono::minutes(1), [&] { return !gate->Threads.empty(); }));
    EXPECT_NE(gate->Threads[0], std::this_thread::get_id());
    gate->Open = true;
    gate->Changed.notify_all();
  }
  ASSERT_TRUE(form_->Changer->WaitForRender());
  EXPECT_EQ(Installed(), 1u);
  EXPECT_FALSE(form_->CalendarSources().ImportBirthdays) << "read from the settings";
  EXPECT_EQ(UserEvents(), std::vector<std::string>{"TCalendarFixedEventItem Zahnarzt"});
  // They went into the render's own trees: the project stays as it was loaded.
  EXPECT_TRUE(UserEvents(form_->Project->Settings().CalendarEventTrees).empty());
  // The years of the range, with the neighbouring months' days of its first and last grid, in the
  // project's tree and the render's copy.
  for (const TCalendarEventTreeList* list : {&form_->Project->Settings().CalendarEventTrees, &form_->Changer->RenderEventTrees()})
    for (const Ref<TCalendarEventTree>& tree : list->Trees)
      if (auto* dynamic = dynamic_cast<TCalendarDynamicEventTree*>(tree.get())) {
        EXPECT_EQ(dynamic->FirstYear, 2025);
        EXPECT_EQ(dynamic->LastYear, 2027);
      }
}

// With no store the pages show no appointments, the log says why once, and the program runs on.
TEST_F(TessalyFormCalendarsTest, WithoutTheStoreThePagesRenderAndTheLogSaysWhyOnce) {
  std::vector<std::string> logged;
  std::mutex logLock;
  SetCalendarStoreFactory([] { return std::unique_ptr<ICalendarStore>(); });
  SetCalendarImportLog([&](const std::string& message) {
    std::lock_guard<std::mutex> guard(logLock);
    logged.push_back(message);
  });
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  form.ExecuteCommand(TTrayCommand::Next);
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_EQ(Installed(), 2u);
  EXPECT_TRUE(UserEvents().empty());
  std::lock_guard<std::mutex> guard(logLock);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Kalenderspeicher"), std::string::npos) << logged[0];
}

// A settings dialog that adds an iCalendar file on the calendars page.
class TCalendarsSettingsDialog : public Implements<TInterfacedObject, ISettingsDialog> {
  OST_CLASS(TCalendarsSettingsDialog, TInterfacedObject)

 public:
  bool EditSettings(const std::vector<TSettingsDialogPage>& pages, const std::string&) override {
    CalendarPages = 0;
    for (const TSettingsDialogPage& page : pages)
      if (auto* sources = dynamic_cast<TCalendarDynamicEventTreeProperties*>(page.Properties)) {
        ++CalendarPages;
        if (Confirm && Edit)
          Edit(*sources);
        else if (Confirm)
          sources->CalendarFiles.push_back(File);
      }
    return Confirm;
  }
  // What the user changes on the page; unset: File added.
  std::function<void(TCalendarDynamicEventTreeProperties&)> Edit;
  std::string File;
  bool Confirm = true;
  int CalendarPages = 0;
};

// An .ics file added on the calendars page: OK renders again, the render reads the file, and the
// choice is stored; Cancel renders nothing.
TEST_F(TessalyFormCalendarsTest, AFileAddedOnTheCalendarsPageIsReadByTheNextRenderAndStored) {
  SetCalendarStoreFactory([] { return std::unique_ptr<ICalendarStore>(); });
  std::ofstream(Path("termine.ics"), std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:k@test\r\n"
         "DTSTAMP:20260101T000000Z\r\nSUMMARY:Konzert\r\nDTSTART:20260514T200000\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  Ref<TCalendarsSettingsDialog> dialog = Make<TCalendarsSettingsDialog>();
  SetSettingsDialog(dialog.As<ISettingsDialog>());
  struct TReset {
    ~TReset() { SetSettingsDialog(nullptr); }
  } reset;
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_TRUE(UserEvents().empty());
  const std::size_t before = Installed();

  dialog->Confirm = false;
  dialog->File = Path("termine.ics");
  form.ExecuteCommand(TTrayCommand::Settings);
  EXPECT_EQ(dialog->CalendarPages, 1);
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_EQ(Installed(), before);

  dialog->Confirm = true;
  form.ExecuteCommand(TTrayCommand::Settings);
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_EQ(Installed(), before + 1) << "the page is rendered again with the new sources";
  EXPECT_EQ(UserEvents(), std::vector<std::string>{"TCalendarFixedEventItem Konzert"});
  {
    TOwned<TPlenwickForm> stored(New<TPlenwickForm>(Make<TFakeTrayView>()));
    stored->LoadFromRegistry();
    EXPECT_EQ(stored->CalendarSources().CalendarFiles, std::vector<std::string>{Path("termine.ics")}) << "saved at once";
  }
}

// The calendars page confirmed while the desktop's own store stands behind the trees (no factory in
// its place; without a session bus it reads nothing): each OK hands the edited sources to the
// render thread, which puts them into the project's tree before its render, and the change the OK
// asks for decides from the same values whether the store's module is loaded, reading no tree the
// render thread writes (the race checker reports such a read).
TEST_F(TessalyFormCalendarsTest, SourcesConfirmedOnTheCalendarsPageReachTheRenderWithoutARace) {
  const test::TScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  std::mutex logLock;
  std::vector<std::string> logged;
  SetCalendarImportLog([&](const std::string& message) {
    std::lock_guard<std::mutex> guard(logLock);
    logged.push_back(message);
  });
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  EXPECT_TRUE(form.Changer->CalendarStoreRead);
  Ref<TCalendarsSettingsDialog> dialog = Make<TCalendarsSettingsDialog>();
  SetSettingsDialog(dialog.As<ISettingsDialog>());
  struct TReset {
    ~TReset() { SetSettingsDialog(nullptr); }
  } reset;
  const struct {
    bool Birthdays, Appointments;
  } steps[] = {{false, true}, {false, false}, {true, false}, {true, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.Birthdays) + std::to_string(step.Appointments));
    const std::size_t before = Installed();
    dialog->Edit = [&](TCalendarDynamicEventTreeProperties& sources) {
      sources.ImportBirthdays = step.Birthdays;
      sources.ImportAppointments = step.Appointments;
    };
    form.ExecuteCommand(TTrayCommand::Settings);
    EXPECT_EQ(form.Changer->CalendarStoreRead, step.Birthdays || step.Appointments);
    ASSERT_TRUE(form.Changer->WaitForRender());
    EXPECT_EQ(Installed(), before + 1);
    ASSERT_TRUE(Eventually([&] { return form.Changer->ThreadIdle(); }));
    for (const TCalendarEventTreeList* list : {&form.Project->Settings().CalendarEventTrees, &form.Changer->RenderEventTrees()}) {
      int dynamicTrees = 0;
      for (const Ref<TCalendarEventTree>& tree : list->Trees)
        if (auto* dynamic = dynamic_cast<TCalendarDynamicEventTree*>(tree.get())) {
          ++dynamicTrees;
          EXPECT_EQ(dynamic->DynamicProperties->ImportBirthdays, step.Birthdays);
          EXPECT_EQ(dynamic->DynamicProperties->ImportAppointments, step.Appointments);
        }
      EXPECT_EQ(dynamicTrees, 1);
    }
  }
  // Without a bus the store was never reached, and the log said so.
  std::lock_guard<std::mutex> guard(logLock);
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged[0].find("kein Sitzungsbus"), std::string::npos) << logged[0];
}

}  // namespace
}  // namespace ost
