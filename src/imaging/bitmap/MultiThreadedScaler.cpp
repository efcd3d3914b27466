/*
 * Scales a source rectangle into a clipped destination rectangle row by row, on the calling thread
 * or over the worker pool, and stops with ECancelled when the thread's cancel flag is set. Setup
 * stores the geometry and chooses the combine routines. The mapping is built either by
 * PrepareMapping or, for the kernel scalers, by ScaleWithKernel from BuildMappingTable clusters.
 * RunRows then runs the job. For every row, DoRow has the variant's ScaleRow write straight into
 * the destination, or into scratch that is then combined. Nearest, linear, draft (block averages),
 * signed fixed-point kernels and positive 8-bit kernels differ only in their mapping and ScaleRow.
 * The plain row passes take the same arguments as the passes the scalers call through GPixel.
 */
#include "imaging/bitmap/MultiThreadedScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/bitmap/SSECalibration.h"
#include "imaging/bitmap/Resamplers.h"
#include "platform/CancelScope.h"
#include "platform/SysUtils.h"

namespace ost {

// True maps pixel edges onto each other (centres at +0.5). False maps the first and last pixel
// centres onto each other. Example, 4 source to 8 destination pixels: scale 2 with it and 7/3
// without.
bool FullEdge = true;

namespace {
inline std::int32_t RoundToInt(double v) { return static_cast<std::int32_t>(Round(v)); }

// 16-byte aligned view into a block of at least `bytes` + 16 bytes.
inline void* AlignUp(void* p) {
  // Rounds up to the next multiple of 16, for example 0x1003 to 0x1010, so the block needs up to
  // 15 spare bytes.
  auto a = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<void*>((a + 15) & ~std::uintptr_t{15});
}
}  // namespace

// --- mapping table ---

TMappingTable BuildMappingTable(int dstLo, int dstHi, int clipLo, int clipHi, int srcLo, int srcHi,
                                const TCustomKernel& kernel, int factor) {
  TMappingTable result;
  // An empty source range or clip gives an empty table, which the callers treat as nothing to
  // draw.
  if (srcHi == srcLo || clipHi <= clipLo) return result;
  // One cluster per clipped destination coordinate; index 0 is clipLo.
  result.resize(static_cast<std::size_t>(clipHi - clipLo));
  if (srcHi - srcLo == 1) {
    // factor scales every stored position. The vertical table of the positive kernel passes the
    // bitmap width, so its positions are pixel offsets of rows.
    for (auto& cluster : result) cluster.push_back({factor * srcLo, 1.0f});
    return result;
  }
  // Destination pixels per source pixel. With FullEdge, 100 source to 50 destination pixels gives
  // 0.5.
  double scale = FullEdge ? static_cast<double>(dstHi - dstLo) / (srcHi - srcLo)
                          : static_cast<double>(dstHi - dstLo - 1) / (srcHi - srcLo - 1);
  // Scale is 0 when the destination range is empty, or without FullEdge when it is one pixel wide.
  if (scale == 0) {
    // Every coordinate takes the middle of the source (not only the first, which would leave the
    // others without a source).
    for (auto& cluster : result) cluster.push_back({factor * ((srcLo + srcHi) / 2), 1.0f});
    return result;
  }
  double width = kernel.Width();
  for (int i = 0; i < clipHi - clipLo; ++i) {
    // Source coordinate of the destination pixel's centre. With FullEdge, srcLo 0, dstLo 0, clipLo
    // 0 and scale 0.5, i = 0 gives 0.5 and i = 1 gives 2.5.
    double center = FullEdge ? srcLo - 0.5 + (i + clipLo - dstLo + 0.5) / scale : srcLo + (i + clipLo - dstLo) / scale;
    TCluster& cluster = result[static_cast<std::size_t>(i)];
    // When shrinking, the kernel is stretched by 1 / scale, and its argument and weights are
    // scaled by scale. With width 2 and scale 0.5 the reach is 4, so centre 2.5 covers j = -2 ..
    // 7.
    double reach = scale >= 1 ? width : width / scale;
    double weightScale = scale >= 1 ? 1.0 : scale;
    auto first = static_cast<int>(std::floor(center - reach));
    auto last = static_cast<int>(std::ceil(center + reach));
    for (int j = first; j <= last; ++j) {
      double w = weightScale * kernel.Filter(static_cast<float>(weightScale * (center - j)));
      // Positions outside the source are clamped to its edge pixels, so edges repeat; duplicates
      // stay in the cluster. Zero weights are dropped.
      if (w != 0) cluster.push_back({factor * std::clamp(j, srcLo, srcHi - 1), static_cast<float>(w)});
    }
    // If every weight was zero, one entry at floor(center) takes weight 1. Unlike the filtered
    // entries, it is not clamped to srcLo .. srcHi - 1.
    if (cluster.empty()) {
      cluster.push_back({factor * static_cast<int>(std::floor(center)), 1.0f});
      continue;
    }
    float sum = 0;
    for (const auto& e : cluster) sum += e.Weight;
    // The weights are made to sum to 1 by adjusting the middle entry. Example: 0.3, 0.5 and 0.3
    // sum to 1.1, so the middle becomes 0.4.
    if (sum != 1.0f) cluster[(cluster.size() - 1) / 2].Weight -= sum - 1.0f;
  }
  return result;
}

// --- the common scaler ---

bool TCustomMultiThreadedScaler::Setup(const TBitmap32& src, TBitmap32& dst, const TRect& srcRect, const TRect& dstRect,
                                       const TRect& dstClip, TDrawMode drawMode) {
  if (srcRect.IsEmpty() || dstClip.IsEmpty()) return false;
  // The flag is read from the calling thread; if it is already set, nothing has been written yet
  // when the exception leaves.
  Cancel = ThreadCancelFlag();
  if (Cancelled()) throw ECancelled();
  Src = &src;
  Dst = &dst;
  SrcRect = srcRect;
  DstRect = dstRect;
  DstClip = dstClip;
  ClipWidth = dstClip.Width();
  ClipHeight = dstClip.Height();
  SrcWidth = srcRect.Width();
  SrcHeight = srcRect.Height();
  DstWidth = dstRect.Width();
  DstHeight = dstRect.Height();
  XOffset = dstClip.Left - dstRect.Left;
  SrcTopF = srcRect.Top;
  SrcBottomF = srcRect.Bottom - 1;
  // Workers advance this shared counter from one row above the clip to RowEnd.
  RowCounter.store(dstClip.Top - 1);
  RowEnd = dstClip.Bottom;
  SrcBits = src.Bits();
  // Rows are addressed as SrcBits + row * SrcStride, a stride counted in pixels.
  SrcStride = src.Width();
  if (ClipWidth <= 0) return false;

  Mode = drawMode;
  TColor32 alpha = src.MasterAlpha();
  // Every non-opaque mode combines, with the line routines of the source's combine mode.
  // dmTransparent is handled on its own in DoRow.
  if (drawMode != dmOpaque) {
    NeedsCombine = true;
    LineRoutine = GPixel.BlendLineOf[src.CombineMode()];
    LineRoutineEx = GPixel.BlendLineExOf[src.CombineMode()];
  } else {
    // Opaque drawing writes straight into the destination unless the master alpha is below 255. A
    // null LineRoutine sends DoRow to CombineLine with the alpha.
    NeedsCombine = alpha <= 254;
    LineRoutine = nullptr;
    LineRoutineEx = GPixel.CombineLine;
  }
  return true;
}

void TCustomMultiThreadedScaler::Scale(const TBitmap32& src, TBitmap32& dst, const TRect& srcRect, const TRect& dstRect,
                                       const TRect& dstClip, TDrawMode drawMode) {
  // Order matters: Setup fills the geometry that PrepareMapping reads, and both come before
  // RunRows. The kernel scalers call Setup and RunRows themselves, around their own tables.
  if (!Setup(src, dst, srcRect, dstRect, dstClip, drawMode)) return;
  PrepareMapping();
  RunRows();
}

void TCustomMultiThreadedScaler::RunRows() {
  // Rows finished before a cancellation stay written; the cancellation is raised once Run has
  // returned.
  Run(IsSingleThreaded());
  if (Cancelled()) throw ECancelled();
}

// Column positions are kept inside the source rectangle (not merely inside the bitmap), so a drawn
// part of a picture never shows the pixels beside it.
void TCustomMultiThreadedScaler::PrepareMapping() {
  // Column positions are held in 1/256 pixel. Example, FullEdge with Left 0, width 4 and DstWidth
  // 8: ScaleX is 0.5. i = 1 gives 0.25, or 64; i = 0 gives -0.25, clamped to 0; i = 7 gives 3.25,
  // clamped to 768.
  if (FullEdge) {
    // max(…, 1) keeps an empty or one-pixel destination from dividing by zero.
    ScaleX = static_cast<double>(SrcWidth) / std::max(DstWidth, 1);
    ScaleY = static_cast<double>(SrcHeight) / std::max(DstHeight, 1);
    CenterOffset = 0.5;
  } else {
    ScaleX = static_cast<double>(SrcWidth - 1) / std::max(DstWidth - 1, 1);
    ScaleY = static_cast<double>(SrcHeight - 1) / std::max(DstHeight - 1, 1);
    CenterOffset = 0;
  }
  ColumnMap.resize(static_cast<std::size_t>(ClipWidth));
  for (int i = 0; i < ClipWidth; ++i) {
    double pos = SrcRect.Left - CenterOffset + (CenterOffset + i + XOffset) * ScaleX;
    ColumnMap[static_cast<std::size_t>(i)] = std::clamp(RoundToInt(pos * 256), SrcRect.Left * 256, (SrcRect.Right - 1) * 256);
  }
}

std::int32_t TCustomMultiThreadedScaler::RowPos(int y) const {
  // The same mapping as the columns, in 1/256 pixel and held between the top and bottom source
  // rows.
  double pos = (y - DstRect.Top + CenterOffset) * ScaleY + SrcTopF - CenterOffset;
  return RoundToInt(std::clamp(pos, SrcTopF, SrcBottomF) * 256);
}

const TColor32* TCustomMultiThreadedScaler::GetSourceRow(int y) const {
  double pos = (y - DstRect.Top + CenterOffset) * ScaleY + SrcTopF - CenterOffset;
  // Rounds to the nearest whole source row.
  auto row = static_cast<int>(Round(std::clamp(pos, SrcTopF, SrcBottomF)));
  return SrcBits + static_cast<std::ptrdiff_t>(row) * SrcStride;
}

void TCustomMultiThreadedScaler::DoRow(int y, void* scratch) {
  TColor32* dstRow = Dst->ScanLine(y) + DstClip.Left;
  auto* pixels = static_cast<TColor32*>(scratch);
  // Scratch layout: ClipWidth pixels rounded up to 16 bytes, then the variant's work area. For
  // example, 5 pixels take 32 bytes.
  void* work = static_cast<std::byte*>(scratch) + ((static_cast<std::size_t>(ClipWidth) * 4 + 15) & ~std::size_t{15});
  // Without combining, ScaleRow writes straight into the destination row.
  if (!NeedsCombine) {
    ScaleRow(y, dstRow, work);
    return;
  }
  ScaleRow(y, pixels, work);
  TColor32 alpha = Src->MasterAlpha();
  // Pixels equal to the source's outer colour leave the destination unchanged.
  if (Mode == dmTransparent) {
    TColor32 outer = Src->OuterColor();
    for (int i = 0; i < ClipWidth; ++i)
      if (pixels[i] != outer) dstRow[i] = pixels[i];
  } else if (alpha >= 255 && LineRoutine) {
    LineRoutine(pixels, dstRow, ClipWidth);
  } else {
    LineRoutineEx(pixels, dstRow, ClipWidth, alpha);
  }
}

void TCustomMultiThreadedScaler::ExecuteDirect() {
  std::size_t bytes = ((static_cast<std::size_t>(ClipWidth) * 4 + 15) & ~std::size_t{15}) + WorkBytes();
  // 32 spare bytes cover the up to 15 bytes that AlignUp skips.
  auto raw = std::make_unique<std::byte[]>(bytes + 32);
  void* scratch = AlignUp(raw.get());
  // Cancellation is checked before each row.
  for (int y = DstClip.Top; y < DstClip.Bottom && !Cancelled(); ++y) DoRow(y, scratch);
}

void TCustomMultiThreadedScaler::StartWorker(TWorkThread& worker) {
  worker.Job = this;
  worker.StartEvent.Set();
}

void TCustomMultiThreadedScaler::ExecuteWorker(TWorkThread& worker) {
  std::size_t bytes = ((static_cast<std::size_t>(ClipWidth) * 4 + 15) & ~std::size_t{15}) + WorkBytes();
  // 16 bytes more than the layout itself needs.
  worker.EnsureScratch(static_cast<std::uint32_t>(bytes + 16));
  // The largest band a worker may take; the base class value is not shown here, and the kernel
  // scaler overrides it.
  int band = RowsPerGrab();
  int workers = static_cast<int>(Workers.size());
  int first, last;
  for (;;) {
    // Bands shrink towards the end, so a worker that was held up does not keep the others waiting.
    int remaining = RowEnd - RowCounter.load(std::memory_order_relaxed) - 1;
    // A band is the remaining rows over twice the number of workers, held to 1 .. band. Example, 4
    // workers and band 8: 900 rows left give 112, cut to 8, while 20 rows left give 2. The relaxed
    // read is only an estimate; NextRows hands out the actual rows.
    int count = std::clamp(remaining / std::max(1, 2 * workers), 1, band);
    // NextRows hands out the half-open range [first, last) from the shared counter.
    if (Cancelled() || !NextRows(RowCounter, RowEnd, count, first, last)) break;
    for (int y = first; y < last; ++y) DoRow(y, worker.Scratch);
  }
}

// --- nearest ---

void TMultiThreadedNearestScaler::PrepareMapping() {
  // Without a centre offset, pixel i maps to (i + XOffset) * ScaleX. With 4 source to 8
  // destination pixels, i = 3 gives 1.5, or 384, which ScaleRow truncates to column 1.
  ScaleX = static_cast<double>(SrcWidth) / std::max(DstWidth, 1);
  ScaleY = static_cast<double>(SrcHeight) / std::max(DstHeight, 1);
  CenterOffset = 0;
  ColumnMap.resize(static_cast<std::size_t>(ClipWidth));
  for (int i = 0; i < ClipWidth; ++i) {
    double pos = (i + XOffset) * ScaleX + SrcRect.Left;
    ColumnMap[static_cast<std::size_t>(i)] = std::clamp(RoundToInt(pos * 256), SrcRect.Left * 256, (SrcRect.Right - 1) * 256);
  }
}

const TColor32* TMultiThreadedNearestScaler::GetSourceRow(int y) const {
  double pos = (y - DstRect.Top) * ScaleY + SrcTopF;
  // Truncation takes the source row the destination row starts in.
  auto row = static_cast<int>(std::clamp(pos, SrcTopF, SrcBottomF));
  return SrcBits + static_cast<std::ptrdiff_t>(row) * SrcStride;
}

void TMultiThreadedNearestScaler::ScaleRow(int y, TColor32* out, void*) {
  const TColor32* row = GetSourceRow(y);
  const std::int32_t* map = ColumnMap.data();
  int i = 0;
  for (; i + 4 <= ClipWidth; i += 4) {
    out[i] = row[map[i] >> 8];
    out[i + 1] = row[map[i + 1] >> 8];
    out[i + 2] = row[map[i + 2] >> 8];
    out[i + 3] = row[map[i + 3] >> 8];
  }
  for (; i < ClipWidth; ++i) out[i] = row[map[i] >> 8];
}

bool TMultiThreadedNearestScaler::IsSingleThreaded() {
  return !SplitScaleNearest(*Src, ClipWidth, ClipHeight);
}

// --- linear ---

void TMultiThreadedLinearScaler::PrepareMapping() {
  // After the common mapping, the range of whole source columns used is found, so the vertical
  // pass only blends those.
  TCustomMultiThreadedScaler::PrepareMapping();
  int first = ColumnMap.front() >> 8, last = first;
  for (std::int32_t m : ColumnMap) {
    first = std::min(first, m >> 8);
    last = std::max(last, m >> 8);
  }
  FirstX = first;
  // One column more than the range, for the right neighbour that the horizontal pass reads.
  Columns = last - first + 2;
  LocalMap.resize(ColumnMap.size());
  // Positions relative to FirstX: 832 with FirstX 2 becomes 320, that is column 1 of v with
  // fraction 64.
  for (std::size_t i = 0; i < ColumnMap.size(); ++i) LocalMap[i] = ColumnMap[i] - first * 256;
  LinearVertical = GPixel.LinearVertical;
  LinearHorizontal = GPixel.LinearHorizontal;
}

std::size_t TMultiThreadedLinearScaler::WorkBytes() const { return static_cast<std::size_t>(Columns) * 4 + 16; }

void TMultiThreadedLinearScaler::ScaleRow(int y, TColor32* out, void* work) {
  std::int32_t p = RowPos(y);
  // At the bottom both rows are the last one. RowPos already holds the position at that row, so fy
  // is 0 there.
  int row0 = std::min(p >> 8, SrcRect.Bottom - 1);
  int row1 = std::min((p >> 8) + 1, SrcRect.Bottom - 1);
  auto fy = static_cast<std::uint32_t>(p & 255);
  const TColor32* r0 = SrcBits + static_cast<std::ptrdiff_t>(row0) * SrcStride + FirstX;
  const TColor32* r1 = SrcBits + static_cast<std::ptrdiff_t>(row1) * SrcStride + FirstX;
  auto* v = static_cast<TColor32*>(work);
  // The right neighbour of the last mapped column may lie outside the source rectangle: it is only
  // ever weighted 0 (a column at the rectangle's right edge maps without a fraction), so it repeats
  // its left neighbour instead of being read.
  int inside = std::min(Columns, SrcRect.Right - FirstX);
  // v gets the rows blended by fy for the columns from FirstX that lie inside the source
  // rectangle.
  LinearVertical(r0, r1, fy, inside, v);
  if (inside < Columns) v[Columns - 1] = v[Columns - 2];
  // Each output pixel blends v at map >> 8 and its right neighbour by map & 255.
  LinearHorizontal(v, LocalMap.data(), ClipWidth, out);
}

bool TMultiThreadedLinearScaler::IsSingleThreaded() { return !SplitScaleLinear(*Src, ClipWidth, ClipHeight); }

// --- draft ---

void TMultiThreadedDraftScaler::PrepareMapping() {
  ScaleX = static_cast<double>(SrcWidth) / std::max(DstWidth, 1);
  ScaleY = static_cast<double>(SrcHeight) / std::max(DstHeight, 1);
  CenterOffset = 0;
  // One entry more than the columns: the entry after a column tells where its block ends.
  ColumnMap.resize(static_cast<std::size_t>(ClipWidth) + 1);
  // The end entries reach the right edge itself, which is why the clamp goes up to Right * 256
  // rather than Right - 1. Example, 8 source to 2 destination pixels: 0, 1024 and 2048 give blocks
  // of columns 0 .. 3 and 4 .. 7.
  for (int i = 0; i <= ClipWidth; ++i) {
    double pos = (i + XOffset) * ScaleX + SrcRect.Left;
    ColumnMap[static_cast<std::size_t>(i)] = std::clamp(RoundToInt(pos * 256), SrcRect.Left * 256, SrcRect.Right * 256);
  }
}

void TMultiThreadedDraftScaler::ScaleRow(int y, TColor32* out, void*) {
  int top = RowPos(y) >> 8;
  // Each block spans at least one source row and stops at the rectangle's bottom. Example: ScaleY
  // 4 at the first row gives rows 0 .. 3.
  int bottom = std::max(RowPos(y + 1) >> 8, top + 1);
  int rows = std::min(bottom, SrcRect.Bottom) - top;
  const TColor32* row = SrcBits + static_cast<std::ptrdiff_t>(top) * SrcStride;
  TBlockAverage average = GPixel.BlockAverage;
  int start = ColumnMap[0] >> 8;
  for (int i = 0; i < ClipWidth; ++i) {
    int end = ColumnMap[static_cast<std::size_t>(i) + 1] >> 8;
    // Averages the block of end - start columns by rows rows, starting at the block's first
    // column.
    out[i] = average(end - start, rows, row + start, SrcStride);
    start = end;
  }
}

bool TMultiThreadedDraftScaler::IsSingleThreaded() {
  // An empty destination size runs directly, which also keeps the divisions below away from zero.
  if (DstWidth <= 0 || DstHeight <= 0) return true;
  // Judged by the source area the clip covers. Example: source 1000, destination 250 and clip 100
  // give 400 source columns.
  return !SplitScaleDraft(*Src, RoundToInt(static_cast<double>(SrcWidth) / DstWidth * ClipWidth),
                          RoundToInt(static_cast<double>(SrcHeight) / DstHeight * ClipHeight), ClipHeight, ClipWidth);
}

// --- kernel ---

void TMultiThreadedKernelScaler::ToFixedTaps(const TMappingTable& table, std::vector<TTaps>& taps,
                                             std::vector<std::int16_t>& weights) {
  // Weights are fixed point, with one standing for 1.0.
  constexpr int one = 1 << kWeightBits;
  taps.resize(table.size());
  weights.clear();
  std::vector<double> dense;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TCluster& cluster = table[i];
    int first = cluster.front().Pos, last = cluster.front().Pos;
    for (const auto& e : cluster) {
      first = std::min(first, e.Pos);
      last = std::max(last, e.Pos);
    }
    // Clamped positions repeat at the edges and zero weights leave gaps: the taps become one dense
    // run with the weights of equal positions added.
    dense.assign(static_cast<std::size_t>(last - first + 1), 0.0);
    // Example: positions 0, 0, 1 and 2 with weights 0.2, 0.1, 0.4 and 0.3 give the dense run 0.3,
    // 0.4, 0.3.
    for (const auto& e : cluster) dense[static_cast<std::size_t>(e.Pos - first)] += e.Weight;
    int count = static_cast<int>(dense.size());
    // Counts are rounded up to even, because the horizontal pass reads weights in pairs: 3 taps
    // become 4, the last with weight 0. Every run therefore starts at an even offset.
    int padded = (count + 1) & ~1;
    TTaps& t = taps[i];
    t.First = first;
    t.Count = padded;
    t.Offset = static_cast<std::int32_t>(weights.size());
    int sum = 0, largest = 0;
    for (int k = 0; k < count; ++k) {
      // Rounded to fixed point and held within int16.
      auto w = static_cast<std::int16_t>(std::clamp<std::int64_t>(Round(dense[static_cast<std::size_t>(k)] * one), -32768, 32767));
      weights.push_back(w);
      sum += w;
      // Largest by magnitude; among equal magnitudes the first is kept.
      if (std::abs(w) > std::abs(weights[static_cast<std::size_t>(t.Offset + largest)])) largest = k;
    }
    // Rounding must not change the brightness: the largest weight takes the remainder.
    weights[static_cast<std::size_t>(t.Offset + largest)] =
        static_cast<std::int16_t>(weights[static_cast<std::size_t>(t.Offset + largest)] + (one - sum));
    if (padded > count) weights.push_back(0);
  }
}

