// Stretching a rectangle of a source bitmap into a rectangle of a destination bitmap, one destination
// row at a time, over the worker pool: nearest neighbour, bilinear, draft (block average for
// reductions), kernel (separable filter with fixed-point weights) and its faster variant for kernels
// without negative weights. The resampler entry points make a scaler, call its scale operation once
// and drop it.
//
// A scale run under a cancel scope (platform/CancelScope.h) looks at its flag before it starts and
// before each row (each band on the workers); a cancelled scale raises ECancelled with the rows not
// yet done left as they were.
//
// The column map is sized to the destination clip, so any clip width works. The scalers take the draw
// mode to combine with as an argument and never change the source bitmap, which other threads may be
// reading at the same time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/bitmap/MultiThreadImp.h"
#include "imaging/bitmap/Bitmap32.h"

namespace ost {

class TCustomKernel;

// How pixel edges map between source and destination: with FullEdge the pixel edges of both
// rectangles meet, without it the centres of the first and last pixels.
extern bool FullEdge;

struct TMapEntry {
  std::int32_t Pos;
  float Weight;
};
using TCluster = std::vector<TMapEntry>;
using TMappingTable = std::vector<TCluster>;

// One cluster of source positions and weights per destination coordinate ClipLo .. ClipHi - 1; the
// weights of each cluster sum to 1. Positions are multiplied by `factor`.
TMappingTable BuildMappingTable(int dstLo, int dstHi, int clipLo, int clipHi, int srcLo, int srcHi,
                                const TCustomKernel& kernel, int factor = 1);

class TCustomMultiThreadedScaler : public TCustomMultiThread {
 public:
  bool CanRunDirect() override { return true; }

  // Nearest, linear and draft. `drawMode` is how the source is combined (normally its own draw mode);
  // the combine mode, master alpha and outer colour come from the source.
  void Scale(const TBitmap32& src, TBitmap32& dst, const TRect& srcRect, const TRect& dstRect, const TRect& dstClip,
             TDrawMode drawMode);

 protected:
  // Stores the parameters and chooses the combining; False when there is nothing to draw.
  bool Setup(const TBitmap32& src, TBitmap32& dst, const TRect& srcRect, const TRect& dstRect, const TRect& dstClip,
             TDrawMode drawMode);
  virtual const TColor32* GetSourceRow(int y) const;
  virtual void PrepareMapping();
  // Writes the ClipWidth pixels of destination row y to `out`; `work` is the operation's own scratch.
  virtual void ScaleRow(int y, TColor32* out, void* work) = 0;
  virtual bool IsSingleThreaded() = 0;
  // Scratch bytes a row needs beyond the row of pixels.
  virtual std::size_t WorkBytes() const { return 0; }

  void ExecuteDirect() override;
  void StartWorker(TWorkThread& worker) override;
  void ExecuteWorker(TWorkThread& worker) override;
  void FinishWorker(TWorkThread&) override {}

  // Rows a worker takes from the counter at once; 1 hands them out one at a time.
  virtual int RowsPerGrab() const { return 1; }
  // Runs the rows (over the workers unless IsSingleThreaded) and raises ECancelled when the caller's
  // cancel flag was set meanwhile.
  void RunRows();
  bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
  std::int32_t RowPos(int y) const;  // 24.8 fixed point
  void DoRow(int y, void* scratch);

  const TBitmap32* Src = nullptr;
  TBitmap32* Dst = nullptr;
  TRect DstClip{}, SrcRect{}, DstRect{};
  int ClipWidth = 0, ClipHeight = 0, SrcWidth = 0, SrcHeight = 0, DstWidth = 0, DstHeight = 0;
  double ScaleX = 0, ScaleY = 0, CenterOffset = 0;
  int XOffset = 0;
  double SrcTopF = 0, SrcBottomF = 0;
  std::atomic<int> RowCounter{0};
  int RowEnd = 0;
  const TColor32* SrcBits = nullptr;
  int SrcStride = 0;
  TDrawMode Mode = dmOpaque;
  bool NeedsCombine = false;
  TBlendLine LineRoutine = nullptr;
  TBlendLineEx LineRoutineEx = nullptr;
  std::vector<std::int32_t> ColumnMap;
  // The cancel flag of the thread that called the scale operation (nil outside a cancel scope); the
  // workers read it, as their own threads have no scope.
  const std::atomic<bool>* Cancel = nullptr;
};

class TMultiThreadedNearestScaler : public TCustomMultiThreadedScaler {
 protected:
  const TColor32* GetSourceRow(int y) const override;
  void PrepareMapping() override;
  void ScaleRow(int y, TColor32* out, void* work) override;
  bool IsSingleThreaded() override;
};

// Bilinear: a row first blends its two source rows over the source columns it needs (vertical pass),
// then each destination pixel blends two neighbouring columns of that row (horizontal pass). Both
// weights are 8-bit fractions and both passes truncate, per channel (a x (256 - f) + b x f) >> 8.
class TMultiThreadedLinearScaler : public TCustomMultiThreadedScaler {
 protected:
  void PrepareMapping() override;
  void ScaleRow(int y, TColor32* out, void* work) override;
  bool IsSingleThreaded() override;
  std::size_t WorkBytes() const override;

