// The blur effect: the picture shrunk and enlarged again, so that the resampler softens it. With
// quality the soft edge spreads past the picture's bounds instead of being cut off.
#pragma once

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXBlurGUID{"{2C48D8D6-C81B-4E4D-A796-3E75E7DD4565}"};
inline constexpr const char* SFXBlurCaption = "Weichzeichnen";

// Stored after the effect's base data: one sub-chunk holding Strength (single). The effect has no
// lengths; its unit is centimetres.
class TFXBlurProperty : public TBitmapFXProperty {
  OST_CLASS(TFXBlurProperty, TBitmapFXProperty)

 public:
  TFXBlurProperty();
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  // Used in the range 0.1 to 0.9: the picture is shrunk to 1 - Strength of its size.
  float Strength = 0.5f;
};

inline constexpr float kFXBlurMinStrength = 0.1f, kFXBlurMaxStrength = 0.9f;

// The factor (0.1 .. 0.9) by which the blur shrinks the picture for Strength: 1 - Strength clamped
// to 0.1 .. 0.9; a Strength that is not a number counts as the weakest.
float FXBlurShrinkFactor(float strength);

// The blur itself, for any Factor in (0, 1]: Bitmap shrunk to Factor of its size (Mitchell
// resampler, at least one pixel each way) and enlarged back. Its impulse response is the Mitchell
// kernel (standard deviation 1/3 pixel) scaled by 1 / Factor twice, so its standard deviation is
// sqrt(2) / (3 Factor) pixels. With Spread the shrunk copy gets a transparent one-pixel rim and is
// enlarged over the picture grown by E = Round(1 / Factor) on every side, and Matrix moves it by
// (-E, -E) so that the picture stays in place. Bitmap's resampler and draw mode are kept; an empty
// bitmap is left alone.
void BlurBitmap32ByShrinking(Ref<IBitmap32>& bitmap, float factor, bool spread, TFloatMatrix& matrix);

class TFXBlur : public TBitmapFX {
  OST_CLASS(TFXBlur, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXBlurCaption; }
  TClass GetPropertyClass() const override { return TFXBlurProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXBlurGUID; }
  // Bakes the matrix, then BlurBitmap32ByShrinking with FXBlurShrinkFactor, spread when Quality is
  // not 0.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXBlurProperty* Settings() const { return static_cast<TFXBlurProperty*>(Property()); }
};

}  // namespace ost
