// Runs the built qvstool's window player on a private X display with SDL's disk audio driver and
// looks at what its window shows: the show's end action reached by playing, and frames that keep
// reaching the window while a picture moves. Every wait polls with a generous limit, so a slow
// machine only takes longer.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/effects/BitmapFXImp.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowProperties.h"
#include "QvsToolFixture.h"
#include "QvsToolPlayRun.h"
#include "support/OggPages.h"
#include "support/SoundFixtures.h"
#include "support/ToolRun.h"
#include "support/VirtualDisplay.h"
#include "support/XwdImage.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Clock = std::chrono::steady_clock;

enum class TShade { Red, Green, Black, Other };

TShade ShadeOf(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  if (r > 160 && g < 80 && b < 80) return TShade::Red;
  if (g > 160 && r < 80 && b < 80) return TShade::Green;
  if (r < 24 && g < 24 && b < 24) return TShade::Black;
  return TShade::Other;
}

class QvsToolPlayTest : public TQvsToolTest {
 protected:
  // Writes a list of picture objects, one per (file, duration); Edit shapes each object and the show.
  void WriteList(const std::string& name, const std::vector<std::pair<std::string, std::int32_t>>& pictures,
                 const std::function<void(TSlideShow&, std::vector<TPictureSlideShowObject*>&)>& edit) {
    WriteShow(name, [&](TSlideShow& show) {
      std::vector<TPictureSlideShowObject*> objects;
      for (const auto& [file, duration] : pictures) {
        auto* picture = New<TPictureSlideShowObject>();
        show.Items()->AddObject(picture);
        picture->SetFileName(file);
        picture->SetDuration(duration);
        objects.push_back(picture);
      }
      edit(show, objects);
    });
  }
};

// Two pictures of five seconds each under the default end action: after the second the first shows
// again. Escape then ends the tool with status 0. The list's music cannot be played: one file is
// gone (the tool says so once), the other an Ogg Vorbis file damaged after the list was made (a
// codebook's code lengths that leave a gap in its Huffman tree, which the sound system refuses);
// the show plays on without them.
TEST_F(QvsToolPlayTest, AShowThatEndsStartsAgainWithItsFirstPicture) {
  if (!ToolsThere()) GTEST_SKIP() << "Xvfb, xdotool or xwd is missing";
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TVirtualDisplay display(640, 480);
  ASSERT_FALSE(display.Name().empty());
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("gruen.png", 0xFF10E010);
  WriteSineWav((dir / "ton.wav").string(), 440, 1);
  const TToolRun made =
      RunTool(dir, "ffmpeg -v error -nostdin -y -f lavfi -i sine=f=440:d=0.3:r=8000 -c:a libvorbis klang.ogg");
  ASSERT_EQ(made.Status, 0) << made.Err;
  ASSERT_EQ(Run("create --music ton.wav --music klang.ogg runde.qvs rot.png gruen.png").Status, 0);
  fs::remove(dir / "ton.wav");
  const std::string damaged = WithVorbisCodeLengthChanged(ReadFileText(dir / "klang.ogg"), +1);
  ASSERT_FALSE(damaged.empty());
  std::ofstream(dir / "klang.ogg", std::ios::binary | std::ios::trunc) << damaged;
  TPlayRun play(dir, display.Name());
  play.Start("--size 160x90 runde.qvs");
  ASSERT_FALSE(play.WaitForWindow("runde.qvs").empty()) << play.Err();
  // The shades the window's centre passes through, each change once.
  std::vector<TShade> seen;
  const std::vector<TShade> wanted{TShade::Red, TShade::Green, TShade::Red};
  const auto until = Clock::now() + std::chrono::seconds(90);
  while (Clock::now() < until && !play.Ended()) {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = play.Capture(width, height);
    if (!pixels.empty()) {
      const TShade shade = ShadeOf(pixels[static_cast<std::size_t>(height / 2) * width + width / 2]);
      if (shade != TShade::Black && shade != TShade::Other && (seen.empty() || seen.back() != shade))
        seen.push_back(shade);
    }
    if (seen.size() >= wanted.size()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_GE(seen.size(), wanted.size()) << play.Err();
  EXPECT_EQ(std::vector<TShade>(seen.begin(), seen.begin() + 3), wanted);
  play.Key("Escape");
  EXPECT_EQ(play.WaitForEnd(60), 0) << play.Err();
  const std::string err = play.Err();
  const std::string line = "qvstool: runde.qvs: music ton.wav: no such file";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line), err.rfind(line)) << err;
}

