// The colour correction effect: fixed amounts added to the red, green and blue channels.
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXColorCorrectionGUID{"{4F60F5AA-8F5E-4889-9A25-9E67E8EF2B41}"};
inline constexpr const char* SFXColorCorrectionCaption = "Farbkorrektur";

// Stored after the effect's base data: one sub-chunk holding RedShift, GreenShift, BlueShift
// (integers).
class TFXColorCorrectionProperty : public TBitmapFXProperty {
  OST_CLASS(TFXColorCorrectionProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  std::int32_t RedShift = 0;
  std::int32_t GreenShift = 0;
  std::int32_t BlueShift = 0;
};

class TFXColorCorrection : public TBitmapFX {
  OST_CLASS(TFXColorCorrection, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXColorCorrectionCaption; }
  TClass GetPropertyClass() const override { return TFXColorCorrectionProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXColorCorrectionGUID; }
  // Every pixel's red, green and blue plus their shifts, each clamped to 0..255; alpha and the matrix
  // are kept. A picture without pixels is left alone.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXColorCorrectionProperty* Settings() const { return static_cast<TFXColorCorrectionProperty*>(Property()); }
};

}  // namespace ost
