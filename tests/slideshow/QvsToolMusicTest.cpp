// The background music as "qvstool play" plays it: a list of three pictures (5 s each) with two
// music files, shown under a virtual X server with SDL's disk audio driver, whose file is read back.
// The disk driver sleeps a buffer's length after each write, so on a loaded machine its file falls
// behind the clock the show runs on. The file's growth is logged against the clock while it is
// written, and show times are looked up in the capture through that log.
// The tracks are sines whose first part has its own pitch, so the captured audio shows from where in
// its file each track plays:
//   track 1: 1 s at 330 Hz, then 2 s at 440 Hz;  track 2: 0.5 s at 660 Hz, then 1.5 s at 880 Hz.
// With the playlist's gap of 1000 ms a round is 3 + 1 + 2 = 6 s (the gap after the last item is not
// part of it). The music starts with the show, pauses with it (Space, sent with xdotool), and fades
// out over the end fade-out of 2000 ms before the show's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/SoundFixtures.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TToolRun;

constexpr int kRate = 48000;

// A sine of two pitches one after the other, 16-bit mono, peak 0.5.
void WriteTwoToneWav(const std::string& path, double firstHz, double firstSeconds, double thenHz, double seconds) {
  test::WriteSineWav(path + ".a.wav", firstHz, firstSeconds, kRate);
  test::WriteSineWav(path + ".b.wav", thenHz, seconds, kRate);
  const test::TWavData a = test::ReadWav(path + ".a.wav"), b = test::ReadWav(path + ".b.wav");
  std::vector<std::int16_t> samples;
  for (const test::TWavData* part : {&a, &b})
    for (float v : part->Samples) samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
  const auto le = [](std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  std::ofstream out(path, std::ios::binary);
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  le(out, 36 + data, 4);
  out.write("WAVEfmt ", 8);
  le(out, 16, 4);
  le(out, 1, 2);
  le(out, 1, 2);
  le(out, kRate, 4);
  le(out, kRate * 2, 4);
  le(out, 2, 2);
  le(out, 16, 2);
  out.write("data", 4);
  le(out, data, 4);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(data));
}

// The captured audio: 16-bit stereo at 48 kHz (what the player asks the device for), left channel.
struct TCapture {
  std::vector<float> Left;
  double Rms(double fromMs, double toMs) const {
    const auto from = static_cast<std::size_t>(std::max(0.0, fromMs) * kRate / 1000);
    const auto to = std::min(Left.size(), static_cast<std::size_t>(toMs * kRate / 1000));
    if (to <= from) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += Left[i] * Left[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  }
  // The pitch over [From, To) from its sign changes.
  double Hz(double fromMs, double toMs) const {
    const auto from = static_cast<std::size_t>(fromMs * kRate / 1000);
    const auto to = std::min(Left.size(), static_cast<std::size_t>(toMs * kRate / 1000));
    if (to <= from + 1) return 0;
    std::size_t changes = 0;
    for (std::size_t i = from + 1; i < to; ++i) changes += (Left[i - 1] < 0) != (Left[i] < 0);
    return changes * 1000.0 / (2 * (toMs - fromMs));
  }
  bool Silent(double fromMs, double toMs) const { return Rms(fromMs, toMs) < 0.005; }
};

// The capture's growth against the clock: lines of "<ns since the epoch> <bytes>", read back as
// pairs of milliseconds (clock, capture position), strictly rising in both.
class TGrowthLog {
 public:
  explicit TGrowthLog(const fs::path& path) {
    std::ifstream in(path);
    long long ns = 0, bytes = 0;
    while (in >> ns >> bytes) {
      const double clock = ns / 1e6, position = bytes / 4.0 * 1000 / kRate;
      if (points_.empty() || (clock > points_.back().first && position > points_.back().second))
        points_.emplace_back(clock, position);
    }
  }
  std::size_t Size() const { return points_.size(); }
  // The capture position written at a clock time, and the clock time a position was written at.
  double Position(double clock) const { return Map(clock, &TPoint::first, &TPoint::second); }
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

TCapture ReadCapture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TCapture capture;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    capture.Left.push_back(v / 32768.0f);
  }
  return capture;
}