// A show whose end action is to end closes its window after its last picture: the tool ends by
// itself with status 0. One whose end action asks holds its last picture until a key answers: an
// arrow plays it again from its first picture, and Escape then ends it.
TEST_F(QvsToolPlayTest, TheEndActionEndsTheShowOrHoldsItsLastPicture) {
  if (!ToolsThere()) GTEST_SKIP() << "Xvfb, xdotool or xwd is missing";
  TVirtualDisplay display(640, 480);
  ASSERT_FALSE(display.Name().empty());
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("gruen.png", 0xFF10E010);
  for (const auto& [name, action] : {std::pair{"ende.qvs", 1}, std::pair{"frage.qvs", 2}})
    WriteList(name, {{"rot.png", 1500}, {"gruen.png", 1500}}, [action = action](TSlideShow& show, auto&) {
      show.ShowProperties()->SetEndAction(static_cast<std::uint8_t>(action));
    });

  {
    TPlayRun play(dir, display.Name());
    play.Start("--size 160x90 ende.qvs");
    EXPECT_EQ(play.WaitForEnd(120), 0) << play.Err();
  }
  fs::remove(dir / "play.status");
  fs::remove(dir / "play.pid");

  TPlayRun play(dir, display.Name());
  play.Start("--size 160x90 frage.qvs");
  ASSERT_FALSE(play.WaitForWindow("frage.qvs").empty()) << play.Err();
  // Green comes and stays: four looks a second apart all find it.
  const auto centre = [&play] {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = play.Capture(width, height);
    return pixels.empty() ? TShade::Other : ShadeOf(pixels[static_cast<std::size_t>(height / 2) * width + width / 2]);
  };
  const auto waitFor = [&](TShade shade) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until && !play.Ended()) {
      if (centre() == shade) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  };
  ASSERT_TRUE(waitFor(TShade::Green)) << play.Err();
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(centre(), TShade::Green) << i;
  }
  EXPECT_FALSE(play.Ended());
  play.Key("Right");
  EXPECT_TRUE(waitFor(TShade::Red)) << play.Err();
  play.Key("Escape");
  EXPECT_EQ(play.WaitForEnd(60), 0) << play.Err();
}

// A picture that zooms in over four seconds: window captures taken one after the other during the
// zoom almost all differ from the one before, since a frame reaches the window every frame
// interval. The frame-rate switch prints what reached the window when it closes.
TEST_F(QvsToolPlayTest, FramesOfAMovingPictureKeepReachingTheWindow) {
  if (!ToolsThere()) GTEST_SKIP() << "Xvfb, xdotool or xwd is missing";
  TVirtualDisplay display(640, 480);
  ASSERT_FALSE(display.Name().empty());
  // A picture whose every part looks different, so that each step of the zoom shows.
  {
    const int width = 320, height = 240;
    std::vector<TColor32> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * width + x] =
            0xFF000000 | static_cast<TColor32>((x * 7 + y * 3) & 0xFF) << 16 | static_cast<TColor32>((x * y) & 0xFF) << 8 |
            static_cast<TColor32>((x ^ y) & 0xFF);
    CreateGraphicByExtension("muster.png")->SaveToFile((dir / "muster.png").string(), {pixels.data(), width, height});
  }
  WriteList("zoom.qvs", {{"muster.png", 60000}}, [](TSlideShow&, std::vector<TPictureSlideShowObject*>& objects) {
    TPanZoomPath& path = objects[0]->PicturePart()->GetPanZoomPath();
    TTimeRect* last = path.AddKey();
    last->SetTime(60000);
    last->SetX(0.3);
    last->SetY(0.4);
    last->SetWidth(0.1);
    last->SetHeight(0.1);
  });
  TPlayRun play(dir, display.Name());
  play.Start("--size 320x180 --fps zoom.qvs");
  ASSERT_FALSE(play.WaitForWindow("zoom.qvs").empty()) << play.Err();
  std::vector<std::vector<std::uint32_t>> captures;
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (captures.size() < 16 && Clock::now() < until && !play.Ended()) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels = play.Capture(width, height);
    // The first frames come once the picture is prepared; the black window before is no frame.
    bool black = true;
    for (std::uint32_t p : pixels) black = black && ShadeOf(p) == TShade::Black;
    if (!pixels.empty() && !black) captures.push_back(std::move(pixels));
    // Captures a few frame intervals apart: two taken within one frame's time show the same frame
    // however well frames reach the window.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  ASSERT_EQ(captures.size(), 16u) << play.Err();
  int differing = 0;
  for (std::size_t i = 1; i < captures.size(); ++i) differing += captures[i] != captures[i - 1] ? 1 : 0;
  EXPECT_GE(differing, 13) << play.Err();
  play.Key("Escape");
  EXPECT_EQ(play.WaitForEnd(60), 0) << play.Err();
  const std::string out = play.Out();
  EXPECT_NE(out.find("frames presented "), std::string::npos) << out;
  EXPECT_EQ(out.find(" shown 0 "), std::string::npos) << out;
}

