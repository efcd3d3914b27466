// The tray's main thread while the wallpaper renders: a page of the sample calendar (its picture a
// 24-megapixel JPEG) is drawn by the wallpaper changer at 3840 x 2160 on its render thread, as the
// program draws it, while this thread plays the tray's event loop: a turn every 16 ms serves the
// queued calls of the render thread, and at fixed turns it does what a user does meanwhile: another
// change from the menu ("Aktualisieren", which joins the render under way) and the settings
// dialog's OK with new names (the render stopped, the names handed to the render thread, a new
// change). The time is the whole render (from the first change to the installed page); the counter
// "longest_stall_ms" is the longest single turn of this thread, the longest the tray would not have
// answered. Its target is under 50 ms: no turn may wait for the render.
//
//   build/bench/bench/ChangerStallBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "SyntheticPhoto.h"
#include "desktop/PhotoalbumDesktopChanger.h"
#include "desktop/PrintWizardPictureEngine.h"
#include "desktop/ProgramModules.h"
#include "pages/CalendarEventTools.h"
#include "pages/PictureListTree.h"
#include "platform/MainThread.h"
#include "platform/Streams.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 3840, kHeight = 2160;
constexpr auto kFrame = std::chrono::milliseconds(16);
// The turns at which the user acts: a change from the menu, then the settings' OK.
constexpr int kMenuTurn = 3, kSettingsTurn = 6;

class TScreen : public Implements<TInterfacedObject, IScreenInfo> {
  OST_CLASS(TScreen, TInterfacedObject)

 public:
  TSize GetScreenSize() override { return {kWidth, kHeight}; }
  TRect GetWorkArea() override { return {0, 0, kWidth, kHeight}; }
};

fs::path MakeFiles() {
  const fs::path folder = fs::temp_directory_path() / ("ost-changer-stall-" + std::to_string(getpid()));
  fs::create_directories(folder);
  WriteFileAtomically((folder / "foto.jpg").string(), SyntheticPhotoJpeg());
  const std::string in = "cd '" + folder.string() + "' && ";
  if (std::system((in + OST_PWTTOOL + " sample kalender.pwt 2026").c_str()) != 0 ||
      std::system((in + OST_QVSTOOL + " create bilder.qvs foto.jpg").c_str()) != 0)
    throw Exception("the sample project could not be made");
  return folder;
}

void BM_GuiStallDuringRender(benchmark::State& state) {
  const fs::path folder = MakeFiles();
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TOwned<TPrintWizardPictureEngineProperties> settings{New<TPrintWizardPictureEngineProperties>()};
  Ref<TPrintWizardPictureEngine> engine = Make<TPrintWizardPictureEngine>();
  if (!project->LoadFromFileDefault((folder / "kalender.pwt").string()) ||
      !(show->LoadFromFile((folder / "bilder.qvs").string()) & kShowReadDocument)) {
    state.SkipWithError("the sample could not be loaded");
    return;
  }
  engine->SetProperties(settings.get());
  engine->Project = project.get();
  engine->ObjectTree = CreatePictureListTree(*show);
  TStringList* names = project->Settings().LanguageNames ? &project->Settings().LanguageNames->Names : nullptr;

  double longest = 0;
  {
    TPhotoalbumDesktopChanger changer;
    changer.Engine = engine.get();
    changer.Pages = engine->BuildPageList();
    changer.Screen = Make<TScreen>();
    changer.Today = [] { return EncodeCalendarDay(2026, 1, 15); };
    std::atomic<int> installed{0};
    changer.SetWallpaper = [&installed](const Ref<IBitmap32>&) {
      ++installed;
      return true;
    };
    for (auto _ : state) {
      const int before = installed.load();
      changer.Change(1);
      for (int turn = 0; installed.load() == before || !changer.ThreadIdle(); ++turn) {
        const auto begun = Clock::now();
        CheckSynchronize(0);
        if (turn == kMenuTurn) changer.Change(1);
        if (turn == kSettingsTurn) {
          changer.Stop();
          const std::string text = "März " + std::to_string(turn);
          changer.ChangeAfterEdit([names, text] {
            if (names) names->SetValue("march", text);
          });
        }
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
        std::this_thread::sleep_for(kFrame);
      }
    }
    changer.Shutdown();
  }
  engine->ObjectTree = nullptr;
  project->ObjectTree = nullptr;
  state.counters["longest_stall_ms"] = longest;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

BENCHMARK(BM_GuiStallDuringRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  const ost::TProgramModulesScope modules(ost::TProgramModules::Pages);
  ost::SetMainThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
