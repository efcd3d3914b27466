// The desktop core end to end: started on the sample calendar and a picture list, on an injected day,
// it renders that day's page at the screen's size and installs it; the wallpaper file holds exactly
// the picture pwttool renders of the same page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <mutex>
#include <vector>

#include "desktop/DesktopTestTools.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/PhotoalbumDesktopChanger.h"
#include "desktop/TessalyForm.h"
#include "desktop/WallpaperSetter.h"
#include "framework/ApplicationInfoInt.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"
#include "platform/UserDialogs.h"
#include "imaging/Bitmap32Imp.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarPageRender.h"
#include "pages/VirtualProjectRenderer.h"
#include "pages/PictureListTree.h"
#include "pages/RenderPageTemplateList.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

class TScreen1080 : public Implements<TInterfacedObject, IScreenInfo> {
  OST_CLASS(TScreen1080, TInterfacedObject)

 public:
  TSize GetScreenSize() override { return {1920, 1080}; }
  TRect GetWorkArea() override { return {0, 0, 1920, 1080}; }
};

class SampleWallpaperTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    folder_ = fs::path(home_.Root()) / "kalender";
    fs::create_directories(folder_);
    SetWallpaperInstaller([this](const TWallpaperRequest& request, std::string&) {
      std::lock_guard<std::mutex> guard(lock_);
      installed_.push_back(request.FileName);
      return true;
    });
    StartApplication({.LoadPlugins = false, .ShowLogo = false});
  }
  void TearDown() override {
    SetWallpaperInstaller(nullptr);
    TProgramModulesTest::TearDown();
  }
  void Run(const std::string& command) {
    const test::TToolRun run = test::RunTool(folder_, command);
    ASSERT_EQ(run.Status, 0) << command << ": " << run.Err;
  }
  static std::vector<TColor32> Pixels(const std::string& fileName, int& width, int& height) {
    Ref<IBitmap32> bitmap = NewBitmap32();
    bitmap->LoadFromFile(fileName);
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    return {bitmap->GetBits(), bitmap->GetBits() + std::int64_t{width} * height};
  }

  // The sample calendar of 2026 and a picture list of the three test pictures (named Times over)
  // in the test's folder.
  void WriteSample(int times = 1) {
    std::string pictures;
    for (const char* name : kPictures) {
      fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "pages" / name, folder_ / name);
      pictures += std::string(" ") + name;
    }
    std::string list;
    for (int i = 0; i < times; ++i) list += pictures;
    Run(std::string(OST_PWTTOOL) + " sample kalender.pwt 2026");
    Run(std::string(OST_QVSTOOL) + " create bilder.qvs" + list);
  }
  static constexpr const char* kPictures[] = {"sommer.ppm", "herbst.ppm", "winter.ppm"};

  fs::path folder_;
  std::mutex lock_;
  std::vector<std::string> installed_;
};

// Records the error dialogs.
class TRecordingDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TRecordingDialogs, TInterfacedObject)

 public:
  void ShowWaitWindow(const std::string&, const std::string&) override {}
  void HideWaitWindow() override {}
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  std::vector<std::string> Errors;
};

