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

double SnapToThousandth(double subUnits) { return std::round(std::round(subUnits) / 10) * 10; }

double Width(const TDoubleRect& r) { return r.Right - r.Left; }
double Height(const TDoubleRect& r) { return r.Bottom - r.Top; }

// The largest rectangle of Aspect's proportions inside R (Cover: the smallest covering it), centred.
TDoubleRect ProportionalInside(double aspectW, double aspectH, const TDoubleRect& r, bool cover) {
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
  const double left = bounds.Left + (Width(bounds) - w) * HorizontalAlignmentSide(alignment) / 2;
  const double top = bounds.Top + (Height(bounds) - h) * VerticalAlignmentSide(alignment) / 2;
  return DoubleRect(left, top, left + w, top + h);
}

// Whole pixels as the frame planning rounds them: origin and size each rounded.
TRect RoundedRect(const TDoubleRect& r) {
  const auto left = static_cast<std::int32_t>(Round(r.Left)), top = static_cast<std::int32_t>(Round(r.Top));
  return TRect{left, top, left + static_cast<std::int32_t>(Round(Width(r))),
               top + static_cast<std::int32_t>(Round(Height(r)))};
}

TDoubleRect Scaled(const TDoubleRect& r, double sx, double sy) {
  return DoubleRect(r.Left * sx, r.Top * sy, r.Right * sx, r.Bottom * sy);
}

// The fit byte of the key in force at Time.
std::uint8_t FitByteAt(TPositionTrack& path, double time) {
  std::uint8_t fit = path.GetKey(0)->FitMode;
  for (int i = 1; i < path.GetKeyCount(); ++i)
    if (path.GetKey(i)->GetTime() <= time) fit = path.GetKey(i)->FitMode;
  return fit;
}

bool HasAngle(TPositionTrack& path) { return path.HasAngle(); }

}  // namespace

TBaseExtBitmapSlideShowObject::TBaseExtBitmapSlideShowObject()
    : panZoomPath_(MakeOwned<TPanZoomPath>()), transition_(New<TRandomTransitionPlugin>()) {
  ResetPanZoomPath();
  NewEffectData(true);
  IInterface* self = static_cast<IHasTransition*>(this);
  SetProperties(Make<TBaseBitmapExtSlideShowObjectProperties>(self, self));
}

TBaseExtBitmapSlideShowObject::~TBaseExtBitmapSlideShowObject() = default;

HRESULT TBaseExtBitmapSlideShowObject::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (iid == IBitmapFXData::IID && effectData_) {
    *obj = static_cast<IBitmapFXData*>(effectData_.get());
    _AddRef();
    return S_OK;
  }
  return Implements::QueryInterface(iid, obj);
}

void TBaseExtBitmapSlideShowObject::NewEffectData(bool enabled) {
  effectData_ = std::make_unique<TBitmapFXData>(static_cast<IHasTransition*>(this));
  effectData_->SetEnabled(enabled);
}

namespace {

Ref<IBitmapFXEditorProperty> EditorOf(TBitmapFXData& data) {
  return data.GetBitmapFXProperty().As<IBitmapFXEditorProperty>();
}

// Whether the tree holds a root item that is not switched off.
bool HoldsEnabledItem(const Ref<IBitmapFXTree>& tree) {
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

std::int32_t CountNodes(const Ref<ITreeItemList>& list) {
  std::int32_t count = 0;
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    ++count;
    if (item && item->HasChildren()) count += CountNodes(item->GetChildren());
  }
  return count;
}

std::int32_t CountNodes(const Ref<IBitmapFXTree>& tree) {
  const Ref<ITree> t = tree ? Ref<IInterface>(tree).As<ITree>() : nullptr;
  return t ? CountNodes(t->GetItems()) : 0;
}

}  // namespace

Ref<IBitmapFXTree> TBaseExtBitmapSlideShowObject::GetEffectTree() { return EditorOf(*effectData_)->GetEffectTree(); }

Ref<IBitmapFXTree> TBaseExtBitmapSlideShowObject::GetOutputEffectTree() {
  return EditorOf(*effectData_)->GetOutputEffectTree();
}

bool TBaseExtBitmapSlideShowObject::HasEffects() {
  return (effectData_->GetEnabled() && HasEnabledEffect(GetEffectTree())) || HasEnabledEffect(GetOutputEffectTree());
}

void TBaseExtBitmapSlideShowObject::SetEffectMode(bool enabled) {
  if (effectData_->GetEnabled() == enabled) return;
  effectData_->SetEnabled(enabled);
  Reset();
}

