// What the parts of a player ask of the player that owns them: the clocks, the two bitmaps and the
// presentation a concrete player supplies, and the steps a concrete player may override (a pause, a
// jump, a frame, the show's end, a run's set-up and end). TBaseSlideShowPlayer implements it; a part
// reaches the player only through this interface and the settings (TSlideShowPlayerOptions), and the
// other parts only through the references it was given when it was made. Every call goes to the
// player's virtual function of the same name, so a concrete player's override is always the one
// that runs. See SlideShowPlayerBase.h for what each one does.
//
// Threads: the frame thread, as the player's functions of the same names; GetTime and GetRealTime
// may also be read by the initialization workers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/RectTools.h"

namespace ost {

class TBitmap32;
class TSlideShowObject;
class TStopWatch;

class TSlideShowPlayerHooks {
 public:
  // ---- the clocks
  virtual void SetTime(std::int32_t time) = 0;
  virtual std::int32_t GetTime() = 0;
  virtual void SetRealTime(std::int32_t time) = 0;
  virtual std::int32_t GetRealTime() = 0;
  virtual void StartClock(std::int32_t position) = 0;
  virtual void StopClock() = 0;
  virtual void RestartClock() = 0;
  virtual std::unique_ptr<TStopWatch> MakeStopWatch() = 0;
  virtual std::int64_t ProcessClockMicroseconds() = 0;

  // ---- the output
  virtual TBitmap32* GetFrontBuffer() = 0;
  virtual TBitmap32* GetBackBuffer() = 0;
  virtual void StartOutput(std::int32_t position) = 0;
  virtual void StopOutput() = 0;
  virtual void PresentFrame(TRectList& presented) = 0;
  virtual void PresentRect(TRectList& presented, const TRect& rect) = 0;
  virtual void PresentRects(TRectList& presented, const TRectList& rects) = 0;
  virtual void AfterFrame() = 0;
  virtual void WaitFrameInterval(std::int32_t ms) = 0;
  virtual std::int32_t GetFrameInterval() = 0;
  virtual std::int32_t PlayObject(TSlideShowObject* obj, bool finalCall, bool& everyFrame) = 0;
  virtual void Log(const std::string& line) = 0;

  // ---- steps a concrete player may override
  virtual bool ProcessTick(std::int32_t& waitTime) = 0;
  virtual std::int32_t RenderFrame() = 0;
  virtual void PauseNow() = 0;
  virtual void DoPause(bool force) = 0;
  virtual void DoResume(bool pauseAtPosition) = 0;
  virtual void DoJumpTo(std::int32_t time, bool fullInit) = 0;
  virtual std::uint8_t QueryEndOfShow() = 0;
  virtual std::uint8_t HandleShowEnd(bool flag) = 0;
  virtual void Restart() = 0;
  virtual void SetFinished() = 0;
  virtual void InitSlideShow(std::int32_t startTime, TSlideShowObject* startObject) = 0;
  virtual void DoneSlideShow() = 0;
  virtual void InitSoundSystem() = 0;
  virtual void DoneSoundSystem() = 0;

 protected:
  ~TSlideShowPlayerHooks() = default;
};

}  // namespace ost