void TMultiThreadedKernelScaler::ScaleWithKernel(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip,
                                                 const TBitmap32& src, const TRect& srcRect, const TCustomKernel& kernel,
                                                 TDrawMode combineOp, const TPixelCombineEvent&) {
  // dmCustom draws as opaque; this scaler does not use the combine callback.
  if (combineOp == dmCustom) combineOp = dmOpaque;
  // Blending at master alpha 0 leaves the destination as it was.
  if (combineOp == dmBlend && src.MasterAlpha() == 0) return;
  if (!Setup(src, dst, srcRect, dstRect, dstClip, combineOp)) return;
  TMappingTable tableX =
      BuildMappingTable(dstRect.Left, dstRect.Right, dstClip.Left, dstClip.Right, srcRect.Left, srcRect.Right, kernel);
  TMappingTable tableY =
      BuildMappingTable(dstRect.Top, dstRect.Bottom, dstClip.Top, dstClip.Bottom, srcRect.Top, srcRect.Bottom, kernel);
  if (tableX.empty() || tableY.empty()) return;
  ToFixedTaps(tableX, TapsX, WeightsX);
  ToFixedTaps(tableY, TapsY, WeightsY);
  // MinX .. MaxX is the range of source columns the taps touch, padding taps included.
  MinX = TapsX.front().First;
  MaxX = MinX;
  for (const auto& t : TapsX) {
    MinX = std::min(MinX, t.First);
    MaxX = std::max(MaxX, t.First + t.Count - 1);
  }
  // The vertical pass never reads past the rectangle's last column. Taps beyond it read the zeroed
  // columns after the buffer.
  MaxX = std::min(MaxX, srcRect.Right - 1);
  MaxTapsY = 0;
  for (const auto& t : TapsY) MaxTapsY = std::max(MaxTapsY, t.Count);
  // Two int16 weights per int32, the first in the low half. Because offsets are even,
  // HorizontalPlain finds a run's pairs at Offset / 2.
  PairsX.resize(WeightsX.size() / 2);
  for (std::size_t k = 0; k < PairsX.size(); ++k)
    PairsX[k] = static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(WeightsX[2 * k + 1])) << 16) |
                                          static_cast<std::uint16_t>(WeightsX[2 * k]));
  KernelVertical = GPixel.KernelVertical;
  KernelHorizontal = GPixel.KernelHorizontal;
  RunRows();
}