bool TBaseExtBitmapSlideShowObject::ApplyEffectTree(Ref<IBitmap32>& picture, const Ref<IBitmapFXTree>& tree,
                                                    float resolution) {
  TFloatMatrix matrix = IdentityMatrix;
  ApplyBitmapFXTree(Ref<IInterface>(tree), picture, matrix, true, resolution, QualityPreset());
  return true;
}

bool TBaseExtBitmapSlideShowObject::ApplyEffects(const Ref<IBitmapFXTree>& tree, float resolution) {
  if (!Bitmap()) return true;
  try {
    // The bitmap travels as a counted picture and comes back as the object's own.
    Ref<TBitmap32Imp> picture = Make<TBitmap32Imp>();
    picture->TBitmap32::Assign(*Bitmap());
    Ref<IBitmap32> result(static_cast<IBitmap32*>(picture.get()));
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
  transition_.detach();
  transition_.reset(transition);
  NotifyChanged(0x4000, nullptr);
}

std::uint8_t TBaseExtBitmapSlideShowObject::GetBlendMode() {
  const std::uint8_t mode = Implements::GetBlendMode();
  return mode == 1 || HasEffects() ? 1 : mode;
}

std::uint8_t TBaseExtBitmapSlideShowObject::GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                                         std::int32_t& valueType) {
  const std::uint8_t status = Implements::GetAttribute(kind, buffer, bufferSize, valueType);
  if (kind != 2 || status != 0) return status;
  std::uint16_t word = 0;
  std::memcpy(&word, buffer, 2);
  if (transparency_ && transparency_->GetKeyCount() > 1) word |= 0x40;
  bool panZoom = panZoomPath_->GetKeyCount() > 1 || PathChangesSize(*panZoomPath_);
  if (panZoomPath_->GetKeyCount() == 1) {
    const TDoubleRect part = panZoomPath_->GetKey(0)->GetBoundsRect();
    panZoom = panZoom || part.Left != 0 || part.Top != 0 || part.Right != 1 || part.Bottom != 1;
  }
  if (panZoom) word |= 0x400;
  if (transition_) word |= 4;
  if (effectData_->GetEnabled()) {
    if (HoldsEnabledItem(GetEffectTree())) word |= 0x80;
    if (HoldsEnabledItem(GetOutputEffectTree())) word |= 0x100;
  }
  std::memcpy(buffer, &word, 2);
  return status;
}

void TBaseExtBitmapSlideShowObject::ResetPanZoomPath() {
  panZoomPath_->DeleteAllKeys();
  AddWholeRectKey(*panZoomPath_);
}

TTransparencyCurve* TBaseExtBitmapSlideShowObject::CreateTransparencyCurve() {
  if (!transparency_) transparency_ = MakeOwned<TTransparencyCurve>();
  return transparency_.get();
}

std::uint8_t TBaseExtBitmapSlideShowObject::GetAlphaAt(std::int32_t time) {
  if (!transparency_ || transparency_->GetKeyCount() == 0) return 255;
  return static_cast<std::uint8_t>(std::clamp(transparency_->GetIntegerAt(time), 0, 255));
}

bool TBaseExtBitmapSlideShowObject::UsesPrescaledBitmap() {
  return Implements::UsesPrescaledBitmap() && !FindCollageAncestor(this);
}

bool TBaseExtBitmapSlideShowObject::IsPositionStatic() {
  return panZoomPath_->GetKeyCount() < 2 && PositionTrack().GetKeyCount() < 2 && !HasAngle(PositionTrack());
}

bool TBaseExtBitmapSlideShowObject::IsStaticImage() {
  return panZoomPath_->GetKeyCount() < 2 && !PathChangesSize(PositionTrack()) && !HasAngle(PositionTrack());
}

