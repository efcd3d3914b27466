// What "qvstool play" was heard playing: the file SDL's disk audio driver writes (16-bit stereo at
// 48 kHz, what the player asks the device for), read back, and the log of its growth against the
// clock. The disk driver sleeps a buffer's length after each write, so on a loaded machine its file
// falls behind the clock the show runs on; the growth log says when the clock saw each part of the
// capture written. The capture is cut into runs of one kind: silence, or one of the given pitches.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/ToolRun.h"
#include "support/VirtualDisplay.h"

namespace ost::test {

constexpr int kCaptureRate = 48000;

// The captured audio's left channel.
struct TCapture {
  std::vector<float> Left;
  double Ms() const { return Left.size() * 1000.0 / kCaptureRate; }
  double Rms(double fromMs, double toMs) const {
    const auto from = static_cast<std::size_t>(std::max(0.0, fromMs) * kCaptureRate / 1000);
    const auto to = std::min(Left.size(), static_cast<std::size_t>(toMs * kCaptureRate / 1000));
    if (to <= from) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += Left[i] * Left[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  }
  // The pitch over [From, To) from its sign changes.
  double Hz(double fromMs, double toMs) const {
    const auto from = static_cast<std::size_t>(fromMs * kCaptureRate / 1000);
    const auto to = std::min(Left.size(), static_cast<std::size_t>(toMs * kCaptureRate / 1000));
    if (to <= from + 1) return 0;
    std::size_t changes = 0;
    for (std::size_t i = from + 1; i < to; ++i) changes += (Left[i - 1] < 0) != (Left[i] < 0);
    return changes * 1000.0 / (2 * (toMs - fromMs));
  }
  bool Silent(double fromMs, double toMs) const { return Rms(fromMs, toMs) < 0.005; }
  // Where the first sound is (the device may have written silence for a long while before: it opens
  // before the pictures are read); Ms() when there is none.
  double FirstSound() const {
    double start = 0;
    while (start < Ms() && Silent(start, start + 10)) start += 10;
    return std::min(start, Ms());
  }
};

inline TCapture ReadCapture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TCapture capture;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    capture.Left.push_back(v / 32768.0f);
  }
  return capture;
}

// The capture's growth against the clock: lines of "<ns since the epoch> <bytes>", read back as
// pairs of milliseconds (clock, capture position), strictly rising in both. A file that shrinks was
// begun anew (the tool tries the device before it opens it to play, and each open starts the file
// over): only the growth after the last new beginning is the capture's.
class TGrowthLog {
 public:
  explicit TGrowthLog(const std::filesystem::path& path) {
    std::ifstream in(path);
    long long ns = 0, bytes = 0, last = 0;
    while (in >> ns >> bytes) {
      if (bytes < last) points_.clear();
      last = bytes;
      const double clock = ns / 1e6, position = bytes / 4.0 * 1000 / kCaptureRate;
      if (points_.empty() || (clock > points_.back().first && position > points_.back().second))
        points_.emplace_back(clock, position);
    }
  }
  std::size_t Size() const { return points_.size(); }
  // The clock time a capture position was written at.
  double Clock(double position) const { return Map(position, &TPoint::second, &TPoint::first); }

 private:
  using TPoint = std::pair<double, double>;
  double Map(double x, double TPoint::*from, double TPoint::*to) const {
    if (points_.size() < 2) return x;
    std::size_t i = 1;
    while (i + 1 < points_.size() && points_[i].*from < x) ++i;
    const TPoint &a = points_[i - 1], &b = points_[i];
    return a.*to + (x - a.*from) * (b.*to - a.*to) / (b.*from - a.*from);
  }
  std::vector<TPoint> points_;
};

// A stretch of the capture of one kind.
struct TCaptureRun {
  double Hz;        // 0: silence
  double From, To;  // capture ms
};

// The capture from Start on, cut into runs of silence or of one of Tones. Windows of 50 ms across a
// change of pitch are neither and left out; runs shorter than 100 ms are dropped and neighbours of
// one kind joined.
inline std::vector<TCaptureRun> CaptureRuns(const TCapture& audio, double start, std::initializer_list<double> tones) {
  std::vector<TCaptureRun> runs;
  for (double t = start; t + 50 <= audio.Ms(); t += 50) {
    double hz = -1;
    if (audio.Silent(t, t + 50)) {
      hz = 0;
    } else {
      const double h = audio.Hz(t, t + 50);
      for (double tone : tones)
        if (std::abs(h - tone) < tone * 0.04) hz = tone;
    }
    if (hz < 0) continue;
    if (!runs.empty() && runs.back().Hz == hz && t - runs.back().To <= 100)
      runs.back().To = t + 50;
    else
      runs.push_back({hz, t, t + 50});
  }
  std::erase_if(runs, [](const TCaptureRun& r) { return r.To - r.From < 100; });
  for (std::size_t k = 1; k < runs.size();) {
    if (runs[k].Hz == runs[k - 1].Hz) {
      runs[k - 1].To = runs[k].To;
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      ++k;
    }
  }
  return runs;
}

// The first lines of PlayCaptureScript: the tool started, the capture's growth logged, its window
// ($wid) waited for while the tool runs.
inline std::string PlayStartScript(const std::string& qvstool, const std::string& list) {
  return "unset QT_QPA_PLATFORM\n"
         "export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=\"$PWD/audio.raw\"\n"
         "\"" + qvstool + "\" play " + list + " 2>play.err & pid=$!\n"
         "python3 -c 'import os, sys, time\n"
         "while True:\n"
         "    try: os.kill(int(sys.argv[1]), 0)\n"
         "    except OSError: break\n"
         "    try: print(time.time_ns(), os.stat(\"audio.raw\").st_size, flush=True)\n"
         "    except OSError: pass\n"
         "    time.sleep(0.01)' $pid >growth.log & logger=$!\n" +
         WindowWaitLines(list, 600);
}

// The lines of a shell script that starts "qvstool play LIST" (QVSTOOL the tool's path) under the
// disk audio driver writing "audio.raw", logs the capture's growth to "growth.log" for as long as the
// tool runs, and waits for its window ($wid) and for the first sound in the capture; the caller's
// lines follow, which end the tool and echo "exit=$status".
inline std::string PlayCaptureScript(const std::string& qvstool, const std::string& list) {
  return PlayStartScript(qvstool, list) +
         "for i in $(seq 1 600); do cmp audio.raw /dev/zero 2>&1 | grep -q differ && break; sleep 0.05; done\n";
}

// Writes Script (PlayCaptureScript's lines and the caller's) as "check.sh" in Dir and runs it under a
// virtual X server; under TSan the known races of the libraries of a windowed tool are suppressed.
inline TToolRun RunPlayCapture(const std::filesystem::path& dir, const std::string& script) {
  std::ofstream(dir / "check.sh") << script;
  WriteWindowedToolRaceSuppressions(dir / "tsan.supp");
  return RunToolOnVirtualDisplay(
      dir, "env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=suppressions=" + (dir / "tsan.supp").string() + " sh check.sh",
      kSlowToolLimitSeconds);
}

}  // namespace ost::test
