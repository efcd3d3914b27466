// The border effect: the canvas grows by a border on every side, drawn solid, as a gradient, raised
// (3-D) or as a pattern, and the picture is drawn inside it.
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXBorderGUID{"{02953A6A-2F6C-4151-946A-168A7E345FB1}"};
inline constexpr const char* SFXBorderCaption = "Rand";

// Lengths in centimetres. Stored after the effect's base data: one sub-chunk holding SeparateSides
// (Boolean), Width (Single), SideWidths (32 raw bytes: four Doubles), Color1 and Color2 (4 raw bytes
// each), Style and GradientDirection (1 raw byte each) and PatternCount (Integer).
class TFXBorderProperty : public TBitmapFXProperty {
  OST_CLASS(TFXBorderProperty, TBitmapFXProperty)

 public:
  TFXBorderProperty() { Unit = 0; }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  bool SeparateSides = false;  // use SideWidths instead of Width
  float Width = 0.02f;
  double SideWidths[4] = {0.02, 0.02, 0.02, 0.02};  // left, top, right, bottom
  TColor32 Color1 = 0xFFFF0000;
  TColor32 Color2 = 0xFF000000;  // second colour of gradients, 3-D and pattern
  std::uint8_t Style = 0;  // 0 solid, 1 gradient, 2 3-D, 3 pattern
  std::uint8_t GradientDirection = 1;  // 0 left to right, 1 top to bottom, 2 outside to inside
  std::int32_t PatternCount = 2;  // density of the pattern
};

class TFXBorder : public TBitmapFX {
  OST_CLASS(TFXBorder, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXBorderCaption; }
  TClass GetPropertyClass() const override { return TFXBorderProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXBorderGUID; }
  // Bakes the matrix, draws the picture into a canvas grown by the border and moves the matrix so
  // that the picture stays where it was. Every non-zero width is at least one pixel.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXBorderProperty* Settings() const { return static_cast<TFXBorderProperty*>(Property()); }
};

}  // namespace ost