 private:
  int FirstX = 0;   // the first source column a row needs
  int Columns = 0;  // the columns of the vertical pass: the ones mapped and the right neighbour of the last
  std::vector<std::int32_t> LocalMap;  // ColumnMap relative to FirstX (24.8 fixed point)
  // The row passes, taken from the routine table once per operation.
  TLinearVerticalPass LinearVertical = nullptr;
  TLinearHorizontalPass LinearHorizontal = nullptr;
};

class TMultiThreadedDraftScaler : public TCustomMultiThreadedScaler {
 protected:
  void PrepareMapping() override;
  void ScaleRow(int y, TColor32* out, void* work) override;
  bool IsSingleThreaded() override;
};

// A dense run of fixed-point taps of the kernel scaler: `Count` weights for the positions First,
// First + 1, ...; Count is even (the last weight may be a padding 0).
struct TKernelTaps {
  std::int32_t First = 0;
  std::int32_t Count = 0;
  std::int32_t Offset = 0;  // index of the first weight in the weight array
};

// The taps of one destination column or row of the positive kernel scaler: `Count` entries from
// `Offset` of the position and weight arrays; Count is even for columns (a padding entry repeats the
// last position with weight 0).
struct TPositiveTapRun {
  std::int32_t Offset = 0;
  std::int32_t Count = 0;
};

// The separable kernel filter: a vertical pass over the source columns the row needs into 16-bit
// fixed-point values, then a horizontal pass; weights are 14-bit fixed point summing to exactly 1.
// A custom combine operation becomes opaque.
class TMultiThreadedKernelScaler : public TCustomMultiThreadedScaler {
 public:
  virtual void ScaleWithKernel(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                               const TRect& srcRect, const TCustomKernel& kernel, TDrawMode combineOp,
                               const TPixelCombineEvent& combineCallBack);
  void ScaleWithKernel(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                       const TRect& srcRect, const TCustomKernel& kernel, TDrawMode combineOp) {
    ScaleWithKernel(dst, dstRect, dstClip, src, srcRect, kernel, combineOp, {});
  }

  using TTaps = TKernelTaps;
  static constexpr int kWeightBits = 14;

 protected:
  void ScaleRow(int y, TColor32* out, void* work) override;
  bool IsSingleThreaded() override;
  std::size_t WorkBytes() const override;
  int RowsPerGrab() const override;

  int MinX = 0, MaxX = 0;  // the source columns a row needs

 private:
  static void ToFixedTaps(const TMappingTable& table, std::vector<TTaps>& taps, std::vector<std::int16_t>& weights);

  std::vector<TTaps> TapsX, TapsY;
  std::vector<std::int16_t> WeightsX, WeightsY;
  std::vector<std::int32_t> PairsX;  // WeightsX as (w[2k], w[2k + 1]) pairs for pmaddwd
  int MaxTapsY = 0;
  // The row passes, taken from the routine table once per operation.
  TKernelVerticalPass KernelVertical = nullptr;
  TKernelHorizontalPass KernelHorizontal = nullptr;
};

// The kernel scaler for kernels without negative weights (box, cosine, spline, linear): weights are
// Round(w x 256), each cluster's weights summing to exactly 256 so flat colours stay exact; a row adds
// the 16-bit products of channels and weights with unsigned saturation and shifts the sum right by 8,
// first per source column (vertically), then per destination column. Cheaper than the kernel scaler
// and slightly less exact: both shifts truncate, so results may lie up to a few steps below it.
//
// A custom combine operation without a combiner becomes opaque; with one it combines like blend, as
// in the nearest, linear and draft scalers.
class TMultiThreadedPositiveKernelScaler : public TMultiThreadedKernelScaler {
 public:
  using TMultiThreadedKernelScaler::ScaleWithKernel;
  void ScaleWithKernel(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                       const TRect& srcRect, const TCustomKernel& kernel, TDrawMode combineOp,
                       const TPixelCombineEvent& combineCallBack) override;