TEST(QvsToolMusicTest, MusicRunsOnTheShowsClockThroughGapsPauseAndEndFade) {
  if (std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v ffmpeg >/dev/null") != 0)
    GTEST_SKIP() << "xvfb-run, xdotool or ffmpeg is missing";
  test::TTempHome home;
  const fs::path dir = home.Temp() + "/music";
  fs::create_directories(dir);
  WriteTwoToneWav((dir / "eins.wav").string(), 330, 1, 440, 2);
  WriteTwoToneWav((dir / "zwei.wav").string(), 660, 0.5, 880, 1.5);
  TToolRun run = RunTool(dir,
                         "ffmpeg -v error -nostdin -y -f lavfi -i color=c=gray:s=160x120 -frames:v 1 a.png && "
                         "cp a.png b.png && cp a.png c.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  run = RunTool(dir, std::string(OST_QVSTOOL) + " create --music eins.wav --music zwei.wav show.qvs a.png b.png c.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The pause comes about 7.5 s into the show (during the second round's track 1, which runs from 6 to
  // 9 s) and lasts about 2.5 s; the run ends after the show has.
  const std::string script =
      "unset QT_QPA_PLATFORM\n"
      "export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=\"$PWD/audio.raw\"\n"
      "\"" + std::string(OST_QVSTOOL) + "\" play show.qvs 2>play.err & pid=$!\n"
      // The capture's growth against the clock, for as long as the tool runs.
      "(while kill -0 $pid 2>/dev/null; do s=$(stat -c %s audio.raw 2>/dev/null) && echo \"$(date +%s%N) $s\"; "
      "sleep 0.02; done) >growth.log & logger=$!\n"
      "for i in $(seq 1 300); do wid=$(xdotool search --name show.qvs 2>/dev/null | head -1); "
      "[ -n \"$wid\" ] && break; sleep 0.2; done\n"
      "[ -n \"$wid\" ] || { echo nowindow; kill $pid; exit 3; }\n"
      // The show starts with its music: the first sample that is not silence in the capture.
      "for i in $(seq 1 600); do cmp audio.raw /dev/zero 2>&1 | grep -q differ && break; sleep 0.05; done\n"
      "sleep 7.5; xdotool key --window $wid space; sleep 2.5; xdotool key --window $wid space\n"
      "sleep 10; xdotool key --window $wid Escape\n"
      "wait $pid; status=$?; wait $logger; echo exit=$status\n";
  std::ofstream(dir / "check.sh") << script;
  // The libraries' memory kept to the end is theirs.
  test::WriteWindowedToolRaceSuppressions(dir / "tsan.supp");
  run = RunTool(dir,
                "env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=suppressions=" + (dir / "tsan.supp").string() +
                    " xvfb-run -a sh check.sh",
                240);
  ASSERT_NE(run.Out.find("exit=0"), std::string::npos) << run.Out << run.Err;

  const TCapture audio = ReadCapture(dir / "audio.raw");
  ASSERT_GT(audio.Left.size(), static_cast<std::size_t>(20 * kRate)) << "the capture holds the whole show";
  // The show's start: the first sound there is.
  double start = 0;
  while (start < 10000 && audio.Silent(start, start + 10)) start += 10;
  ASSERT_LT(start, 10000) << "no music at all";
  const TGrowthLog growth(dir / "growth.log");
  ASSERT_GT(growth.Size(), 100u) << "the capture's growth was logged";
  // A show time in the capture, and a length in the capture as the clock saw it go by.
  const double startClock = growth.Clock(start);
  const auto at = [&](double ms) { return growth.Position(startClock + ms); };
  const auto clockLength = [&](double from, double length) { return growth.Clock(from + length) - growth.Clock(from); };
  struct TSpan {
    const char* what;
    double from, to, hz;  // hz 0: silence
  };
  const TSpan before[] = {
      {"track 1 from its first second", 50, 950, 330},
      {"track 1 goes on", 1100, 2900, 440},
      {"the gap of 1000 ms", 3100, 3900, 0},
      {"track 2 from its start", 4100, 4400, 660},
      {"track 2 goes on", 4600, 5900, 880},
      {"the second round, from track 1's start", 6100, 6900, 330},
  };
  for (const TSpan& span : before) {
    SCOPED_TRACE(span.what);
    if (span.hz == 0) {
      EXPECT_TRUE(audio.Silent(at(span.from), at(span.to))) << audio.Rms(at(span.from), at(span.to));
    } else {
      EXPECT_GT(audio.Rms(at(span.from), at(span.to)), 0.2);
      EXPECT_NEAR(audio.Hz(at(span.from), at(span.to)), span.hz, span.hz * 0.03);
    }
  }
  // The pause: the longest silence after the second round began, then the music goes on; its
  // length as the clock saw it.
  double pauseFrom = 0, pauseLength = 0;
  for (double t = at(6500); t < at(14000);) {
    double end = t;
    while (end < at(20000) && audio.Silent(end, end + 50)) end += 50;
    if (end - t > pauseLength) {
      pauseFrom = t;
      pauseLength = end - t;
    }
    t = end + 50;
  }
  EXPECT_GT(pauseLength, 1500) << "silence while the show is paused";
  EXPECT_LT(pauseLength, 4000);
  EXPECT_GT(audio.Rms(pauseFrom + pauseLength + 100, pauseFrom + pauseLength + 400), 0.2) << "resumed";
  const double pauseClock = clockLength(pauseFrom, pauseLength);
  // The end fade-out: the pictures end 15 s of show time after the start (with the last round's
  // track 1 at full level up to there) and the music fades out over the 2000 ms after them (the
  // show lasts its end fade-out longer): the playlist's gap, then track 2 coming in at about half the
  // level and falling step by step to silence at the fade's end.
  double fadeEnd = at(13000 + pauseClock);
  while (fadeEnd < at(25000) && !audio.Silent(fadeEnd, fadeEnd + 1500)) fadeEnd += 10;
  double fadeStart = fadeEnd;
  while (fadeStart > at(10000) && audio.Rms(fadeStart - 100, fadeStart) < 0.3) fadeStart -= 10;
  EXPECT_NEAR(clockLength(fadeStart, fadeEnd - fadeStart), 2000, 300) << "the fade's length";
  EXPECT_NEAR(growth.Clock(fadeStart) - startClock, 15000 + pauseClock, 400) << "the fade starts where the pictures end";
  std::vector<double> levels;
  for (double t = fadeStart + 1150; t + 200 < fadeEnd; t += 200) levels.push_back(audio.Rms(t, t + 200) / 0.354);
  ASSERT_GE(levels.size(), 3u);
  EXPECT_LT(levels.front(), 0.7) << "track 2 comes in at the fade's level";
  for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i], levels[i - 1]) << "fade step " << i;
}

}  // namespace
}  // namespace ost
