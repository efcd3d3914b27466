// Runs the built qvstool's frame export over picture lists it made itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "DocumentSetFixture.h"
#include "GoldenFrame.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObjectComponent.h"
#include "QvsToolFixture.h"
#include "support/PngBomb.h"
#include "support/Sanitizers.h"
#include "support/ToolRun.h"
#include "support/VirtualDisplay.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;

using QvsToolFramesTest = TQvsToolTest;

bool Near(TColor32 a, TColor32 b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

// Three pictures of five seconds each, one after the other: in the middle of each one's time the
// frame shows that picture's colour in its centre.
TEST_F(QvsToolFramesTest, WritesTheFramesOfTheGivenTimes) {
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("gruen.png", 0xFF10E010);
  WritePicture("blau.png", 0xFF1010E0);
  const TToolRun created = Run("create liste.qvs rot.png gruen.png blau.png");
  ASSERT_EQ(created.Status, 0) << created.Err;
  const TToolRun run = Run("frames liste.qvs 64x48 7500,2500,12500 bild-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::pair<const char*, TColor32> expected[] = {
      {"bild-2500.png", 0xFFE01010}, {"bild-7500.png", 0xFF10E010}, {"bild-12500.png", 0xFF1010E0}};
  for (const auto& [name, color] : expected) {
    const TPixelBuffer frame = Read(name);
    ASSERT_EQ(frame.Width(), 64) << name;
    ASSERT_EQ(frame.Height(), 48) << name;
    EXPECT_TRUE(Near(frame.Pixel(32, 24), color, 24)) << name << " " << std::hex << frame.Pixel(32, 24);
  }
}

// A list with a caption and a watermark: the player expands each picture into its picture and
// caption and lays the watermark over the show. The watermark's place and blend come from its
// settings (top right, 5 % margins, 15 % of the output): its rectangle shows blue while the picture
// beside it stays red. The caption shows
// as pixels that differ from the picture outside the watermark, which a list without a caption has
// none of.
TEST_F(QvsToolFramesTest, FramesShowTheCaptionAndTheWatermark) {
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("blau.png", 0xFF1010E0);
  ASSERT_EQ(Run("create --caption \"MMMM WWWW\" --watermark blau.png mit.qvs rot.png").Status, 0);
  ASSERT_EQ(Run("create --watermark blau.png ohne.qvs rot.png").Status, 0);
  const TToolRun with = Run("frames mit.qvs 320x240 2500 mit-");
  ASSERT_EQ(with.Status, 0) << with.Err;
  const TToolRun without = Run("frames ohne.qvs 320x240 2500 ohne-");
  ASSERT_EQ(without.Status, 0) << without.Err;

  const auto channel = [](TColor32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  // The watermark's rectangle: x 256 to 304, y 12 to 48.
  const auto inWatermark = [](int x, int y) { return x >= 254 && x < 306 && y >= 10 && y < 50; };
  int captionPixels[2] = {0, 0};
  int index = 0;
  for (const char* name : {"mit-2500.png", "ohne-2500.png"}) {
    const TPixelBuffer frame = Read(name);
    ASSERT_EQ(frame.Width(), 320) << name;
    const TColor32 under = frame.Pixel(250, 30);
    EXPECT_GT(channel(under, 16), channel(under, 0) + 16) << name << " the picture is red";
    // Inside the rectangle the blue picture dominates; its exact blend is the picture object's own.
    const TColor32 mark = frame.Pixel(280, 30);
    EXPECT_GT(channel(mark, 0), 150) << name << " " << std::hex << mark;
    EXPECT_GT(channel(mark, 0), channel(mark, 16) + 100) << name << " " << std::hex << mark;
    EXPECT_TRUE(Near(frame.Pixel(250, 30), frame.Pixel(160, 200), 8)) << name;
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x)
        if (!inWatermark(x, y) && !Near(frame.Pixel(x, y), under, 24)) ++captionPixels[index];
    ++index;
  }
  EXPECT_GT(captionPixels[0], 100);
  EXPECT_EQ(captionPixels[1], 0);
}

// Keys of a picture's transparency curve: (time in ms, opacity 0-255).
void AddTransparencyKeys(TExtPicSlideShowObjectComponent& part, std::initializer_list<std::pair<int, int>> keys) {
  for (const auto& [time, alpha] : keys) {
    TTimeInteger* key = part.CreateTransparencyCurve()->AddKey();
    key->SetTime(time);
    key->SetValue(0, alpha);
  }
}

// A motion path of a picture half the output's size through the output's middle row, its centre
// from x 0.3 at the start to x 0.7 at End ms.
void MoveAcrossTheMiddle(TPositionTrack& path, int end) {
  for (const auto& [time, x] : {std::pair{0, 0.3}, std::pair{end, 0.7}}) {
    TTimeRect* key = path.GetKeyCount() > 0 && time == 0 ? path.GetKey(0) : path.AddKey();
    key->SetTime(time);
    key->SetX(x);
    key->SetY(0.5);
    key->SetWidth(0.5);
    key->SetHeight(0.5);
  }
}

// Three two-coloured pictures of five seconds each that fade in from black over their first second
// and out over their last, written by the tool at five times: the middle of the first picture, half
// way through the second's fade-in, the middle of the second, half way through its fade-out, and the
// middle of the third. The strip of the five frames is compared with frames checked by eye once; beside
// that, each frame shows its picture's two colours where they lie, at full strength in the middles
// and at half strength over black half way through a fade.
TEST_F(QvsToolFramesTest, FadingPicturesMatchTheirCheckedFrames) {
  struct TPicture {
    const char* name;
    TColor32 first, second;  // left and right half, or top and bottom half
    bool vertical;
  };
  const TPicture pictures[] = {{"links.png", 0xFFE01010, 0xFFF0F0F0, true},
                               {"oben.png", 0xFF10E010, 0xFF101010, false},
                               {"rechts.png", 0xFFF0F010, 0xFF1010E0, true}};
  for (const TPicture& p : pictures) {
    std::vector<TColor32> pixels(160 * 120);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) pixels[static_cast<std::size_t>(y) * 160 + x] = (p.vertical ? x < 80 : y < 60) ? p.first : p.second;
    CreateGraphicByExtension(p.name)->SaveToFile((dir / p.name).string(), {pixels.data(), 160, 120});
  }
  WriteShow("blende.qvs", [&](TSlideShow& show) {
    for (const TPicture& p : pictures) {
      auto* picture = New<TPictureSlideShowObject>();
      show.Items()->AddObject(picture);
      picture->SetFileName((dir / p.name).string());
      picture->SetDuration(5000);
      TExtPicSlideShowObjectComponent* part = picture->PicturePart();
      part->FreeTransition();
      AddTransparencyKeys(*part, {{0, 0}, {1000, 255}, {4000, 255}, {5000, 0}});
    }
  });
  const TToolRun run = Run("frames blende.qvs 128x96 2500,5500,7500,9500,12500 b-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  struct TFrame {
    const char* name;
    int picture;
    double strength;
  };
  const TFrame frames[] = {{"b-2500.png", 0, 1.0},
                           {"b-5500.png", 1, 0.5},
                           {"b-7500.png", 1, 1.0},
                           {"b-9500.png", 1, 0.5},
                           {"b-12500.png", 2, 1.0}};
  TBitmap32 strip;
  strip.SetSize(128 * 5, 96);
  const auto scaled = [](TColor32 c, double f) {
    TColor32 out = 0xFF000000;
    for (int shift : {0, 8, 16}) out |= static_cast<TColor32>(std::lround(((c >> shift) & 0xFF) * f)) << shift;
    return out;
  };
  for (int i = 0; i < 5; ++i) {
    const TPixelBuffer frame = Read(frames[i].name);
    ASSERT_EQ(frame.Width(), 128) << frames[i].name;
    ASSERT_EQ(frame.Height(), 96) << frames[i].name;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x) strip.SetPixel(128 * i + x, y, frame.Pixel(x, y));
    const TPicture& p = pictures[frames[i].picture];
    // The picture fills the frame (same aspect): a point well inside each half.
    const TColor32 first = frame.Pixel(p.vertical ? 30 : 64, p.vertical ? 48 : 20);
    const TColor32 second = frame.Pixel(p.vertical ? 98 : 64, p.vertical ? 48 : 76);
    EXPECT_TRUE(Near(first, scaled(p.first, frames[i].strength), 12)) << frames[i].name << " " << std::hex << first;
    EXPECT_TRUE(Near(second, scaled(p.second, frames[i].strength), 12)) << frames[i].name << " " << std::hex << second;
  }
  ExpectGoldenFrame(strip, "QvsToolFadeFrames.png", 60, 300);

  // The first picture fades like the others: half way through its fade-in and its fade-out it stands
  // at half strength (a picture drawn twice over itself would stand at three quarters).
  const TToolRun fades = Run("frames blende.qvs 128x96 500,4500 e-");
  ASSERT_EQ(fades.Status, 0) << fades.Err;
  for (const char* name : {"e-500.png", "e-4500.png"}) {
    const TPixelBuffer frame = Read(name);
    const TColor32 first = frame.Pixel(30, 48), second = frame.Pixel(98, 48);
    EXPECT_TRUE(Near(first, scaled(pictures[0].first, 0.5), 12)) << name << " " << std::hex << first;
    EXPECT_TRUE(Near(second, scaled(pictures[0].second, 0.5), 12)) << name << " " << std::hex << second;
  }
}