// The player settings stored with a list decide how far ahead the player reads its pictures. A red
// picture shows for eight seconds; once it is on screen the file of the picture after it is replaced
// by a blue one. With the default look-ahead (ten and thirty seconds) the player read the next
// picture before the show started, so the old green one follows; a list made with a look-ahead of
// one second reads it only shortly before its time, and the new blue one follows.
TEST_F(QvsToolPlayTest, TheListsOwnLookAheadDecidesWhenTheNextPictureIsRead) {
  if (!ToolsThere()) GTEST_SKIP() << "Xvfb, xdotool or xwd is missing";
  TVirtualDisplay display(640, 480);
  ASSERT_FALSE(display.Name().empty());
  struct TCase {
    const char* options;
    bool blue;  // whether the replaced picture shows
  };
  for (const TCase& c : {TCase{"", false}, TCase{"--lookahead 1000 --worker-lookahead 1000 ", true}}) {
    SCOPED_TRACE(c.options);
    WritePicture("rot.png", 0xFFE01010);
    WritePicture("danach.png", 0xFF10E010);
    ASSERT_EQ(Run(std::string("create ") + c.options + "vorlauf.qvs rot.png danach.png").Status, 0);
    // Eight seconds for the first picture.
    {
      TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
      ASSERT_EQ(show->LoadFromFile((dir / "vorlauf.qvs").string()), kShowReadDocument);
      auto* first = dynamic_cast<TPictureSlideShowObject*>(show->Items()->Item(0));
      ASSERT_NE(first, nullptr);
      first->SetDuration(8000);
      ASSERT_TRUE(show->SaveToFile((dir / "vorlauf.qvs").string()));
    }
    for (const char* name : {"play.status", "play.pid"}) fs::remove(dir / name);
    TPlayRun play(dir, display.Name());
    play.Start("--size 160x90 vorlauf.qvs");
    ASSERT_FALSE(play.WaitForWindow("vorlauf.qvs").empty()) << play.Err();
    const auto centre = [&play] {
      int width = 0, height = 0;
      const std::vector<std::uint32_t> pixels = play.Capture(width, height);
      return pixels.empty() ? 0u : pixels[static_cast<std::size_t>(height / 2) * width + width / 2] & 0xFFFFFF;
    };
    std::uint32_t seen = 0;
    for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until && !play.Ended();) {
      seen = centre();
      if (ShadeOf(seen) == TShade::Red) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(ShadeOf(seen), TShade::Red) << play.Err();
    // The new file is written beside and renamed, so the player never meets half a picture.
    WritePicture("neu.png", 0xFF1010E0);
    fs::rename(dir / "neu.png", dir / "danach.png");
    // The next picture once it stands (frames of a blend in between are passed over).
    const auto blue = [](std::uint32_t rgb) { return (rgb & 0xFF) > 160 && ((rgb >> 8) & 0xFF) < 80 && (rgb >> 16) < 80; };
    for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until && !play.Ended();) {
      seen = centre();
      if (ShadeOf(seen) == TShade::Green || blue(seen)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(blue(seen), c.blue) << std::hex << seen;
    EXPECT_EQ(ShadeOf(seen) == TShade::Green, !c.blue) << std::hex << seen;
    play.Key("Escape");
    EXPECT_EQ(play.WaitForEnd(60), 0) << play.Err();
  }
}

TEST_F(QvsToolPlayTest, RefusesBadOptionsWithOneLine) {
  WritePicture("rot.png", 0xFFE01010);
  ASSERT_EQ(Run("create liste.qvs rot.png").Status, 0);
  for (const char* args : {"play --size 0x10 liste.qvs", "play --size 640 liste.qvs", "play --size 640x480 --fullscreen liste.qvs",
                           "play --fps --fps liste.qvs", "play --bunt liste.qvs", "play --size 640x480"}) {
    const TToolRun run = Run(args);
    EXPECT_EQ(run.Status, 1) << args;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << args << ": " << run.Err;
  }
}

}  // namespace
}  // namespace ost
