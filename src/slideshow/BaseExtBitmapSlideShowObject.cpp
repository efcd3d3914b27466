#include "slideshow/BaseExtBitmapSlideShowObject.h"

#include <algorithm>
#include <cmath>

#include "imaging/RectTools.h"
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

TBaseExtBitmapSlideShowObject::TBaseExtBitmapSlideShowObject() : panZoomPath_(MakeOwned<TPanZoomPath>()) {
  ResetPanZoomPath();
}

TBaseExtBitmapSlideShowObject::~TBaseExtBitmapSlideShowObject() = default;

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
  if (usePanZoom && panZoomPath_->GetKeyCount() > 0) {
    const TDoubleRect visible =
        Scaled(panZoomPath_->GetValueAt(time)->GetBoundsRect(), width * kFrameSubUnits, height * kFrameSubUnits);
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

void TBaseExtBitmapSlideShowObject::AssignSettings(TSlideShowObject* source) {
  TBaseBitmapSlideShowObject::AssignSettings(source);
  auto* ext = dynamic_cast<TBaseExtBitmapSlideShowObject*>(source);
  if (!ext) return;
  transparency_.reset();
  if (ext->transparency_) CreateTransparencyCurve()->AssignKeys(*ext->transparency_);
  panZoomPath_->Assign(*ext->panZoomPath_);
  Reset();
}

}  // namespace ost