  using TTapRun = TPositiveTapRun;

 protected:
  void ScaleRow(int y, TColor32* out, void* work) override;
  std::size_t WorkBytes() const override;

 private:
  std::vector<TTapRun> RunsX, RunsY;
  std::vector<std::int32_t> PosX;       // byte offsets (column - MinX) x 8 into the column buffer
  std::vector<std::uint32_t> WeightsX;  // w | w << 16: the weight in both 16-bit halves
  std::vector<std::int32_t> PosY;       // pixel offsets of source rows (row x source width)
  std::vector<std::uint16_t> WeightsY;
  // The row passes, taken from the routine table once per operation.
  TPositiveVerticalPass PositiveVertical = nullptr;
  TPositiveHorizontalPass PositiveHorizontal = nullptr;
};

// Row passes of the kernel scaler, plain and SSE2; both give the same bytes. The scaler reaches them
// through the routine table (Blend.h).
namespace kernelrows {
// out[i] (4 int16 channels) = saturate16((sum_t w[t] * rows[t][x0 + i] + 128) >> 8) for i < count;
// `count` columns from x0. `rows` holds `taps` row pointers (even).
void VerticalPlain(const TColor32* const* rows, const std::int16_t* w, int taps, int x0, int count, std::int16_t* out);
void HorizontalPlain(const std::int16_t* buffer, const std::int32_t* pairs, const TKernelTaps* taps,
                     int minX, int count, TColor32* out);
#if defined(__SSE2__)
void VerticalSSE2(const TColor32* const* rows, const std::int16_t* w, int taps, int x0, int count, std::int16_t* out);
void HorizontalSSE2(const std::int16_t* buffer, const std::int32_t* pairs, const TKernelTaps* taps,
                    int minX, int count, TColor32* out);
#endif
}  // namespace kernelrows

// Row passes of the positive kernel scaler, plain and SSE2; both give the same bytes (the sums of
// non-negative products saturate to the same value in any order).
namespace positiverows {
// For `count` columns from x0: out[i] (4 uint16 channels) = min(65535, sum_t w[t] * src[rows[t] + x0 + i]) >> 8.
void VerticalPlain(const TColor32* src, const std::int32_t* rows, const std::uint16_t* w, int taps, int x0, int count,
                   std::uint16_t* out);
// For `count` destination columns: the channels of min(65535, sum_k w[k] * buffer column at byte
// offset pos[k]) >> 8 over each column's run.
void HorizontalPlain(const std::byte* buffer, const std::int32_t* pos, const std::uint32_t* w,
                     const TPositiveTapRun* runs, int count, TColor32* out);
#if defined(__SSE2__)
void VerticalSSE2(const TColor32* src, const std::int32_t* rows, const std::uint16_t* w, int taps, int x0, int count,
                  std::uint16_t* out);
void HorizontalSSE2(const std::byte* buffer, const std::int32_t* pos, const std::uint32_t* w,
                    const TPositiveTapRun* runs, int count, TColor32* out);
#endif
}  // namespace positiverows

// Row passes of the linear scaler, plain and SSE2; both give the same bytes. Per channel,
// Lerp(a, b, f) = (a x (256 - f) + b x f) >> 8 with f in 0 .. 255.
namespace linearrows {
// out[i] = Lerp(r0[i], r1[i], f) for i < count.
void VerticalPlain(const TColor32* r0, const TColor32* r1, std::uint32_t f, int count, TColor32* out);
// out[i] = Lerp(v[map[i] >> 8], v[(map[i] >> 8) + 1], map[i] & 255) for i < count; map[i] >= 0 and
// v holds the column after every one mapped.
void HorizontalPlain(const TColor32* v, const std::int32_t* map, int count, TColor32* out);
#if defined(__SSE2__)
void VerticalSSE2(const TColor32* r0, const TColor32* r1, std::uint32_t f, int count, TColor32* out);
void HorizontalSSE2(const TColor32* v, const std::int32_t* map, int count, TColor32* out);
#endif
}  // namespace linearrows

}  // namespace ost
