// A picture list of 2,000 and of 20,000 picture objects (three small PNGs again and again, every
// picture with a caption at the bottom, as `qvstool create --caption` makes them) as `qvstool frames`
// meets it: the list loaded from its file, a headless player started on it at 320 x 240, its first
// frame drawn, the player stopped and everything let go. Each phase is timed on its own and given per
// picture: load (what `qvstool dump` reads), first frame, and end (stop and release). The goal is
// that nothing grows faster than the number of pictures: the time per picture at 20,000 stays within
// 10 % of that at 2,000 (every caption part holding a font face of its own once made the end
// quadratic; reading the document a few bytes per system call once made loading cost two
// milliseconds a picture).
//
// Every run is a process of its own, forked before any list is read, so each size starts from the
// heap of a fresh process as `qvstool frames` does. The two sizes run alternately in one benchmark,
// so that other load on the machine falls on both alike; the counters give the times per picture of
// each size and their ratio, and the processor time per picture and its ratio (which a loaded
// machine disturbs less), and the line after the table says whether the goal is met.
//
// No peer library does this work; the figures are ours alone.
//
//   build/bench/bench/LargeShowEndBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "desktop/ProgramModules.h"
#include "imaging/bitmap/Bitmap32.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObjectComponent.h"
#include "slideshow/TextSlideShowObjectInt.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

fs::path& Folder() {
  static fs::path folder;
  return folder;
}

std::string ListFile(int pictures) { return (Folder() / ("liste" + std::to_string(pictures) + ".qvs")).string(); }

constexpr int kSmall = 2000, kLarge = 20000;
constexpr double kGoalRatio = 1.10;
constexpr char kCaption[] = "Urlaub am Meer";

// Three 16 x 16 pictures and the lists that show them again and again, each with its caption.
void WriteFolder() {
  Folder() = fs::temp_directory_path() / ("ost-large-show-" + std::to_string(getpid()));
  fs::create_directories(Folder());
  const TColor32 colours[] = {0xFF336699, 0xFF993366, 0xFF669933};
  for (int i = 0; i < 3; ++i) {
    TBitmap32 picture(16, 16);
    picture.Clear(colours[i]);
    CreateGraphicByExtension("png")->SaveToFile((Folder() / ("p" + std::to_string(i) + ".png")).string(),
                                                {picture.Bits(), picture.Width(), picture.Height()});
  }
  for (const int count : {kSmall, kLarge}) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->SetFileName(ListFile(count));
    for (int i = 0; i < count; ++i) {
      auto* obj = New<TPictureSlideShowObject>();
      show->Items()->AddObject(obj);
      obj->SetFileName("p" + std::to_string(i % 3) + ".png");
      obj->TextPart()->SetWideText(kCaption);
      obj->TextPart()->SetPlacement(kPlacementBottom);
    }
    if (!show->SaveToFile(ListFile(count))) throw Exception("the list cannot be written");
  }
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// Processor time of the whole process (all its threads) so far, in seconds.
double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds of each phase of one run over the list of Count pictures, and the processor time of all.
struct TPhases {
  double Load = 0, Frame = 0, End = 0, Cpu = 0;
  double Total() const { return Load + Frame + End; }
};

TPhases RunHere(int count) {
  TPhases phases;
  const double cpu = ProcessCpuSeconds();
  const auto start = Clock::now();
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(ListFile(count));
  if (!(show->LoadFromFile(ListFile(count)) & kShowReadDocument)) throw Exception("the list cannot be read");
  const auto loaded = Clock::now();
  TOwned<THeadlessSlideShowPlayer> player = MakeOwned<THeadlessSlideShowPlayer>();
  player->SetOutputSize(320, 240);
  player->Start(show.get());
  player->RenderAt(0);
  benchmark::DoNotOptimize(player->GetFrontBuffer());
  const auto drawn = Clock::now();
  player->Stop();
  player.reset();
  show.reset();
  const auto ended = Clock::now();
  phases.Load = Seconds(start, loaded);
  phases.Frame = Seconds(loaded, drawn);
  phases.End = Seconds(drawn, ended);
  phases.Cpu = ProcessCpuSeconds() - cpu;
  return phases;
}