TEST_F(SampleWallpaperTest, TodaysSamplePageBecomesTheWallpaperAsPwttoolRendersIt) {
  WriteSample(2);
  Run(std::string(OST_PWTTOOL) + " render kalender.pwt bilder.qvs 2026-04-05 1920x1080 erwartet.bmp");

  // The core: the project and the picture list loaded, the engine and the changer over them.
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_TRUE(project->LoadFromFileDefault((folder_ / "kalender.pwt").string()));
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  ASSERT_TRUE(show->LoadFromFile((folder_ / "bilder.qvs").string()) & kShowReadDocument);
  TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
  Ref<TPrintWizardPictureEngine> engine = Make<TPrintWizardPictureEngine>();
  engine->SetProperties(settings.get());
  engine->Project = project.get();
  engine->ObjectTree = CreatePictureListTree(*show);
  // The pictures lie beside the project, where the page's elements find them, though the picture
  // list stores bare names that the test's working folder does not hold: nothing is named missing.
  const auto dialogs = Make<TRecordingDialogs>();
  SetUserDialogs(dialogs);
  {
    TPhotoalbumDesktopChanger changer;
    changer.Engine = engine.get();
    changer.Pages = engine->BuildPageList();
    changer.Screen = Make<TScreen1080>();
    changer.Today = [] { return EncodeCalendarDay(2026, 4, 5); };
    changer.Change(1);
    changer.WaitForRender();
    EXPECT_EQ(changer.PageIndex, 3) << "April";
  }
  project->ObjectTree = nullptr;
  SetUserDialogs(nullptr);
  for (const std::string& error : dialogs->Errors) ADD_FAILURE() << error;

  ASSERT_EQ(installed_.size(), 1u);
  int width = 0, height = 0, expectedWidth = 0, expectedHeight = 0;
  const std::vector<TColor32> wallpaper = Pixels(installed_[0], width, height);
  const std::vector<TColor32> expected = Pixels((folder_ / "erwartet.bmp").string(), expectedWidth, expectedHeight);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  ASSERT_EQ(expectedWidth, width);
  ASSERT_EQ(expectedHeight, height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < wallpaper.size(); ++i) differing += wallpaper[i] != expected[i];
  EXPECT_EQ(differing, 0u) << "the wallpaper file is pwttool's page";

  // And the page looks as it was checked by eye: all but a tiny share of pixels within a few levels
  // of the golden picture (fonts and resampling may move an edge by a pixel).
  int goldenWidth = 0, goldenHeight = 0;
  const std::vector<TColor32> golden = Pixels(
      (fs::path(OST_TEST_DATA_DIR) / "pages" / "sample-2026-04-05-1920x1080.png").string(), goldenWidth, goldenHeight);
  ASSERT_EQ(goldenWidth, width);
  ASSERT_EQ(goldenHeight, height);
  std::size_t unlike = 0;
  for (std::size_t i = 0; i < wallpaper.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(static_cast<int>((wallpaper[i] >> shift) & 0xFF) - static_cast<int>((golden[i] >> shift) & 0xFF)) > 8) {
        ++unlike;
        break;
      }
  EXPECT_LE(unlike, wallpaper.size() / 500) << "pixels unlike the golden page";
}

TEST_F(SampleWallpaperTest, MissingPicturesAreNamedOnceAndTheWallpaperStillComes) {
  WriteSample();
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_TRUE(project->LoadFromFileDefault((folder_ / "kalender.pwt").string()));
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  ASSERT_TRUE(show->LoadFromFile((folder_ / "bilder.qvs").string()) & kShowReadDocument);
  for (const char* name : kPictures) fs::remove(folder_ / name);
  const auto dialogs = Make<TRecordingDialogs>();
  SetUserDialogs(dialogs);
  TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
  Ref<TPrintWizardPictureEngine> engine = Make<TPrintWizardPictureEngine>();
  engine->SetProperties(settings.get());
  engine->Project = project.get();
  engine->ObjectTree = CreatePictureListTree(*show);
  {
    TPhotoalbumDesktopChanger changer;
    changer.Engine = engine.get();
    changer.Pages = engine->BuildPageList();
    changer.Screen = Make<TScreen1080>();
    changer.Today = [] { return EncodeCalendarDay(2026, 4, 5); };
    for (int i = 0; i < 2; ++i) {
      changer.Change(1);
      ASSERT_TRUE(changer.WaitForRender());
    }
  }
  project->ObjectTree = nullptr;
  SetUserDialogs(nullptr);

  EXPECT_EQ(installed_.size(), 2u) << "the page is drawn with empty boxes all the same";
  ASSERT_FALSE(dialogs->Errors.empty());
  std::vector<std::string> named;
  for (const std::string& error : dialogs->Errors) {
    EXPECT_EQ(error.rfind("Die Datei \"", 0), 0u) << error;
    EXPECT_NE(error.find(".ppm\" kann nicht gefunden werden."), std::string::npos) << error;
    EXPECT_EQ(std::count(named.begin(), named.end(), error), 0) << "named twice: " << error;
    named.push_back(error);
  }
}

// The project's stored form, to see that drawing its pages leaves it as it was.
std::string StoredForm(TPrintWizardPageTemplateProject& project) {
  TMemoryStream stream;
  EXPECT_TRUE(project.SaveToStreamDefault(stream));
  return {static_cast<const char*>(stream.GetMemory()), static_cast<std::size_t>(stream.GetSize())};
}

