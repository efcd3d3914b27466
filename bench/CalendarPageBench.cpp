// One page of the sample calendar drawn as the wallpaper is drawn, at 1920 x 1080 and at 3840 x 2160,
// its picture a 24-megapixel JPEG: the events computed again, the day highlighted, the page drawn by
// the picture engine (the picture decoded and fitted with its frame and shadow, the title, the month
// grid with its holidays). Beside it, what "imgtool scale" does with the same JPEG and box: the whole
// picture decoded, then ScaleBitmap32Into with the Lanczos kernel. And a page of the same kind drawn
// by Pillow (bench/pillow_page.py: the JPEG decoded with draft, i.e. scaled by libjpeg, cut, reduced
// with Lanczos, framed, on a blurred shadow, a title and a month grid of 42 cells with holidays) in
// one Python process that lives for the whole run and draws a page per request, so the figures
// leave out the interpreter's start. Debian's python3 with python3-pil (another through OST_PYTHON);
// without it the Pillow rows report an error and the others run. And the same kind of page drawn by
// ImageMagick's convert, a process per page (bench/MagickPage.h); without it those rows report an
// error.
//
// And the decode floor: libjpeg-turbo's djpeg as a process decoding the same JPEG at the scale the
// page's picture box asks for (1/4 at 1920 x 1080, 1/2 at 3840 x 2160), its output thrown away; no
// page can be drawn faster than its picture is decoded. Debian's libjpeg-turbo-progs (another djpeg
// through OST_DJPEG); without it those rows report an error.
//
// BM_PwttoolPages runs pwttool render as a process for one page and for the twelve pages of a year
// in one run, so that the year's cost shows against one page's.
//
// BM_BombPage draws the same page with a decompression bomb as its picture (below); its peak memory
// follows the ratio table.
//
// After the timing table a second table gives the time ratios and the peak memory of each side: the
// growth of the resident set while one page (or one scaling) runs, measured in a fresh process of
// this program ("--peak page|imgtool|magick WIDTH HEIGHT FOLDER") or of the Pillow script ("--peak"); for
// ImageMagick the whole convert process's peak, run by a fresh process of this program.
//
//   build/bench/bench/CalendarPageBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "desktop/ProgramModules.h"
#include "../tests/support/PngBomb.h"
#include "MagickPage.h"
#include "PeakMemory.h"
#include "RatioReporter.h"
#include "SyntheticPhoto.h"
#include "desktop/PhotoalbumDesktopChanger.h"
#include "desktop/PrintWizardPictureEngine.h"
#include "imaging/Bitmap32Tools.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarPageRender.h"
#include "pages/PictureListTree.h"
#include "pages/VirtualProjectRenderer.h"
#include "platform/fonts/FontLookup.h"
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
    TRenderContext context;
    context.Today = EncodeCalendarDay(2026, 1, 15);
    Ref<IBitmap32> bitmap;
    engine->RenderToBitmap(*pages->Item(0), bitmap, context);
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

// The Python that has Pillow.
std::string Python() {
  const char* python = std::getenv("OST_PYTHON");
  return python != nullptr && *python != 0 ? python : "/usr/bin/python3";
}

// The arguments of the Pillow script after its mode: the photograph and the fonts of the page.
std::vector<std::string> PillowFiles() {
  return {Photo(), FindFontFile("Arial", false, false).Path, FindFontFile("Arial", true, false).Path};
}

