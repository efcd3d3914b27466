// The desktop core end to end: started on the sample calendar and a picture list, on an injected day,
// it renders that day's page at the screen's size and installs it; the wallpaper file holds exactly
// the picture pwttool renders of the same page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "desktop/DesktopTestTools.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/PhotoalbumDesktopChanger.h"
#include "desktop/WallpaperSetter.h"
#include "imaging/Bitmap32Imp.h"
#include "pages/CalendarEventTools.h"
#include "pages/PictureListTree.h"
#include "pages/PrintPageElementCalendarGrid.h"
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

  fs::path folder_;
  std::mutex lock_;
  std::vector<std::string> installed_;
};

TEST_F(SampleWallpaperTest, TodaysSamplePageBecomesTheWallpaperAsPwttoolRendersIt) {
  std::string pictures;
  for (const char* name : {"sommer.ppm", "herbst.ppm", "winter.ppm"}) {
    fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "pages" / name, folder_ / name);
    pictures += std::string(" ") + name;
  }
  Run(std::string(OST_PWTTOOL) + " sample kalender.pwt 2026");
  Run(std::string(OST_QVSTOOL) + " create bilder.qvs" + pictures + pictures);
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

TEST_F(SampleWallpaperTest, SetPageDateHighlightsTheDayInEveryCalendarGridThatAllowsIt) {
  TOwned<TPrintPageElementCalendarGrid> allowed(New<TPrintPageElementCalendarGrid>());
  TOwned<TPrintPageElementCalendarGrid> forbidden(New<TPrintPageElementCalendarGrid>());
  forbidden->CalendarSettings().HighlightAllowed = false;
  TOwned<TCalendarRenderPageTemplateListItem> page(New<TCalendarRenderPageTemplateListItem>());
  for (TPageElement* element : {static_cast<TPageElement*>(allowed.get()), static_cast<TPageElement*>(forbidden.get())}) {
    auto* item = New<TCalendarRenderPageElementListItem>();
    item->Element = element;
    page->Elements().Add(item);
  }
  page->Elements().Add(New<TCalendarRenderPageElementListItem>());  // an item without element

  const TDateTime day = EncodeCalendarDay(2026, 4, 5);
  SetPageDate(*page, day);
  EXPECT_TRUE(allowed->CalendarSettings().HighlightEnabled);
  EXPECT_EQ(allowed->CalendarSettings().HighlightDate, day);
  EXPECT_FALSE(forbidden->CalendarSettings().HighlightEnabled) << "the user forbade the highlight";
}

}  // namespace
}  // namespace ost