TEST_F(SampleWallpaperTest, TwoThreadsDrawPagesOfOneProjectAtOnceAndLeaveItAsItWas) {
  WriteSample();
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_TRUE(project->LoadFromFileDefault((folder_ / "kalender.pwt").string()));
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  ASSERT_TRUE(show->LoadFromFile((folder_ / "bilder.qvs").string()) & kShowReadDocument);
  const Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
  renderer->SetProject(project.get());
  renderer->ObjectTree = CreatePictureListTree(*show);
  const TOwned<TRenderPageTemplateList> pages = renderer->Execute();
  project->Settings().CalendarEventTrees.RefreshAll();

  // Two pages with pictures, grids and highlighted days, each drawn alone first.
  const TDateTime days[2] = {EncodeCalendarDay(2026, 4, 5), EncodeCalendarDay(2026, 7, 20)};
  std::vector<TColor32> alone[2];
  for (int i = 0; i < 2; ++i) {
    const TCalendarPageRender render = RenderCalendarPageForDate(*project, *pages, days[i], 320, 180);
    ASSERT_GE(render.PageIndex, 0);
    ASSERT_TRUE(render.Bitmap);
    alone[i].assign(render.Bitmap->GetBits(), render.Bitmap->GetBits() + 320 * 180);
  }
  EXPECT_NE(alone[0], alone[1]);
  const std::string before = StoredForm(*project);

  // Then both at once, a few times over: the same pictures, and the project untouched.
  std::atomic<int> differing{0}, failed{0};
  auto draw = [&](int i) {
    for (int round = 0; round < 3; ++round) {
      try {
        const TCalendarPageRender render = RenderCalendarPageForDate(*project, *pages, days[i], 320, 180);
        if (!render.Bitmap)
          ++failed;
        else if (!std::equal(alone[i].begin(), alone[i].end(), render.Bitmap->GetBits()))
          ++differing;
      } catch (const std::exception&) {
        ++failed;
      }
    }
  };
  std::atomic<int> running{2};
  auto drawAndEnd = [&](int i) {
    draw(i);
    --running;
  };
  std::thread first(drawAndEnd, 0), second(drawAndEnd, 1);
  // A render needs no main thread (its page copy notifies on its own thread): nothing is served
  // while the test waits for them, up to a minute ...
  for (int i = 0; i < 60000 && running.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool endedAlone = running.load() == 0;
  // ... and only then, so that renders that do wait for the main thread still end.
  while (running.load() > 0) CheckSynchronize(10);
  first.join();
  second.join();
  EXPECT_TRUE(endedAlone) << "a render waited for the main thread";
  EXPECT_FALSE(CheckSynchronize()) << "a render handed work to the main thread";
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(StoredForm(*project), before) << "drawing changed the project";
  project->ObjectTree = nullptr;
}

// pwttool render reads the user's calendars from the program's settings, as the wallpaper does: an
// .ics file chosen there is drawn exactly as when it is named.
TEST_F(SampleWallpaperTest, PwttoolRenderReadsTheCalendarsOfTheProgramsSettings) {
  WriteSample();
  std::ofstream(folder_ / "termine.ics", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:k@test\r\n"
         "DTSTAMP:20260101T000000Z\r\nSUMMARY:Konzert im Park\r\nDTSTART;VALUE=DATE:20260407\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  const std::string render = std::string(OST_PWTTOOL) + " render ";
  const std::string page = "kalender.pwt bilder.qvs 2026-04-05 320x180 ";
  Run(render + page + "ohne.bmp");
  Run(render + "--ics termine.ics " + page + "genannt.bmp");
  {
    TOwned<TCalendarDynamicEventTreeProperties> sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
    sources->CalendarFiles = {(folder_ / "termine.ics").string()};
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(GetApplicationInfo()->GetRegistryKey(), true));
    ASSERT_TRUE(sources->SaveToRegistry(registry, kCalendarSourcesValue, 0, 0));
    registry.CloseKey();
  }
  const test::TToolRun stored = test::RunTool(folder_, render + page + "gespeichert.bmp");
  ASSERT_EQ(stored.Status, 0) << stored.Err;
  EXPECT_EQ(stored.Err, "") << "the user's own calendars are read without a word";
  EXPECT_NE(test::ReadFileText(folder_ / "genannt.bmp"), test::ReadFileText(folder_ / "ohne.bmp"));
  EXPECT_EQ(test::ReadFileText(folder_ / "gespeichert.bmp"), test::ReadFileText(folder_ / "genannt.bmp"));
}

}  // namespace
}  // namespace ost