TFrameGeometry TBaseExtBitmapSlideShowObject::CalcFrameGeometry(double time, const TRect& area, std::int32_t width,
                                                                std::int32_t height, bool allowFit, bool clipToBitmap,
                                                                bool usePanZoom) {
  TFrameGeometry f;
  TPositionTrack& path = PositionTrack();
  const double areaW = RectWidth(area), areaH = RectHeight(area);
  TDoubleRect key = GetStartRect();
  std::uint8_t fitByte = fmFitInside;
  if (path.GetKeyCount() > 0) {
    const auto evaluated = path.GetValueAt(time);
    key = evaluated->GetBoundsRect();
    f.Angle = evaluated->GetAngle();
    fitByte = FitByteAt(path, time);
  }
  const bool oneMovementKey = path.GetKeyCount() == 1;

  // The key's rectangle in sub-units of the area, snapped to 1/1000 pixel.
  TDoubleRect dest = Scaled(key, areaW * kFrameSubUnits, areaH * kFrameSubUnits);
  dest = DoubleRect(SnapToThousandth(dest.Left), SnapToThousandth(dest.Top), SnapToThousandth(dest.Right),
                    SnapToThousandth(dest.Bottom));
  f.KeyDest = Scaled(dest, 1 / kFrameSubUnits, 1 / kFrameSubUnits);
  if (allowFit && !clipToBitmap && GetFitMode() == kFitInside && width > 0 && height > 0) {
    if (fitByte == fmFitInside) dest = ProportionalInside(width, height, dest, false);
    if (fitByte == fmCover) dest = ProportionalInside(width, height, dest, true);
  }

  TDoubleRect source = DoubleRect(0, 0, width * kFrameSubUnits, height * kFrameSubUnits);
  const bool panZoom = usePanZoom && panZoomPath_->GetKeyCount() > 0;
  // A frame cut to the bitmap keeps the picture's proportions without the pan-zoom path as well:
  // the whole bitmap is the visible part, widened to the key's shape and cut back below, so the
  // picture is fitted (or cropped for fill) as the designer shows it, never stretched to the key.
  if (panZoom || (allowFit && clipToBitmap)) {
    const TDoubleRect visible =
        panZoom ? Scaled(panZoomPath_->GetValueAt(time)->GetBoundsRect(), width * kFrameSubUnits, height * kFrameSubUnits)
                : source;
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
    source.Left = std::min(source.Left, maxX);
    source.Top = std::min(source.Top, maxY);
    source.Right = std::max(source.Right, 0.0);
    source.Bottom = std::max(source.Bottom, 0.0);
  }

  f.DestD = Scaled(dest, 1 / kFrameSubUnits, 1 / kFrameSubUnits);
  f.Dest = RoundedRect(f.DestD);
  f.SourceD = Scaled(source, 1 / kFrameSubUnits, 1 / kFrameSubUnits);
  f.Source = RoundedRect(f.SourceD);
  if (oneMovementKey) f.DestD = RectToDoubleRect(f.Dest);
  if (oneMovementKey && panZoomPath_->GetKeyCount() == 1) f.SourceD = RectToDoubleRect(f.Source);

  f.DestD = DoubleRect(f.DestD.Left + area.Left, f.DestD.Top + area.Top, f.DestD.Right + area.Left,
                       f.DestD.Bottom + area.Top);
  f.Dest = TRect{f.Dest.Left + area.Left, f.Dest.Top + area.Top, f.Dest.Right + area.Left, f.Dest.Bottom + area.Top};
  return f;
}

TDoublePoint TBaseExtBitmapSlideShowObject::GetAlignmentOffset(const TFrameGeometry& frame) {
  if (GetAlignment() > 8) return {};
  const double halfW = (Width(frame.KeyDest) - Width(frame.DestD)) / 2;
  const double halfH = (Height(frame.KeyDest) - Height(frame.DestD)) / 2;
  // Toward the alignment's side: start -1, centre 0, end +1.
  TDoublePoint offset{halfW * (HorizontalAlignmentSide(GetAlignment()) - 1),
                      halfH * (VerticalAlignmentSide(GetAlignment()) - 1)};
  if (PositionTrack().GetKeyCount() == 1) offset = {std::round(offset.X), std::round(offset.Y)};
  return offset;
}

void TBaseExtBitmapSlideShowObject::LimitSize(std::int32_t width, std::int32_t height, std::int32_t& requiredWidth,
                                              std::int32_t& requiredHeight) {
  TSlideShowBase* show = GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  if (const auto* limits = dynamic_cast<const TSlideShowProperties*>(properties.get()))
    limits->LimitPictureSize(width, height, requiredWidth, requiredHeight);
}

double TBaseExtBitmapSlideShowObject::Magnification(double time, const TRect& area, std::int32_t width,
                                                    std::int32_t height) {
  const TFrameGeometry f = CalcFrameGeometry(time, area, width, height, false, false, true);
  if (Width(f.SourceD) <= 0 || Height(f.SourceD) <= 0) return 0;
  return std::max(Width(f.DestD) / Width(f.SourceD), Height(f.DestD) / Height(f.SourceD));
}

