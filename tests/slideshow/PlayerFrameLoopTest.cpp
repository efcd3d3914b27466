// The paced frame loop of a player whose frame clock runs (as the window's does): which ticks render
// a frame, given what the active objects answer about their next frame, and the call every object
// gets when a run is set up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DocumentSetFixture.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {
namespace {

// An object that answers a fixed wait for its next frame (-1: every frame) and records the times it
// was drawn; it counts the runs it was told of.
class TAnsweringPainter : public Implements<TVisibleSlideShowObject, IPlayerFrame> {
  OST_CLASS(TAnsweringPainter, TVisibleSlideShowObject)

 public:
  TAnsweringPainter() { SetStayVisible(false); }
  std::int32_t PlayFrame(TBitmap32& output, TBitmap32*, std::int32_t time, bool finalCall) override {
    SetPlayState(kPlayPlaying);
    ClearUpdateRects();
    output.FillRectS(TRect{0, 0, 4, 4}, 0xFFFF0000);
    AddUpdateRect(TRect{0, 0, 4, 4});
    if (!finalCall) Frames.push_back(time);
    return Wait;
  }
  void InitPlayback() override { ++Runs; }

  std::int32_t Wait = -1;
  std::vector<std::int32_t> Frames;
  int Runs = 0;
};

// An action that records the show time it ran at.
class TTimeRecordingAction : public TSlideShowObjectEventAction {
  OST_CLASS(TTimeRecordingAction, TSlideShowObjectEventAction)

 public:
  void Execute(TObject*, TSlideShowObject*, TSlideShowObjectEvent*) override { Times->push_back(Player->GetTime()); }
  TBaseSlideShowPlayer* Player = nullptr;
  std::vector<std::int32_t>* Times = nullptr;
};

// A player whose frame clock paces the frames as a window's does; the test turns its clock.
class TPacedPlayer : public THeadlessSlideShowPlayer {
  OST_CLASS(TPacedPlayer, THeadlessSlideShowPlayer)

 public:
  TPacedPlayer() { FrameClockEnabled = true; }
};

class PlayerFrameLoopTest : public test::TDocumentSetTest {
 protected:
  static TAnsweringPainter* Add(TSlideShowObjectList* list, std::int32_t wait, std::int32_t duration = 5000) {
    auto* obj = New<TAnsweringPainter>();
    obj->SetDuration(duration);
    obj->Wait = wait;
    list->AddObject(obj);
    return obj;
  }
};

// Two objects play side by side in a chapter; the player ticks every 33 ms. An object that asks for
// every frame gets every tick, whatever wait the other answers. Objects that only answer waits are
// drawn again once the shortest wait comes within a frame interval of its end (the tick after the
// first draws too: the objects joined the run for it).
TEST_F(PlayerFrameLoopTest, AnObjectAskingForEveryFrameGetsEveryTick) {
  struct TCase {
    const char* name;
    std::int32_t first, second;               // the two objects' answers
    std::vector<std::int32_t> renderedTicks;  // show times of the ticks that drew
  };
  const std::vector<std::int32_t> every{0, 33, 66, 99, 132, 165, 198, 231, 264, 297};
  const TCase cases[] = {
      {"a still picture beside a caption that fades", 4000, -1, every},
      {"a caption that fades beside a still picture", -1, 4000, every},
      {"two animations", -1, -1, every},
      {"still pictures are not drawn again", 4000, 4000, {0, 33}},
      {"the shorter of two waits", 4000, 100, {0, 33, 132, 231}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->ShowProperties()->SetEndAction(1);
    auto* chapter = New<TParallelSlideShowObject>();
    chapter->SetDuration(5000);
    show->Items()->AddObject(chapter);
    TAnsweringPainter* first = Add(chapter->CreateItems(), c.first);
    TAnsweringPainter* second = Add(chapter->GetItems(), c.second);
    second->SetTrack(1);
    TPacedPlayer player;
    player.SetOutputSize(64, 48);
    player.Start(show.get());
    for (std::int32_t t = 0; t < 300; t += 33) player.RenderAt(t);
    EXPECT_EQ(first->Frames, c.renderedTicks);
    EXPECT_EQ(second->Frames, c.renderedTicks);
    player.Stop();
  }
}

// A timer fires at the first tick from its time on, once, also on a still picture that asks for no
// frame until its end: the player wakes for the timer.
TEST_F(PlayerFrameLoopTest, ATimerFiresOnTimeWhateverTheObjectWaitsFor) {
  for (const std::int32_t wait : {4000, -1}) {
    SCOPED_TRACE(wait);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->ShowProperties()->SetEndAction(1);
    TAnsweringPainter* painter = Add(show->Items(), wait);
    TPacedPlayer player;
    std::vector<std::int32_t> fired;
    auto* timer = New<TSlideShowObjectEventTimer>();
    timer->Time = 1000;
    auto* action = New<TTimeRecordingAction>();
    action->Player = &player;
    action->Times = &fired;
    timer->CreateActions()->Add(action);
    painter->CreateEvents()->Add(timer);
    player.SetOutputSize(64, 48);
    player.Start(show.get());
    for (std::int32_t t = 0; t < 2000; t += 33) player.RenderAt(t);
    EXPECT_EQ(fired, (std::vector<std::int32_t>{1023}));
    player.Stop();
  }
}

// Every object of the show, inside collections too, is told when a run is set up: once per run, so
// a show that starts again after its end tells them again.
TEST_F(PlayerFrameLoopTest, EveryObjectHearsOfEachRun) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->ShowProperties()->SetEndAction(0);
  TAnsweringPainter* top = Add(show->Items(), 100, 200);
  auto* chapter = New<TParallelSlideShowObject>();
  chapter->SetDuration(200);
  show->Items()->AddObject(chapter);
  TAnsweringPainter* inner = Add(chapter->CreateItems(), 100, 200);
  THeadlessSlideShowPlayer player;
  player.SetOutputSize(64, 48);
  player.Start(show.get());
  EXPECT_EQ(top->Runs, 1);
  EXPECT_EQ(inner->Runs, 1);
  // Past the show's end it starts again from its beginning.
  for (std::int32_t t = 0; t <= 480 && top->Runs < 2; t += 40) player.RenderAt(t);
  EXPECT_EQ(top->Runs, 2);
  EXPECT_EQ(inner->Runs, 2);
  player.Stop();
}

}  // namespace
}  // namespace ost
