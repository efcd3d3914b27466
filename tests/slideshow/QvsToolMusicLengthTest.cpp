// Background music whose first file is a FLAC cut short: its header still promises 30 s, but only
// about 2 s decode. "qvstool play" plays it to its real end, then the playlist's gap of 1000 ms, then
// the next file, heard through SDL's disk audio driver under a virtual X server (MusicCapture.h).
// The files come from sox and flac, the decoded length from ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MusicCapture.h"
#include "support/SoundFixtures.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TToolRun;

TEST(QvsToolMusicLengthTest, ACutFilePlaysToWhatDecodesThenTheGapThenTheNextFile) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v ffmpeg >/dev/null && "
                  "command -v sox >/dev/null && command -v flac >/dev/null") != 0)
    GTEST_SKIP() << "Xvfb, xdotool, ffmpeg, sox or flac is missing";
  test::TTempHome home;
  const fs::path dir = home.Temp() + "/music";
  fs::create_directories(dir);
  TToolRun run = RunTool(dir,
                         "sox -n -r 48000 -c 1 -b 16 lang.wav synth 30 sine 330 vol 0.5 && "
                         "flac -s -f lang.wav -o lang.flac && "
                         "head -c $(( $(stat -c %s lang.flac) / 15 )) lang.flac > eins.flac && "
                         "sox -n -r 48000 -c 1 -b 16 zwei.wav synth 2 sine 440 vol 0.5 && "
                         "ffmpeg -v error -nostdin -y -f lavfi -i color=c=gray:s=160x120 -frames:v 1 a.png && "
                         "cp a.png b.png && cp a.png c.png && "
                         "ffmpeg -v error -nostdin -i eins.flac -ac 1 -ar 48000 -f s16le eins.raw");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const double decoded = static_cast<double>(fs::file_size(dir / "eins.raw")) / 2 * 1000 / test::kCaptureRate;
  ASSERT_GT(decoded, 1000);
  ASSERT_LT(decoded, 4000) << "only the start of the 30 s decodes";
  run = RunTool(dir, std::string(OST_QVSTOOL) + " create --music eins.flac --music zwei.wav show.qvs a.png b.png c.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  run = test::RunPlayCapture(dir, test::PlayCaptureScript(OST_QVSTOOL, "show.qvs") +
                                      // Ended once the capture holds 5 s past the first sound
                                      // (16-bit stereo at 48 kHz).
                                      "need=$(( $(stat -c %s audio.raw) + 5 * 192000 ))\n"
                                      "for i in $(seq 1 3000); do [ $(stat -c %s audio.raw) -ge $need ] && break; "
                                      "kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n" +
                                      test::KeyUntilEndedLines("Escape") + "wait $logger; echo exit=$status\n");
  ASSERT_NE(run.Out.find("exit=0"), std::string::npos) << run.Out << run.Err;

  const test::TCapture audio = test::ReadCapture(dir / "audio.raw");
  const double start = audio.FirstSound();
  ASSERT_LT(start, audio.Ms()) << "no music at all";
  const test::TGrowthLog growth(dir / "growth.log");
  ASSERT_GT(growth.Size(), 20u) << "the capture's growth was logged";
  const auto clock = [&](double position) { return growth.Clock(position) - growth.Clock(start); };
  const std::vector<test::TCaptureRun> runs = test::CaptureRuns(audio, start, {330, 440});
  std::string listing;
  for (const test::TCaptureRun& r : runs)
    listing += std::to_string(static_cast<int>(r.Hz)) + " Hz at " + std::to_string(static_cast<int>(clock(r.From))) +
               "-" + std::to_string(static_cast<int>(clock(r.To))) + " ms by the clock, " +
               std::to_string(static_cast<int>(r.From - start)) + "-" + std::to_string(static_cast<int>(r.To - start)) +
               " ms in the capture\n";
  SCOPED_TRACE("decoded " + std::to_string(decoded) + " ms; the captured runs:\n" + listing);

  ASSERT_GE(runs.size(), 3u);
  ASSERT_EQ(runs[0].Hz, 330);
  ASSERT_EQ(runs[1].Hz, 0);
  ASSERT_EQ(runs[2].Hz, 440) << "the next file follows the gap";
  // The music runs on the show's clock: an item ends when its length has passed there, and the next
  // one starts after the playlist's gap. Where the next file starts on the clock is what shows that
  // the cut file ended after what decodes, not after the 30 s its header names. The capture cannot
  // time the end itself on a loaded machine: SDL's disk driver then writes behind the clock, and as
  // the music keeps to the clock the lag comes out of the item's last stretch and the gap (seen: the
  // item's end written 350 ms late and the gap 500 ms short). So the item holds no more than what
  // decodes, and the gap is silence no longer than the playlist's.
  EXPECT_LE(runs[0].To - runs[0].From, decoded + 300) << "the cut file plays no more than it holds";
  EXPECT_LE(clock(runs[1].To) - clock(runs[1].From), 1000 + 300) << "then a gap no longer than 1000 ms";
  EXPECT_NEAR(clock(runs[2].From), decoded + 1000, 300) << "the next file starts after the real end and the gap";
}

}  // namespace
}  // namespace ost