namespace {

// The times of the keys with the smallest (Largest: largest) width and height.
template <class Track>
std::pair<double, double> ExtremeSizeTimes(Track& path, bool largest) {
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
  sourcePart = TRect{0, 0, width, height};
  if (!panChangesSize && panKeys == 1) {
    const TDoubleRect part = panZoomPath_->GetKey(0)->GetBoundsRect();
    if (part.Left != 0 || part.Top != 0 || part.Right != 1 || part.Bottom != 1)
      sourcePart = RelativeToAbsoluteRect(part, sourcePart);
  }
  auto fromFactor = [&](double f) {
    if (f <= 0) {
      requiredWidth = requiredHeight = 1;
    } else {
      requiredWidth = std::max(Trunc(f * width), 1);
      requiredHeight = std::max(Trunc(f * height), 1);
    }
  };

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
        if (QualityPreset() == 4 && static_cast<double>(requiredWidth) / width *
                                            (static_cast<double>(requiredHeight) / height) > 1) {
          requiredWidth = width;
          requiredHeight = height;
        }
      }
    } else if (!panChangesSize) {
      const TFrameGeometry f = CalcFrameGeometry(0, area, width, height, false, false, true);
      requiredWidth = Width(f.SourceD) > 0 ? Trunc(width * Width(f.DestD) / Width(f.SourceD)) : 1;
      requiredHeight = Height(f.SourceD) > 0 ? Trunc(height * Height(f.DestD) / Height(f.SourceD)) : 1;
    } else {
      const auto [tw, th] = ExtremeSizeTimes(*panZoomPath_, false);
      const float f = static_cast<float>(
          std::max(Magnification(tw, area, width, height), Magnification(th, area, width, height)));
      fromFactor(f);
    }
    LimitSize(width, height, requiredWidth, requiredHeight);
    sourcePart = TRect{0, 0, width, height};
    return;
  }

  if (!motionChangesSize) {
    const TFrameGeometry f = CalcFrameGeometry(0, area, width, height, true, false, false);
    requiredWidth = RectWidth(f.Dest);
    requiredHeight = RectHeight(f.Dest);
    return;
  }
  const auto [tw, th] = ExtremeSizeTimes(motion, true);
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
  if (!allowEnlarge) {
    width = std::min(width, RectWidth(source));
    height = std::min(height, RectHeight(source));
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  CreatePlayHelper()->SizeMatched = width == requestedW && height == requestedH;
  if (source == bitmap->BoundsRect() && bitmap->Width() == width && bitmap->Height() == height) return true;
  try {
    auto scaled = std::make_unique<TBitmap32>();
    scaled->SetSize(width, height);
    scaled->SetDrawMode(bitmap->DrawMode());
    scaled->SetCombineMode(bitmap->CombineMode());
    const TDrawMode mode = bitmap->DrawMode();
    bitmap->SetDrawMode(dmOpaque);
    scaled->Draw(scaled->BoundsRect(), source, *bitmap);
    bitmap->SetDrawMode(mode);
    SetBitmap32ResamplerIndex(*scaled, resampler);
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
    TPoint size = ProportionalSize(bitmap->Width(), bitmap->Height(), requiredW, requiredH, true);
    if (size.X > bitmap->Width() || size.Y > bitmap->Height()) size = {bitmap->Width(), bitmap->Height()};
    if (!RescaleBitmapTo(bitmap, bitmap->BoundsRect(), false, size.X, size.Y, resampler)) return false;
    if (!keepEffectScale && oldWidth > 0)
      CreatePlayHelper()->EffectScale *= static_cast<float>(bitmap->Width()) / static_cast<float>(oldWidth);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseExtBitmapSlideShowObject::ScaleBitmap(const TRect& area, std::uint8_t resampler,
                                                std::unique_ptr<TBitmap32>& bitmap, bool skip, bool toArea) {
  if (!bitmap || skip) return true;
  try {
    SetBitmap32ResamplerIndex(*bitmap, resampler);
    std::int32_t requiredW = 0, requiredH = 0;
    TRect sourcePart;
    CalcRequiredSize(area, bitmap->Width(), bitmap->Height(), requiredW, requiredH, sourcePart);
    if (UsesPrescaledBitmap() && IsPositionStatic() && toArea) {
      if (!RectHasArea(area)) return false;
      const TRect local{0, 0, RectWidth(area), RectHeight(area)};
      const TFrameGeometry frame = CalcFrameGeometry(0, local, bitmap->Width(), bitmap->Height(), true, false, true);
      auto prescaled = std::make_unique<TBitmap32>();
      prescaled->SetSize(local.Right, local.Bottom);
      prescaled->Clear(GetBackgroundColor());
      const TDrawMode mode = bitmap->DrawMode();
      const TCombineMode combine = bitmap->CombineMode();
      if (GetBlendMode() == 1) {
        bitmap->SetDrawMode(dmBlend);
        bitmap->SetCombineMode(cmMerge);
      } else {
        bitmap->SetDrawMode(dmOpaque);
      }
      DrawFrame(*prescaled, *bitmap, frame, GetAlignmentOffset(frame));
      bitmap->SetDrawMode(mode);
      bitmap->SetCombineMode(combine);
      prescaled->SetDrawMode(mode);
      SetBitmap32ResamplerIndex(*prescaled, resampler);
      bitmap = std::move(prescaled);
      TBaseBitmapPlayHelper* helper = CreatePlayHelper();
      helper->Prescaled = true;
      helper->SizeMatched = true;
      helper->PrescaledDest = frame.Dest;
    } else {
      TPoint size{requiredW, requiredH};
      if (GetFitMode() != kFitStretch)
        size = ProportionalSize(RectWidth(sourcePart), RectHeight(sourcePart), requiredW, requiredH,
                                GetFitMode() == kFitFill);
      const bool allowEnlarge = (!PathChangesSize(*panZoomPath_) || PathChangesSize(PositionTrack())) &&
                                QualityPreset() != 0 && toArea;
      if (!RescaleBitmapTo(bitmap, sourcePart, allowEnlarge, size.X, size.Y, resampler)) return false;
    }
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
  if (sw < 1e-6 || sh < 1e-6) return {};
  const double k = (frame.DestD.Right - frame.DestD.Left) / sw, m = (frame.DestD.Bottom - frame.DestD.Top) / sh;
  const double left = frame.DestD.Left - s.Left * k + offset.X, top = frame.DestD.Top - s.Top * m + offset.Y;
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
  if (frame.Angle != 0) bitmap.SetDrawMode(dmBlend);
  Transform(target, bitmap, transformation, target.BoundsRect());
  target.ResetClipRect();
  return IntersectRect(transformation.GetTransformedBounds(), target.BoundsRect());
}

bool TBaseExtBitmapSlideShowObject::PaintAtTime(TBitmap32& target, const TRect& area, std::int32_t time,
                                                bool usePrepareResampler, bool merge, std::uint8_t masterAlpha) {
  TBitmap32* bitmap = Bitmap();
  if (!bitmap || GetLoadState() != kLoadStateOk)
    return TBaseBitmapSlideShowObject::PaintAtTime(target, area, time, usePrepareResampler, merge, 255);
  TFrameGeometry frame;
  TDoublePoint offset;
  TBaseBitmapPlayHelper* helper = PlayHelper();
  if (usePrepareResampler) {
    frame = CalcFrameGeometry(time, area, bitmap->Width(), bitmap->Height(), true, false, true);
    offset = GetAlignmentOffset(frame);
  } else {
    if (UsesPrescaledBitmap()) target.FillRectTS(area, GetBackgroundColor());
    if (helper && helper->Prescaled) {
      frame.Dest = area;
      frame.DestD = RectToDoubleRect(area);
      frame.Source = bitmap->BoundsRect();
      frame.SourceD = RectToDoubleRect(frame.Source);
    } else {
      frame = CalcFrameGeometry(time, area, bitmap->Width(), bitmap->Height(), true, true,
                                panZoomPath_->GetKeyCount() > 1);
      offset = GetAlignmentOffset(frame);
    }
  }
  bitmap->SetMasterAlpha(masterAlpha);
  if (GetBlendMode() == 1) {
    bitmap->SetDrawMode(dmBlend);
    if (merge) bitmap->SetCombineMode(cmMerge);
  } else {
    bitmap->SetDrawMode(dmOpaque);
  }
  if (const std::int32_t resampler = ShowResampler(usePrepareResampler); resampler >= 0)
    SetBitmap32ResamplerIndex(*bitmap, static_cast<std::uint8_t>(resampler));
  DrawFrame(target, *bitmap, frame, offset);
  bitmap->SetCombineMode(cmBlend);
  return true;
}

TRect TBaseExtBitmapSlideShowObject::CalcDisplayRect(std::int32_t width, std::int32_t height) {
  TBitmap32* bitmap = Bitmap();
  if (!bitmap) return TBaseBitmapSlideShowObject::CalcDisplayRect(width, height);
  return CalcFrameGeometry(0, TRect{0, 0, width, height}, bitmap->Width(), bitmap->Height(), true, false, true).Dest;
}

// ---- playback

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

// ---- staged preparation

bool TBaseExtBitmapSlideShowObject::GetInitLevelInfo(std::int32_t level, TInitLevelInfo& info) {
  if (level == 21) {
    info.Flags = 1;
    return true;
  }
  return Implements::GetInitLevelInfo(level, info);
}

namespace {

bool ShowHasNoTransitions(TSlideShowObject* obj) {
  TSlideShowBase* show = obj->GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  return properties && properties->GetNoTransitions();
}

}  // namespace

void TBaseExtBitmapSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  Implements::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  const auto planned = [&](std::int32_t step) {
    return level == step || (level == kInitAllLevels && list->GetLevel() < step);
  };
  TBitmap32* bitmap = Bitmap();
  const std::int32_t w = bitmap ? bitmap->Width() : 0, h = bitmap ? bitmap->Height() : 0;
  TBenchmark& bench = GetGlobalBenchmark();
  const bool effects = HasEnabledEffect(GetEffectTree());
  const bool outputEffects = HasEnabledEffect(GetOutputEffectTree());
  const std::int32_t nodes = CountNodes(GetEffectTree()) + CountNodes(GetOutputEffectTree());
  if (effects && QualityPreset() != 0 && planned(kInitStepScaleProportional))
    list->Add({kInitStepScaleProportional, kInitStepScaleProportional,
               bench.EstimateTime(kBenchScaleProportional, TPicSizeBenchmarkValue::Create(w, h), 500)});
  if (effects && planned(kInitStepEffects))
    list->Add({kInitStepEffects, kInitStepEffects,
               bench.EstimateTime(kBenchApplyEffects, TBitmapFXApplyBenchmarkValue::Create(w, h, nodes), 500)});
  if (outputEffects && planned(kInitStepOutputEffects))
    list->Add({kInitStepOutputEffects, kInitStepOutputEffects,
               bench.EstimateTime(kBenchApplyEffects, TBitmapFXApplyBenchmarkValue::Create(w, h, nodes), 500)});
  if (outputEffects && planned(kInitStepCorrectScale))
    list->Add({kInitStepCorrectScale, kInitStepCorrectScale,
               bench.EstimateTime(kBenchCorrectScale, TPicSizeBenchmarkValue::Create(w, h), 20)});
  if (WantsFillBorder() && planned(kInitStepFillBorder)) list->Add({kInitStepFillBorder, kInitStepFillBorder, 1});
  if (WantsTransparentBorder() && planned(kInitStepTransparentBorder))
    list->Add({kInitStepTransparentBorder, kInitStepTransparentBorder, 1});
  if (planned(kInitStepTransitionBuffer)) list->Add({kInitStepTransitionBuffer, kInitStepTransitionBuffer, 1});
  if (ShowHasNoTransitions(this)) {
    FreeTransition();
    return;
  }
  if (planned(kInitStepPrepareTransition))
    list->Add({kInitStepPrepareTransition, kInitStepPrepareTransition,
               bench.EstimateTime(kBenchTransition, TIntegerBenchmarkValue::Create(0), 20)});
  if (planned(kInitStepStartTransition)) list->Add({kInitStepStartTransition, kInitStepStartTransition, 20});
}

namespace {

// The outermost pixels become transparent, so that a transition's edges stay soft.
void MakeBorderTransparent(TBitmap32& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 2 || h <= 2) return;
  for (int x = 0; x < w; ++x) {
    bitmap.SetPixel(x, 0, bitmap.GetPixel(x, 0) & 0x00FFFFFF);
    bitmap.SetPixel(x, h - 1, bitmap.GetPixel(x, h - 1) & 0x00FFFFFF);
  }
  for (int y = 1; y < h - 1; ++y) {
    bitmap.SetPixel(0, y, bitmap.GetPixel(0, y) & 0x00FFFFFF);
    bitmap.SetPixel(w - 1, y, bitmap.GetPixel(w - 1, y) & 0x00FFFFFF);
  }
  bitmap.SetDrawMode(dmBlend);
}

}  // namespace

bool TBaseExtBitmapSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject* player,
                                                   std::int32_t level) {
  // Level 10 is this class's own scaling; the bitmap object's is skipped.
  if (level == kInitStepScale) {
    if (!TPreviewEditorSlideShowObject::InitializeStep(target, player, level)) return false;
  } else if (!Implements::InitializeStep(target, player, level)) {
    return false;
  }
  if (!PlayHelper()) CreatePlayHelper()->QualityPreset = QualityPreset();
  const std::int32_t tw = target ? target->GetWidth() : 0, th = target ? target->GetHeight() : 0;
  const TRect area{0, 0, tw, th};
  const auto resampler = static_cast<std::uint8_t>(std::max(ShowResampler(false), 0));
  const std::int32_t w = Bitmap() ? Bitmap()->Width() : 0, h = Bitmap() ? Bitmap()->Height() : 0;
  switch (level) {
    case kInitStepScaleProportional:
      return TimedPictureStep(kBenchScaleProportional, w, h, [&] {
        return ScaleForAnimation(area, resampler, BitmapSlot(), false);
      });
    case kInitStepEffects:
      if (!effectData_->GetEnabled() || !HasEffects()) return true;
      return ApplyEffects(GetEffectTree(), kEffectReferenceDpi * PlayHelper()->EffectScale);
    case kInitStepScale:
      return TimedPictureStep(kBenchScale, w, h, [&] {
        return ScaleBitmap(area, resampler, BitmapSlot(), false, !HasEnabledEffect(GetOutputEffectTree()));
      });
    case kInitStepOutputEffects: {
      if (!effectData_->GetEnabled() || !HasEffects() || !Bitmap()) return true;
      std::int32_t requiredW = 0, requiredH = 0;
      TRect part;
      CalcRequiredSize(area, w, h, requiredW, requiredH, part);
      const float ratio = requiredW > 0 ? static_cast<float>(w) / static_cast<float>(requiredW) : 1.0f;
      return ApplyEffects(GetOutputEffectTree(), ratio * kEffectReferenceDpi * static_cast<float>(tw) / 1024.0f);
    }
    case kInitStepCorrectScale:
      return TimedPictureStep(kBenchCorrectScale, w, h, [&] {
        return ScaleBitmap(area, resampler, BitmapSlot(), false, true);
      });
    case kInitStepFillBorder:
      return FlattenOnBackground();
    case kInitStepTransparentBorder:
      if (Bitmap()) MakeBorderTransparent(*Bitmap());
      return true;
    case kInitStepTransitionBuffer:
      if (!NeedsTransitionBuffer() || tw <= 0 || th <= 0) return true;
      return CreateTransitionBuffer(tw, th);
    case kInitStepPrepareTransition:
      return PrepareTransition(tw, th);
    case kInitStepStartTransition:
      if (transition_) transition_->Start();
      return true;
    default:
      return true;
  }
}

