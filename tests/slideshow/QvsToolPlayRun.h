// A run of the built qvstool's window player in the background on a private X display, with SDL's
// disk audio driver, and what the tests read of its window (xwd) and send to it (xdotool).
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ToolRun.h"
#include "support/XwdImage.h"

namespace ost::test {

inline bool ToolsThere() {
  return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwd >/dev/null") == 0;
}

// One `qvstool play` in the background on Display, in Folder. Its exit status lands in play.status,
// its process id in play.pid; a run still going at the end is ended.
class TPlayRun {
  using Clock = std::chrono::steady_clock;

 public:
  TPlayRun(std::filesystem::path folder, std::string display)
      : folder_(std::move(folder)), display_(std::move(display)) {}
  ~TPlayRun() {
    if (const int pid = Pid(); pid > 0 && !Ended()) ::kill(pid, SIGKILL);
  }

  void Start(const std::string& args) {
    // The sound and session libraries keep their own memory to the end: leak reports of theirs are
    // not ours. The window goes to the private display, whatever platform the tests run the
    // toolkit on.
    WriteWindowedToolRaceSuppressions(folder_ / "tsan.supp");
    {
      std::ofstream script(folder_ / "start.sh");
      script << "(env -u QT_QPA_PLATFORM DISPLAY=" << display_ << " TSAN_OPTIONS=\"$TSAN_OPTIONS:suppressions="
             << (folder_ / "tsan.supp").string() << "\""
             << " ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw " << OST_QVSTOOL
             << " play " << args
             << " >play.out 2>play.err </dev/null & echo $! >play.pid; wait $!; echo $? >play.status)"
                " >/dev/null 2>&1 </dev/null &\n";
    }
    RunTool(folder_, "sh start.sh");
  }
  int Pid() const {
    const std::string text = ReadFileText(folder_ / "play.pid");
    return text.empty() ? -1 : std::atoi(text.c_str());
  }
  bool Ended() const {
    return std::filesystem::exists(folder_ / "play.status") && !ReadFileText(folder_ / "play.status").empty();
  }
  // The exit status once the run ended within LimitSeconds; -1 otherwise.
  int WaitForEnd(int limitSeconds) const {
    const auto until = Clock::now() + std::chrono::seconds(limitSeconds);
    while (!Ended() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Ended() ? std::atoi(ReadFileText(folder_ / "play.status").c_str()) : -1;
  }
  // The window's id once it is mapped; "" when it did not come within a minute or the run ended.
  std::string WaitForWindow(const std::string& title) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until && !Ended()) {
      const TToolRun found = X("xdotool search --name " + title + " | head -1");
      if (found.Status == 0 && !found.Out.empty()) return window_ = found.Out.substr(0, found.Out.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
  }
  // The window's pixels now; empty when it cannot be read.
  std::vector<std::uint32_t> Capture(int& width, int& height) {
    if (X("xwd -id " + window_ + " -silent >cap.xwd").Status != 0) return {};
    return XwdPixels(ReadFileText(folder_ / "cap.xwd"), width, height);
  }
  void Key(const std::string& key) { X("xdotool key --window " + window_ + " " + key); }
  std::string Out() const { return ReadFileText(folder_ / "play.out"); }
  std::string Err() const { return ReadFileText(folder_ / "play.err"); }

 private:
  // Through a shell of their own: xdotool run straight under the time limit's wrapper finds no
  // windows.
  TToolRun X(const std::string& command) {
    return RunTool(folder_, "env DISPLAY=" + display_ + " sh -c '" + command + "'");
  }

  std::filesystem::path folder_;
  std::string display_;
  std::string window_;
};

}  // namespace ost::test
