// The extended picture's frames in a player: the transparency curve, the transition and its buffer,
// the background it stands on, and when it next changes.
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include <algorithm>
#include <cmath>
#include <vector>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/TreeInt.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/RectTools.h"
#include "imaging/bitmap/Resamplers.h"
#include "slideshow/BitmapPreviewEditor.h"
#include "slideshow/PictureSlideShowObject.h"
#include "imaging/bitmap/Transforms.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"
#include "slideshow/Benchmark.h"
#include "platform/SysUtils.h"
#include "platform/codecs/PictureCodec.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowPropertiesInt.h"

namespace ost {

// What one Play call works with.
struct TBaseExtBitmapSlideShowObject::TPlayFrame {
  std::int32_t Time = 0;
  TBitmap32* Bitmap = nullptr;  // the prepared bitmap, or the transition buffer a transition drew
  TFrameGeometry Geometry;
  TDoublePoint Offset;
  bool Prescaled = false;       // drawn from a bitmap prescaled to the whole target
  bool PrescaledStyle = false;  // meant to be prescaled, but drawn through the frame geometry
  bool OnBackground = false;    // what the frame leaves uncovered is the object's background
  bool Blend = false;
  std::uint8_t Alpha = 255;
};

namespace {

// The track's answer to "when does the frame next change" folded into Result (ms from T; -1: every
// frame).
template <class Track>
void ReduceToNextChange(Track* track, std::int32_t t, std::int64_t& result) {
  // A single key holds one value: nothing changes, also at its own time.
  if (!track || track->GetKeyCount() < 2 || result == -1) return;
  const double next = track->GetNextChangeTime(t);
  if (next < 0) return;
  if (next == 0) {
    result = -1;
    return;
  }
  result = std::min<std::int64_t>(result, static_cast<std::int64_t>(std::ceil(next)) - t);
  if (result <= 0) result = -1;
}

TRect Widened(const TDoubleRect& r, TDoublePoint offset) {
  return TRect{static_cast<std::int32_t>(std::floor(r.Left + offset.X)) - 1,
               static_cast<std::int32_t>(std::floor(r.Top + offset.Y)) - 1,
               static_cast<std::int32_t>(std::ceil(r.Right + offset.X)) + 1,
               static_cast<std::int32_t>(std::ceil(r.Bottom + offset.Y)) + 1};
}

// The whole pixels a frame drawn to R (moved by Offset) covers.
TRect Covered(const TDoubleRect& r, TDoublePoint offset) {
  return TRect{static_cast<std::int32_t>(std::ceil(r.Left + offset.X)), static_cast<std::int32_t>(std::ceil(r.Top + offset.Y)),
               static_cast<std::int32_t>(std::floor(r.Right + offset.X)),
               static_cast<std::int32_t>(std::floor(r.Bottom + offset.Y))};
}

// The parts of Bounds outside Inside, as up to four strips (Bounds whole when Inside is empty).
std::vector<TRect> UncoveredStrips(const TRect& bounds, const TRect& inside) {
  const TRect in = IntersectRect(inside, bounds);
  if (in.Right <= in.Left || in.Bottom <= in.Top) return {bounds};
  std::vector<TRect> strips;
  for (const TRect& r : {TRect{bounds.Left, bounds.Top, bounds.Right, in.Top}, TRect{bounds.Left, in.Bottom, bounds.Right, bounds.Bottom},
                         TRect{bounds.Left, in.Top, in.Left, in.Bottom}, TRect{in.Right, in.Top, bounds.Right, in.Bottom}})
    if (r.Right > r.Left && r.Bottom > r.Top) strips.push_back(r);
  return strips;
}

// Whether Obj is a picture of the show's own sequence rather than one laid over it: on the first
// track of every list up to the show's root, outside collages. The objects a composite expands to
// stand in for the composite, whatever their track in its chapter. A watermark, or a picture on a
// second track of a chapter, lies over the sequence.
bool InShowSequence(TSlideShowObject* obj) {
  for (TSlideShowObject* o = obj; o;) {
    TSlideShowObject* parent = o->GetParentObject();
    if (!parent) return true;
    if (Supports<ICollage>(parent)) return false;
    TSlideShowObjectList* list = o->OwnerList();
    const bool standsIn = list && list->IndexOf(o) > 0 && Supports<IExpandable>(list->Item(0));
    if (o->GetTrack() != 0 && !standsIn) return false;
    o = parent;
  }
  return true;
}

}  // namespace

bool TBaseExtBitmapSlideShowObject::PlayInto(TBitmap32& target, TPlayFrame& f, bool record) {
  const auto AddUpdateRect = [&](const TRect& r) {
    if (record) TBaseBitmapSlideShowObject::AddUpdateRect(r);
  };
  TBitmap32& bitmap = *f.Bitmap;
  const TRect bounds = target.BoundsRect();
  TTransitionPlugin* transition = transition_.get();
  bool fromBuffer = false;
  bool running = false;
  if (transition && !transition->IsFinishedAt(f.Time)) {
    TRect update{};
    if (f.PrescaledStyle) {
      // The whole target goes through the buffer: the frame on the background, then the transition.
      if (!transitionBuffer_ || transitionBuffer_->Width() != bounds.Right || transitionBuffer_->Height() != bounds.Bottom) {
        transitionBuffer_ = std::make_unique<TBitmap32>();
        transitionBuffer_->SetSize(bounds.Right, bounds.Bottom);
      }
      transitionBuffer_->Clear(GetBackgroundColor());
      bitmap.SetMasterAlpha(255);
      bitmap.SetCombineMode(cmMerge);
      bitmap.SetOuterColor(GetBackgroundColor());
      DrawFrame(*transitionBuffer_, bitmap, f.Geometry, f.Offset);
      bitmap.SetCombineMode(cmBlend);
      transitionBuffer_->SetMasterAlpha(f.Alpha);
      transitionBuffer_->SetDrawMode(dmBlend);
      transitionBuffer_->SetCombineMode(cmMerge);
      if (const std::int32_t r = ShowResampler(false); r >= 0)
        SetBitmap32ResamplerIndex(*transitionBuffer_, static_cast<std::uint8_t>(r));
      if (transition->DrawFrame(target, *transitionBuffer_, bounds, bounds, f.Time, f.Alpha, update)) {
        AddUpdateRect(bounds);
        return false;
      }
    } else if (IsStaticImage() && PlayHelper() && PlayHelper()->SizeMatched) {
      // A still picture of exactly its size: the transition draws it directly.
      TRect dest = f.Geometry.Dest;
      const auto dx = static_cast<std::int32_t>(Round(f.Offset.X)), dy = static_cast<std::int32_t>(Round(f.Offset.Y));
      dest = TRect{dest.Left + dx, dest.Top + dy, dest.Right + dx, dest.Bottom + dy};
      bitmap.SetMasterAlpha(255);
      if (transition->DrawFrame(target, bitmap, bitmap.BoundsRect(), dest, f.Time, f.Alpha, update)) {
        AddUpdateRect(update);
        return false;
      }
    } else {
      // The transition draws the picture into the buffer, which becomes the frame's bitmap.
      if (!transitionBuffer_ || transitionBuffer_->Width() != bitmap.Width() ||
          transitionBuffer_->Height() != bitmap.Height()) {
        transitionBuffer_ = std::make_unique<TBitmap32>();
        transitionBuffer_->SetSize(bitmap.Width(), bitmap.Height());
      }
      transitionBuffer_->Clear(0);
      if (QualityPreset() == 0) bitmap.SetCombineMode(cmMerge);
      const bool drawn =
          transition->DrawFrame(*transitionBuffer_, bitmap, bitmap.BoundsRect(), bitmap.BoundsRect(), f.Time, 255, update);
      bitmap.SetCombineMode(cmBlend);
      if (drawn) {
        running = true;
        transitionBuffer_->SetDrawMode(dmBlend);
        transitionBuffer_->SetCombineMode(cmBlend);
        SetBitmap32ResamplerIndex(*transitionBuffer_, GetBitmap32ResamplerIndex(bitmap));
        fromBuffer = true;
      }
    }
  }

  TBitmap32& frameBitmap = fromBuffer ? *transitionBuffer_ : bitmap;
  frameBitmap.SetMasterAlpha(f.Alpha);
  if (f.Prescaled) {
    if (f.Alpha != 255) {
      // The picture and its background fade together.
      if (!transitionBuffer_ || transitionBuffer_->Width() != bounds.Right || transitionBuffer_->Height() != bounds.Bottom) {
        transitionBuffer_ = std::make_unique<TBitmap32>();
        transitionBuffer_->SetSize(bounds.Right, bounds.Bottom);
      }
      transitionBuffer_->Clear(GetBackgroundColor());
      frameBitmap.SetMasterAlpha(255);
      frameBitmap.SetDrawMode(f.Blend ? dmBlend : dmOpaque);
      transitionBuffer_->Draw(transitionBuffer_->BoundsRect(), frameBitmap.BoundsRect(), frameBitmap);
      transitionBuffer_->SetDrawMode(dmBlend);
      transitionBuffer_->SetMasterAlpha(f.Alpha);
      target.Draw(0, 0, *transitionBuffer_);
    } else {
      target.FillRectTS(bounds, GetBackgroundColor());
      frameBitmap.SetDrawMode(f.Blend ? dmBlend : dmOpaque);
      target.Draw(bounds, frameBitmap.BoundsRect(), frameBitmap);
    }
    AddUpdateRect(bounds);
    return true;
  }
  frameBitmap.SetDrawMode(f.Blend || f.Alpha != 255 ? dmBlend : dmOpaque);
  if (const std::int32_t r = ShowResampler(false); r >= 0) SetBitmap32ResamplerIndex(frameBitmap, static_cast<std::uint8_t>(r));
  TFrameGeometry geometry = f.Geometry;
  TPositionTrack& motion = PositionTrack();
  const bool panMoves = panZoomPath_->GetKeyCount() > 1;
  if (panMoves && !PathChangesSize(*panZoomPath_) && !PathChangesSize(motion)) {
    // Panning without zoom copies pixels one to one, so the picture does not shimmer.
    const double dw = geometry.DestD.Right - geometry.DestD.Left, dh = geometry.DestD.Bottom - geometry.DestD.Top;
    const double sw = geometry.SourceD.Right - geometry.SourceD.Left, sh = geometry.SourceD.Bottom - geometry.SourceD.Top;
    if (std::abs(dw - sw) <= 1 || std::abs(dh - sh) <= 1) {
      geometry.SourceD.Right = std::min(geometry.SourceD.Left + dw, static_cast<double>(frameBitmap.Width()));
      geometry.SourceD.Bottom = std::min(geometry.SourceD.Top + dh, static_cast<double>(frameBitmap.Height()));
    }
  }
  const bool affine = geometry.Angle != 0 || (QualityPreset() == 0 && (panMoves || motion.GetKeyCount() > 1));
  if (f.OnBackground && !running) {
    // What a moved or zoomed frame leaves uncovered is the picture's background, as around its
    // prescaled form; it fades in with the picture, so the picture shown before fades out beside it.
    // While a transition brings the picture in, the picture before stays visible around it.
    const TColor32 background = GetBackgroundColor();
    const auto alpha = static_cast<TColor32>(((background >> 24) * f.Alpha + 127) / 255);
    if (alpha > 0) {
      // Merged, so that the output stays as opaque as it was.
      const TCombineMode combine = target.CombineMode();
      target.SetCombineMode(cmMerge);
      for (const TRect& strip : UncoveredStrips(bounds, affine ? TRect{} : Covered(geometry.DestD, f.Offset))) {
        target.FillRectTS(strip, (background & 0x00FFFFFF) | (alpha << 24));
        AddUpdateRect(strip);
      }
      target.SetCombineMode(combine);
    }
  }
  TRect update = Widened(geometry.DestD, f.Offset);
  const TRect drawn = DrawFrame(target, frameBitmap, geometry, f.Offset, affine);
  if (affine) update = drawn;
  AddUpdateRect(IntersectRect(update, bounds));
  // A transition drawing through the buffer changes the picture in every frame as well.
  return !running;
}

std::int32_t TBaseExtBitmapSlideShowObject::PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer,
                                                      std::int32_t playerTime, bool finalCall) {
  SetPlayState(kPlayPlaying);
  ClearUpdateRects();
  const std::int32_t start = std::max(GetShowStartTime(), 0);
  const auto t = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{playerTime} - start, INT32_MIN, INT32_MAX));
  TBitmap32* bitmap = Bitmap();
  bool takenOver = false;
  if (bitmap && GetLoadState() == kLoadStateOk && bitmap->Width() > 0 && bitmap->Height() > 0) {
    TPlayFrame f;
    f.Time = t;
    f.Bitmap = bitmap;
    TBaseBitmapPlayHelper* helper = PlayHelper();
    const bool prescaledBitmap = UsesPrescaledBitmap();
    if (prescaledBitmap && helper && helper->Prescaled) {
      f.Prescaled = true;
      f.Blend = GetEffectiveBlendMode() == 1;
      f.Geometry.Dest = backBuffer.BoundsRect();
      f.Geometry.DestD = RectToDoubleRect(f.Geometry.Dest);
      f.Geometry.Source = bitmap->BoundsRect();
      f.Geometry.SourceD = RectToDoubleRect(f.Geometry.Source);
    } else {
      const bool usePanZoom = panZoomPath_->GetKeyCount() > 1 || PathChangesSize(PositionTrack());
      f.Geometry =
          CalcFrameGeometry(t, backBuffer.BoundsRect(), bitmap->Width(), bitmap->Height(), true, true, usePanZoom);
      f.Offset = GetAlignmentOffset(f.Geometry);
      f.Blend = GetBlendMode() == 1;
      f.PrescaledStyle = prescaledBitmap;
      f.OnBackground = prescaledBitmap || InShowSequence(this);
    }
    f.Alpha = GetAlphaAt(t);
    takenOver = !PlayInto(backBuffer, f, true);
    // The front buffer gets the same frame; the update rectangles are the back buffer's.
    if (finalCall && frontBuffer && GetStayVisible()) PlayInto(*frontBuffer, f, false);
    bitmap->SetMasterAlpha(255);
  }
  PlayPlaceholder(backBuffer, finalCall);
  if (takenOver) return -1;
  std::int64_t result = std::int64_t{GetDuration()} - t;
  ReduceToNextChange(&PositionTrack(), t, result);
  ReduceToNextChange(panZoomPath_.get(), t, result);
  ReduceToNextChange(transparency_.get(), t, result);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
}

