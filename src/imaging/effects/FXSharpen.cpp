/*
 * Sharpens a picture by drawing a filtered copy over it in place: Apply makes the copy with
 * SharpenBitmap32, gives it the picture's draw mode and Amount as master alpha, then draws it at
 * 0, 0. The property stores only Amount, in one sub-chunk after the base data, and adds the
 * effect's kind to the dependencies it inherits.
 */
#include "imaging/effects/FXSharpen.h"

#include <algorithm>

#include "framework/MeasurementUnits.h"
#include "imaging/Bitmap32Tools.h"

namespace ost {
namespace {

constexpr TGUID kSharpenKind{"{3F1E0872-9D18-4084-BB4B-420E520DA9F3}"};
// Centre weight of the sharpening kernel: with the eight neighbours at -1 the weights sum to 1.
constexpr int kSharpenCentreWeight = 9;

}  // namespace

TFXSharpenProperty::TFXSharpenProperty() { Unit = muCentimeters; }

bool TFXSharpenProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteInteger(Amount);
  scope.Close();
  return true;
}

bool TFXSharpenProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  // Amount is taken as read, with no range check; Apply clamps it before use.
  Amount = stream.ReadInteger();
  return true;
}

Ref<IGUIDList> TFXSharpenProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kSharpenKind);
  return list;
}

void TFXSharpen::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix&) {
  if (!bitmap || bitmap->Empty()) return;
  Ref<IBitmap32> sharpened;
  SharpenBitmap32(bitmap, kSharpenCentreWeight, sharpened);
  sharpened->SetDrawMode(bitmap->GetDrawMode());
  // The clamp keeps any stored integer in the alpha range: 300 gives 255 (the copy alone), -5
  // gives 0 (the copy does not show).
  sharpened->SetMasterAlpha(static_cast<std::uint32_t>(std::clamp(Settings()->Amount, 0, 255)));
  bitmap->Draw(0, 0, sharpened);
}

}  // namespace ost
