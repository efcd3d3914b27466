#include "slideshow/HeadlessSlideShowPlayer.h"

#include "platform/FailureReport.h"

namespace ost {

THeadlessSlideShowPlayer::THeadlessSlideShowPlayer() {
  // Every call of RenderAt draws: the frame clock paces nothing here.
  FrameClockEnabled = false;
  SetOutputSize(320, 240);
  // Here, not in the base's constructor: the benchmark's stop watch reads this player's clock.
  RunCPUBenchmark();
}

THeadlessSlideShowPlayer::~THeadlessSlideShowPlayer() {
  try {
    DoneSlideShow();
  } catch (...) {
    ReportCaughtFailure("Die Wiedergabe konnte nicht beendet werden");
  }
}

void THeadlessSlideShowPlayer::SetOutputSize(std::int32_t width, std::int32_t height) {
  front_.SetSize(width, height);
  back_.SetSize(width, height);
  front_.Clear(Background);
  back_.Clear(Background);
}

void THeadlessSlideShowPlayer::Start(TSlideShow* show, std::int32_t startTime) {
  front_.Clear(Background);
  back_.Clear(Background);
  SetSlideShow(show, false);
  InitSlideShow(startTime, nullptr);
  StartPlayback();
}

void THeadlessSlideShowPlayer::Stop() { DoneSlideShow(); }

void THeadlessSlideShowPlayer::StartClock(std::int32_t) {}

void THeadlessSlideShowPlayer::RenderAt(std::int32_t time) {
  lastPresented_.clear();
  SetTime(time);
  SetRealTime(time);
  // The lists follow the time asked for before the frame is drawn, so that the frame shows exactly
  // the objects of its time (a paced player updates them after each frame for the next one).
  if (IsInitialized()) UpdateObjectLists(false, true);
  DoFrame();
}

void THeadlessSlideShowPlayer::PresentFrame(TRectList& presented) {
  ++framesPresented_;
  lastPresented_.assign(presented.begin(), presented.end());
}

void THeadlessSlideShowPlayer::PresentRect(TRectList&, const TRect& rect) {
  if (lastPresented_.empty()) ++framesPresented_;
  lastPresented_.push_back(rect);
}

}  // namespace ost
