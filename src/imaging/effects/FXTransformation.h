// The transformation effect: moves, rotates, scales or skews the picture by changing its matrix
// after the existing transformation; the pixels are not touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXTransformationGUID{"{5D69A182-F5EA-4FE3-9287-C4957DDC3CB0}"};
inline constexpr const char* SFXTransformationCaption = "Transformation";

// The settings as one stored record of 56 bytes (little-endian); the padding bytes are kept as read
// so that a file reads and writes back byte for byte.
struct TFXTransformationData {
  std::uint8_t Mode = 1;  // 0 move, 1 rotate, 2 scale, 3 skew
  std::uint8_t Padding1[3] = {};
  float MoveX = 0, MoveY = 0;  // lengths
  float RotateAngle = 0;  // degrees
  float RotateRandom = 0;  // width of a random range around the angle, degrees
  float RotateCenterX = 0.5f, RotateCenterY = 0.5f;  // fractions of the width and height
  float ScaleX = 1, ScaleY = 1;
  // Lengths: the new size, or with SizeRelative the added size plus 5.
  float SizeX = 5, SizeY = 5;
  std::uint8_t SizeRelative = 0;  // Boolean: non-zero is True
  std::uint8_t ScaleBySize = 0;  // 0 by ScaleX/ScaleY, 1 to SizeX/SizeY
  std::uint8_t Padding2[2] = {};
  float SkewX = 0, SkewY = 0;  // lengths
};
static_assert(sizeof(TFXTransformationData) == 56);
static_assert(offsetof(TFXTransformationData, MoveX) == 4 && offsetof(TFXTransformationData, SizeRelative) == 44 &&
              offsetof(TFXTransformationData, SkewX) == 48);

// Lengths in centimetres. Stored after the effect's base data: one sub-chunk holding the 56-byte
// record raw.
class TFXTransformationProperty : public TBitmapFXProperty {
  OST_CLASS(TFXTransformationProperty, TBitmapFXProperty)

 public:
  TFXTransformationProperty() { Unit = 0; }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  TFXTransformationData Data;
};

class TFXTransformation : public TBitmapFX {
  OST_CLASS(TFXTransformation, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXTransformationCaption; }
  TClass GetPropertyClass() const override { return TFXTransformationProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXTransformationGUID; }
  // Bakes the matrix, then adds the operation of Mode after it. A random rotation range draws its
  // whole-degree offset from BitmapFXRandom.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXTransformationProperty* Settings() const { return static_cast<TFXTransformationProperty*>(Property()); }
};

}  // namespace ost
