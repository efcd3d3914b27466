/*
 * Blends a block of equal-length lines from a source into a destination, either on the calling
 * thread or over the worker pool. BlendLines stores the whole job in the object before Run, so an
 * object carries one job at a time. ExecuteDirect walks every line in order, while workers pull
 * line numbers from the shared rowCounter_ through NextRow.
 */
#include "imaging/bitmap/MultiThreadedBlender.h"

namespace ost {

bool TMultiThreadedBlender::WorthSplitting(int count, int lines) {
  // Example: 64 pixels by 8 lines gives 512 and splits; 10 by 16 gives only 160 but passes the
  // second test. The product is taken in 64 bits so large sizes cannot overflow int.
  return MultiThreadingEnabled.load() &&
         (static_cast<std::int64_t>(count) * lines >= 512 || (lines >= 16 && count >= 8));
}

void TMultiThreadedBlender::BlendLines(const TColor32* src, TColor32* dst, int count, int lines, int srcStride,
                                       int dstStride, TBlendLine routine, TBlendLineEx routineEx,
                                       TColor32 masterAlpha) {
  src_ = src;
  dst_ = dst;
  count_ = count;
  lines_ = lines;
  srcStride_ = srcStride;
  dstStride_ = dstStride;
  routine_ = routine;
  routineEx_ = routineEx;
  masterAlpha_ = masterAlpha;
  rowCounter_.store(-1);
  Run(!WorthSplitting(count, lines));
}

void TMultiThreadedBlender::BlendLine(int line) const {
  const TColor32* s = src_ + static_cast<std::ptrdiff_t>(line) * srcStride_;
  TColor32* d = dst_ + static_cast<std::ptrdiff_t>(line) * dstStride_;
  if (masterAlpha_ != 255)
    routineEx_(s, d, count_, masterAlpha_);
  else
    routine_(s, d, count_);
}

void TMultiThreadedBlender::ExecuteDirect() {
  for (int line = 0; line < lines_; ++line) BlendLine(line);
}

void TMultiThreadedBlender::StartWorker(TWorkThread& worker) {
  worker.Job = this;
  worker.StartEvent.Set();
}

void TMultiThreadedBlender::ExecuteWorker(TWorkThread&) {
  int line;
  while (NextRow(rowCounter_, lines_, line)) BlendLine(line);
}

}  // namespace ost