// ---- property pages, copying and streams

namespace {

constexpr TGUID kEffectPropertyPage{"{711E3216-C43B-48FA-8CBB-2D74FF03E4C6}"};
constexpr TGUID kTransparencyPropertyPage{"{ADAE18FF-8116-4375-BD98-34DEA2F30706}"};
constexpr TGUID kExtPropertyPages[] = {TGUID{"{11D6E03D-53D5-4E83-9AD6-4F637FB5965B}"},
                                       TGUID{"{2CF628AA-1144-4E3B-86B0-A97C66758E85}"},
                                       TGUID{"{226274F8-89EA-4F6E-86B6-B47C748F184C}"}, kTransparencyPropertyPage};

// Documents from this version on store the movement path's follow-path flag.
constexpr std::int32_t kVersionWithFollowFlag = 1280;

}  // namespace

Ref<IGUIDList> TBaseExtBitmapSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = Implements::GetSupportedProperties();
  if (effectData_->GetEnabled()) list->Add(kEffectPropertyPage);
  for (const TGUID& page : kExtPropertyPages) list->Add(page);
  return list;
}

void TBaseExtBitmapSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  Implements::AddPropertySources(pageGUID, list);
  if (effectData_->GetEnabled() && (pageGUID == kEffectPropertyPage || pageGUID == kCommonPropertyPage))
    AddMultiPropEditorSource(list, effectData_->GetBitmapFXProperty());
}