// The Pillow script serving pages: started once, asked for a page with "W H", answering a line.
class TPillowPeer {
 public:
  TPillowPeer() {
    // A peer that died must not end the benchmark when it is written to.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    const std::string python = Python();
    std::vector<std::string> args = {python, OST_PILLOW_PAGE};
    for (const std::string& file : PillowFiles()) args.push_back(file);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(python.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~TPillowPeer() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  TPillowPeer(const TPillowPeer&) = delete;
  TPillowPeer& operator=(const TPillowPeer&) = delete;

  // "ok", or what went wrong.
  std::string Page(int width, int height) {
    if (!to_ || !from_) return "the Python process could not be started";
    std::fprintf(to_, "%d %d\n", width, height);
    std::fflush(to_);
    char line[512];
    if (!std::fgets(line, sizeof line, from_)) return "no answer from " + Python() + " (is python3-pil installed?)";
    std::string answer = line;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

void BM_Page(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  TCalendar calendar;
  for (auto _ : state) calendar.RenderPage(width, height);
}

void BM_Imgtool(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  for (auto _ : state) ScaleImgtool(width, height);
}

void BM_Pillow(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  TPillowPeer peer;
  for (auto _ : state) {
    const std::string answer = peer.Page(width, height);
    if (answer != "ok") {
      state.SkipWithError(answer.c_str());
      break;
    }
  }
}

void BM_Magick(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const std::vector<std::string> files = PillowFiles();
  const std::vector<std::string> args = MagickPageArgs(width, height, files[0], files[1], files[2]);
  for (auto _ : state) {
    if (!RunMagick(args)) {
      state.SkipWithError((MagickConvert() + " failed (is imagemagick installed?)").c_str());
      break;
    }
  }
}

std::string Djpeg() {
  const char* djpeg = std::getenv("OST_DJPEG");
  return djpeg != nullptr && *djpeg != 0 ? djpeg : "/usr/bin/djpeg";
}

// The scale of libjpeg's decode that the page's picture box at Width asks for.
const char* DjpegScale(int width) { return width <= 1920 ? "1/4" : "1/2"; }

// Runs djpeg on the photograph at Scale, its output to /dev/null; false when it did not succeed.
bool RunDjpeg(const char* scale) {
  std::string program = Djpeg(), scaleOption = "-scale", scaleText = scale, photo = Photo();
  char* argv[] = {program.data(), scaleOption.data(), scaleText.data(), photo.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Djpeg(benchmark::State& state) {
  const char* scale = DjpegScale(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (!RunDjpeg(scale)) {
      state.SkipWithError((Djpeg() + " failed (is libjpeg-turbo-progs installed?)").c_str());
      break;
    }
}

void OutputArgs(benchmark::internal::Benchmark* b) {
  for (const TOutput& o : kOutputs) b->Args({o.Width, o.Height});
}

BENCHMARK(BM_Page)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// pwttool render as a process at 1920 x 1080: one page, and the twelve pages of the year in one run
// over one layout of the project (the 15th of every month). The second row over the first is what a
// year costs against one page.
void BM_PwttoolPages(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::string dates;
  for (int month = 1; month <= count; ++month)
    dates += (dates.empty() ? "" : ",") + std::string("2026-") + (month < 10 ? "0" : "") + std::to_string(month) + "-15";
  const std::string command = "cd '" + Folder().string() + "' && " + OST_PWTTOOL + " render kalender.pwt bilder.qvs " +
                              dates + " 1920x1080 seite.bmp";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pwttool render failed");
      break;
    }
}
BENCHMARK(BM_PwttoolPages)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Imgtool)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Pillow)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Magick)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Djpeg)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ---- The bomb: the page's picture a PNG of 16000 x 16000 pixels of one grey in some 250 KB, which
// decoded would take a gigabyte. The decode budget of its box refuses it before any pixel is
// allocated and the page shows its placeholder. BM_BombPage times the page at 640 x 480 as
// pwttool render draws it; the line after the ratio table gives its peak memory, which must stay
// under 150 MB.

constexpr TOutput kBombOutput{640, 480};
constexpr int kBombSide = 16000;
constexpr double kBombPeakLimitMB = 150;

// "bombe.png" and its picture list "bomben.qvs" beside the sample project, made once.
void WriteBombFiles() {
  if (fs::exists(Folder() / "bomben.qvs")) return;
  std::ofstream(Folder() / "bombe.png", std::ios::binary) << test::MakeUniformGreyPng(kBombSide, kBombSide);
  const std::string in = "cd '" + Folder().string() + "' && ";
  if (std::system((in + OST_QVSTOOL + " create bomben.qvs bombe.png").c_str()) != 0)
    throw Exception("the bomb's picture list could not be made");
}

// The sample project over the bomb's picture list, laid out once; its January page drawn through
// the page render of the wallpaper and pwttool.
struct TBombPage {
  TBombPage() {
    if (!project->LoadFromFileDefault((Folder() / "kalender.pwt").string())) throw Exception("no project");
    const std::string list = (Folder() / "bomben.qvs").string();
    show->SetFileName(list);
    if (!(show->LoadFromFile(list) & kShowReadDocument)) throw Exception("no list");
    const Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
    renderer->SetProject(project.get());
    renderer->ObjectTree = CreatePictureListTree(*show);
    pages = renderer->Execute();
    if (!pages || pages->GetCount() == 0) throw Exception("no pages");
  }
  ~TBombPage() { project->ObjectTree = nullptr; }

  void Render() {
    project->Settings().CalendarEventTrees.RefreshAll();
    const TCalendarPageRender page =
        RenderCalendarPageForDate(*project, *pages, EncodeCalendarDay(2026, 1, 15), kBombOutput.Width, kBombOutput.Height);
    if (!page.Bitmap || page.Bitmap->GetWidth() != kBombOutput.Width) throw Exception("wrong page size");
    if (page.UndrawnPictures.size() != 1) throw Exception("the bomb was not refused");
    benchmark::DoNotOptimize(page.Bitmap->GetBits());
  }

  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TOwned<TRenderPageTemplateList> pages;
};

void BM_BombPage(benchmark::State& state) {
  WriteBombFiles();
  TBombPage page;
  for (auto _ : state) page.Render();
}

BENCHMARK(BM_BombPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// In a fresh process ("--bomb-peak FOLDER"): how far one bomb page grows the resident set (MB).
int MeasureBombPeak() {
  TBombPage page;
  const double before = ResidentMB();
  page.Render();
  PrintPeakGrowth(before);
  return 0;
}

void PrintBombPeak(const char* self, const std::map<std::string, double>& times) {
  const auto time = times.find("BM_BombPage");
  if (time == times.end()) return;
  const double peak = ReadPeakOf(std::string(self) + " --bomb-peak '" + Folder().string() + "'");
  std::printf("\nBomb picture (%dx%d PNG of %.0f KB) on the page at %dx%d: %.1fms, peak %.1f MB (limit %.0f MB)%s\n",
              kBombSide, kBombSide, static_cast<double>(fs::file_size(Folder() / "bombe.png")) / 1024,
              kBombOutput.Width, kBombOutput.Height, time->second, peak, kBombPeakLimitMB,
              peak < 0 || peak >= kBombPeakLimitMB ? ": OVER THE LIMIT" : "");
}

// In a fresh process: how far one page (after loading the project) or one scaling grows the
// resident set (MB).
int MeasurePeak(const char* side, int width, int height) {
  if (std::strcmp(side, "magick") == 0) {
    const std::vector<std::string> files = PillowFiles();
    double peak = 0;
    if (!RunMagick(MagickPageArgs(width, height, files[0], files[1], files[2]), &peak)) return 1;
    std::printf("%.1f\n", peak);
    return 0;
  }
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

double PillowPeak(const TOutput& o) {
  std::string command = Python() + " '" + OST_PILLOW_PAGE + "' --peak " + std::to_string(o.Width) + " " +
                        std::to_string(o.Height);
  for (const std::string& file : PillowFiles()) command += " '" + file + "'";
  return ReadPeakOf(command + " 2>/dev/null");
}

// A child's peak resident set counts its parent's when it is spawned (the address space is shared
// or copied until the program is started), so convert is run by a fresh process of this program,
// whose own resident set is small, not by this one.
double MagickPeak(const char* self, const TOutput& o) { return PeakOf(self, "magick", o); }

void PrintRatios(const char* self, const std::map<std::string, double>& times) {
  std::printf("\nSample calendar page from a %dx%d JPEG.\n"
              "page / imgtool, page / pillow, page / magick = time ratios (below 1: the page is faster); "
              "peak = resident growth (magick: the convert process's whole peak)\n\n",
              kPhotoWidth, kPhotoHeight);
  std::printf("%10s %10s %10s %10s %10s %10s %15s %14s %14s %13s %11s %13s %12s %12s\n", "output", "page", "imgtool",
              "pillow", "magick", "djpeg", "page / imgtool", "page / pillow", "page / magick", "page / djpeg",
              "peak page", "peak imgtool", "peak pillow", "peak magick");
  for (const TOutput& o : kOutputs) {
    const std::string args = std::to_string(o.Width) + "/" + std::to_string(o.Height);
    const auto page = times.find("BM_Page/" + args);
    const auto peer = times.find("BM_Imgtool/" + args);
    if (page == times.end() || peer == times.end()) continue;
    const auto pillowTime = times.find("BM_Pillow/" + args);
    const double pillow = pillowTime == times.end() ? 0 : pillowTime->second;
    const auto magickTime = times.find("BM_Magick/" + args);
    const double magick = magickTime == times.end() ? 0 : magickTime->second;
    const auto djpegTime = times.find("BM_Djpeg/" + args);
    const double djpeg = djpegTime == times.end() ? 0 : djpegTime->second;
    const std::string output = std::to_string(o.Width) + "x" + std::to_string(o.Height);
    std::printf(
        "%10s %8.1fms %8.1fms %8.1fms %8.1fms %8.1fms %14.2fx %13.2fx %13.2fx %12.2fx %8.1f MB %10.1f MB %9.1f MB %9.1f MB\n",
        output.c_str(), page->second, peer->second, pillow, magick, djpeg, page->second / peer->second,
        pillow > 0 ? page->second / pillow : 0.0, magick > 0 ? page->second / magick : 0.0,
        djpeg > 0 ? page->second / djpeg : 0.0, PeakOf(self, "page", o), PeakOf(self, "imgtool", o),
        pillow > 0 ? PillowPeak(o) : 0.0, magick > 0 ? MagickPeak(self, o) : 0.0);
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
  if (argc == 3 && std::strcmp(argv[1], "--bomb-peak") == 0) {
    ost::Folder() = argv[2];
    return ost::MeasureBombPeak();
  }
  benchmark::Initialize(&argc, argv);
  ost::WriteFiles();  // made before any timing
  ost::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ost::PrintRatios(argv[0], reporter.times);
  ost::PrintBombPeak(argv[0], reporter.times);
  benchmark::Shutdown();
  std::filesystem::remove_all(ost::Folder());
  return 0;
}
