// The desktop program's main form over a fake tray view, fake screen and recorded balloons, with
// its program modules started for each test.
#pragma once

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

namespace ost::tessaly_form_test {

namespace fs = std::filesystem;

inline TDateTime D(const char* iso) {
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

}  // namespace ost::tessaly_form_test