std::size_t TMultiThreadedKernelScaler::WorkBytes() const {
  // The row pointers, then 4 int16 channels per source column plus the padding columns of the
  // horizontal pass.
  std::size_t pointers = (static_cast<std::size_t>(MaxTapsY) * sizeof(void*) + 15) & ~std::size_t{15};
  // 8 bytes per column, which is 4 int16 channels. The 2 extra columns are the ones zeroed after
  // each vertical pass.
  return pointers + (static_cast<std::size_t>(MaxX - MinX + 1) + 2) * 8;
}

void TMultiThreadedKernelScaler::ScaleRow(int y, TColor32* out, void* work) {
  // The taps of destination row y, indexed from the clip's top.
  const TTaps& ty = TapsY[static_cast<std::size_t>(y - DstClip.Top)];
  auto** rows = static_cast<const TColor32**>(work);
  std::size_t pointers = (static_cast<std::size_t>(MaxTapsY) * sizeof(void*) + 15) & ~std::size_t{15};
  auto* buffer = reinterpret_cast<std::int16_t*>(static_cast<std::byte*>(work) + pointers);
  for (int t = 0; t < ty.Count; ++t) {
    // Rows are clamped to the source rectangle.
    int row = std::clamp(ty.First + t, SrcRect.Top, SrcRect.Bottom - 1);
    rows[t] = SrcBits + static_cast<std::ptrdiff_t>(row) * SrcStride;
  }
  int columns = MaxX - MinX + 1;
  const std::int16_t* wy = WeightsY.data() + ty.Offset;
  const std::int32_t* pairs = PairsX.data();
  KernelVertical(rows, wy, ty.Count, MinX, columns, buffer);
  // Zeroes the 16 bytes, two columns, that padding taps may read.
  std::memset(buffer + static_cast<std::size_t>(columns) * 4, 0, 16);
  KernelHorizontal(buffer, pairs, TapsX.data(), MinX, ClipWidth, out);
}

