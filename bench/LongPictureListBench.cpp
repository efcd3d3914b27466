// Work over a picture list that must grow with the list's length and no faster, for lists of 2,000 to
// 20,000 picture objects ("Bild", as `qvstool create` makes them), each naming a picture file of its
// own:
//  - BM_UsedFiles/N: the list's used files, each name once (what `qvstool frames` and `pwttool
//    render` collect before they write, so that no output replaces an input);
//  - BM_SaveList/N: the list written to its file, as `qvstool create` ends;
//  - BM_CreateProcess/N: `qvstool create` itself over N picture files (links to one small PNG), at
//    2,000 and 20,000: every picture checked, the objects made, the list written, the process ended.
// Counter us_per_picture is the time per picture (for the process also cpu_us_per_picture, its
// processor time, which other load on the machine disturbs less). When the work is linear it stays
// level as N grows; the lines after the table give its ratio at 20,000 to that at 2,000 (goal: at
// most 1.5; a step that searches the list for each picture makes it about 10).
//
// No peer library does this work; the figures are ours alone.
//
//   build/bench/bench/LongPictureListBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "desktop/ProgramModules.h"
#include "imaging/bitmap/Bitmap32.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

constexpr int kSmall = 2000, kLarge = 20000;
constexpr double kGoalRatio = 1.5;

fs::path& Folder() {
  static fs::path folder;
  return folder;
}

std::string PictureName(int i) { return "foto" + std::to_string(i) + ".png"; }

// One 16 x 16 PNG and kLarge links to it, each a picture file of its own name.
void WriteFolder() {
  Folder() = fs::temp_directory_path() / ("ost-long-list-" + std::to_string(getpid()));
  fs::create_directories(Folder());
  TBitmap32 picture(16, 16);
  picture.Clear(0xFF336699);
  const fs::path first = Folder() / PictureName(0);
  CreateGraphicByExtension("png")->SaveToFile(first.string(), {picture.Bits(), picture.Width(), picture.Height()});
  for (int i = 1; i < kLarge; ++i) fs::create_hard_link(first, Folder() / PictureName(i));
}

TOwned<TSlideShow> PictureList(int count) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName((Folder() / "liste.qvs").string());
  for (int i = 0; i < count; ++i) {
    auto* obj = New<TPictureSlideShowObject>();
    show->Items()->AddObject(obj);
    obj->SetFileName(PictureName(i));
  }
  return show;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Microseconds per picture of Seconds over all iterations.
double PerPicture(const benchmark::State& state, double seconds, int count) {
  return seconds / static_cast<double>(state.iterations()) / count * 1e6;
}

void BM_UsedFiles(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TOwned<TSlideShow> show = PictureList(count);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const Ref<IStringList> used = show->GetUsedFiles();
    seconds += Seconds(start);
    if (used->GetCount() != count + 1) state.SkipWithError("names lost");
    benchmark::DoNotOptimize(used.get());
  }
  state.counters["us_per_picture"] = PerPicture(state, seconds, count);
}
BENCHMARK(BM_UsedFiles)->Arg(kSmall)->Arg(5000)->Arg(10000)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveList(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TOwned<TSlideShow> show = PictureList(count);
  const std::string file = (Folder() / ("gespeichert" + std::to_string(count) + ".qvs")).string();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::string why;
    if (!show->SaveToFile(file, why)) state.SkipWithError(why.c_str());
    seconds += Seconds(start);
  }
  state.counters["us_per_picture"] = PerPicture(state, seconds, count);
  fs::remove(file);
}
BENCHMARK(BM_SaveList)->Arg(kSmall)->Arg(5000)->Arg(10000)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs `qvstool create` over the first Count pictures in the folder; answers its processor time in
// seconds, or -1 when it failed. The names go to the program directly: as one shell command line
// they would pass the system's limit on a single argument.
double RunCreate(int count) {
  std::vector<std::string> args{OST_QVSTOOL, "create", "erstellt.qvs"};
  for (int i = 0; i < count; ++i) args.push_back(PictureName(i));
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::chdir(Folder().c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_CreateProcess(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  double seconds = 0, cpu = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double used = RunCreate(count);
    seconds += Seconds(start);
    if (used < 0) {
      state.SkipWithError("qvstool create failed");
      break;
    }
    cpu += used;
  }
  state.counters["us_per_picture"] = PerPicture(state, seconds, count);
  state.counters["cpu_us_per_picture"] = PerPicture(state, cpu, count);
  fs::remove(Folder() / "erstellt.qvs");
}
BENCHMARK(BM_CreateProcess)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The time of the run of Name at Count (its first name with that prefix; the reporter keeps the
// median of repetitions), or -1.
double TimeOf(const std::map<std::string, double>& times, const std::string& name, int count) {
  const std::string prefix = name + "/" + std::to_string(count) + "/";
  const auto found = times.lower_bound(prefix);
  return found != times.end() && found->first.rfind(prefix, 0) == 0 ? found->second : -1;
}

// The time per picture at kLarge over that at kSmall, for each benchmark.
void PrintRatios(const std::map<std::string, double>& times) {
  std::printf("\nTime per picture at %d over that at %d (goal: at most %.1f):\n", kLarge, kSmall, kGoalRatio);
  for (const char* name : {"BM_UsedFiles", "BM_SaveList", "BM_CreateProcess"}) {
    const double small = TimeOf(times, name, kSmall), large = TimeOf(times, name, kLarge);
    if (small <= 0 || large <= 0) continue;
    const double ratio = (large / kLarge) / (small / kSmall);
    std::printf("  %-17s %5.2f  %s\n", name, ratio, ratio <= kGoalRatio ? "met" : "NOT MET");
  }
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  const ost::TProgramModulesScope modules(ost::TProgramModules::Documents);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ost::WriteFolder();  // made before any timing
  ost::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ost::PrintRatios(reporter.times);
  benchmark::Shutdown();
  std::filesystem::remove_all(ost::Folder());
  return 0;
}
