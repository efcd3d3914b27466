// Equal-size blending of many lines, split over the worker pool: workers take lines one at a time.
#pragma once

#include <atomic>

#include "imaging/bitmap/MultiThreadImp.h"
#include "imaging/bitmap/Blend.h"

namespace ost {

class TMultiThreadedBlender : public TCustomMultiThread {
 public:
  // Runs `routine` on `lines` lines of `count` pixels; with a master alpha other than 255 the routine
  // is `routineEx`. Split when multi-threading is on and there are at least 512 pixels, or at least 16
  // lines of at least 8 pixels.
  void BlendLines(const TColor32* src, TColor32* dst, int count, int lines, int srcStride, int dstStride,
                  TBlendLine routine, TBlendLineEx routineEx, TColor32 masterAlpha);
  static bool WorthSplitting(int count, int lines);

  bool CanRunDirect() override { return true; }

 protected:
  void ExecuteDirect() override;
  void StartWorker(TWorkThread& worker) override;
  void ExecuteWorker(TWorkThread& worker) override;
  void FinishWorker(TWorkThread&) override {}

 private:
  void BlendLine(int line) const;

  const TColor32* src_ = nullptr;
  TColor32* dst_ = nullptr;
  int count_ = 0, lines_ = 0, srcStride_ = 0, dstStride_ = 0;
  TBlendLine routine_ = nullptr;
  TBlendLineEx routineEx_ = nullptr;
  TColor32 masterAlpha_ = 255;
  std::atomic<int> rowCounter_{-1};
};

}  // namespace ost