int TMultiThreadedKernelScaler::RowsPerGrab() const {
  // Neighbouring rows read mostly the same source rows: a worker that takes a few in a row finds
  // them in its own cache. Small enough that every worker still gets several bands.
  int workers = std::max(1, GetProcessorCount());
  // Example: 1000 rows with 8 processors give 1000 / 64 = 15, held to 8.
  return std::clamp(ClipHeight / (workers * 8), 1, 8);
}

bool TMultiThreadedKernelScaler::IsSingleThreaded() {
  if (DstWidth <= 0 || DstHeight <= 0) return true;
  return !SplitScaleKernel(*Src, RoundToInt(static_cast<double>(SrcWidth) / DstWidth * ClipWidth),
                           RoundToInt(static_cast<double>(SrcHeight) / DstHeight * ClipHeight), ClipHeight, ClipWidth);
}

// --- positive kernel ---

namespace {
// Round(w x 256) for every weight of a cluster, made to sum to exactly 256 so that flat colours stay
// exact: the remainder of the rounding goes to the largest weights, each kept within 0 .. 256.
void ToWeights256(const TCluster& cluster, std::vector<int>& weights) {
  weights.clear();
  int sum = 0;
  for (const auto& e : cluster) {
    // Negative weights become 0 here, so every weight lies in 0 .. 256.
    int w = std::clamp(static_cast<int>(Round(static_cast<double>(e.Weight) * 256)), 0, 256);
    weights.push_back(w);
    sum += w;
  }
  // Example: three weights of 0.333 round to 85 each, a sum of 255. The missing 1 goes to the
  // first, giving 86, 85, 85.
  int rest = 256 - sum;
  if (rest == 0) return;
  std::vector<std::size_t> order(weights.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
  for (std::size_t i : order) {
    // Each step is limited so the weight stays within 0 .. 256. The stable sort keeps the earlier
    // index first on ties.
    int step = rest > 0 ? std::min(rest, 256 - weights[i]) : std::max(rest, -weights[i]);
    weights[i] += step;
    rest -= step;
    if (rest == 0) break;
  }
}
}  // namespace

void TMultiThreadedPositiveKernelScaler::ScaleWithKernel(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip,
                                                         const TBitmap32& src, const TRect& srcRect,
                                                         const TCustomKernel& kernel, TDrawMode combineOp,
                                                         const TPixelCombineEvent& combineCallBack) {
  // With a callback, dmCustom stays, and Setup then combines with the blend routines of the
  // source's combine mode.
  if (combineOp == dmCustom && !combineCallBack) combineOp = dmOpaque;
  if (combineOp == dmBlend && src.MasterAlpha() == 0) return;
  if (!Setup(src, dst, srcRect, dstRect, dstClip, combineOp)) return;
  int width = src.Width();
  TMappingTable tableX =
      BuildMappingTable(dstRect.Left, dstRect.Right, dstClip.Left, dstClip.Right, srcRect.Left, srcRect.Right, kernel);
  // Vertical positions come out as row * width.
  TMappingTable tableY = BuildMappingTable(dstRect.Top, dstRect.Bottom, dstClip.Top, dstClip.Bottom, srcRect.Top,
                                           srcRect.Bottom, kernel, width);
  if (tableX.empty() || tableY.empty()) return;

  // Positions stay inside the source rectangle, whatever the table's fall-backs chose.
  auto column = [&](const TMapEntry& e) { return std::clamp(e.Pos, srcRect.Left, srcRect.Right - 1); };
  MinX = column(tableX.front().front());
  MaxX = MinX;
  for (const auto& cluster : tableX)
    for (const auto& e : cluster) {
      MinX = std::min(MinX, column(e));
      MaxX = std::max(MaxX, column(e));
    }

  std::vector<int> weights;
  RunsX.resize(tableX.size());
  PosX.clear();
  WeightsX.clear();
  for (std::size_t i = 0; i < tableX.size(); ++i) {
    const TCluster& cluster = tableX[i];
    ToWeights256(cluster, weights);
    RunsX[i].Offset = static_cast<std::int32_t>(PosX.size());
    for (std::size_t k = 0; k < cluster.size(); ++k) {
      // Byte offsets into the vertical buffer, 8 bytes per column: column MinX + 3 becomes 24.
      PosX.push_back((column(cluster[k]) - MinX) * 8);
      auto w = static_cast<std::uint32_t>(weights[k]);
      // The weight is repeated in both 16-bit halves.
      WeightsX.push_back(w | w << 16);
    }
    // An odd cluster gets a repeat of its last position with weight 0, so every horizontal run has
    // an even count.
    if (cluster.size() % 2 != 0) {
      PosX.push_back(PosX.back());
      WeightsX.push_back(0);
    }
    RunsX[i].Count = static_cast<std::int32_t>(PosX.size()) - RunsX[i].Offset;
  }

  RunsY.resize(tableY.size());
  PosY.clear();
  WeightsY.clear();
  for (std::size_t i = 0; i < tableY.size(); ++i) {
    const TCluster& cluster = tableY[i];
    ToWeights256(cluster, weights);
    RunsY[i].Offset = static_cast<std::int32_t>(PosY.size());
    RunsY[i].Count = static_cast<std::int32_t>(cluster.size());
    for (std::size_t k = 0; k < cluster.size(); ++k) {
      // The position is divided back into a row, clamped to the rectangle and stored again as a
      // pixel offset.
      int row = std::clamp(cluster[k].Pos / width, srcRect.Top, srcRect.Bottom - 1);
      PosY.push_back(row * width);
      WeightsY.push_back(static_cast<std::uint16_t>(weights[k]));
    }
  }
  PositiveVertical = GPixel.PositiveVertical;
  PositiveHorizontal = GPixel.PositiveHorizontal;
  RunRows();
}

std::size_t TMultiThreadedPositiveKernelScaler::WorkBytes() const {
  // Four 16-bit channels per source column.
  return (static_cast<std::size_t>(MaxX - MinX + 1) + 2) * 8;
}

void TMultiThreadedPositiveKernelScaler::ScaleRow(int y, TColor32* out, void* work) {
  const TTapRun& ry = RunsY[static_cast<std::size_t>(y - DstClip.Top)];
  auto* buffer = static_cast<std::uint16_t*>(work);
  int columns = MaxX - MinX + 1;
  const std::int32_t* rows = PosY.data() + ry.Offset;
  const std::uint16_t* wy = WeightsY.data() + ry.Offset;
  const auto* bytes = static_cast<const std::byte*>(work);
  // Writes four 16-bit channels per column from MinX. The horizontal pass then reads the same work
  // area as bytes at the PosX offsets.
  PositiveVertical(SrcBits, rows, wy, ry.Count, MinX, columns, buffer);
  PositiveHorizontal(bytes, PosX.data(), WeightsX.data(), RunsX.data(), ClipWidth, out);
}

// --- plain row passes ---

namespace kernelrows {

// For each column x0 + i, a weighted sum of the tap rows per channel, with channel 0 the low byte.
// It is scaled down by 256 with rounding and held within int16.
void VerticalPlain(const TColor32* const* rows, const std::int16_t* w, int taps, int x0, int count, std::int16_t* out) {
  for (int i = 0; i < count; ++i) {
    std::int32_t acc[4] = {0, 0, 0, 0};
    for (int t = 0; t < taps; ++t) {
      TColor32 c = rows[t][x0 + i];
      std::int32_t wt = w[t];
      acc[0] += wt * static_cast<std::int32_t>(c & 0xFF);
      acc[1] += wt * static_cast<std::int32_t>((c >> 8) & 0xFF);
      acc[2] += wt * static_cast<std::int32_t>((c >> 16) & 0xFF);
      acc[3] += wt * static_cast<std::int32_t>(c >> 24);
    }
    for (int ch = 0; ch < 4; ++ch)
      out[i * 4 + ch] = static_cast<std::int16_t>(std::clamp((acc[ch] + 128) >> 8, -32768, 32767));
  }
}

void HorizontalPlain(const std::int16_t* buffer, const std::int32_t* pairs, const TKernelTaps* taps,
                     int minX, int count, TColor32* out) {
  for (int i = 0; i < count; ++i) {
    const auto& t = taps[i];
    const std::int16_t* p = buffer + static_cast<std::ptrdiff_t>(t.First - minX) * 4;
    // Run offsets are even, so a run's weight pairs start at Offset / 2.
    const std::int32_t* wp = pairs + t.Offset / 2;
    std::int32_t acc[4] = {0, 0, 0, 0};
    for (int k = 0; k < t.Count; k += 2) {
      std::int32_t pair = wp[k / 2];
      auto w0 = static_cast<std::int16_t>(pair & 0xFFFF), w1 = static_cast<std::int16_t>(static_cast<std::uint32_t>(pair) >> 16);
      // Each pair weights two neighbouring columns of 4 channels.
      for (int ch = 0; ch < 4; ++ch) acc[ch] += w0 * p[k * 4 + ch] + w1 * p[(k + 1) * 4 + ch];
    }
    TColor32 result = 0;
    for (int ch = 0; ch < 4; ++ch) {
      // Scaled down by 2^20 with rounding and held within 0 .. 255.
      std::int32_t v = std::clamp((acc[ch] + (1 << 19)) >> 20, 0, 255);
      result |= static_cast<TColor32>(v) << (8 * ch);
    }
    out[i] = result;
  }
}

}  // namespace kernelrows

namespace positiverows {

void VerticalPlain(const TColor32* src, const std::int32_t* rows, const std::uint16_t* w, int taps, int x0, int count,
                   std::uint16_t* out) {
  for (int i = 0; i < count; ++i) {
    std::uint32_t acc[4] = {0, 0, 0, 0};
    for (int t = 0; t < taps; ++t) {
      TColor32 c = src[rows[t] + x0 + i];
      std::uint32_t wt = w[t];
      // Weights sum to 256, so a channel reaches at most 255 × 256 = 65280; the 65535 limit caps
      // anything above. Example: a flat 200 gives 51200, or 200 after the shift.
      for (int ch = 0; ch < 4; ++ch) acc[ch] = std::min(acc[ch] + wt * ((c >> (8 * ch)) & 0xFF), 65535u);
    }
    for (int ch = 0; ch < 4; ++ch) out[i * 4 + ch] = static_cast<std::uint16_t>(acc[ch] >> 8);
  }
}

void HorizontalPlain(const std::byte* buffer, const std::int32_t* pos, const std::uint32_t* w,
                     const TPositiveTapRun* runs, int count, TColor32* out) {
  for (int i = 0; i < count; ++i) {
    const auto& run = runs[i];
    std::uint32_t acc[4] = {0, 0, 0, 0};
    for (int k = run.Offset; k < run.Offset + run.Count; ++k) {
      std::uint16_t channels[4];
      // pos holds byte offsets, so the four channels are copied out rather than read through a
      // typed pointer.
      std::memcpy(channels, buffer + pos[k], sizeof channels);
      // The low half of the repeated weight.
      std::uint32_t wk = w[k] & 0xFFFF;
      for (int ch = 0; ch < 4; ++ch) acc[ch] = std::min(acc[ch] + wk * channels[ch], 65535u);
    }
    TColor32 result = 0;
    for (int ch = 0; ch < 4; ++ch) result |= (acc[ch] >> 8) << (8 * ch);
    out[i] = result;
  }
}

}  // namespace positiverows

namespace linearrows {

namespace {
// Per channel (a x (256 - f) + b x f) >> 8, two channels at a time.
inline TColor32 Lerp(TColor32 a, TColor32 b, std::uint32_t f) {
  std::uint32_t nf = 256 - f;
  // Red and blue sit in separate 16-bit lanes, and each product is at most 255 × 256, so the lanes
  // do not mix. Example: a 0, b 200 and f 64 give 50.
  TColor32 rb = (((a & 0x00FF00FFu) * nf + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  // Alpha and green are shifted down first. Their results land in the high byte of each lane, and
  // the mask keeps exactly that byte.
  TColor32 ag = (((a >> 8) & 0x00FF00FFu) * nf + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}
}  // namespace

void VerticalPlain(const TColor32* r0, const TColor32* r1, std::uint32_t f, int count, TColor32* out) {
  for (int i = 0; i < count; ++i) out[i] = Lerp(r0[i], r1[i], f);
}

void HorizontalPlain(const TColor32* v, const std::int32_t* map, int count, TColor32* out) {
  for (int i = 0; i < count; ++i) {
    // Reads the entry and its right neighbour, which is why the linear scaler's buffer holds one
    // column more than its range.
    const TColor32* p = v + (map[i] >> 8);
    out[i] = Lerp(p[0], p[1], static_cast<std::uint32_t>(map[i] & 255));
  }
}

}  // namespace linearrows

}  // namespace ost