void TBaseExtBitmapSlideShowObject::AssignSettings(TSlideShowObject* source) {
  Implements::AssignSettings(source);
  auto* ext = dynamic_cast<TBaseExtBitmapSlideShowObject*>(source);
  if (!ext || ext == this) return;
  transparency_.reset();
  if (ext->transparency_) CreateTransparencyCurve()->AssignKeys(*ext->transparency_);
  panZoomPath_->Assign(*ext->panZoomPath_);
  transition_.reset(ext->transition_ ? ext->transition_->Clone() : nullptr);
  NewEffectData(ext->effectData_->GetEnabled());
  EditorOf(*effectData_)->Assign(ext->effectData_->GetBitmapFXProperty());
  Reset();
}

void TBaseExtBitmapSlideShowObject::Reset() {
  Implements::Reset();
  if (transition_) transition_->Finish();
  transitionBuffer_.reset();
}

bool TBaseExtBitmapSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!Implements::WriteToStream(stream)) return false;
  try {
    {
      TWriteSubChunkScope motion(stream);
      if (!panZoomPath_->SaveToStream(stream) || !PositionTrack().SaveToStream(stream)) return false;
      stream.WriteByte(PositionTrack().FollowPath ? 1 : 0);
      motion.Close();
    }
    {
      TWriteSubChunkScope transition(stream);
      if (!WriteTransitionRecord(stream, transition_.get())) return false;
      transition.Close();
    }
    {
      TWriteSubChunkScope transparency(stream);
      if (transparency_ && !transparency_->SaveToStream(stream)) return false;
      transparency.Close();
    }
    TWriteSubChunkScope effects(stream);
    if (!effectData_->GetBitmapFXProperty()->SaveToZirpStream(stream)) return false;
    stream.WriteByte(effectData_->GetEnabled() ? 1 : 0);
    effects.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseExtBitmapSlideShowObject::ReadTransition(IZirpStream& stream) {
  bool ok = false;
  TOwned<TTransitionPlugin> transition = ReadTransitionRecord(stream, ok);
  if (!transition) return false;
  transition_ = std::move(transition);
  return ok;
}

bool TBaseExtBitmapSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  bool result = Implements::ReadFromStream(stream, header);
  panZoomPath_->DeleteAllKeys();
  PositionTrack().DeleteAllKeys();
  transition_.reset();
  transparency_.reset();
  NewEffectData(true);
  if (!result) return false;
  try {
    {
      TReadSubChunkScope motion(stream);
      result = panZoomPath_->LoadFromStream(stream) && result;
      result = PositionTrack().LoadFromStream(stream) && result;
      if (!stream.EndOfSubChunk() && stream.GetFormatVersion() >= kVersionWithFollowFlag)
        PositionTrack().FollowPath = stream.ReadByte() != 0;
    }
    {
      TReadSubChunkScope transition(stream);
      if (!stream.EndOfSubChunk()) result = ReadTransition(stream) && result;
    }
    {
      TReadSubChunkScope transparency(stream);
      if (!stream.EndOfSubChunk()) result = CreateTransparencyCurve()->LoadFromStream(stream) && result;
    }
    TReadSubChunkScope effects(stream);
    result = effectData_->GetBitmapFXProperty()->LoadFromZirpStream(stream) && result;
    effectData_->SetEnabled(stream.ReadByte() != 0);
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseExtBitmapSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  transparency_.reset();
  ResetPanZoomPath();
  PositionTrack().DeleteAllKeys();
  ResetPosition();
  transition_.reset();
  NewEffectData(true);
  if (!Implements::ReadFromOldStream(stream)) return false;
  try {
    const TDoubleRect start = StartRect();
    {
      TReadSubChunkScope chunk(stream);
      if (stream.ReadInteger() != 0 && !CreateTransparencyCurve()->LoadFromStream(stream)) return false;
    }
    {
      TReadSubChunkScope chunk(stream);
      stream.ReadInteger();
      if (!stream.EndOfSubChunk() && !panZoomPath_->LoadFromStream(stream)) return false;
    }
    {
      TReadSubChunkScope chunk(stream);
      stream.ReadInteger();
      if (!stream.EndOfSubChunk() && !PositionTrack().LoadFromStream(stream)) return false;
    }
    {
      TReadSubChunkScope chunk(stream);
      if (!stream.EndOfSubChunk() && stream.ReadInteger() != 0) {
        // A path of the oldest form: its keys move the picture and keep the start rectangle's size.
        TOwned<TPositionTrack> legacy = MakeOwned<TPositionTrack>();
        if (!legacy->LoadFromStream(stream)) return false;
        TPositionTrack& motion = PositionTrack();
        for (int i = 0; i < legacy->GetKeyCount(); ++i) {
          TTimeRect* key = i < motion.GetKeyCount() ? motion.GetKey(i) : motion.AddKey();
          key->Assign(*legacy->GetKey(i));
          key->FitMode = fmFitInside;
          key->SetWidth(i == 0 ? start.Right - start.Left : -1);
          key->SetHeight(i == 0 ? start.Bottom - start.Top : -1);
        }
        ResetPanZoomPath();
        panZoomPath_->GetKey(0)->FitMode = fmFitInside;
      }
    }
    {
      TReadSubChunkScope chunk(stream);
      if (stream.ReadInteger() != 0 && !ReadTransition(stream)) return false;
    }
    TPositionTrack& motion = PositionTrack();
    bool sizeChanges = false;
    for (int i = 1; i < motion.GetKeyCount(); ++i)
      sizeChanges = sizeChanges || motion.GetKey(i)->GetWidth() != motion.GetKey(i - 1)->GetWidth() ||
                    motion.GetKey(i)->GetHeight() != motion.GetKey(i - 1)->GetHeight();
    if (panZoomPath_->GetKeyCount() > 1 || sizeChanges || motion.HasAngle()) {
      DisablePrescaling();
      transition_.reset();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TVisualDesignHelperBase* TBaseExtBitmapSlideShowObject::CreatePreviewEditor() {
  return New<TBaseExtBitmapPreviewEditor>();
}

void TBaseExtBitmapSlideShowObject::AttachPreviewEditor(TVisualDesignHelperBase* editor) {
  TBaseBitmapSlideShowObject::AttachPreviewEditor(editor);
  if (auto* pan = dynamic_cast<TMovePanVisualDesignHelper*>(editor)) pan->SetPaths(&PositionTrack(), panZoomPath_.get());
}

}  // namespace ost
