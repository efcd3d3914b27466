// The brightness and contrast effect: one tone curve for the red, green and blue channels.
#pragma once

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXBrightnessContrastGUID{"{420038DF-7B1B-4E8A-B896-2EE224B85472}"};
inline constexpr const char* SFXBrightnessContrastCaption = "Helligkeit/Kontrast";

// Marks brightness and contrast effects; adds no operation to the render interface.
class IFXBrightnessContrast : public IInterface {
  OST_INTERFACE(IInterface, "{FAB17BF4-5BFF-4CF5-805E-29983EA4ECA7}")
};

// Stored after the effect's base data: one sub-chunk holding Brightness and Contrast, each the four
// raw bytes of a single.
class TFXBrightnessContrastProperty : public TBitmapFXProperty {
  OST_CLASS(TFXBrightnessContrastProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  // Both in hundredths of the tone routine's percent scale: 1 is 100.
  float Brightness = 0;
  float Contrast = 0;
};

class TFXBrightnessContrast : public Implements<TBitmapFX, IFXBrightnessContrast> {
  OST_CLASS(TFXBrightnessContrast, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXBrightnessContrastCaption; }
  TClass GetPropertyClass() const override { return TFXBrightnessContrastProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXBrightnessContrastGUID; }
  // The tone curve of Round(Brightness * 100) and Round(Contrast * 100); the matrix is not baked.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXBrightnessContrastProperty* Settings() const { return static_cast<TFXBrightnessContrastProperty*>(Property()); }
};

}  // namespace ost