// A list of the older picture-text-sound composites plays through their expansion: each one's
// picture shows in its time, its caption over it.
TEST_F(QvsToolFramesTest, CompositesOfPictureTextAndSoundShowTheirPictures) {
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("gruen.png", 0xFF10E010);
  WriteShow("alt.qvs", [&](TSlideShow& show) {
    for (const char* name : {"rot.png", "gruen.png"}) {
      auto* composite = New<TPicTextSoundCompositeSlideShowObject>();
      show.Items()->AddObject(composite);
      composite->SetFileName(name);
      composite->SetDuration(4000);
      composite->SetTextString("MMMM");
    }
  });
  const TToolRun run = Run("frames alt.qvs 64x48 2000,6000 c-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  for (const auto& [name, color] : {std::pair{"c-2000.png", TColor32{0xFFE01010}}, std::pair{"c-6000.png", TColor32{0xFF10E010}}}) {
    const TPixelBuffer frame = Read(name);
    ASSERT_EQ(frame.Width(), 64) << name;
    EXPECT_TRUE(Near(frame.Pixel(32, 12), color, 24)) << name << " " << std::hex << frame.Pixel(32, 12);
  }
}

// Durations: a picture of the longest duration there is shows from the start (its end does not wrap
// round to before its begin); one of no duration, or less, is refused before anything is drawn, the
// object named.
TEST_F(QvsToolFramesTest, DurationsThatCannotBePlayedAreRefusedWhenTheListLoads) {
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("gruen.png", 0xFF10E010);
  for (const auto& [name, duration] : {std::pair{"lang.qvs", 2147483647}, std::pair{"null.qvs", 0}, std::pair{"minus.qvs", -5}})
    WriteShow(name, [&, duration = duration](TSlideShow& show) {
      auto* first = New<TPictureSlideShowObject>();
      show.Items()->AddObject(first);
      first->SetFileName("gruen.png");
      first->SetDuration(3000);
      auto* second = New<TPictureSlideShowObject>();
      show.Items()->AddObject(second);
      second->SetFileName("rot.png");
      second->SetDuration(duration);
    });
  const TToolRun run = Run("frames lang.qvs 64x48 1000,4000,100000 l-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  for (const auto& [name, color] : {std::pair{"l-1000.png", TColor32{0xFF10E010}}, std::pair{"l-4000.png", TColor32{0xFFE01010}},
                                    std::pair{"l-100000.png", TColor32{0xFFE01010}}})
    EXPECT_TRUE(Near(Read(name).Pixel(32, 24), color, 24)) << name << " " << std::hex << Read(name).Pixel(32, 24);
  for (const auto& [list, duration] : {std::pair{"null.qvs", "0"}, std::pair{"minus.qvs", "-5"}}) {
    const TToolRun refused = Run(std::string("frames ") + list + " 64x48 1000 n-");
    EXPECT_EQ(refused.Status, 1) << list;
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 1) << refused.Err;
    EXPECT_NE(refused.Err.find(std::string("(rot.png) lasts ") + duration + " ms"), std::string::npos) << refused.Err;
    EXPECT_FALSE(fs::exists(dir / "n-1000.png")) << list;
  }
}

