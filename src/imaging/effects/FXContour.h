// The contour effect (an outline of a given width around the picture's visible shape, inside it, or
// both) and the glow effect (a soft halo fading out with the distance from the shape), both drawn by
// the contour tracer.
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"
#include "imaging/effects/ContourTracer.h"

namespace ost {

inline constexpr TGUID kFXContourGUID{"{0126FF7D-BFC4-4A6B-B381-58A62C9417E8}"};
inline constexpr TGUID kFXGlowGUID{"{B1D17421-C654-48CC-8F48-2D21BD2986D8}"};
inline constexpr const char* SFXContourCaption = "Kontur";
inline constexpr const char* SFXGlowCaption = "Glühen";

// Lengths are centimetres (converted at the effect's resolution, rounded), although the base unit
// says pixels. Stored after the effect's base data: one sub-chunk holding ContourWidth (Single),
// ContourColor (Integer), ContourSoftness, ContourOffsetX, ContourOffsetY (Singles) and ContourMode
// (one raw byte).
class TFXContourProperty : public TBitmapFXProperty {
  OST_CLASS(TFXContourProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  // The inherited list with the contour plug-in kind.
  Ref<IGUIDList> GetDependencies() override;

  // Radius of the outline or halo; the default is 0.1 pixel at 72 dots per inch.
  float ContourWidth = 0.1f * 2.54f / 72.0f;
  TColor32 ContourColor = 0xFFFF0000;
  // Kept for the editor; the rendering does not use it.
  float ContourSoftness = 0;
  float ContourOffsetX = 0;
  float ContourOffsetY = 0;
  // 0 inside, 1 outside, 2 both.
  std::uint8_t ContourMode = 1;
};

// The contour's settings; its dependencies are a list of their own holding only the glow plug-in
// kind.
class TFXGlowProperty : public TFXContourProperty {
  OST_CLASS(TFXGlowProperty, TFXContourProperty)

 public:
  Ref<IGUIDList> GetDependencies() override;
};

class TFXContour : public TBitmapFX {
  OST_CLASS(TFXContour, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXContourCaption; }
  TClass GetPropertyClass() const override { return TFXContourProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXContourGUID; }
  // Bakes the matrix, replaces the picture by the tracer's output and moves the matrix so that the
  // picture keeps its place. An empty picture is left alone.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  // The tracer's settings at the effect's resolution.
  TContourSettings TracerSettings() const;
  TFXContourProperty* Settings() const { return static_cast<TFXContourProperty*>(Property()); }

 protected:
  virtual TContourKind Kind() const { return TContourKind::Contour; }
};

class TFXGlow : public TFXContour {
  OST_CLASS(TFXGlow, TFXContour)

 public:
  std::string GetCaption() override { return SFXGlowCaption; }
  TClass GetPropertyClass() const override { return TFXGlowProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXGlowGUID; }

 protected:
  TContourKind Kind() const override { return TContourKind::Glow; }
};

}  // namespace ost
