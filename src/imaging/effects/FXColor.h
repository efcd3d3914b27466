// The effects that change the picture's colours or opacity without moving it: transparency (the
// master alpha), colour fill (a colour laid over the picture) and colorize (new or shifted hue and
// saturation).
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXTransparencyGUID{"{42C59B53-2B34-4D88-BD87-A984E4E34A54}"};
inline constexpr TGUID kFXColorFillGUID{"{B8CE0C38-AD41-406B-AAA0-57D735405CA6}"};
inline constexpr TGUID kFXColorizeGUID{"{17ECD36A-C31E-45E5-8A44-87339D5713F4}"};
inline constexpr const char* SFXTransparencyCaption = "Transparenz";
inline constexpr const char* SFXColorFillCaption = "Farbfüllung";
inline constexpr const char* SFXColorizeCaption = "Einfärben";

// Stored after the effect's base data: one sub-chunk holding Opacity (Cardinal).
class TFXTransparencyProperty : public TBitmapFXProperty {
  OST_CLASS(TFXTransparencyProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  std::uint32_t Opacity = 128;  // 0 to 255
};

class TFXTransparency : public TBitmapFX {
  OST_CLASS(TFXTransparency, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXTransparencyCaption; }
  TClass GetPropertyClass() const override { return TFXTransparencyProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXTransparencyGUID; }
  // The master alpha becomes MasterAlpha * Opacity div 255 (the bitmap holds it to 255).
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXTransparencyProperty* Settings() const { return static_cast<TFXTransparencyProperty*>(Property()); }
};

// Stored after the effect's base data: one sub-chunk holding Color (4 raw bytes) and KeepAlpha
// (Boolean).
class TFXColorFillProperty : public TBitmapFXProperty {
  OST_CLASS(TFXColorFillProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  TColor32 Color = 0x64FFFFFF;  // its alpha is the strength
  bool KeepAlpha = true;  // blend only the colour channels
};

class TFXColorFill : public TBitmapFX {
  OST_CLASS(TFXColorFill, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXColorFillCaption; }
  TClass GetPropertyClass() const override { return TFXColorFillProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXColorFillGUID; }
  // Every channel moves toward Color's by Color's alpha / 255; with KeepAlpha each pixel keeps its
  // alpha, else the colour is blended over the whole picture. An empty picture stays as it is.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXColorFillProperty* Settings() const { return static_cast<TFXColorFillProperty*>(Property()); }
};

// Stored after the effect's base data: one sub-chunk holding Absolute (Boolean), Hue and Saturation
// (Integers).
class TFXColorizeProperty : public TBitmapFXProperty {
  OST_CLASS(TFXColorizeProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  bool Absolute = false;  // set hue and saturation instead of shifting them
  std::int32_t Hue = 0;  // degrees: the new hue, or the shift
  // -255 to 255: the new saturation as (value + 255) / 512, or the shift in 1/255.
  std::int32_t Saturation = 0;
};

class TFXColorize : public TBitmapFX {
  OST_CLASS(TFXColorize, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXColorizeCaption; }
  TClass GetPropertyClass() const override { return TFXColorizeProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXColorizeGUID; }
  // Every pixel through hue, saturation and lightness with the new or shifted hue and saturation;
  // lightness and alpha are kept. A shift by nothing leaves the pixels untouched.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXColorizeProperty* Settings() const { return static_cast<TFXColorizeProperty*>(Property()); }
};

// Hue, saturation and lightness of a colour, each 0 to 1 (grey has hue and saturation 0).
void RGBToHSL(TColor32 color, float& h, float& s, float& l);
// The opaque colour of hue (taken modulo 1), saturation and lightness; values outside 0 to 1 give
// channels held to 0 to 255.
TColor32 HSLToRGB(float h, float s, float l);

}  // namespace ost
