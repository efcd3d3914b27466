// The shadow effect: the picture sits on a silhouette of itself, offset by a distance in a
// direction, softened by a blur; the canvas grows by the offset and the blur margin.
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXShadowGUID{"{C32F6BAC-6485-4BA3-8ADA-05CC7AA5469B}"};
inline constexpr const char* SFXShadowCaption = "Schatten";

// Lengths in centimetres. Stored after the effect's base data: one sub-chunk holding Angle (Single),
// Distance and Blur (4 raw bytes each, Singles) and Opacity (byte).
class TFXShadowProperty : public TBitmapFXProperty {
  OST_CLASS(TFXShadowProperty, TBitmapFXProperty)

 public:
  TFXShadowProperty() { Unit = 0; }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  float Angle = 45;  // direction of the offset, degrees (45 goes right and down)
  float Distance = 0.2f;
  float Blur = 0.1f;  // radius
  std::uint8_t Opacity = 170;
};

class TFXShadow : public TBitmapFX {
  OST_CLASS(TFXShadow, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXShadowCaption; }
  TClass GetPropertyClass() const override { return TFXShadowProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXShadowGUID; }
  // Bakes the matrix, puts the picture on its shadow (blurred at Opacity when Quality is non-zero,
  // else a plain silhouette) and moves the matrix so that the picture stays where it was.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXShadowProperty* Settings() const { return static_cast<TFXShadowProperty*>(Property()); }
};

}  // namespace ost
