// The gamma effect: a power curve per colour channel, optionally mirrored.
#pragma once

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXGammaCorrectionGUID{"{C9942C5B-DF85-47BD-9FCC-2D445CE459A3}"};
inline constexpr const char* SFXGammaCorrectionCaption = "Gamma";

// Marks gamma effects; adds no operation to the render interface.
class IFXGammaCorrection : public IInterface {
  OST_INTERFACE(IInterface, "{A64C55AC-4B0F-44B1-9CE7-C439977C9076}")
};

// Stored after the effect's base data: one sub-chunk holding GammaRed, GammaGreen, GammaBlue
// (singles), LinkChannels and InvertGamma (Booleans).
class TFXGammaCorrectionProperty : public TBitmapFXProperty {
  OST_CLASS(TFXGammaCorrectionProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  // The inherited list with the gamma kind in front.
  Ref<IGUIDList> GetDependencies() override;

  float GammaRed = 1.0f;
  float GammaGreen = 1.0f;
  float GammaBlue = 1.0f;
  // For the editor, which moves the three exponents together; rendering does not use it.
  bool LinkChannels = true;
  // The curve mirrored: 255 - T(255 - c).
  bool InvertGamma = true;
};

class TFXGammaCorrection : public Implements<TBitmapFX, IFXGammaCorrection> {
  OST_CLASS(TFXGammaCorrection, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXGammaCorrectionCaption; }
  TClass GetPropertyClass() const override { return TFXGammaCorrectionProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXGammaCorrectionGUID; }
  // Bakes the matrix, then each channel c becomes Round(255 (c / 255) ^ gamma) (mirrored with
  // InvertGamma).
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXGammaCorrectionProperty* Settings() const { return static_cast<TFXGammaCorrectionProperty*>(Property()); }
};

}  // namespace ost
