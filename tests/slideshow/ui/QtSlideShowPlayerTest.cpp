// The window player on the toolkit's offscreen screen: a failure of the player on its frame thread
// ends the run and reaches the caller with its reason. The runs take place in a helper process: the
// sound library keeps some memory of its own to the process's end, which is no leak of ours.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "../DocumentSetFixture.h"
#include "platform/SysUtils.h"
#include "slideshow/PlayerFrameInt.h"
#include "slideshow/SlideShow.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "slideshow/ui/QtSlideShowPlayer.h"
#include "support/HelperProcess.h"

namespace ost {
namespace {

// An object that fails when it draws its frame at or after FailAt.
class TFailingObject : public Implements<TVisibleSlideShowObject, IPlayerFrame> {
  OST_CLASS(TFailingObject, TVisibleSlideShowObject)

 public:
  std::int32_t PlayFrame(TBitmap32& output, TBitmap32*, std::int32_t time, bool) override {
    SetPlayState(kPlayPlaying);
    if (time >= FailAt) throw Exception("Bild fehlgeschlagen");
    output.FillRectS(TRect{0, 0, 8, 8}, 0xFFFF0000);
    return -1;
  }
  std::int32_t FailAt = 0;
};

class QtSlideShowPlayerTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No sound output opens: the show plays silently, and the sound library keeps none of its
    // memory to the process's end.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  }
};

TEST_F(QtSlideShowPlayerTest, FailingShows) {
  if (!test::IsHelper("QtSlideShowPlayerTest.FailingShows")) GTEST_SKIP() << test::kOnlyAsHelper;
  struct TCase {
    const char* name;
    std::int32_t failAt;
    const char* reason;
  };
  for (const TCase& c : {TCase{"the first frame", 0, "the show stopped: Bild fehlgeschlagen"},
                         TCase{"a later frame", 300, "the show stopped: Bild fehlgeschlagen"}}) {
    SCOPED_TRACE(c.name);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->ShowProperties()->SetEndAction(1);
    auto* obj = New<TFailingObject>();
    obj->SetDuration(60000);
    obj->FailAt = c.failAt;
    show->Items()->AddObject(obj);
    TPlayWindowOptions options;
    options.Width = 64;
    options.Height = 48;
    TPlayWindowStats stats;
    std::string error;
    EXPECT_EQ(PlaySlideShowInWindow(show.get(), "fehler", options, stats, error), 1);
    EXPECT_EQ(error, c.reason);
  }
}

TEST(QtSlideShowPlayerFailureTest, AFailureOfThePlayerEndsTheRunWithItsReason) {
  const char* before = std::getenv("ASAN_OPTIONS");
  const std::string kept = before ? before : "";
  ::setenv("ASAN_OPTIONS", (kept.empty() ? std::string("detect_leaks=0") : kept + ":detect_leaks=0").c_str(), 1);
  const pid_t helper = test::StartHelper("QtSlideShowPlayerTest.FailingShows");
  if (before)
    ::setenv("ASAN_OPTIONS", kept.c_str(), 1);
  else
    ::unsetenv("ASAN_OPTIONS");
  ASSERT_GT(helper, 0);
  const int status = test::WaitForHelper(helper);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace ost
