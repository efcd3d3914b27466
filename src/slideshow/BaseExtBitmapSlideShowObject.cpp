/*
 * Plays a bitmap object that can move, pan and zoom, fade, and carry a transition and picture
 * effects; it owns the pan-zoom path, transparency curve, transition and effect data.
 * CalcFrameGeometry turns the movement track and pan-zoom path at a time into a destination
 * rectangle in the area and a source rectangle in the bitmap, and every other step builds on it.
 * Before playback, ScaleBitmap or ScaleForAnimation asks CalcRequiredSize (through
 * CalcFrameGeometry and Magnification) how many pixels are needed, then RescaleBitmapTo resizes or
 * crops the bitmap. ScaleBitmap may instead prescale the whole frame into an area-sized bitmap. It
 * records that in the play helper, which PaintAtTime reads later, so the scaling step must come
 * before painting. PaintAtTime then draws through GetAlignmentOffset and DrawFrame.
 */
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

namespace {

// Rounds to a whole sub-unit, then to a multiple of 10 sub-units; e.g. 1234.6 becomes 1235, then
// 123.5 rounds to 124, giving 1240, while 1234.4 gives 1230.
double SnapToThousandth(double subUnits) { return std::round(std::round(subUnits) / 10) * 10; }

// No absolute value is taken, so a reversed rectangle has a negative size; callers test for <= 0.
double Width(const TDoubleRect& r) { return r.Right - r.Left; }
double Height(const TDoubleRect& r) { return r.Bottom - r.Top; }

// The largest rectangle of Aspect's proportions inside R (Cover: the smallest covering it), centred.
TDoubleRect ProportionalInside(double aspectW, double aspectH, const TDoubleRect& r, bool cover) {
  // Degenerate aspect or rectangle returns R unchanged. Aspect 4x3 in 0,0,200,200: sx=50, sy=66.7;
  // inside gives 200x150 at 0,25,200,175, cover gives 266.7x200 at -33.3,0,233.3,200.
  if (aspectW <= 0 || aspectH <= 0 || Width(r) <= 0 || Height(r) <= 0) return r;
  const double sx = Width(r) / aspectW, sy = Height(r) / aspectH;
  const double s = cover ? std::max(sx, sy) : std::min(sx, sy);
  const double w = aspectW * s, h = aspectH * s;
  const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  return DoubleRect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
}

// R (same size) moved inside Bounds by the picture alignments.
TDoubleRect AlignInside(const TDoubleRect& r, const TDoubleRect& bounds, std::uint8_t alignment) {
  const double w = Width(r), h = Height(r);
  // The side value scaled by 1/2 places R at the start (0), centre (1) or end (2) of the free
  // space; bounds 100 wide and R 40 wide with side 1 gives Left+30.
  const double left = bounds.Left + (Width(bounds) - w) * HorizontalAlignmentSide(alignment) / 2;
  const double top = bounds.Top + (Height(bounds) - h) * VerticalAlignmentSide(alignment) / 2;
  return DoubleRect(left, top, left + w, top + h);
}

// Whole pixels as the frame planning rounds them: origin and size each rounded.
TRect RoundedRect(const TDoubleRect& r) {
  // Rounding origin and size rather than each edge keeps widths stable: left 0.6, right 10.4 gives
  // left 1, width Round(9.8)=10, right 11, where rounding each edge would give width 9.
  const auto left = static_cast<std::int32_t>(Round(r.Left)), top = static_cast<std::int32_t>(Round(r.Top));
  return TRect{left, top, left + static_cast<std::int32_t>(Round(Width(r))),
               top + static_cast<std::int32_t>(Round(Height(r)))};
}

TDoubleRect Scaled(const TDoubleRect& r, double sx, double sy) {
  return DoubleRect(r.Left * sx, r.Top * sy, r.Right * sx, r.Bottom * sy);
}

// The fit byte of the key in force at Time.
std::uint8_t FitByteAt(TPositionTrack& path, double time) {
  // Needs at least one key, and callers only call it with keys present. Key 0 applies even before
  // its own time, and each later key whose time has been reached replaces the fit byte.
  std::uint8_t fit = path.GetKey(0)->FitMode;
  for (int i = 1; i < path.GetKeyCount(); ++i)
    if (path.GetKey(i)->GetTime() <= time) fit = path.GetKey(i)->FitMode;
  return fit;
}

bool HasAngle(TPositionTrack& path) { return path.HasAngle(); }

}  // namespace

TBaseExtBitmapSlideShowObject::TBaseExtBitmapSlideShowObject()
    : panZoomPath_(MakeOwned<TPanZoomPath>()), transition_(New<TRandomTransitionPlugin>()) {
  // The pan-zoom path starts from its single starting key, and effect mode starts on.
  ResetPanZoomPath();
  NewEffectData(true);
  // The properties object gets this object as both controller and implementor, reached through
  // IHasTransition so one IInterface base is chosen.
  IInterface* self = static_cast<IHasTransition*>(this);
  SetProperties(Make<TBaseBitmapExtSlideShowObjectProperties>(self, self));
}

TBaseExtBitmapSlideShowObject::~TBaseExtBitmapSlideShowObject() = default;

