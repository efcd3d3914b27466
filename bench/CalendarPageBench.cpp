// One page of the sample calendar drawn as the wallpaper is drawn, at 1920 x 1080 and at 3840 x 2160,
// its picture a 24-megapixel JPEG: the events computed again, the day highlighted, the page drawn by
// the picture engine (the picture decoded and fitted with its frame and shadow, the title, the month
// grid with its holidays). Beside it, what "imgtool scale" does with the same JPEG and box: the whole
// picture decoded, then ScaleBitmap32Into with the Lanczos kernel.
//
// After the timing table a second table gives the time ratio and the peak memory of each side: the
// growth of the resident set while one page (or one scaling) runs, measured in a fresh process of
// this program ("--peak page|imgtool WIDTH HEIGHT FOLDER").
//
//   build/bench/bench/CalendarPageBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "desktop/ProgramModules.h"
#include "PeakMemory.h"
#include "RatioReporter.h"
#include "SyntheticPhoto.h"
#include "desktop/PhotoalbumDesktopChanger.h"
#include "desktop/PrintWizardPictureEngine.h"
#include "imaging/Bitmap32Tools.h"
#include "pages/CalendarEventTools.h"
#include "pages/PictureListTree.h"
#include "platform/Streams.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

struct TOutput {
  int Width, Height;
};
constexpr TOutput kOutputs[] = {{1920, 1080}, {3840, 2160}};

// The folder with "foto.jpg", "kalender.pwt" and "bilder.qvs": made by the benchmark process, named
// to the processes that measure peaks.
fs::path& Folder() {
  static fs::path folder;
  return folder;
}
std::string Photo() { return (Folder() / "foto.jpg").string(); }

void WriteFiles() {
  Folder() = fs::temp_directory_path() / ("ost-calendar-page-" + std::to_string(getpid()));
  fs::create_directories(Folder());
  WriteFileAtomically(Photo(), SyntheticPhotoJpeg());
  const std::string in = "cd '" + Folder().string() + "' && ";
  if (std::system((in + OST_PWTTOOL + " sample kalender.pwt 2026").c_str()) != 0 ||
      std::system((in + OST_QVSTOOL + " create bilder.qvs foto.jpg").c_str()) != 0)
    throw Exception("the sample project could not be made");
}

// The project, the picture list and the laid-out pages, loaded once as the program holds them.
struct TCalendar {
  TCalendar() {
    if (!project->LoadFromFileDefault((Folder() / "kalender.pwt").string())) throw Exception("no project");
    if (!(show->LoadFromFile((Folder() / "bilder.qvs").string()) & kShowReadDocument)) throw Exception("no list");
    engine->SetProperties(settings.get());
    engine->Project = project.get();
    engine->ObjectTree = CreatePictureListTree(*show);
    pages = engine->BuildPageList();
    if (!pages || pages->GetCount() == 0) throw Exception("no pages");
  }
  ~TCalendar() { project->ObjectTree = nullptr; }

  // The January page with its picture, as the wallpaper changer renders it.
  void RenderPage(int width, int height) {
    settings->Width = width;
    settings->Height = height;
    settings->Unit = muPixels;
    settings->Resolution = 96;
    project->Settings().CalendarEventTrees.RefreshAll();
    SetPageDate(*pages->Item(0), EncodeCalendarDay(2026, 1, 15));
    Ref<IBitmap32> bitmap;
    engine->RenderToBitmap(*pages->Item(0), bitmap);
    if (!bitmap || bitmap->GetWidth() != width) throw Exception("wrong page size");
    benchmark::DoNotOptimize(bitmap->GetBits());
  }

  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TOwned<TPrintWizardPictureEngineProperties> settings{New<TPrintWizardPictureEngineProperties>()};
  Ref<TPrintWizardPictureEngine> engine = Make<TPrintWizardPictureEngine>();
  TOwned<TRenderPageTemplateList> pages;
};

// The path "imgtool scale" takes.
void ScaleImgtool(int width, int height) {
  Ref<IBitmap32> source = NewBitmap32();
  source->LoadFromFile(Photo());
  source->SetResamplerIndex(kResamplerLanczos);
  Ref<IBitmap32> target = NewBitmap32();
  ScaleBitmap32Into(source, target, clBlack32, true, false, width, height);
  if (target->GetHeight() != height) throw Exception("wrong size");
  benchmark::DoNotOptimize(target->GetBits());
}

void BM_Page(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  TCalendar calendar;
  for (auto _ : state) calendar.RenderPage(width, height);
}

void BM_Imgtool(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  for (auto _ : state) ScaleImgtool(width, height);
}

void OutputArgs(benchmark::internal::Benchmark* b) {
  for (const TOutput& o : kOutputs) b->Args({o.Width, o.Height});
}

BENCHMARK(BM_Page)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Imgtool)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// In a fresh process: how far one page (after loading the project) or one scaling grows the
// resident set (MB).
int MeasurePeak(const char* side, int width, int height) {
  if (std::strcmp(side, "page") == 0) {
    TCalendar calendar;
    const double before = ResidentMB();
    calendar.RenderPage(width, height);
    PrintPeakGrowth(before);
    return 0;
  }
  const double before = ResidentMB();
  ScaleImgtool(width, height);
  PrintPeakGrowth(before);
  return 0;
}

double PeakOf(const char* self, const char* side, const TOutput& o) {
  const std::string command = std::string(self) + " --peak " + side + " " + std::to_string(o.Width) + " " +
                              std::to_string(o.Height) + " '" + Folder().string() + "'";
  return ReadPeakOf(command);
}

void PrintRatios(const char* self, const std::map<std::string, double>& times) {
  std::printf("\nSample calendar page from a %dx%d JPEG.\n"
              "page / imgtool = page time / imgtool time (target at most 1.5); peak = resident growth\n\n",
              kPhotoWidth, kPhotoHeight);
  std::printf("%10s %10s %10s %15s %11s %13s\n", "output", "page", "imgtool", "page / imgtool", "peak page",
              "peak imgtool");
  for (const TOutput& o : kOutputs) {
    const std::string args = std::to_string(o.Width) + "/" + std::to_string(o.Height);
    const auto page = times.find("BM_Page/" + args);
    const auto peer = times.find("BM_Imgtool/" + args);
    if (page == times.end() || peer == times.end()) continue;
    const std::string output = std::to_string(o.Width) + "x" + std::to_string(o.Height);
    std::printf("%10s %8.1fms %8.1fms %14.2fx %8.1f MB %10.1f MB\n", output.c_str(), page->second, peer->second,
                page->second / peer->second, PeakOf(self, "page", o), PeakOf(self, "imgtool", o));
  }
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  const ost::TProgramModulesScope modules(ost::TProgramModules::Pages);
  if (argc == 6 && std::strcmp(argv[1], "--peak") == 0) {
    // The child of PeakOf: the parent's files, no benchmark library.
    ost::Folder() = argv[5];
    return ost::MeasurePeak(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  benchmark::Initialize(&argc, argv);
  ost::WriteFiles();  // made before any timing
  ost::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ost::PrintRatios(argv[0], reporter.times);
  benchmark::Shutdown();
  std::filesystem::remove_all(ost::Folder());
  return 0;
}
