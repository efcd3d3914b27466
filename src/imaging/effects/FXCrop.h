// The crop effect: the picture cut to a rectangle given by margins in pixels, in lengths or as
// fractions of its size, on chosen sides, moved by an offset of the same unit. The matrix keeps the
// remaining part where it was.
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"
#include "platform/Geometry.h"

namespace ost {

inline constexpr TGUID kFXCropGUID{"{FE922B55-6282-48FA-9B9F-6E43BE733996}"};
inline constexpr const char* SFXCropCaption = "Zuschneiden";
inline constexpr const char* SCropUnitConvertError = "Kann TCropUnit (Integer: %d) nicht in TUnitType umwandeln";

// Which margins count.
inline constexpr std::uint8_t kCropPixels = 0, kCropLengths = 1, kCropFractions = 2;
// The sides CropSides names.
inline constexpr std::uint8_t kCropLeft = 1, kCropTop = 2, kCropRight = 4, kCropBottom = 8;

struct TCropMarginsInt {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TCropPointInt {
  std::int32_t X = 0, Y = 0;
};

// Stored after the effect's base data (version 3): one sub-chunk holding, raw, PixelMargins (4
// Integers), LengthMargins (4 Doubles), CropUnit, CropSides (bytes), RelativeMargins (4 Doubles),
// PixelOffset (2 Integers), LengthOffset, RelativeOffset (2 Singles each) and CropOption (Integer).
// Versions 1 and 2 hold the first four fields and, in a sub-chunk of at least 82 bytes, the relative
// margins in percent; a version above 3 is read as far as the first four fields.
class TFXCropProperty : public TBitmapFXProperty {
  OST_CLASS(TFXCropProperty, TBitmapFXProperty)

 public:
  TFXCropProperty();

  std::int32_t GetVersion() const override { return 3; }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  // Left, Top, Right and Bottom to SetMarginsInt.
  void SetCropRect(const TRect& rect);
  // Left, Top, Right and Bottom to SetMargins.
  void SetCropRectF(const TDoubleRect& rect);
  void SetPixelOffset(const TCropPointInt& offset) { PixelOffset = offset; }
  void SetLengthOffset(const TFloatPoint& offset) { LengthOffset = offset; }
  void SetRelativeOffset(const TFloatPoint& offset) { RelativeOffset = offset; }
  void SetCropOption(std::int32_t value) { CropOption = value; }
  // The crop fields to their defaults (no margins or offsets, lengths, all four sides); the base
  // fields keep their values. Also run on creation and at the start of LoadData.
  void ResetToDefaults() override;
  // Into the margins of CropUnit; pixels take Left and Top floored, Right and Bottom ceiled.
  void SetMargins(double left, double top, double right, double bottom);
  void SetMarginsInt(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // The measurement unit of a crop unit: 0 pixels (4), 1 centimetres (0), 2 fractions (5); other
  // values raise EConvertError.
  static std::uint8_t CropUnitToUnitType(std::int32_t cropUnit);
  // 1 when FromUnit is fractions or ToUnit is not pixels or lengths; Value when both are equal;
  // else the conversion between the two at the effect's resolution.
  double ConvertCropValue(std::int32_t fromUnit, std::int32_t toUnit, double value) const;
  // The kept part of a Width x Height picture, before rounding: margins (negative ones count as 0)
  // of the sides CropSides names, moved by the offset; (0, 0, W, H) for an unknown unit.
  TDoubleRect GetCropRect(std::int32_t width, std::int32_t height) const;

  TCropMarginsInt PixelMargins;
  TDoubleRect LengthMargins;
  std::uint8_t CropUnit = kCropLengths;
  std::uint8_t CropSides = 15;
  TDoubleRect RelativeMargins;
  TCropPointInt PixelOffset;
  TFloatPoint LengthOffset;
  TFloatPoint RelativeOffset;
  // Stored and restored only.
  std::int32_t CropOption = 0;
};

// Identifies the crop effect.
class IFXCrop : public IInterface {
  OST_INTERFACE(IInterface, "{26859E45-E9E3-412C-8331-60D649804F8C}")
};

class TFXCrop : public Implements<TBitmapFX, IFXCrop> {
  OST_CLASS(TFXCrop, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXCropCaption; }
  TClass GetPropertyClass() const override { return TFXCropProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXCropGUID; }
  // Bakes the matrix and keeps the crop rectangle (rounded, inside the picture); the matrix moves by
  // its top-left corner. A rectangle with nothing inside leaves an empty picture.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXCropProperty* Settings() const { return static_cast<TFXCropProperty*>(Property()); }
};

}  // namespace ost