// One run in a process of its own, forked from this one before any list was read, as `qvstool
// frames` meets a list: with the heap of a fresh process. Run one after another in this process,
// the smaller list would find the pages the larger one had freed and the kernel had already
// zeroed, while the larger one has to have new pages made, a cost the small list then never pays.
// This process starts no thread of its own before the runs (the player's workers start in the
// child), so the child holds no lock another thread had taken at the fork.
TPhases RunOnce(int count) {
  int fds[2];
  if (::pipe(fds) != 0) throw Exception("no pipe for the run");
  const pid_t pid = ::fork();
  if (pid < 0) throw Exception("the run's process cannot be started");
  if (pid == 0) {
    ::close(fds[0]);
    int status = 1;
    try {
      const TPhases phases = RunHere(count);
      if (::write(fds[1], &phases, sizeof phases) == static_cast<ssize_t>(sizeof phases)) status = 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  TPhases phases;
  const ssize_t got = ::read(fds[0], &phases, sizeof phases);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof phases) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw Exception("the run over " + std::to_string(count) + " pictures failed");
  return phases;
}

double LastRatio = 0, LastCpuRatio = 0;

// Each iteration runs the small list, then the large one; the time of an iteration is both.
void BM_LoadFirstFrameAndEnd(benchmark::State& state) {
  TPhases small, large;
  const auto add = [](TPhases& sum, const TPhases& one) {
    sum.Load += one.Load;
    sum.Frame += one.Frame;
    sum.End += one.End;
    sum.Cpu += one.Cpu;
  };
  for (auto _ : state) {
    add(small, RunOnce(kSmall));
    add(large, RunOnce(kLarge));
  }
  const double n = static_cast<double>(state.iterations());
  const auto perPicture = [n](double seconds, int count) { return seconds / n / count * 1e6; };
  for (const auto& [name, phases, count] : {std::tuple{"2000", small, kSmall}, std::tuple{"20000", large, kLarge}}) {
    const std::string size = name;
    state.counters["load_us_" + size] = perPicture(phases.Load, count);
    state.counters["frame_us_" + size] = perPicture(phases.Frame, count);
    state.counters["end_us_" + size] = perPicture(phases.End, count);
    state.counters["per_picture_us_" + size] = perPicture(phases.Total(), count);
  }
  LastRatio = (large.Total() / kLarge) / (small.Total() / kSmall);
  LastCpuRatio = (large.Cpu / kLarge) / (small.Cpu / kSmall);
  state.counters["ratio"] = LastRatio;
  state.counters["cpu_ratio"] = LastCpuRatio;
  state.counters["cpu_us_2000"] = perPicture(small.Cpu, kSmall);
  state.counters["cpu_us_20000"] = perPicture(large.Cpu, kLarge);
  state.counters["load_ratio"] = (large.Load / kLarge) / (small.Load / kSmall);
  state.counters["end_ratio"] = (large.End / kLarge) / (small.End / kSmall);
}
BENCHMARK(BM_LoadFirstFrameAndEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  ost::InitProgramModules(ost::TProgramModules::Pages);
  benchmark::Initialize(&argc, argv);
  ost::WriteFolder();  // made before any timing
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nTime per picture at %d over that at %d: %.2f, processor time %.2f (goal: at most %.2f): %s\n",
              ost::kLarge, ost::kSmall, ost::LastRatio, ost::LastCpuRatio, ost::kGoalRatio,
              ost::LastRatio <= ost::kGoalRatio ? "met" : "NOT MET");
  benchmark::Shutdown();
  std::filesystem::remove_all(ost::Folder());
  return 0;
}
