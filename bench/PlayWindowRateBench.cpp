// What reaches the screen while `qvstool play` shows a pan-and-zoom: a 24-megapixel photograph zooms
// from the whole picture to a tenth of it over a minute, played in a window on a private X server
// (Xvfb) at the output size given; the third argument gives the picture a caption, whose fade-in
// runs over the first two seconds and which then stands over the zoom (the rate must stay that of
// the list without a caption). This program reads the window's pixels through shared memory
// every 4 ms (eight looks per 33 ms frame interval, few enough that the looking does not take the
// processors the player shares with it) for six seconds once the first picture shows, and counts how
// often the image changed: counter window_images_per_s (target: at least 25). Counter
// samples_per_s says how often it looked (the count is only as fine as that). Beside it the same
// list through `qvstool frames` at the same size: frames_per_s is the frame rate the player reaches
// without a window (200 frames of 40 ms show time, the start-up taken out by a run of one frame).
// The tool's own counts over its whole run (from `--fps`) are counters presented, shown and dropped:
// frames the player finished, frames the window painted, frames a newer one replaced first.
//
//   build/bench/bench/PlayWindowRateBench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SyntheticPhoto.h"
#include "desktop/ProgramModules.h"
#include "platform/Streams.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObjectComponent.h"

// After our headers: the X headers define common words (Status, Bool, None) as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace ost {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kShowTime = 60000;
constexpr auto kLook = std::chrono::seconds(6);
constexpr const char* kList = "zoom.qvs";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The folder with the photograph and the list: one picture object zooming into the photograph, with
// a caption when asked.
fs::path MakeList(bool caption) {
  const fs::path folder = fs::temp_directory_path() / ("ost-play-window-" + std::to_string(getpid()));
  fs::create_directories(folder);
  WriteFileAtomically((folder / "foto.jpg").string(), SyntheticPhotoJpeg());
  const TProgramModulesScope modules(TProgramModules::Documents);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* picture = New<TPictureSlideShowObject>();
  show->Items()->AddObject(picture);
  picture->SetFileName("foto.jpg");
  picture->SetDuration(kShowTime);
  if (caption) picture->TextPart()->SetWideText("Abendlicht am Fluss");
  TTimeRect* last = picture->PicturePart()->GetPanZoomPath().AddKey();
  last->SetTime(kShowTime);
  last->SetX(0.4);
  last->SetY(0.45);
  last->SetWidth(0.1);
  last->SetHeight(0.1);
  if (!show->SaveToFile((folder / kList).string())) throw Exception("the list could not be written");
  return folder;
}

// A private X server; Display() is empty when it did not start.
class TServer {
 public:
  TServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x1200x24", "-nolisten", "tcp", "-noreset",
               nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~TServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// `qvstool play` in Folder on Display, its output in play.out; ended by SIGTERM (status 0).
class TPlay {
 public:
  TPlay(const fs::path& folder, const std::string& display, const std::string& size) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::unsetenv("QT_QPA_PLATFORM");
      ::setenv("SDL_AUDIODRIVER", "disk", 1);
      ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
      const std::string out = (folder / "play.out").string();
      if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(127);
      ::execl(OST_QVSTOOL, OST_QVSTOOL, "play", "--size", size.c_str(), "--fps", kList, nullptr);
      ::_exit(127);
    }
  }
  ~TPlay() { End(); }
  TPlay(const TPlay&) = delete;
  TPlay& operator=(const TPlay&) = delete;
  // Ends the run; its status.
  int End() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// The top-level window titled Name, or 0.
Window FindWindow(::Display* display, const std::string& name) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    XWindowAttributes attributes{};
    if (XFetchName(display, children[i], &title) && title && name == title &&
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
      found = children[i];
    if (title) XFree(title);
  }
  if (children) XFree(children);
  return found;
}

