// The background music as "qvstool play" plays it: a list of three pictures (5 s each) with two
// music files, shown under a virtual X server with SDL's disk audio driver, whose file is read back.
// The disk driver sleeps a buffer's length after each write, so on a loaded machine its file falls
// behind the clock the show runs on. The file's growth is logged against the clock while it is
// written, and the test reads through that log when the clock saw each part of the capture.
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

#include "DocumentSetFixture.h"
#include "MusicCapture.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowProperties.h"
#include "support/SoundFixtures.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TToolRun;

constexpr int kRate = test::kCaptureRate;
using test::TCapture;
using test::TGrowthLog;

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

// The document set, for the list's end action.
class QvsToolMusicTest : public test::TDocumentSetTest {};

TEST_F(QvsToolMusicTest, MusicRunsOnTheShowsClockThroughGapsPauseAndEndFade) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v ffmpeg >/dev/null") != 0)
    GTEST_SKIP() << "Xvfb, xdotool or ffmpeg is missing";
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
  // The show ends after its end fade-out, and the tool with it. A list made by "create" starts
  // again: its next run opens the audio device anew, the disk driver then writes its file from the
  // start, and an Escape that a loaded machine delivers late would find the capture started over.
  {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_EQ(show->LoadFromFile((dir / "show.qvs").string()), kShowReadDocument);
    show->ShowProperties()->SetEndAction(1);
    ASSERT_TRUE(show->SaveToFile((dir / "show.qvs").string()));
  }
  // The keys follow what the capture shows, not the time that has passed: the capture holds the
  // music as the show's clock placed it, whenever the device got round to writing it. keys.py reads
  // the capture as it grows, in windows of 50 ms (silence, or one of the tracks' pitches), and keys
  // the player on what it sees:
  //   - the second round's track 1 at its second pitch (about 7 s into the show, 2 s before that
  //     track ends): Space pauses the show;
  //   - silence after it (the pause has taken hold), held for 2000 ms of capture: Space resumes;
  //   - the music back, then the third round's track 2 (the end fade-out) and silence after it, or
  //     the capture closed by the tool after the music came back: Escape, should the window still
  //     stand.
  // It gives up when the capture shows 10 s of silence after the music began (a key that did not
  // take), or when the capture
  // stops growing for two minutes while the tool runs (a hang): both count from what it saw last, so
  // a loaded machine stretches the run without failing it.
  std::ofstream(dir / "keys.py") << R"py(import math, os, struct, subprocess, sys, time