// Pictures keep their proportions inside the rectangle they are given. A 1280 x 1024 picture whose
// movement path has keys (so it is drawn at each frame, not prepared once for the output) stands
// pillarboxed in a 16:9 output, the background beside it; a 400 x 120 logo as the watermark fills
// the width of its 15 % box, not its height.
TEST_F(QvsToolFramesTest, PicturesKeepTheirProportionsInTheirRectangles) {
  WritePicture("hoch.png", 0xFFE01010, 1280, 1024);
  WritePicture("logo.png", 0xFF1010E0, 400, 120);
  WritePicture("gruen.png", 0xFF10E010, 320, 180);
  WriteShow("bewegt.qvs", [&](TSlideShow& show) {
    auto* picture = New<TPictureSlideShowObject>();
    show.Items()->AddObject(picture);
    picture->SetFileName("hoch.png");
    picture->SetDuration(4000);
    TPositionTrack& path = picture->PicturePart()->GetMotionPath();
    for (const std::int32_t time : {0, 4000}) {
      TTimeRect* key = path.GetKeyCount() > 0 && time == 0 ? path.GetKey(0) : path.AddKey();
      key->SetTime(time);
      key->SetX(0.5);
      key->SetY(0.5);
      key->SetWidth(1);
      key->SetHeight(1);
    }
  });
  ASSERT_EQ(Run("create --watermark logo.png marke.qvs gruen.png").Status, 0);
  const TToolRun moved = Run("frames bewegt.qvs 320x180 2000 m-");
  ASSERT_EQ(moved.Status, 0) << moved.Err;
  const TToolRun marked = Run("frames marke.qvs 640x360 2500 w-");
  ASSERT_EQ(marked.Status, 0) << marked.Err;

  // 180 x 5/4 = 225 pixels wide, centred: 47 to 272.
  const TPixelBuffer frame = Read("m-2000.png");
  EXPECT_TRUE(Near(frame.Pixel(160, 90), 0xFFE01010, 24)) << std::hex << frame.Pixel(160, 90);
  for (const int x : {2, 40, 280, 317})
    EXPECT_TRUE(Near(frame.Pixel(x, 90), 0xFF000000, 8)) << x << " " << std::hex << frame.Pixel(x, 90);

  // The box: 96 x 54 pixels at the top right (5 % margins): x 512 to 608, y 18 to 72.
  const TPixelBuffer mark = Read("w-2500.png");
  const auto blue = [&](int x, int y) {
    const TColor32 c = mark.Pixel(x, y);
    return (c & 0xFF) > 150 && ((c >> 16) & 0xFF) < 100;
  };
  int rows = 0, columns = 0;
  for (int y = 0; y < 360; ++y) rows += blue(560, y) ? 1 : 0;
  for (int x = 0; x < 640; ++x) columns += blue(x, 30) ? 1 : 0;
  EXPECT_NEAR(columns, 96, 4);
  EXPECT_NEAR(rows, 29, 4) << "96 x 120 / 400";
}

