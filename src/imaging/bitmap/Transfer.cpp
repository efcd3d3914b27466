/*
 * Copies one bitmap onto another, with or without scaling, after checking and clipping the
 * rectangles. BlockTransfer and StretchTransfer validate both bitmaps and the coordinates and clip
 * to the destination. Equal-size work then goes to BlendBlock, which dispatches on the draw mode;
 * StretchTransfer hands other sizes to the resampler. The Stretch and Resample entry points clip
 * through PrepareStretch and pick a multi-threaded scaler. The public transfers report the
 * requested destination area through Changed even in measuring mode, where nothing is drawn.
 */
#include "imaging/bitmap/Transfer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "imaging/bitmap/MultiThreadedBlender.h"
#include "imaging/bitmap/MultiThreadedScaler.h"
#include "imaging/bitmap/Resamplers.h"

namespace ost {

namespace {
TRect OffsetRect(const TRect& r, int dx, int dy) { return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

// Coordinates beyond this cannot reach a bitmap (sides are at most 65,535) and would overflow the
// rectangle arithmetic.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 30;
bool Reasonable(std::int64_t v) { return v > -kCoordinateLimit && v < kCoordinateLimit; }
bool Reasonable(const TRect& r) { return Reasonable(r.Left) && Reasonable(r.Top) && Reasonable(r.Right) && Reasonable(r.Bottom); }
}  // namespace

void CheckBitmaps(const TBitmap32* dst, const TBitmap32* src) {
  if (!dst) throw EBitmapException("Destination bitmap is nil");
  if (!src) throw EBitmapException("Source bitmap is nil");
}

bool CheckSrcRect(const TBitmap32& src, const TRect& srcRect) {
  // An empty rectangle returns false before the bounds test, so an empty rectangle outside the
  // source never throws.
  if (srcRect.IsEmpty()) return false;
  if (srcRect.Left >= 0 && srcRect.Top >= 0 && srcRect.Right <= src.Width() && srcRect.Bottom <= src.Height()) return true;
  throw ESrcInvalidException("Source rectangle is invalid");
}

void BlendBlock(TBitmap32& dst, const TRect& dstRect, const TBitmap32& src, int srcX, int srcY, TDrawMode combineOp,
                const TPixelCombineEvent& combineCallBack) {
  int w = dstRect.Width(), h = dstRect.Height();
  if (w <= 0 || h <= 0) return;
  const TColor32* s = src.PixelPtr(srcX, srcY);
  TColor32* d = dst.PixelPtr(dstRect.Left, dstRect.Top);
  // Strides are counted in pixels, not bytes, since the row offsets below are applied to TColor32
  // pointers.
  int ss = src.Width(), ds = dst.Width();
  TColor32 alpha = src.MasterAlpha();
  switch (combineOp) {
    case dmOpaque:
      // Partial master alpha blends the rows with CombineLine at that alpha. Full alpha copies
      // each row with memmove, which stays correct if source and destination are the same bitmap
      // and overlap.
      if (alpha < 255) {
        TMultiThreadedBlender blender;
        blender.BlendLines(s, d, w, h, ss, ds, nullptr, GPixel.CombineLine, alpha);
      } else {
        for (int y = 0; y < h; ++y)
          std::memmove(d + static_cast<std::ptrdiff_t>(y) * ds, s + static_cast<std::ptrdiff_t>(y) * ss, static_cast<std::size_t>(w) * 4);
      }
      break;
    case dmBlend: {
      TMultiThreadedBlender blender;
      blender.BlendLines(s, d, w, h, ss, ds, GPixel.BlendLineOf[src.CombineMode()],
                         GPixel.BlendLineExOf[src.CombineMode()], alpha > 254 ? 255 : alpha);
      break;
    }
    case dmTransparent: {
      TColor32 outer = src.OuterColor();
      for (int y = 0; y < h; ++y) {
        const TColor32* sl = s + static_cast<std::ptrdiff_t>(y) * ss;
        TColor32* dl = d + static_cast<std::ptrdiff_t>(y) * ds;
        for (int x = 0; x < w; ++x)
          if (sl[x] != outer) dl[x] = sl[x];
      }
      break;
    }
    case dmCustom:
      for (int y = 0; y < h; ++y) {
        const TColor32* sl = s + static_cast<std::ptrdiff_t>(y) * ss;
        TColor32* dl = d + static_cast<std::ptrdiff_t>(y) * ds;
        // The callback runs once per pixel with the source pixel, the destination pixel and the
        // master alpha.
        for (int x = 0; x < w; ++x) combineCallBack(sl[x], dl[x], alpha);
      }
      break;
  }
}

void BlockTransfer(TBitmap32* dst, int dstX, int dstY, TRect dstClip, const TBitmap32* src, TRect srcRect,
                   TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) {
  CheckBitmaps(dst, src);
  // A blend at zero master alpha cannot change anything, so it returns without a change
  // notification.
  if (dst->Empty() || src->Empty() || (combineOp == dmBlend && src->MasterAlpha() == 0)) return;
  if (!Reasonable(dstX) || !Reasonable(dstY) || !Reasonable(srcRect) || !Reasonable(dstClip)) return;
  // Built from the unclipped request, so the notification covers the whole requested area,
  // including any part that clipping later removes.
  TRect changed{dstX, dstY, dstX + srcRect.Width(), dstY + srcRect.Height()};
  if (!dst->MeasuringMode()) {
    // A custom mode without a combiner copies.
    if (combineOp == dmCustom && !combineCallBack) combineOp = dmOpaque;
    dstClip = IntersectRect(dstClip, dst->BoundsRect());
    // What is cut off the source rectangle's left and top moves the destination with it, so that
    // every pixel stays where the whole rectangle puts it.
    const TRect cut = IntersectRect(srcRect, src->BoundsRect());
    // Example: a srcRect whose Left is -3 is cut to Left 0, so a dstX of 10 becomes 13. Source
    // column 0 then still lands where the full rectangle would have put it.
    dstX += cut.Left - srcRect.Left;
    dstY += cut.Top - srcRect.Top;
    srcRect = cut;
    // The cut source rectangle is moved so its top-left sits at (dstX, dstY), then clipped to the
    // destination clip.
    TRect placed = IntersectRect(OffsetRect(srcRect, dstX - srcRect.Left, dstY - srcRect.Top), dstClip);
    if (!placed.IsEmpty()) {
      // Whatever the clip removed from the left or top also advances the source. With dstX 13,
      // srcRect.Left 0 and placed.Left 20, the copy starts at source column 7.
      int srcX = srcRect.Left + (placed.Left - dstX);
      int srcY = srcRect.Top + (placed.Top - dstY);
      BlendBlock(*dst, placed, *src, srcX, srcY, combineOp, combineCallBack);
    }
  }
  dst->Changed(changed);
}

void StretchTransfer(TBitmap32* dst, const TRect& dstRect, TRect dstClip, const TBitmap32* src, const TRect& srcRect,
                     const TCustomResampler& resampler, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) {
  CheckBitmaps(dst, src);
  if (src->Empty() || dst->Empty() || (combineOp == dmBlend && src->MasterAlpha() == 0)) return;
  // Throws ESrcInvalidException for a non-empty rectangle outside the source.
  if (!CheckSrcRect(*src, srcRect)) return;
  if (!Reasonable(dstRect) || !Reasonable(dstClip)) return;
  if (!dst->MeasuringMode()) {
    dstClip = IntersectRect(IntersectRect(dstClip, dst->BoundsRect()), dstRect);
    if (dstClip.IsEmpty()) return;
    if (combineOp == dmCustom && !combineCallBack) combineOp = dmOpaque;
    // Equal sizes need no resampling. The source offset is the clip's offset inside dstRect added
    // to srcRect's corner.
    if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
      BlendBlock(*dst, dstClip, *src, srcRect.Left + dstClip.Left - dstRect.Left, srcRect.Top + dstClip.Top - dstRect.Top,
                 combineOp, combineCallBack);
    } else {
      resampler.Resample(*dst, dstRect, dstClip, *src, srcRect, combineOp, combineCallBack);
    }
  }
  // Reports the whole dstRect, not the clipped area.
  dst->Changed(dstRect);
}

namespace {
// The clip of a stretch: inside the destination and its rectangle; false when nothing is left.
bool PrepareStretch(TBitmap32& dst, const TRect& dstRect, TRect& dstClip, const TBitmap32& src, const TRect& srcRect) {
  // The clip is tested first, so a source rectangle outside the source is only rejected when
  // something would be drawn. An empty source rectangle then returns false.
  dstClip = IntersectRect(IntersectRect(dstClip, dst.BoundsRect()), dstRect);
  if (dstClip.IsEmpty()) return false;
  if (srcRect.Left < 0 || srcRect.Top < 0 || srcRect.Right > src.Width() || srcRect.Bottom > src.Height())
    throw ESrcInvalidException("Invalid SrcRect");
  return !srcRect.IsEmpty();
}

bool SameSize(const TRect& a, const TRect& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }
}  // namespace

void StretchNearest(TBitmap32& dst, const TRect& dstRect, TRect dstClip, const TBitmap32& src, const TRect& srcRect,
                    TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) {
  if (!PrepareStretch(dst, dstRect, dstClip, src, srcRect)) return;
  if (SameSize(dstRect, srcRect)) {
    BlendBlock(dst, dstClip, src, srcRect.Left + dstClip.Left - dstRect.Left, srcRect.Top + dstClip.Top - dstRect.Top,
               combineOp, combineCallBack);
    return;
  }
  TMultiThreadedNearestScaler scaler;
  scaler.Scale(src, dst, srcRect, dstRect, dstClip, combineOp);
}

void StretchHorzStretchVertLinear(TBitmap32& dst, const TRect& dstRect, TRect dstClip, const TBitmap32& src,
                                  const TRect& srcRect, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) {
  if (!PrepareStretch(dst, dstRect, dstClip, src, srcRect)) return;
  if (SameSize(dstRect, srcRect)) {
    BlendBlock(dst, dstClip, src, srcRect.Left + dstClip.Left - dstRect.Left, srcRect.Top + dstClip.Top - dstRect.Top,
               combineOp, combineCallBack);
    return;
  }
  TMultiThreadedLinearScaler scaler;
  scaler.Scale(src, dst, srcRect, dstRect, dstClip, combineOp);
}

bool UsePositiveKernelScaler = false;

namespace {
bool IsPositiveKernel(const TCustomKernel& kernel) {
  std::string_view name = kernel.ClassName();
  // Decides by comparing the kernel's class name with four fixed names.
  return name == "TBoxKernel" || name == "TCosineKernel" || name == "TSplineKernel" || name == "TLinearKernel";
}
}  // namespace

void Resample(TBitmap32& dst, const TRect& dstRect, TRect dstClip, const TBitmap32& src, const TRect& srcRect,
              const TCustomKernel& kernel, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) {
  if (!PrepareStretch(dst, dstRect, dstClip, src, srcRect)) return;
  // Both the global switch and a matching kernel are needed; every other case uses the general
  // kernel scaler.
  if (UsePositiveKernelScaler && IsPositiveKernel(kernel)) {
    TMultiThreadedPositiveKernelScaler scaler;
    scaler.ScaleWithKernel(dst, dstRect, dstClip, src, srcRect, kernel, combineOp, combineCallBack);
    return;
  }
  TMultiThreadedKernelScaler scaler;
  scaler.ScaleWithKernel(dst, dstRect, dstClip, src, srcRect, kernel, combineOp, combineCallBack);
}

void DraftResample(TBitmap32& dst, const TRect& dstRect, TRect dstClip, const TBitmap32& src, const TRect& srcRect,
                   const TCustomKernel& kernel, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) {
  // Enlarging in either direction leaves the draft scaler. A source under two pixels wide or high
  // goes to the kernel, the rest to linear; for example, 1 x 10 to 4 x 20 is kernel-resampled.
  if (srcRect.Width() < dstRect.Width() || srcRect.Height() < dstRect.Height()) {
    if (srcRect.Width() < 2 || srcRect.Height() < 2)
      Resample(dst, dstRect, dstClip, src, srcRect, kernel, combineOp, combineCallBack);
    else
      StretchHorzStretchVertLinear(dst, dstRect, dstClip, src, srcRect, combineOp, combineCallBack);
    return;
  }
  // Only reductions, or equal sizes, in both directions reach the draft scaler.
  if (!PrepareStretch(dst, dstRect, dstClip, src, srcRect)) return;
  TMultiThreadedDraftScaler scaler;
  scaler.Scale(src, dst, srcRect, dstRect, dstClip, combineOp);
}

}  // namespace ost
