// The sharpen effect: a sharpened copy of the picture laid over it at an adjustable opacity.
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXSharpenGUID{"{21532581-69C9-40EA-B706-24FD99CF147D}"};
inline constexpr const char* SFXSharpenCaption = "Schärfen";

// Stored after the effect's base data: one sub-chunk holding Amount (integer). The effect has no
// lengths; its unit is centimetres.
class TFXSharpenProperty : public TBitmapFXProperty {
  OST_CLASS(TFXSharpenProperty, TBitmapFXProperty)

 public:
  TFXSharpenProperty();
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  // The master alpha (0 to 255) of the sharpened copy.
  std::int32_t Amount = 100;
};

class TFXSharpen : public TBitmapFX {
  OST_CLASS(TFXSharpen, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXSharpenCaption; }
  TClass GetPropertyClass() const override { return TFXSharpenProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXSharpenGUID; }
  // A copy filtered with centre weight 9 and its eight neighbours -1 (edges repeat), in the picture's
  // draw mode and with master alpha Amount (clamped to 0..255), drawn over the picture, so that the two
  // mix by Amount / 255 (in blend mode weighted by the copy's alpha as well). Matrix is not used.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXSharpenProperty* Settings() const { return static_cast<TFXSharpenProperty*>(Property()); }
};

}  // namespace ost