// A red picture stands for two seconds; then a green one half the output's size moves from left to
// right, fading in over its first second. While it fades the two pictures blend, inside its
// rectangle and outside, where the red one fades into the background. Once it stands, what it leaves
// uncovered is the show's background (black), not the red picture shown before it.
TEST_F(QvsToolFramesTest, UncoveredOutputShowsTheBackgroundOnceAPictureStands) {
  WritePicture("rot.png", 0xFFE01010, 160, 90);
  WritePicture("gruen.png", 0xFF10E010, 160, 90);
  WriteShow("frei.qvs", [&](TSlideShow& show) {
    for (const char* name : {"rot.png", "gruen.png"}) {
      auto* picture = New<TPictureSlideShowObject>();
      show.Items()->AddObject(picture);
      picture->SetFileName(name);
      picture->SetDuration(2000);
      picture->PicturePart()->FreeTransition();
    }
    TExtPicSlideShowObjectComponent* moving = dynamic_cast<TPictureSlideShowObject*>(show.Items()->Item(1))->PicturePart();
    TPositionTrack& path = moving->GetMotionPath();
    MoveAcrossTheMiddle(path, 2000);
    AddTransparencyKeys(*moving, {{0, 0}, {1000, 255}});
  });
  const TToolRun run = Run("frames frei.qvs 128x72 2500,3500 u-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  // At 2500 the green picture (half faded in) covers x 19 to 83, y 18 to 54; at 3500 x 45 to 109.
  struct TLook {
    const char* frame;
    int x, y;
    TColor32 expected;
    const char* what;
  };
  const TLook looks[] = {
      {"u-2500.png", 51, 36, 0xFF787810, "red and green blend while the green one fades in"},
      {"u-2500.png", 120, 36, 0xFF700808, "red fades into the background beside it"},
      {"u-2500.png", 51, 6, 0xFF700808, "and above it"},
      {"u-3500.png", 77, 36, 0xFF10E010, "the green picture stands"},
      {"u-3500.png", 20, 36, 0xFF000000, "left of it: background"},
      {"u-3500.png", 77, 6, 0xFF000000, "above it: background"},
      {"u-3500.png", 77, 66, 0xFF000000, "below it: background"},
      {"u-3500.png", 120, 36, 0xFF000000, "right of it: background"},
  };
  for (const TLook& look : looks) {
    const TColor32 pixel = Read(look.frame).Pixel(look.x, look.y);
    EXPECT_TRUE(Near(pixel, look.expected, 20)) << look.frame << " " << look.what << ": " << std::hex << pixel;
  }
}

// A picture laid over the sequence fills nothing around itself: in a chapter a red picture fills the
// output on the first track while a green one half the output's size moves on the second. Around
// the green one the red picture stays, where a picture of the sequence would stand on black.
TEST_F(QvsToolFramesTest, APictureOnASecondTrackLeavesThePictureBelowItVisible) {
  WritePicture("rot.png", 0xFFE01010, 160, 90);
  WritePicture("gruen.png", 0xFF10E010, 160, 90);
  WriteShow("spur.qvs", [&](TSlideShow& show) {
    auto* chapter = New<TParallelSlideShowObject>();
    show.Items()->AddObject(chapter);
    chapter->SetDuration(3000);
    TSlideShowObjectList* items = chapter->CreateItems();
    for (const char* name : {"rot.png", "gruen.png"}) {
      auto* picture = New<TExtPicSlideShowObject>();
      items->AddObject(picture);
      picture->SetFileName(name);
      picture->SetDuration(3000);
      picture->FreeTransition();
    }
    TExtPicSlideShowObject* over = dynamic_cast<TExtPicSlideShowObject*>(items->Item(1));
    over->SetTrack(1);
    TPositionTrack& path = over->GetMotionPath();
    MoveAcrossTheMiddle(path, 3000);
  });
  const TToolRun run = Run("frames spur.qvs 128x72 1500 s-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  // At 1500 the green picture covers x 32 to 96, y 18 to 54.
  const TPixelBuffer frame = Read("s-1500.png");
  struct TLook {
    int x, y;
    TColor32 expected;
    const char* what;
  };
  const TLook looks[] = {
      {64, 36, 0xFF10E010, "the green picture"},
      {10, 36, 0xFFE01010, "left of it: the red picture"},
      {64, 6, 0xFFE01010, "above it: the red picture"},
      {120, 66, 0xFFE01010, "below right of it: the red picture"},
  };
  for (const TLook& look : looks)
    EXPECT_TRUE(Near(frame.Pixel(look.x, look.y), look.expected, 20)) << look.what << ": " << std::hex << frame.Pixel(look.x, look.y);
}

// A picture that cannot be drawn (a damaged file, a missing one) shows its placeholder in its time
// and is named once on standard error, however many frames show it; the pictures around it show.
TEST_F(QvsToolFramesTest, PicturesThatCannotBeDrawnAreNamedOnce) {
  WritePicture("rot.png", 0xFFE01010);
  std::ofstream(dir / "kaputt.png") << "kein Bild";
  WriteShow("luecken.qvs", [&](TSlideShow& show) {
    for (const char* name : {"kaputt.png", "rot.png", "fehlt.png"}) {
      auto* picture = New<TPictureSlideShowObject>();
      show.Items()->AddObject(picture);
      picture->SetFileName(name);
      picture->SetDuration(2000);
    }
  });
  const TToolRun run = Run("frames luecken.qvs 64x48 500,1000,1500,3000,4500,5000 p-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(Near(Read("p-3000.png").Pixel(32, 24), 0xFFE01010, 24));
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 2) << run.Err;
  for (const char* name : {"kaputt.png: cannot be drawn", "fehlt.png: cannot be drawn"})
    EXPECT_NE(run.Err.find(std::string("luecken.qvs: ") + name), std::string::npos) << run.Err;
}

// A picture named by a path that is gone: its placeholder names the file as the list holds it, its
// folder included. Two lists naming pictures of one name in two folders show different frames, and
// each is named on standard error by its whole path.
TEST_F(QvsToolFramesTest, AMissingPicturesPlaceholderNamesItsFolder) {
  for (const char* folder : {"Urlaub", "Reise"}) {
    const std::string picture = (dir / folder / "weg.jpg").string();
    WriteShow(std::string(folder) + ".qvs", [&](TSlideShow& show) {
      auto* object = New<TPictureSlideShowObject>();
      show.Items()->AddObject(object);
      object->SetFileName(picture);
    });
    const TToolRun run = Run(std::string("frames ") + folder + ".qvs 480x270 1000 " + folder + "-");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "qvstool: " + std::string(folder) + ".qvs: " + picture + ": cannot be drawn, its placeholder is shown\n");
  }
  EXPECT_NE(ReadFileText(dir / "Urlaub-1000.png"), ReadFileText(dir / "Reise-1000.png"))
      << "the placeholders name only the file, not its folder";
}

// A caption with a variable on pictures of several formats: the pictures are prepared on several
// workers at once, each looking the caption's variables up in the one variable list, and the run
// writes its frames and ends normally (the race checker sees those lookups overlap).
TEST_F(QvsToolFramesTest, CaptionsWithVariablesArePreparedOnSeveralWorkersAtOnce) {
  WritePicture("p1.png", 0xFFE01010);
  WritePicture("p2.jpg", 0xFF10E010);
  WritePicture("p3.bmp", 0xFF1010E0);
  ASSERT_EQ(Run("create --caption \"Hallo %name%\" liste.qvs p1.png p2.jpg p3.bmp p1.png").Status, 0);
  for (int round = 0; round < 3; ++round) {
    const TToolRun run = Run("frames liste.qvs 160x120 0,2000,7500 f-");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const TColor32 top = Read("f-7500.png").Pixel(80, 20);
    EXPECT_TRUE(Near(top, 0xFF10E010, 32)) << std::hex << top;
  }
}

// A picture far larger than the output (16000 x 16000 pixels, a gigabyte as 32-bit pixels, in a
// quarter of a megabyte of PNG) is decoded reduced to about the output's size: it shows, after the
// picture before it, without a word on standard error and without the gigabyte.
TEST_F(QvsToolFramesTest, AHugePictureShowsDecodedAtTheOutputsSize) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is missing";
  WritePicture("rot.png", 0xFFE01010);
  std::ofstream(dir / "riesig.png", std::ios::binary) << test::MakeUniformGreyPng(16000, 16000, 0x60);
  WriteShow("gross.qvs", [&](TSlideShow& show) {
    for (const char* name : {"rot.png", "riesig.png"}) {
      auto* picture = New<TPictureSlideShowObject>();
      show.Items()->AddObject(picture);
      picture->SetFileName(name);
      picture->SetDuration(2000);
    }
  });
  long peak = 0;
  const TToolRun run = RunMeasured("frames gross.qvs 64x48 1000,3000 g-", peak, kSlowToolLimitSeconds);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(Near(Read("g-1000.png").Pixel(32, 24), 0xFFE01010, 24)) << std::hex << Read("g-1000.png").Pixel(32, 24);
  EXPECT_TRUE(Near(Read("g-3000.png").Pixel(32, 24), 0xFF606060, 8)) << std::hex << Read("g-3000.png").Pixel(32, 24);
  ASSERT_GT(peak, 0) << run.Out;
  EXPECT_LT(peak, 640 * 1024) << "kB; the whole picture decoded takes a gigabyte";
}

