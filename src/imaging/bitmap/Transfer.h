// The transfer layer: every copy of one bitmap onto another, with or without scaling. Equal-size
// blends run on the multi-threaded blender, stretched copies on the multi-threaded scalers; they split
// their rows over the worker pool when multi-threading is on and the work is large enough, whichever
// routines (plain or SSE2) the routine table holds.
#pragma once

#include "imaging/bitmap/Bitmap32.h"

namespace ost {

class TCustomKernel;

class ESrcInvalidException : public EBitmapException {
 public:
  using EBitmapException::EBitmapException;
};

// Raises "Destination bitmap is nil" / "Source bitmap is nil".
void CheckBitmaps(const TBitmap32* dst, const TBitmap32* src);
// False for an empty rectangle, True inside the source, otherwise "Source rectangle is invalid".
bool CheckSrcRect(const TBitmap32& src, const TRect& srcRect);

// Copies the dstRect-sized block of src at (srcX, srcY) into dst at dstRect under combineOp; the
// rectangles must lie inside both bitmaps.
void BlendBlock(TBitmap32& dst, const TRect& dstRect, const TBitmap32& src, int srcX, int srcY, TDrawMode combineOp,
                const TPixelCombineEvent& combineCallBack);
void BlockTransfer(TBitmap32* dst, int dstX, int dstY, TRect dstClip, const TBitmap32* src, TRect srcRect,
                   TDrawMode combineOp, const TPixelCombineEvent& combineCallBack);
void StretchTransfer(TBitmap32* dst, const TRect& dstRect, TRect dstClip, const TBitmap32* src, const TRect& srcRect,
                     const TCustomResampler& resampler, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack);

// Whether kernel resampling of kernels without negative weights (box, cosine, spline, linear) takes
// the positive kernel scaler, which is cheaper but truncates; off unless switched on.
extern bool UsePositiveKernelScaler;

// The resamplers' entry points.
void StretchNearest(TBitmap32& dst, const TRect& dstRect, TRect dstClip, const TBitmap32& src, const TRect& srcRect,
                    TDrawMode combineOp, const TPixelCombineEvent& combineCallBack);
void StretchHorzStretchVertLinear(TBitmap32& dst, const TRect& dstRect, TRect dstClip, const TBitmap32& src,
                                  const TRect& srcRect, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack);
void Resample(TBitmap32& dst, const TRect& dstRect, TRect dstClip, const TBitmap32& src, const TRect& srcRect,
              const TCustomKernel& kernel, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack);
void DraftResample(TBitmap32& dst, const TRect& dstRect, TRect dstClip, const TBitmap32& src, const TRect& srcRect,
                   const TCustomKernel& kernel, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack);

}  // namespace ost