// Reads a window's pixels into shared memory, again and again.
class TGrabber {
 public:
  TGrabber(::Display* display, Window window, int width, int height) : display_(display), window_(window) {
    const int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                             ZPixmap, nullptr, &shm_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image_) return;
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (shm_.shmid < 0) return;
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    attached_ = XShmAttach(display, &shm_) != 0;
    XSync(display, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
  }
  ~TGrabber() {
    if (attached_) XShmDetach(display_, &shm_);
    if (image_) {
      if (shm_.shmaddr) shmdt(shm_.shmaddr);
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  TGrabber(const TGrabber&) = delete;
  TGrabber& operator=(const TGrabber&) = delete;
  bool Ready() const { return attached_; }
  // A hash of the window's pixels now (every fourth word: a zoom changes them all); 0 when they
  // could not be read.
  std::uint64_t Look() {
    if (!XShmGetImage(display_, window_, image_, 0, 0, AllPlanes)) return 0;
    const auto* words = reinterpret_cast<const std::uint64_t*>(image_->data);
    const std::size_t count = static_cast<std::size_t>(image_->bytes_per_line) * image_->height / 8;
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < count; i += 4) hash = (hash ^ words[i]) * 1099511628211ull;
    return hash == 0 ? 1 : hash;
  }
  // Whether the window shows more than its black start.
  bool ShowsAPicture() const {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(image_->data);
    const std::size_t count = static_cast<std::size_t>(image_->bytes_per_line) * image_->height / 4;
    for (std::size_t i = 0; i < count; i += 97)
      if ((pixels[i] & 0x00F0F0F0) != 0) return true;
    return false;
  }

 private:
  ::Display* display_;
  Window window_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool attached_ = false;
};

// Seconds a `qvstool frames` run to the show time At takes.
double FramesRun(const fs::path& folder, const std::string& size, int at) {
  const std::string command = "cd '" + folder.string() + "' && " + OST_QVSTOOL + " frames " + kList + " " + size + " " +
                              std::to_string(at) + " f- >/dev/null";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) throw Exception("qvstool frames failed");
  return Seconds(Clock::now() - start);
}

void BM_WindowImagesDuringPanZoom(benchmark::State& state) {
  const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  const fs::path folder = MakeList(state.range(2) != 0);
  TServer server;
  if (server.Display().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  for (auto _ : state) {
    TPlay play(folder, server.Display(), size);
    ::Display* display = XOpenDisplay(server.Display().c_str());
    if (!display) {
      state.SkipWithError("the X server does not answer");
      break;
    }
    Window window = 0;
    for (const auto until = Clock::now() + std::chrono::seconds(60); !window && Clock::now() < until;) {
      window = FindWindow(display, kList);
      if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XWindowAttributes attributes{};
    if (!window || !XGetWindowAttributes(display, window, &attributes)) {
      XCloseDisplay(display);
      state.SkipWithError("the player's window did not come");
      break;
    }
    std::int64_t changes = 0, samples = 0;
    double looked = 0;
    {
      TGrabber grabber(display, window, attributes.width, attributes.height);
      if (!grabber.Ready()) {
        XCloseDisplay(display);
        state.SkipWithError("the window's pixels cannot be read through shared memory");
        break;
      }
      // The first picture after the window's black start.
      for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until;) {
        if (grabber.Look() != 0 && grabber.ShowsAPicture()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::uint64_t last = grabber.Look();
      const auto start = Clock::now();
      for (auto next = start; Clock::now() - start < kLook;) {
        next += std::chrono::milliseconds(4);
        std::this_thread::sleep_until(next);
        const std::uint64_t now = grabber.Look();
        ++samples;
        if (now != 0 && now != last) ++changes;
        last = now;
      }
      looked = Seconds(Clock::now() - start);
    }
    XCloseDisplay(display);
    if (play.End() != 0) {
      state.SkipWithError("qvstool play did not end with status 0");
      break;
    }
    // "frames presented N shown M dropped D"
    std::ifstream out(folder / "play.out");
    std::string word;
    for (double value = 0; out >> word;)
      if ((word == "presented" || word == "shown" || word == "dropped") && (out >> value)) state.counters[word] = value;
    state.counters["window_images_per_s"] = static_cast<double>(changes) / looked;
    state.counters["samples_per_s"] = static_cast<double>(samples) / looked;
  }
  // The frame rate without a window: 200 frames more, the start-up taken out.
  const double one = FramesRun(folder, size, 0);
  const double many = FramesRun(folder, size, 200 * 40);
  state.counters["frames_per_s"] = 200.0 / std::max(many - one, 1e-3);
  std::error_code error;
  fs::remove_all(folder, error);
}
BENCHMARK(BM_WindowImagesDuringPanZoom)
    ->Args({960, 540, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->ArgNames({"w", "h", "caption"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace ost