// What the player keeps is bounded whatever the list's length: only the pictures around the current
// time are prepared, and what a shown picture made goes with it. Over ten times as many pictures
// (photograph-like sizes that all differ, each with its caption, a frame every 40 ms as ever) the
// tool's peak is that over a few; a picture's prepared bitmap or an output's worth kept per picture
// would add tens of megabytes.
TEST_F(QvsToolFramesTest, MemoryStaysFlatOverALongList) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is missing";
  // The race checker keeps shadow memory for every address range a pixel block was ever mapped at,
  // so its peak grows with the pictures whatever the tool keeps; the address checker's run and the
  // release benchmark measure the tool.
  if (test::kThreadSanitizer) GTEST_SKIP() << "peak memory is not the tool's under the race checker";
  constexpr int kKinds = 12;
  for (int i = 0; i < kKinds; ++i)
    WritePicture("bild" + std::to_string(i) + ".jpg", 0xFF000000u | static_cast<TColor32>(0x10 + 0x12 * i) << 16 | 0x8040,
                 240 + 24 * i, 400 - 16 * i);
  const auto writeList = [&](const std::string& name, int count) {
    WriteShow(name, [&](TSlideShow& show) {
      for (int k = 0; k < count; ++k) {
        auto* picture = New<TPictureSlideShowObject>();
        show.Items()->AddObject(picture);
        picture->SetFileName("bild" + std::to_string(k % kKinds) + ".jpg");
        picture->SetDuration(400);
        picture->TextPart()->SetWideText("Bild " + std::to_string(k));
        picture->TextPart()->SetPlacement(kPlacementBottom);
      }
    });
  };
  writeList("wenige.qvs", kKinds);
  writeList("viele.qvs", 10 * kKinds);
  long few = 0, many = 0;
  const TToolRun first = RunMeasured("frames wenige.qvs 320x180 4700 w-", few);
  ASSERT_EQ(first.Status, 0) << first.Err;
  const TToolRun second = RunMeasured("frames viele.qvs 320x180 47900 v-", many);
  ASSERT_EQ(second.Status, 0) << second.Err;
  // Both runs got to their last picture.
  EXPECT_TRUE(Near(Read("w-4700.png").Pixel(160, 60), Read("v-47900.png").Pixel(160, 60), 8));
  ASSERT_GT(few, 0) << first.Out;
  EXPECT_LT(many, few + 16 * 1024) << "kB over " << 10 * kKinds << " pictures against " << few << " kB over " << kKinds;
}