RATE, WINDOW, STALL = 48000, 2400, 120
pid, wid = sys.argv[1], sys.argv[2]
def running():
    try:
        with open("/proc/%s/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
def capturing():
    # Whether the tool still holds the capture open (the device closes it when the show has ended).
    try:
        return any(os.path.realpath("/proc/%s/fd/%s" % (pid, fd)) == capture for fd in os.listdir("/proc/%s/fd" % pid))
    except OSError:
        return False
def key(name):
    print("key", name, "at capture ms", position, flush=True)
    subprocess.run(["xdotool", "key", "--window", wid, name])
position, capture = 0, None
def kinds():
    global position
    progress = time.monotonic()
    while not os.path.exists("audio.raw"):
        if not running(): return
        if time.monotonic() - progress > STALL: sys.exit("no capture")
        time.sleep(0.02)
    global capture
    capture = os.path.realpath("audio.raw")
    with open("audio.raw", "rb") as f:
        buf, closed = b"", False
        while True:
            chunk = f.read(4 * WINDOW - len(buf))
            if chunk:
                buf += chunk
                progress = time.monotonic()
            if len(buf) < 4 * WINDOW:
                if not chunk and not capturing():
                    # What was written before the close is read once more, then the capture is over.
                    if closed: return
                    closed = True
                    continue
                if time.monotonic() - progress > STALL: sys.exit("the capture stopped growing at ms %d" % position)
                time.sleep(0.02)
                continue
            left = struct.unpack("<%dh" % (2 * WINDOW), buf)[0::2]
            buf = b""
            position += 50
            if math.sqrt(sum(v * v for v in left) / WINDOW) / 32768 < 0.005:
                yield 0
                continue
            hz = sum((left[i - 1] < 0) != (left[i] < 0) for i in range(1, WINDOW)) * RATE / (2 * WINDOW)
            yield next((t for t in (330, 440, 660, 880) if abs(hz - t) < t * 0.04), None)
step, rounds, last, quiet = "second round", 1, None, 0
for kind in kinds():
    if kind == 330 and last in (660, 880):
        rounds += 1
    if kind not in (0, None):
        last = kind
    quiet = quiet + 50 if kind == 0 else 0
    if quiet >= 10000 and last is not None:
        sys.exit("10 s of silence in the capture at the step: " + step)
    if step == "second round" and rounds == 2 and kind == 440:
        key("space")
        step = "paused"
    elif step == "paused" and quiet >= 2000:
        key("space")
        step = "resumed"
    elif step == "resumed" and kind not in (0, None):
        step = "third round"
    elif step == "third round" and rounds >= 3 and kind in (660, 880):
        step = "end fade"
    elif step == "end fade" and quiet >= 500:
        break
print("capture ends at ms", position, "in the step:", step, "round", rounds, flush=True)
# The show has ended once its end fade is heard out, or once the device has closed the capture after
# the music came back from the pause; the window may still wait for a key. (The test reads what the
# show played from the capture.)
if step in ("third round", "end fade"):
    if running(): key("Escape")
else:
    sys.exit("the capture ended before the step: " + step)
)py";
  const std::string script =
      test::PlayStartScript(OST_QVSTOOL, "show.qvs") +
      "python3 keys.py $pid $wid || { echo keys=failed; kill $pid; }\n"
      "wait $pid; status=$?; wait $logger; echo exit=$status\n";
  std::ofstream(dir / "check.sh") << script;
  // The libraries' memory kept to the end is theirs.
  test::WriteWindowedToolRaceSuppressions(dir / "tsan.supp");
  // The limit only guards against a hang the watcher does not see; the watcher's own limit counts
  // from the capture's last growth.
  run = test::RunToolOnVirtualDisplay(
      dir, "env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=suppressions=" + (dir / "tsan.supp").string() + " sh check.sh",
      840);
  ASSERT_NE(run.Out.find("exit=0"), std::string::npos) << run.Out << run.Err;
  EXPECT_EQ(run.Out.find("keys=failed"), std::string::npos) << run.Out << run.Err;

  const TCapture audio = test::ReadCapture(dir / "audio.raw");
  // The show's start: the first sound there is.
  // (The device may have written silence for a long while before: it opens before the pictures
  // are read, which is slow under a race checker on a loaded machine.)
  const double captured = audio.Ms();
  const double start = audio.FirstSound();
  ASSERT_LT(start, captured) << "no music at all\n" << run.Out << test::ReadFileText(dir / "play.err");
  const TGrowthLog growth(dir / "growth.log");
  ASSERT_GT(growth.Size(), 20u) << "the capture's growth was logged";

  // The capture cut into runs of one kind: silence, or one of the tracks' pitches.
  const std::vector<test::TCaptureRun> runs = test::CaptureRuns(audio, start, {330, 440, 660, 880});
  ASSERT_FALSE(runs.empty());
  ASSERT_EQ(runs[0].Hz, 330) << "the music begins with track 1";
  // Track 1 is opened before the show's clock starts and begins where the clock stands when the
  // player's first frame starts it: at its beginning, unless a loaded machine held that frame back,
  // and then as far into the file as the clock had run. Its first pitch, 1 s in the file, tells how
  // far that was, and so where the show's clock began in the capture's time.
  const double late = std::max(0.0, 1000 - (runs[0].To - runs[0].From));
  // When the clock saw a place in the capture written, counted from the show's start.
  const double startClock = growth.Clock(start) - late;
  const auto clock = [&](double position) { return growth.Clock(position) - startClock; };
  ASSERT_GT(clock(captured), 19500) << "the capture runs to the show's end";
  std::string listing = "(track 1 began " + std::to_string(static_cast<int>(late)) + " ms into its file)\n";
  for (const test::TCaptureRun& r : runs)
    listing += std::to_string(static_cast<int>(r.Hz)) + " Hz at " + std::to_string(static_cast<int>(clock(r.From))) +
               "-" + std::to_string(static_cast<int>(clock(r.To))) + " ms\n";
  SCOPED_TRACE("the captured runs:\n" + listing);

  // The first round and the second's start, in order. A track's own parts are as long in the
  // capture as in its file (the capture's pace does not change them); where the player starts and
  // stops items is on the show's clock.
  ASSERT_GE(runs.size(), 6u);
  const double order[] = {330, 440, 0, 660, 880, 330};
  for (std::size_t k = 0; k < std::size(order); ++k) ASSERT_EQ(runs[k].Hz, order[k]) << "run " << k;
  EXPECT_LT(runs[0].To - runs[0].From, 1150) << "track 1 from its first second";
  // A track started at the place the clock gave before its file was opened would begin that much
  // later than its place, and still stop at 3000 ms: it would end short of it here.
  EXPECT_NEAR(clock(runs[2].From), 3000, 300) << "track 1 ends with its length";
  EXPECT_NEAR(clock(runs[2].To) - clock(runs[2].From), 1000, 300) << "the gap of 1000 ms";
  EXPECT_NEAR(runs[3].To - runs[3].From, 500, 150) << "track 2 from its start";
  EXPECT_NEAR(clock(runs[5].From), 6000, 300) << "the second round, from track 1's start";

  // The pause: the longest silence after the second round began, then the music goes on. The key
  // is sent once the watcher hears the second round's track 1 at its second pitch, but a loaded
  // machine may deliver it seconds later: the pause can cut any part of a later round, or lengthen
  // a gap. The music's clock stands still with the show's, so what plays after the pause is the
  // show's plan shifted by the pause's length, wherever it fell.
  // (The silence at the capture's end, after the show, is no pause: music follows a pause.)
  std::size_t pause = 0;
  for (std::size_t k = 6; k + 1 < runs.size(); ++k)
    if (runs[k].Hz == 0 && (pause == 0 || runs[k].To - runs[k].From > runs[pause].To - runs[pause].From)) pause = k;
  ASSERT_NE(pause, 0u) << "silence while the show is paused";
  ASSERT_LT(pause + 1, runs.size());
  ASSERT_NE(runs[pause + 1].Hz, 0) << "resumed";
  // Where the resumed music stands in the show: cut inside a pitch, it goes on there; otherwise it
  // starts that pitch's next part of the plan (round of 6 s: 330 at 0, 440 at 1000, gap, 660 at
  // 4000, 880 at 4500).
  const double pausedAt = clock(runs[pause].From);
  double resumesAt = pausedAt;
  if (runs[pause - 1].Hz != runs[pause + 1].Hz) {
    const double partStart = runs[pause + 1].Hz == 330 ? 0 : runs[pause + 1].Hz == 440 ? 1000
                           : runs[pause + 1].Hz == 660 ? 4000 : 4500;
    // (The first start of that part from 300 ms before the silence on: the runs' edges are cut to
    // whole windows.)
    resumesAt = std::ceil((pausedAt - 300 - partStart) / 6000) * 6000 + partStart;
  }
  const double pauseClock = clock(runs[pause + 1].From) - resumesAt;
  EXPECT_GT(pauseClock, 1500) << "silence while the show is paused";
  ASSERT_LT(pausedAt, 15000) << "the pause fell after the pictures' end; nothing to check against";

  // The runs on the show's clock: after the pause its length comes off, the pause's silence goes
  // (a gap it lengthened keeps its own part), and a pitch it cut is one run again.
  struct TShowRun {
    double Hz, From, To;           // show ms
    double CaptureFrom, CaptureTo;  // capture ms
  };
  const auto showTime = [&](double position) {
    const double at = clock(position);
    return at >= clock(runs[pause].To) ? at - pauseClock : std::min(at, pausedAt);
  };
  std::vector<TShowRun> shown;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    TShowRun r{runs[k].Hz, showTime(runs[k].From), showTime(runs[k].To), runs[k].From, runs[k].To};
    if (k == pause) {
      r.From = pausedAt;
      r.To = resumesAt;
      if (r.To - r.From < 100) continue;
    }
    if (!shown.empty() && shown.back().Hz == r.Hz) {
      shown.back().To = r.To;
      shown.back().CaptureTo = r.CaptureTo;
    } else {
      shown.push_back(r);
    }
  }
  std::string showListing;
  for (const TShowRun& r : shown)
    showListing += std::to_string(static_cast<int>(r.Hz)) + " Hz at " + std::to_string(static_cast<int>(r.From)) +
                   "-" + std::to_string(static_cast<int>(r.To)) + " ms of the show\n";
  SCOPED_TRACE("the pause of " + std::to_string(static_cast<int>(pauseClock)) + " ms at " +
               std::to_string(static_cast<int>(pausedAt)) + " ms; the runs on the show's clock:\n" + showListing);

  std::size_t third = 0;
  while (third < shown.size() && !(shown[third].Hz == 330 && shown[third].From > 10000)) ++third;
  ASSERT_LT(third + 2, shown.size()) << "the third round";
  EXPECT_NEAR(shown[third].From, 12000, 300) << "the third round, from track 1's start";

  // The end fade-out: the pictures end 15 s of show time after the start, with the last round's
  // track 1 at full level up to there; the music fades out over the 2000 ms after them (the show
  // lasts its end fade-out longer): the playlist's gap, then track 2 coming in below full level
  // and falling step by step to silence at the fade's end.
  const TShowRun& last = shown[third + 1];
  ASSERT_EQ(last.Hz, 440);
  EXPECT_NEAR(last.To, 15000, 400) << "track 1 plays until the pictures end";
  EXPECT_GT(audio.Rms(last.CaptureTo - 300, last.CaptureTo), 0.3) << "at full level";
  ASSERT_EQ(shown[third + 2].Hz, 0) << "the gap";
  ASSERT_LT(third + 3, shown.size());
  const double fadeFrom = shown[third + 3].CaptureFrom;
  std::size_t k = third + 3;
  while (k < shown.size() && shown[k].Hz != 0) ++k;
  const double fadeEnd = k < shown.size() ? shown[k].CaptureFrom : captured;
  const double fadeEndShow = k < shown.size() ? shown[k].From : showTime(captured);
  // (The fade's steps come with the show's events, which a race checker on a loaded machine may
  // delay by up to a second; the steps below show the fade itself.)
  EXPECT_NEAR(fadeEndShow, 17000, 1000) << "silence at the fade's end";
  std::vector<double> levels;
  for (double t = fadeFrom; t + 200 <= fadeEnd; t += 200) levels.push_back(audio.Rms(t, t + 200) / 0.354);
  ASSERT_GE(levels.size(), 3u);
  EXPECT_LT(levels.front(), 0.9) << "track 2 comes in at the fade's level";
  EXPECT_LT(levels.back(), 0.3) << "and falls almost to silence";
  for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i], levels[i - 1]) << "fade step " << i;
}

}  // namespace
}  // namespace ost
