// The window player's hand-over of frames from the frame thread to the window: the window shows the
// newest frame, frames it never took count as dropped, the frame thread never draws into an image the
// window holds or has yet to take, and the images go round instead of one new image per frame.
#include "slideshow/ui/PlayFrameHandOver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ost {
namespace {

// A frame's pixels: every word holds the frame's number, so a frame drawn over while the window
// reads it shows two numbers.
struct TImage {
  explicit TImage(std::atomic<int>& made) : Words(4096, 0) { made.fetch_add(1); }
  std::vector<int> Words;
};
using THandOver = TPlayFrameHandOver<TImage>;

// The frame thread's side: the next frame, numbered Number, drawn into an image the hand-over gives
// back or a new one; fails when that image is one the window shows or has yet to take. Answers the
// image handed over.
const TImage* DrawAndHand(THandOver& handOver, int number, std::atomic<int>& made, const TImage* windowHolds,
                          const TImage* newest) {
  THandOver::TFrame frame = handOver.Recycled();
  if (!frame) frame = std::make_shared<TImage>(made);
  EXPECT_NE(frame.get(), windowHolds) << "frame " << number;
  EXPECT_NE(frame.get(), newest) << "frame " << number;
  std::fill(frame->Words.begin(), frame->Words.end(), number);
  const TImage* handed = frame.get();
  handOver.Hand(std::move(frame));
  return handed;
}

// Steps in one thread: 'h' hands the next frame over, 't' lets the window take.
TEST(PlayFrameHandOverTest, TheWindowShowsTheNewestFrameAndCountsWhatItMissed) {
  struct TCase {
    std::string Steps;
    int ShownFrame;  // 0: none yet
    std::int64_t Presented, Shown, Dropped;
    int ImagesMade;
  };
  const TCase cases[] = {
      {"t", 0, 0, 0, 0, 0},                    // nothing to take before the first frame
      {"hththt", 3, 3, 3, 0, 2},               // every frame taken: two images take turns
      {"htt", 1, 1, 1, 0, 1},                  // a second take without a new frame keeps the frame
      {"hhhht", 4, 4, 1, 3, 2},                // a window that falls behind takes the newest only
      {"hthhhththt", 6, 6, 4, 2, 3},           // mixed
      {"hhthhthhthhthhth", 10, 11, 5, 5, 3},   // every second frame taken, the last not yet
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Steps);
    THandOver handOver;
    std::atomic<int> made{0};
    THandOver::TFrame shown;
    const TImage* newest = nullptr;
    int number = 0;
    for (const char step : c.Steps) {
      if (step == 'h')
        newest = DrawAndHand(handOver, ++number, made, shown.get(), newest);
      else
        EXPECT_NE(handOver.TryTake(shown), THandOver::TTake::Busy);
    }
    EXPECT_EQ(shown ? shown->Words.front() : 0, c.ShownFrame);
    EXPECT_EQ(handOver.Presented(), c.Presented);
    EXPECT_EQ(handOver.Shown(), c.Shown);
    EXPECT_EQ(handOver.Dropped(), c.Dropped);
    EXPECT_EQ(made.load(), c.ImagesMade);
  }
}

// The two threads at once: the window sees frames in order and each whole (never drawn over while it
// holds it), every frame is either taken or counted dropped, and no more than three images are made
// however the threads interleave.
TEST(PlayFrameHandOverTest, FramesReachTheWindowInOrderAndWholeWhileBothThreadsRun) {
  constexpr int kFrames = 3000;
  THandOver handOver;
  std::atomic<int> made{0};
  std::atomic<bool> done{false};
  std::thread frames([&] {
    for (int number = 1; number <= kFrames; ++number) {
      THandOver::TFrame frame = handOver.Recycled();
      if (!frame) frame = std::make_shared<TImage>(made);
      std::fill(frame->Words.begin(), frame->Words.end(), number);
      handOver.Hand(std::move(frame));
    }
    done.store(true);
  });
  THandOver::TFrame shown;
  int last = 0;
  bool whole = true;
  // Until the last frame is on screen.
  while (last < kFrames) {
    const THandOver::TTake taken = handOver.TryTake(shown);
    if (taken != THandOver::TTake::Taken) {
      if (done.load() && taken == THandOver::TTake::Nothing) {
        ADD_FAILURE() << "the last frame never came; the window shows " << last;
        break;
      }
      std::this_thread::yield();
      continue;
    }
    const int number = shown->Words.front();
    if (number <= last) {
      ADD_FAILURE() << "frame " << number << " came after frame " << last;
      break;
    }
    whole = whole && std::all_of(shown->Words.begin(), shown->Words.end(), [&](int w) { return w == number; });
    last = number;
  }
  frames.join();
  EXPECT_TRUE(whole);
  EXPECT_EQ(handOver.Presented(), kFrames);
  EXPECT_EQ(handOver.Shown() + handOver.Dropped(), kFrames);
  EXPECT_LE(made.load(), 3);
}

}  // namespace
}  // namespace ost