TEST_F(QvsToolFramesTest, RefusesBadArgumentsWithOneLineAndWritesNothing) {
  WritePicture("rot.png", 0xFFE01010);
  ASSERT_EQ(Run("create liste.qvs rot.png").Status, 0);
  const char* cases[] = {
      "frames liste.qvs 64 100 f-",          "frames liste.qvs 0x48 100 f-",   "frames liste.qvs 64x48 -5 f-",
      "frames liste.qvs 64x48 1,,2 f-",      "frames liste.qvs 64x48 1, f-",   "frames fehlt.qvs 64x48 100 f-",
      "frames rot.png 64x48 100 f-",         "frames liste.qvs 64x48 abc f-",  "frames liste.qvs 64x48 100 nicht/da/f-",
  };
  for (const char* args : cases) {
    const TToolRun run = Run(args);
    EXPECT_EQ(run.Status, 1) << args;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << args << ": " << run.Err;
  }
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_NE(entry.path().filename().string().rfind("f-", 0), 0u) << entry.path();
}

// The window player on a virtual X display: the window's content changes as frames come (from the
// empty window to the first picture, or on to the next), the right arrow jumps to the next picture
// (the content changes again), and Escape ends the tool with status 0. Every wait polls, so that a
// slow machine only takes longer.
TEST_F(QvsToolFramesTest, PlayShowsTheFramesInAWindowAndEndsOnEscape) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwd >/dev/null") != 0)
    GTEST_SKIP() << "Xvfb, xdotool or xwd is missing";
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("gruen.png", 0xFF10E010);
  WritePicture("blau.png", 0xFF1010E0);
  ASSERT_EQ(Run("create spiel.qvs rot.png gruen.png blau.png").Status, 0);
  const std::string script =
      "Q=" + std::string(OST_QVSTOOL) +
      "\n"
      // The window goes to the virtual display, whatever platform the tests run the toolkit on.
      "unset QT_QPA_PLATFORM\n"
      "\"$Q\" play spiel.qvs 2>play.err & pid=$!\n"
      + WindowWaitLines("spiel.qvs", 60) +
      // Waits until the window's content differs from the file $1, grabbing once a second; answers 1
      // after $2 seconds. A picture is shown once the player's preparing thread has decoded it, and
      // that thread runs at the lowest priority: beside other work (and under a sanitizer) it gets
      // little of the processors, so a frame may take minutes to come. The limits only keep a broken
      // player from running on.
      "changes() { end=$(($(date +%s) + $2)); while [ $(date +%s) -lt $end ]; do sleep 1; "
      "xwd -id $wid -silent > cur.xwd; cmp -s \"$1\" cur.xwd || return 0; done; return 1; }\n"
      "xwd -id $wid -silent > a.xwd\n"
      "changes a.xwd 150 && echo shown || { echo notshown; wc -c a.xwd cur.xwd; }\n"
      "xwd -id $wid -silent > b.xwd\n"
      "xdotool key --window $wid Right\n"
      "changes b.xwd 150 && echo jumped || echo notjumped\n"
      + KeyUntilEndedLines("Escape") + "echo exit=$status\n"
      // What the tool said, for a failure's message.
      "cat play.err >&2\n";
  std::ofstream(dir / "check.sh") << script;
  WriteWindowedToolRaceSuppressions(dir / "tsan.supp");
  // The sound and session libraries keep their own memory to the end: leak reports of theirs are not ours.
  const TToolRun run = RunToolOnVirtualDisplay(
      dir, "env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=suppressions=" + (dir / "tsan.supp").string() + " sh check.sh",
      kSlowToolLimitSeconds);
  EXPECT_NE(run.Out.find("shown"), std::string::npos) << run.Out << run.Err;
  EXPECT_EQ(run.Out.find("notshown"), std::string::npos) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("jumped"), std::string::npos) << run.Out << run.Err;
  EXPECT_EQ(run.Out.find("notjumped"), std::string::npos) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("exit=0"), std::string::npos) << run.Out << run.Err;
}

