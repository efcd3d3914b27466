// THeadlessSlideShowPlayer: a player without a screen. It renders into a bitmap of its own under a
// clock its caller turns: RenderAt sets the show clock and draws the frame of that time, so a frame
// depends only on the times asked for, never on how fast the machine is. Used by the tests, the
// frame export of the document tool and the benchmarks; a window player copies its frames out.
//
// Threads: the caller's thread is the frame thread (see SlideShowPlayerBase.h). The clocks are
// atomic because the initialization workers read the show time.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "slideshow/SlideShowPlayerBase.h"

namespace ost {

class THeadlessSlideShowPlayer : public TBaseSlideShowPlayer {
  OST_CLASS(THeadlessSlideShowPlayer, TBaseSlideShowPlayer)

 public:
  static std::string GetCaption() { return "Bildpuffer-Player"; }

  THeadlessSlideShowPlayer();
  ~THeadlessSlideShowPlayer() override;

  // The output's size; the restore buffer gets the same size, filled with Background.
  void SetOutputSize(std::int32_t width, std::int32_t height);
  TColor32 Background = 0xFF000000;
  // The sound system a run uses; none by default.
  Ref<ISoundSystem> SoundSystem;

  // Sets Show (not copied), sets a run up at StartTime and starts it.
  void Start(TSlideShow* show, std::int32_t startTime = 0);
  // Ends the run.
  void Stop();
  // Sets both clocks to Time and draws that frame.
  void RenderAt(std::int32_t time);

  // The rectangles presented by the last frame (a whole frame as its bounds).
  const std::vector<TRect>& LastPresented() const { return lastPresented_; }
  int FramesPresented() const { return framesPresented_; }

  void SetTime(std::int32_t time) override { time_.store(time); }
  std::int32_t GetTime() override { return time_.load(); }
  void SetRealTime(std::int32_t time) override { realTime_.store(time); }
  std::int32_t GetRealTime() override { return realTime_.load(); }
  TBitmap32* GetFrontBuffer() override { return &front_; }
  TBitmap32* GetBackBuffer() override { return &back_; }
  Ref<ISoundSystem> MakeSoundSystem() override { return SoundSystem; }
  // The caller turns the clock: nothing to wait for.
  void WaitFrameInterval(std::int32_t) override {}
  void PresentFrame(TRectList& presented) override;
  void PresentRect(TRectList& presented, const TRect& rect) override;
  void StartClock(std::int32_t) override;

 private:
  std::atomic<std::int32_t> time_{0};
  std::atomic<std::int32_t> realTime_{0};
  TBitmap32 front_;
  TBitmap32 back_;
  std::vector<TRect> lastPresented_;
  int framesPresented_ = 0;
};

}  // namespace ost