bool TBaseExtBitmapSlideShowObject::NeedsTransitionBuffer() {
  if (!transition_ || (PlayHelper() && PlayHelper()->Prescaled)) return false;
  if (IsStaticImage() && (!PlayHelper() || PlayHelper()->SizeMatched))
    return UsesPrescaledBitmap() && !IsPositionStatic();
  return true;
}

bool TBaseExtBitmapSlideShowObject::CreateTransitionBuffer(std::int32_t width, std::int32_t height) {
  try {
    transitionBuffer_.reset();
    auto buffer = std::make_unique<TBitmap32>();
    if (UsesPrescaledBitmap()) {
      buffer->SetSize(width, height);
      buffer->SetDrawMode((GetBackgroundColor() >> 24) == 0xFF ? dmOpaque : dmBlend);
    } else {
      if (!Bitmap()) return true;
      buffer->SetSize(Bitmap()->Width(), Bitmap()->Height());
      buffer->SetDrawMode(dmOpaque);
    }
    transitionBuffer_ = std::move(buffer);
    return true;
  } catch (const std::exception&) {
    transitionBuffer_.reset();
    return false;
  }
}

bool TBaseExtBitmapSlideShowObject::PrepareTransition(std::int32_t width, std::int32_t height) {
  if (!transition_) return true;
  if (auto* random = dynamic_cast<TRandomTransitionPlugin*>(transition_.get())) {
    // A random transition with nothing to pick from is dropped here, so no frame waits for it.
    const bool prepared = random->Prepare(TRect{0, 0, width, height}, nullptr, QualityPreset() != 0);
    if (!random->GetChosen()) {
      transition_.reset();
      return true;
    }
    return prepared;
  }
  TBitmap32* source = nullptr;
  TRect rect{};
  if (NeedsTransitionBuffer()) {
    source = transitionBuffer_.get();
    if (source) rect = source->BoundsRect();
  } else {
    source = Bitmap();
    if (source && PlayHelper() && PlayHelper()->Prescaled) rect = source->BoundsRect();
  }
  if (rect.Right == 0 && rect.Bottom == 0) rect = TRect{0, 0, width, height};
  return transition_->Prepare(rect, source, QualityPreset() != 0);
}

}  // namespace ost
