/*
 * Adds a fitting mode to the transformation effect. The property defaults to rotate mode at angle
 * 0 and stores FitRotation in its own sub-chunk from version 1 on. Apply either hands over to the
 * transformation's Apply or bakes the matrix and turns the pixels with RotateBitmap32Fit.
 */
#include "imaging/effects/FXRotation.h"

#include <cmath>

#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

constexpr TGUID kRotationKind{"{B01060B3-5318-402F-8A11-2776E7CE4506}"};
constexpr std::int32_t kModeRotate = 1;

}  // namespace

TFXRotationProperty::TFXRotationProperty() {
  Data.Mode = kModeRotate;
  Data.RotateAngle = 0;
}

bool TFXRotationProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteBoolean(FitRotation);
  scope.Close();
  return true;
}

bool TFXRotationProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  // Version 0 data hold no sub-chunk here, so FitRotation keeps its default, true.
  if (header.Version > 0) {
    TReadSubChunkScope scope(stream);
    FitRotation = stream.ReadBoolean();
  }
  return true;
}

Ref<IGUIDList> TFXRotationProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  // Inserted at index 0, so the rotation's kind comes before the transformation's entries.
  if (list) list->Insert(0, kRotationKind);
  return list;
}

void TFXRotation::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  // Without fitting, only the matrix turns, the way the transformation does it.
  if (!Settings()->FitRotation) {
    Inherited::Apply(bitmap, matrix);
    return;
  }
  BakeMatrix(bitmap, matrix, 0, 0);
  // An angle that is no number (a damaged file) turns nothing.
  const float angle = Settings()->Data.RotateAngle;
  if (!std::isfinite(angle)) return;
  // A null result from the rotation keeps the baked picture.
  if (Ref<IBitmap32> rotated = RotateBitmap32Fit(bitmap, true, angle)) bitmap = rotated;
}

}  // namespace ost