// A session's end or a terminal's Ctrl+C ends the window player as Escape does, with status 0, also
// while its sound plays (SDL's disk driver stands in for the sound server; its start-up must leave
// the signals to the tool).
TEST_F(QvsToolFramesTest, PlayEndsWithStatusZeroOnSigtermAndSigint) {
  if (std::system("command -v xdotool >/dev/null && command -v bash >/dev/null") != 0)
    GTEST_SKIP() << "xdotool or bash is missing";
  // A server of this test's own that outlives both runs (no reset between them).
  const TVirtualDisplay display(640, 480);
  if (display.Name().empty()) GTEST_SKIP() << "no Xvfb";
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("gruen.png", 0xFF10E010);
  ASSERT_EQ(Run("create spiel.qvs rot.png gruen.png").Status, 0);
  const std::string script =
      "Q=" + std::string(OST_QVSTOOL) +
      "\n"
      "unset QT_QPA_PLATFORM\n"
      "export DISPLAY=" + display.Name() + "\n"
      // Job control, so that the background job keeps SIGINT as a terminal's foreground job would.
      "set -m\n"
      "for sig in TERM INT; do\n"
      "  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound-$sig.raw \"$Q\" play spiel.qvs 2>play-$sig.err & pid=$!\n"
      "  wid=\n"
      "  for i in $(seq 1 300); do wid=$(xdotool search --name spiel.qvs 2>/dev/null | head -1); "
      "[ -n \"$wid\" ] && break; sleep 0.2; done\n"
      "  [ -n \"$wid\" ] || { echo nowindow-$sig; kill -9 $pid; continue; }\n"
      "  kill -$sig $pid\n"
      "  wait $pid; echo $sig=$?\n"
      // The window is gone before the next run looks for one.
      "  for i in $(seq 1 100); do xdotool search --name spiel.qvs >/dev/null 2>&1 || break; sleep 0.2; done\n"
      "done\n";
  std::ofstream(dir / "check.sh") << script;
  WriteWindowedToolRaceSuppressions(dir / "tsan.supp");
  const TToolRun run = RunTool(dir, "env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=suppressions=" + (dir / "tsan.supp").string() +
                                        " bash check.sh",
                                    240);
  EXPECT_NE(run.Out.find("TERM=0"), std::string::npos) << run.Out << run.Err << ReadFileText(dir / "play-TERM.err");
  EXPECT_NE(run.Out.find("INT=0"), std::string::npos) << run.Out << run.Err << ReadFileText(dir / "play-INT.err");
}

}  // namespace
}  // namespace ost