HRESULT TBaseExtBitmapSlideShowObject::QueryInterface(const TGUID& iid, void** obj) noexcept {
  // IBitmapFXData is answered by the separate effect data object, but the reference is counted on
  // this object, so the returned pointer is tied to this object's lifetime; without effect data
  // the query falls through to the base.
  if (iid == IBitmapFXData::IID && effectData_) {
    *obj = static_cast<IBitmapFXData*>(effectData_.get());
    _AddRef();
    return S_OK;
  }
  return Implements::QueryInterface(iid, obj);
}

void TBaseExtBitmapSlideShowObject::NewEffectData(bool enabled) {
  // Replaces any earlier effect data, destroying it with its settings, and points the new one back
  // at this object.
  effectData_ = std::make_unique<TBitmapFXData>(static_cast<IHasTransition*>(this));
  effectData_->SetEnabled(enabled);
}

namespace {

Ref<IBitmapFXEditorProperty> EditorOf(TBitmapFXData& data) {
  return data.GetBitmapFXProperty().As<IBitmapFXEditorProperty>();
}

// Whether the tree holds a root item that is not switched off.
bool HoldsEnabledItem(const Ref<IBitmapFXTree>& tree) {
  // A missing tree, a tree without ITree, or no root items gives false; a root item without
  // IItemEnabled counts as enabled.
  const Ref<ITree> t = tree ? Ref<IInterface>(tree).As<ITree>() : nullptr;
  const Ref<ITreeItemList> roots = t ? t->GetItems() : nullptr;
  for (int i = 0; roots && i < roots->GetCount(); ++i) {
    const Ref<IItemEnabled> enabled = Ref<IInterface>(roots->GetItem(i)).As<IItemEnabled>();
    if (!enabled || enabled->GetEnabled()) return true;
  }
  return false;
}

bool HasEnabledEffect(const Ref<IBitmapFXTree>& tree) {
  return tree && HasEnabledBitmapFX(Ref<IInterface>(tree).As<ITree>());
}

}  // namespace

// Relies on effect data existing, which the constructor guarantees, and on its property answering
// IBitmapFXEditorProperty.
Ref<IBitmapFXTree> TBaseExtBitmapSlideShowObject::GetEffectTree() { return EditorOf(*effectData_)->GetEffectTree(); }

Ref<IBitmapFXTree> TBaseExtBitmapSlideShowObject::GetOutputEffectTree() {
  return EditorOf(*effectData_)->GetOutputEffectTree();
}

bool TBaseExtBitmapSlideShowObject::HasEffects() {
  // The output tree counts even while effect mode is off; the main tree only while it is on.
  return (effectData_->GetEnabled() && HasEnabledEffect(GetEffectTree())) || HasEnabledEffect(GetOutputEffectTree());
}

void TBaseExtBitmapSlideShowObject::SetEffectMode(bool enabled) {
  // Reset runs only on an actual change, so setting the same mode again leaves prepared state
  // intact.
  if (effectData_->GetEnabled() == enabled) return;
  effectData_->SetEnabled(enabled);
  Reset();
}

// Starts from the identity matrix; the tree may replace Picture with its result. The answer is
// always true.
bool TBaseExtBitmapSlideShowObject::ApplyEffectTree(Ref<IBitmap32>& picture, const Ref<IBitmapFXTree>& tree,
                                                    float resolution) {
  TFloatMatrix matrix = IdentityMatrix;
  ApplyBitmapFXTree(Ref<IInterface>(tree), picture, matrix, true, resolution, QualityPreset());
  return true;
}

