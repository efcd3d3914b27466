// A timer event stored in a list fires when "qvstool play" plays the list read from its file. The
// program's one action kind fades sound, which "frames" does not play, so the test listens: SDL's
// disk audio driver writes what the window player plays, and the file is read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MusicCapture.h"
#include "QvsToolFixture.h"
#include "QvsToolPlayRun.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundSlideShowObject.h"
#include "support/SoundFixtures.h"
#include "support/VirtualDisplay.h"

namespace ost {
namespace {

class QvsToolTimerEventTest : public test::TQvsToolTest {};

// Two pictures of five seconds with a tone as music for longer than the show. The first picture's
// timer fades the music out 1000 ms after the picture's start: the capture holds the tone at its
// start only, then silence while the show goes on to its end. (A timer that did not fire would leave
// the tone to the show's end; one that fired at the start would leave no tone at all.)
TEST_F(QvsToolTimerEventTest, AStoredTimerFadesTheMusicOutWhileTheShowGoesOn) {
  if (!test::ToolsThere()) GTEST_SKIP() << "Xvfb, xdotool or xwd is missing";
  test::TVirtualDisplay display(640, 480);
  ASSERT_FALSE(display.Name().empty());
  WritePicture("a.png", 0xFFE01010u);
  WritePicture("b.png", 0xFF10E010u);
  test::WriteSineWav((dir / "ton.wav").string(), 440, 30);
  const test::TToolRun made = Run("create --music ton.wav show.qvs a.png b.png");
  ASSERT_EQ(made.Status, 0) << made.Err;
  {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_EQ(show->LoadFromFile((dir / "show.qvs").string()), kShowReadDocument);
    // The show ends after its last picture, and the tool with it.
    show->ShowProperties()->SetEndAction(1);
    // The picture object's picture part is what the player plays.
    auto* picture = dynamic_cast<TPictureSlideShowObject*>(show->Items()->Item(0));
    ASSERT_TRUE(picture);
    auto* first = dynamic_cast<TPlayableSlideShowObject*>(picture->PicturePart());
    ASSERT_TRUE(first);
    auto* timer = New<TSlideShowObjectEventTimer>();
    timer->Time = 1000;
    auto* fade = New<TFadeSoundAction>();
    fade->FadeSettings()->Mode = kFadeMusicList;
    fade->FadeSettings()->Volume = 0;
    fade->FadeSettings()->Duration = 100;
    timer->CreateActions()->Add(fade);
    first->CreateEvents()->Add(timer);
    ASSERT_TRUE(show->SaveToFile((dir / "show.qvs").string()));
  }
  test::TPlayRun play(dir, display.Name());
  play.Start("--size 160x90 show.qvs");
  ASSERT_EQ(play.WaitForEnd(600), 0) << play.Err();

  const test::TCapture audio = test::ReadCapture(dir / "audio.raw");
  // (The device may write silence for a while before the show starts.)
  const double start = audio.FirstSound();
  ASSERT_LT(start, audio.Ms()) << "no music at all\n" << play.Err();
  const std::vector<test::TCaptureRun> runs = test::CaptureRuns(audio, start, {440});
  std::string listing;
  for (const test::TCaptureRun& r : runs)
    listing += std::to_string(static_cast<int>(r.Hz)) + " Hz at " + std::to_string(static_cast<int>(r.From)) + "-" +
               std::to_string(static_cast<int>(r.To)) + " ms\n";
  SCOPED_TRACE("the captured runs:\n" + listing);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0].Hz, 440) << "the tone from the show's start";
  for (std::size_t k = 1; k < runs.size(); ++k) EXPECT_EQ(runs[k].Hz, 0) << "silence after the fade, run " << k;
  // The tone lasts the timer's second of the show's twelve (ten of pictures, two of end fade-out).
  // The capture may fall behind the show's clock on a loaded machine, evenly, so the tone's share of
  // the capture is what is checked, not its length.
  EXPECT_LT(runs[0].To - runs[0].From, 0.4 * (audio.Ms() - start));
}

}  // namespace
}  // namespace ost