bool TBaseExtBitmapSlideShowObject::ApplyEffects(const Ref<IBitmapFXTree>& tree, float resolution) {
  // Without a bitmap there is nothing to process, and that counts as success.
  if (!Bitmap()) return true;
  try {
    // The bitmap travels as a counted picture and comes back as the object's own.
    Ref<TBitmap32Imp> picture = Make<TBitmap32Imp>();
    picture->TBitmap32::Assign(*Bitmap());
    Ref<IBitmap32> result(static_cast<IBitmap32*>(picture.get()));
    // On any failure, including an exception, the object's current bitmap is left as it was.
    if (!ApplyEffectTree(result, tree, resolution)) return false;
    const Ref<IGetTBitmap32> pixels = result ? Ref<IInterface>(result).As<IGetTBitmap32>() : nullptr;
    if (!pixels || !pixels->GetTBitmap32()) return false;
    auto applied = std::make_unique<TBitmap32>();
    applied->Assign(*pixels->GetTBitmap32());
    SetBitmap(std::move(applied));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TBaseExtBitmapSlideShowObject::SetTransition(TTransitionPlugin* transition) {
  // Detaching first releases the old transition without freeing it, as IHasTransition requires:
  // freeing the previous one is the caller's job.
  transition_.detach();
  transition_.reset(transition);
  NotifyChanged(0x4000, nullptr);
}

std::uint8_t TBaseExtBitmapSlideShowObject::GetBlendMode() {
  const std::uint8_t mode = Implements::GetBlendMode();
  // Any enabled effect reports blend mode 1 whatever is stored; the stored mode is untouched, so
  // turning effects off brings it back.
  return mode == 1 || HasEffects() ? 1 : mode;
}

std::uint8_t TBaseExtBitmapSlideShowObject::GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                                         std::int32_t& valueType) {
  const std::uint8_t status = Implements::GetAttribute(kind, buffer, bufferSize, valueType);
  // Only kind 2 is amended, and only after the base succeeded; it is treated as a 16-bit flag word
  // in the first 2 bytes of Buffer.
  if (kind != 2 || status != 0) return status;
  std::uint16_t word = 0;
  std::memcpy(&word, buffer, 2);
  if (transparency_ && transparency_->GetKeyCount() > 1) word |= 0x40;
  // A single pan-zoom key also counts as pan-zoom when its part differs from the whole 0,0,1,1.
  bool panZoom = panZoomPath_->GetKeyCount() > 1 || PathChangesSize(*panZoomPath_);
  if (panZoomPath_->GetKeyCount() == 1) {
    const TDoubleRect part = panZoomPath_->GetKey(0)->GetBoundsRect();
    panZoom = panZoom || part.Left != 0 || part.Top != 0 || part.Right != 1 || part.Bottom != 1;
  }
  if (panZoom) word |= 0x400;
  if (transition_) word |= 4;
  // Unlike HasEffects, the output tree is flagged here only while effect mode is on.
  if (effectData_->GetEnabled()) {
    if (HoldsEnabledItem(GetEffectTree())) word |= 0x80;
    if (HoldsEnabledItem(GetOutputEffectTree())) word |= 0x100;
  }
  std::memcpy(buffer, &word, 2);
  return status;
}

void TBaseExtBitmapSlideShowObject::ResetPanZoomPath() {
  // Leaves exactly one key, so the path is never empty after a reset and code that reads key 0
  // stays valid.
  panZoomPath_->DeleteAllKeys();
  AddWholeRectKey(*panZoomPath_);
}

TTransparencyCurve* TBaseExtBitmapSlideShowObject::CreateTransparencyCurve() {
  // Creates the curve once; later calls return the existing one.
  if (!transparency_) transparency_ = MakeOwned<TTransparencyCurve>();
  return transparency_.get();
}

std::uint8_t TBaseExtBitmapSlideShowObject::GetAlphaAt(std::int32_t time) {
  // No curve or no keys means fully opaque; curve values are clamped, so 300 gives 255 and -5
  // gives 0.
  if (!transparency_ || transparency_->GetKeyCount() == 0) return 255;
  return static_cast<std::uint8_t>(std::clamp(transparency_->GetIntegerAt(time), 0, 255));
}

bool TBaseExtBitmapSlideShowObject::UsesPrescaledBitmap() {
  // An object inside a collage is never prescaled, whatever the stored prescale mode says.
  return Implements::UsesPrescaledBitmap() && !FindCollageAncestor(this);
}

bool TBaseExtBitmapSlideShowObject::IsPositionStatic() {
  // Fixed place and size: at most one pan-zoom key, at most one movement key and no angle.
  return panZoomPath_->GetKeyCount() < 2 && PositionTrack().GetKeyCount() < 2 && !HasAngle(PositionTrack());
}

bool TBaseExtBitmapSlideShowObject::IsStaticImage() {
  // Unlike IsPositionStatic, movement keys are allowed here as long as they don't change size.
  return panZoomPath_->GetKeyCount() < 2 && !PathChangesSize(PositionTrack()) && !HasAngle(PositionTrack());
}

TFrameGeometry TBaseExtBitmapSlideShowObject::CalcFrameGeometry(double time, const TRect& area, std::int32_t width,
                                                                std::int32_t height, bool allowFit, bool clipToBitmap,
                                                                bool usePanZoom) {
  TFrameGeometry f;
  TPositionTrack& path = PositionTrack();
  const double areaW = RectWidth(area), areaH = RectHeight(area);
  // Without movement keys the start rectangle is used with fit-inside and the frame's default
  // angle.
  TDoubleRect key = GetStartRect();
  std::uint8_t fitByte = fmFitInside;
  if (path.GetKeyCount() > 0) {
    const auto evaluated = path.GetValueAt(time);
    key = evaluated->GetBoundsRect();
    f.Angle = evaluated->GetAngle();
    fitByte = FitByteAt(path, time);
  }
  // A single movement key means a still frame; its rectangles are turned into whole pixels further
  // down.
  const bool oneMovementKey = path.GetKeyCount() == 1;

  // The key's rectangle in sub-units of the area, snapped to 1/1000 pixel.
  TDoubleRect dest = Scaled(key, areaW * kFrameSubUnits, areaH * kFrameSubUnits);
  dest = DoubleRect(SnapToThousandth(dest.Left), SnapToThousandth(dest.Top), SnapToThousandth(dest.Right),
                    SnapToThousandth(dest.Bottom));
  f.KeyDest = Scaled(dest, 1 / kFrameSubUnits, 1 / kFrameSubUnits);
  // Fitting needs fit mode kFitInside on the object, no clipping and a non-empty bitmap; the key's
  // own fit byte then picks inside or cover, and any other byte leaves the key's rectangle.
  if (allowFit && !clipToBitmap && GetFitMode() == kFitInside && width > 0 && height > 0) {
    if (fitByte == fmFitInside) dest = ProportionalInside(width, height, dest, false);
    if (fitByte == fmCover) dest = ProportionalInside(width, height, dest, true);
  }

  // The whole bitmap in sub-units, used as the source when neither branch below applies.
  TDoubleRect source = DoubleRect(0, 0, width * kFrameSubUnits, height * kFrameSubUnits);
  const bool panZoom = usePanZoom && panZoomPath_->GetKeyCount() > 0;
  // A frame cut to the bitmap keeps the picture's proportions without the pan-zoom path as well:
  // the whole bitmap is the visible part, widened to the key's shape and cut back below, so the
  // picture is fitted (or cropped for fill) as the designer shows it, never stretched to the key.
  if (panZoom || (allowFit && clipToBitmap)) {
    const TDoubleRect visible =
        panZoom ? Scaled(panZoomPath_->GetValueAt(time)->GetBoundsRect(), width * kFrameSubUnits, height * kFrameSubUnits)
                : source;
    // Fill takes the largest key-shaped part inside the visible part, placed by alignment; stretch
    // takes it all; otherwise the smallest key-shaped rectangle covering it, which reaches past
    // the bitmap and is trimmed below.
    switch (GetFitMode()) {
      case kFitFill:
        source = AlignInside(ProportionalInside(Width(dest), Height(dest), visible, false), visible, GetAlignment());
        break;
      case kFitStretch:
        source = visible;
        break;
      default:
        source = ProportionalInside(Width(dest), Height(dest), visible, true);
        break;
    }
  }

  // Parts of the source outside the bitmap are cut off, and the destination edges move by the cut
  // times the scale. A 400x300 bitmap in a 200x200 key has cover source -50..350 vertically with
  // scale 0.5, so the destination loses 25 at top and bottom and shows 200x150. The sub-unit
  // factor scales both sides alike.
  if (clipToBitmap && Width(source) > 0 && Height(source) > 0) {
    const double kx = Width(dest) / Width(source), ky = Height(dest) / Height(source);
    const double maxX = width * kFrameSubUnits, maxY = height * kFrameSubUnits;
    if (source.Left < 0) {
      dest.Left += std::round(-source.Left * kx);
      source.Left = 0;
    }
    if (source.Top < 0) {
      dest.Top += std::round(-source.Top * ky);
      source.Top = 0;
    }
    if (source.Right > maxX) {
      dest.Right -= std::round((source.Right - maxX) * kx);
      source.Right = maxX;
    }
    if (source.Bottom > maxY) {
      dest.Bottom -= std::round((source.Bottom - maxY) * ky);
      source.Bottom = maxY;
    }
    // These clamps keep the source within the bitmap even when it lay wholly outside it.
    source.Left = std::min(source.Left, maxX);
    source.Top = std::min(source.Top, maxY);
    source.Right = std::max(source.Right, 0.0);
    source.Bottom = std::max(source.Bottom, 0.0);
  }

  // Back to pixels; the whole-pixel rectangles round origin and size separately.
  f.DestD = Scaled(dest, 1 / kFrameSubUnits, 1 / kFrameSubUnits);
  f.Dest = RoundedRect(f.DestD);
  f.SourceD = Scaled(source, 1 / kFrameSubUnits, 1 / kFrameSubUnits);
  f.Source = RoundedRect(f.SourceD);
  // A still frame draws at whole pixels; its source is rounded too only when the pan-zoom path
  // also has a single key.
  if (oneMovementKey) f.DestD = RectToDoubleRect(f.Dest);
  if (oneMovementKey && panZoomPath_->GetKeyCount() == 1) f.SourceD = RectToDoubleRect(f.Source);

  // The area offset is added last. Dest gets whole-pixel offsets, so its rounding is unchanged,
  // and Source stays in bitmap coordinates.
  f.DestD = DoubleRect(f.DestD.Left + area.Left, f.DestD.Top + area.Top, f.DestD.Right + area.Left,
                       f.DestD.Bottom + area.Top);
  f.Dest = TRect{f.Dest.Left + area.Left, f.Dest.Top + area.Top, f.Dest.Right + area.Left, f.Dest.Bottom + area.Top};
  f.KeyDest = DoubleRect(f.KeyDest.Left + area.Left, f.KeyDest.Top + area.Top, f.KeyDest.Right + area.Left,
                         f.KeyDest.Bottom + area.Top);
  return f;
}

TDoublePoint TBaseExtBitmapSlideShowObject::GetAlignmentOffset(const TFrameGeometry& frame) {
  // Alignments above 8 give no offset.
  if (GetAlignment() > 8) return {};
  // Toward the alignment's side: the picture's edge onto the key's edge at the start or the end, its
  // centre onto the key's centre in the middle. Taken from the edges rather than from half the
  // difference of the sizes, so that a picture whose place was rounded to whole pixels still ends
  // exactly at the key's edge.
  const auto along = [](int side, double keyFrom, double keyTo, double from, double to) {
    // Side 0 matches the start edges, side 2 the end edges, and any other side the centres.
    if (side == 0) return keyFrom - from;
    if (side == 2) return keyTo - to;
    return ((keyFrom + keyTo) - (from + to)) / 2;
  };
  const TDoubleRect& key = frame.KeyDest;
  const TDoubleRect& dest = frame.DestD;
  TDoublePoint offset{along(HorizontalAlignmentSide(GetAlignment()), key.Left, key.Right, dest.Left, dest.Right),
                      along(VerticalAlignmentSide(GetAlignment()), key.Top, key.Bottom, dest.Top, dest.Bottom)};
  // A still frame also gets a whole-pixel offset, matching the whole-pixel DestD of
  // CalcFrameGeometry.
  if (PositionTrack().GetKeyCount() == 1) offset = {std::round(offset.X), std::round(offset.Y)};
  return offset;
}

void TBaseExtBitmapSlideShowObject::LimitSize(std::int32_t width, std::int32_t height, std::int32_t& requiredWidth,
                                              std::int32_t& requiredHeight) {
  // Without a show, without properties, or with properties of another class, the required size
  // stays as given.
  TSlideShowBase* show = GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  if (const auto* limits = dynamic_cast<const TSlideShowProperties*>(properties.get()))
    limits->LimitPictureSize(width, height, requiredWidth, requiredHeight);
}

double TBaseExtBitmapSlideShowObject::Magnification(double time, const TRect& area, std::int32_t width,
                                                    std::int32_t height) {
  // Geometry without fit or clipping but with pan-zoom; an empty source gives 0, else the larger
  // ratio, e.g. 800 pixels drawn from 400 gives 2.
  const TFrameGeometry f = CalcFrameGeometry(time, area, width, height, false, false, true);
  if (Width(f.SourceD) <= 0 || Height(f.SourceD) <= 0) return 0;
  return std::max(Width(f.DestD) / Width(f.SourceD), Height(f.DestD) / Height(f.SourceD));
}

namespace {

// The times of the keys with the smallest (Largest: largest) width and height.
template <class Track>
std::pair<double, double> ExtremeSizeTimes(Track& path, bool largest) {
  // Needs at least one key. On ties the earlier key stays, and the width and height times may come
  // from different keys.
  int wi = 0, hi = 0;
  for (int i = 1; i < path.GetKeyCount(); ++i) {
    const auto* k = path.GetKey(i);
    const auto* w = path.GetKey(wi);
    const auto* h = path.GetKey(hi);
    if (largest ? k->GetWidth() > w->GetWidth() : k->GetWidth() < w->GetWidth()) wi = i;
    if (largest ? k->GetHeight() > h->GetHeight() : k->GetHeight() < h->GetHeight()) hi = i;
  }
  return {path.GetKey(wi)->GetTime(), path.GetKey(hi)->GetTime()};
}

// Whole pixels toward zero. The tracks interpolate in single precision, which leaves a size meant to
// be whole a few thousandths of a pixel short; within 1/100 pixel it keeps the whole pixel.
std::int32_t Trunc(double v) {
  // 199.995 becomes 200.005 and keeps 200, while 199.98 becomes 199.99 and gives 199; the result
  // is clamped to 0..kMaxPictureSide.
  return static_cast<std::int32_t>(std::clamp(std::trunc(v + 1e-2), 0.0, static_cast<double>(kMaxPictureSide)));
}

}  // namespace

void TBaseExtBitmapSlideShowObject::CalcRequiredSize(const TRect& area, std::int32_t width, std::int32_t height,
                                                     std::int32_t& requiredWidth, std::int32_t& requiredHeight,
                                                     TRect& sourcePart) {
  TPositionTrack& motion = PositionTrack();
  const bool panChangesSize = PathChangesSize(*panZoomPath_);
  const bool motionChangesSize = PathChangesSize(motion);
  const int panKeys = panZoomPath_->GetKeyCount();
  // The whole bitmap, unless a single non-resizing pan-zoom key shows only part of it; then that
  // part is converted to pixels.
  sourcePart = TRect{0, 0, width, height};
  if (!panChangesSize && panKeys == 1) {
    const TDoubleRect part = panZoomPath_->GetKey(0)->GetBoundsRect();
    if (part.Left != 0 || part.Top != 0 || part.Right != 1 || part.Bottom != 1)
      sourcePart = RelativeToAbsoluteRect(part, sourcePart);
  }
  // A factor of 0 or less gives 1x1; otherwise the bitmap size times the factor, truncated, at
  // least 1 each, e.g. 0.5 on 1001x600 gives 500x300.
  auto fromFactor = [&](double f) {
    if (f <= 0) {
      requiredWidth = requiredHeight = 1;
    } else {
      requiredWidth = std::max(Trunc(f * width), 1);
      requiredHeight = std::max(Trunc(f * height), 1);
    }
  };

  // With a moving pan-zoom, a movement that changes size is sampled at every time from 0 to the
  // duration, keeping the largest size drawn and the largest size implied by the magnification;
  // without a positive duration the bitmap's own size stays.
  if (panKeys > 1) {
    if (motionChangesSize) {
      const std::int32_t duration = GetDuration();
      requiredWidth = width;
      requiredHeight = height;
      if (duration > 0) {
        requiredWidth = requiredHeight = 0;
        for (std::int32_t t = 0; t <= duration; ++t) {
          const TFrameGeometry f = CalcFrameGeometry(t, area, width, height, false, false, true);
          if (Width(f.SourceD) <= 0 || Height(f.SourceD) <= 0) continue;
          requiredWidth = std::max({requiredWidth, f.Dest.Right - f.Dest.Left,
                                    Trunc(width * Width(f.DestD) / Width(f.SourceD))});
          requiredHeight = std::max({requiredHeight, f.Dest.Bottom - f.Dest.Top,
                                     Trunc(height * Height(f.DestD) / Height(f.SourceD))});
        }
        // Quality preset 4 keeps the bitmap's size whenever the samples ask for more pixels in
        // all; 800x600 from 400x300 is 2x2=4 > 1, giving 400x300.
        if (QualityPreset() == 4 && static_cast<double>(requiredWidth) / width *
                                            (static_cast<double>(requiredHeight) / height) > 1) {
          requiredWidth = width;
          requiredHeight = height;
        }
      }
    } else if (!panChangesSize) {
      // When the pan-zoom part keeps its size, the magnification is the same at all times, so time
      // 0 suffices.
      const TFrameGeometry f = CalcFrameGeometry(0, area, width, height, false, false, true);
      requiredWidth = Width(f.SourceD) > 0 ? Trunc(width * Width(f.DestD) / Width(f.SourceD)) : 1;
      requiredHeight = Height(f.SourceD) > 0 ? Trunc(height * Height(f.DestD) / Height(f.SourceD)) : 1;
    } else {
      // The smallest visible parts are the most magnified, so the larger magnification of those
      // two times sets the factor.
      const auto [tw, th] = ExtremeSizeTimes(*panZoomPath_, false);
      const float f = static_cast<float>(
          std::max(Magnification(tw, area, width, height), Magnification(th, area, width, height)));
      fromFactor(f);
    }
    LimitSize(width, height, requiredWidth, requiredHeight);
    // The pan-zoom path picks the part at draw time, so the whole bitmap stays the source.
    sourcePart = TRect{0, 0, width, height};
    return;
  }

  if (!motionChangesSize) {
    // Size is fixed: the fitted, rounded destination at time 0 is the size, and a single pan-zoom
    // key's part is kept as the source.
    const TFrameGeometry f = CalcFrameGeometry(0, area, width, height, true, false, false);
    requiredWidth = RectWidth(f.Dest);
    requiredHeight = RectHeight(f.Dest);
    return;
  }
  const auto [tw, th] = ExtremeSizeTimes(motion, true);
  // The largest movement keys set the factor, capped at 1, so this case never enlarges.
  const double f =
      std::min(1.0, std::max(Magnification(tw, area, width, height), Magnification(th, area, width, height)));
  fromFactor(f);
  sourcePart = TRect{0, 0, width, height};
}

namespace {

// The largest (Cover: smallest covering) rectangle of Aspect's proportions for Width x Height, in
// whole pixels of at least 1.
TPoint ProportionalSize(std::int32_t aspectW, std::int32_t aspectH, std::int32_t width, std::int32_t height,
                        bool cover) {
  // Aspect 400x300 in 200x200: inside f=0.5 gives 200x150; cover f=0.667 gives 267x200.
  if (aspectW <= 0 || aspectH <= 0) return {std::max(width, 1), std::max(height, 1)};
  const double sx = static_cast<double>(width) / aspectW, sy = static_cast<double>(height) / aspectH;
  const double f = cover ? std::max(sx, sy) : std::min(sx, sy);
  return {std::max(static_cast<std::int32_t>(Round(aspectW * f)), 1),
          std::max(static_cast<std::int32_t>(Round(aspectH * f)), 1)};
}

}  // namespace

bool TBaseExtBitmapSlideShowObject::RescaleBitmapTo(std::unique_ptr<TBitmap32>& bitmap, const TRect& source,
                                                    bool allowEnlarge, std::int32_t width, std::int32_t height,
                                                    std::uint8_t resampler) {
  const std::int32_t requestedW = width, requestedH = height;
  // Without enlarging, the size is capped at the source part's size; SizeMatched records whether
  // the request was met.
  if (!allowEnlarge) {
    width = std::min(width, RectWidth(source));
    height = std::min(height, RectHeight(source));
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  CreatePlayHelper()->SizeMatched = width == requestedW && height == requestedH;
  // Already the right size and the whole bitmap: nothing to do.
  if (source == bitmap->BoundsRect() && bitmap->Width() == width && bitmap->Height() == height) return true;
  try {
    auto scaled = std::make_unique<TBitmap32>();
    scaled->SetSize(width, height);
    scaled->SetDrawMode(bitmap->DrawMode());
    scaled->SetCombineMode(bitmap->CombineMode());
    const TDrawMode mode = bitmap->DrawMode();
    // Drawn opaque so its pixels replace the new bitmap's instead of blending into them; the mode
    // is restored afterwards.
    bitmap->SetDrawMode(dmOpaque);
    scaled->Draw(scaled->BoundsRect(), source, *bitmap);
    bitmap->SetDrawMode(mode);
    SetBitmap32ResamplerIndex(*scaled, resampler);
    // The caller's bitmap is replaced and the old one freed; after an exception it is unchanged.
    bitmap = std::move(scaled);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseExtBitmapSlideShowObject::ScaleForAnimation(const TRect& area, std::uint8_t resampler,
                                                      std::unique_ptr<TBitmap32>& bitmap, bool keepEffectScale) {
  if (!bitmap) return true;
  try {
    SetBitmap32ResamplerIndex(*bitmap, resampler);
    std::int32_t requiredW = 0, requiredH = 0;
    TRect sourcePart;
    CalcRequiredSize(area, bitmap->Width(), bitmap->Height(), requiredW, requiredH, sourcePart);
    const std::int32_t oldWidth = bitmap->Width();
    // Cover size in the bitmap's shape; if either side would grow, the bitmap's own size is kept,
    // so this never enlarges.
    TPoint size = ProportionalSize(bitmap->Width(), bitmap->Height(), requiredW, requiredH, true);
    if (size.X > bitmap->Width() || size.Y > bitmap->Height()) size = {bitmap->Width(), bitmap->Height()};
    if (!RescaleBitmapTo(bitmap, bitmap->BoundsRect(), false, size.X, size.Y, resampler)) return false;
    // Effect scale follows the shrink: 1000 to 500 pixels halves it.
    if (!keepEffectScale && oldWidth > 0)
      CreatePlayHelper()->EffectScale *= static_cast<float>(bitmap->Width()) / static_cast<float>(oldWidth);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseExtBitmapSlideShowObject::ScaleBitmap(const TRect& area, std::uint8_t resampler,
                                                std::unique_ptr<TBitmap32>& bitmap, bool skip, bool toArea) {
  // Skip leaves the bitmap as it is and counts as success.
  if (!bitmap || skip) return true;
  try {
    SetBitmap32ResamplerIndex(*bitmap, resampler);
    std::int32_t requiredW = 0, requiredH = 0;
    TRect sourcePart;
    CalcRequiredSize(area, bitmap->Width(), bitmap->Height(), requiredW, requiredH, sourcePart);
    // A static frame is drawn once into an area-sized bitmap on the background colour; the helper
    // flags make PaintAtTime copy it straight onto the area.
    if (UsesPrescaledBitmap() && IsPositionStatic() && toArea) {
      if (!RectHasArea(area)) return false;
      const TRect local{0, 0, RectWidth(area), RectHeight(area)};
      const TFrameGeometry frame = CalcFrameGeometry(0, local, bitmap->Width(), bitmap->Height(), true, false, true);
      auto prescaled = std::make_unique<TBitmap32>();
      prescaled->SetSize(local.Right, local.Bottom);
      prescaled->Clear(GetBackgroundColor());
      const TDrawMode mode = bitmap->DrawMode();
      const TCombineMode combine = bitmap->CombineMode();
      // Blend mode 1 blends the picture onto the background with merge; otherwise it is copied.
      // The bitmap's modes are restored after drawing.
      if (GetBlendMode() == 1) {
        bitmap->SetDrawMode(dmBlend);
        bitmap->SetCombineMode(cmMerge);
      } else {
        bitmap->SetDrawMode(dmOpaque);
      }
      DrawFrame(*prescaled, *bitmap, frame, GetAlignmentOffset(frame));
      bitmap->SetDrawMode(mode);
      bitmap->SetCombineMode(combine);
      // The prescaled bitmap gets the source's original draw mode.
      prescaled->SetDrawMode(mode);
      SetBitmap32ResamplerIndex(*prescaled, resampler);
      bitmap = std::move(prescaled);
      TBaseBitmapPlayHelper* helper = CreatePlayHelper();
      helper->Prescaled = true;
      helper->SizeMatched = true;
      helper->PrescaledDest = frame.Dest;
    } else {
      // Stretch takes the required size; fill uses a cover and other modes an inside rectangle of
      // the source part's shape.
      TPoint size{requiredW, requiredH};
      if (GetFitMode() != kFitStretch)
        size = ProportionalSize(RectWidth(sourcePart), RectHeight(sourcePart), requiredW, requiredH,
                                GetFitMode() == kFitFill);
      // Enlarging needs a pan-zoom that keeps its size or a movement that changes size, a quality
      // preset other than 0, and ToArea.
      const bool allowEnlarge = (!PathChangesSize(*panZoomPath_) || PathChangesSize(PositionTrack())) &&
                                QualityPreset() != 0 && toArea;
      if (!RescaleBitmapTo(bitmap, sourcePart, allowEnlarge, size.X, size.Y, resampler)) return false;
    }
    // Applied in both branches, after the bitmap has its final pixels.
    ApplyBlendMode(*bitmap, GetBlendMode());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TRect TBaseExtBitmapSlideShowObject::DrawFrame(TBitmap32& target, TBitmap32& bitmap, const TFrameGeometry& frame,
                                               TDoublePoint offset, bool affine) {
  const TDoubleRect& s = frame.SourceD;
  const double sw = s.Right - s.Left, sh = s.Bottom - s.Top;
  // An empty source draws nothing and reports an empty rectangle.
  if (sw < 1e-6 || sh < 1e-6) return {};
  const double k = (frame.DestD.Right - frame.DestD.Left) / sw, m = (frame.DestD.Bottom - frame.DestD.Top) / sh;
  // Where the bitmap's origin lands: source 100..300 into 0..400 gives k=2 and left=-200, so the
  // whole bitmap is drawn scaled and the clip shows only the source part.
  const double left = frame.DestD.Left - s.Left * k + offset.X, top = frame.DestD.Top - s.Top * m + offset.Y;
  // Without an angle, the clip is Dest shifted by the rounded offset and the old clip is restored;
  // the answer is the clip the target reported while drawing.
  if (frame.Angle == 0 && !affine) {
    const TRect oldClip = target.ClipRect();
    const auto dx = static_cast<std::int32_t>(Round(offset.X)), dy = static_cast<std::int32_t>(Round(offset.Y));
    const TRect clip{frame.Dest.Left + dx, frame.Dest.Top + dy, frame.Dest.Right + dx, frame.Dest.Bottom + dy};
    target.SetClipRect(clip);
    const TRect dest{static_cast<std::int32_t>(Round(left)), static_cast<std::int32_t>(Round(top)),
                     static_cast<std::int32_t>(Round(left + bitmap.Width() * k)),
                     static_cast<std::int32_t>(Round(top + bitmap.Height() * m))};
    target.Draw(dest, bitmap.BoundsRect(), bitmap);
    const TRect changed = target.ClipRect();
    target.SetClipRect(oldClip);
    return changed;
  }
  // A turned key: the picture is turned about the destination's centre.
  TAffineTransformation transformation;
  transformation.SrcRect = TFloatRect{static_cast<float>(s.Left), static_cast<float>(s.Top),
                                      static_cast<float>(s.Right), static_cast<float>(s.Bottom)};
  transformation.Scale(static_cast<float>(k), static_cast<float>(m));
  transformation.Translate(static_cast<float>(left), static_cast<float>(top));
  transformation.Rotate(static_cast<float>((frame.DestD.Left + frame.DestD.Right) / 2 + offset.X),
                        static_cast<float>((frame.DestD.Top + frame.DestD.Bottom) / 2 + offset.Y),
                        static_cast<float>(frame.Angle));
  // A turned frame is always drawn blended.
  if (frame.Angle != 0) bitmap.SetDrawMode(dmBlend);
  Transform(target, bitmap, transformation, target.BoundsRect());
  target.ResetClipRect();
  // The changed region is the transformed picture's bounds within the target.
  return IntersectRect(transformation.GetTransformedBounds(), target.BoundsRect());
}

bool TBaseExtBitmapSlideShowObject::PaintAtTime(TBitmap32& target, const TRect& area, std::int32_t time,
                                                bool usePrepareResampler, bool merge, std::uint8_t masterAlpha) {
  TBitmap32* bitmap = Bitmap();
  // Without a loaded bitmap the base class paints, always with master alpha 255.
  if (!bitmap || GetLoadState() != kLoadStateOk)
    return TBaseBitmapSlideShowObject::PaintAtTime(target, area, time, usePrepareResampler, merge, 255);
  TFrameGeometry frame;
  TDoublePoint offset;
  TBaseBitmapPlayHelper* helper = PlayHelper();
  // Preparation draws with fit but without clipping; playback clips to the bitmap.
  if (usePrepareResampler) {
    frame = CalcFrameGeometry(time, area, bitmap->Width(), bitmap->Height(), true, false, true);
    offset = GetAlignmentOffset(frame);
  } else {
    if (UsesPrescaledBitmap()) target.FillRectTS(area, GetBackgroundColor());
    // A prescaled bitmap already holds the whole frame, so it is drawn 1:1 over the area with no
    // offset.
    if (helper && helper->Prescaled) {
      frame.Dest = area;
      frame.DestD = RectToDoubleRect(area);
      frame.Source = bitmap->BoundsRect();
      frame.SourceD = RectToDoubleRect(frame.Source);
    } else {
      // Pan-zoom is used only with more than one key; a single key's part was already cut out by
      // ScaleBitmap.
      frame = CalcFrameGeometry(time, area, bitmap->Width(), bitmap->Height(), true, true,
                                panZoomPath_->GetKeyCount() > 1);
      offset = GetAlignmentOffset(frame);
    }
  }
  bitmap->SetMasterAlpha(masterAlpha);
  // Merge applies only when requested; otherwise the bitmap's combine mode is used as it is.
  if (GetBlendMode() == 1) {
    bitmap->SetDrawMode(dmBlend);
    if (merge) bitmap->SetCombineMode(cmMerge);
  } else {
    bitmap->SetDrawMode(dmOpaque);
  }
  // A negative resampler keeps the bitmap's current one.
  if (const std::int32_t resampler = ShowResampler(usePrepareResampler); resampler >= 0)
    SetBitmap32ResamplerIndex(*bitmap, static_cast<std::uint8_t>(resampler));
  DrawFrame(target, *bitmap, frame, offset);
  // The combine mode is always left as cmBlend, whatever it was before.
  bitmap->SetCombineMode(cmBlend);
  return true;
}

TRect TBaseExtBitmapSlideShowObject::CalcDisplayRect(std::int32_t width, std::int32_t height) {
  TBitmap32* bitmap = Bitmap();
  // Time 0, fitted, unclipped, with pan-zoom; without a bitmap the base class decides.
  if (!bitmap) return TBaseBitmapSlideShowObject::CalcDisplayRect(width, height);
  return CalcFrameGeometry(0, TRect{0, 0, width, height}, bitmap->Width(), bitmap->Height(), true, false, true).Dest;
}

}  // namespace ost
