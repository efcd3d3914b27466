/*
 * Stores the gamma effect's three exponents and two flags in one sub-chunk and applies them: Apply
 * bakes the matrix and passes the picture with InvertGamma and the three exponents to
 * GammaCorrectBitmap32.
 */
#include "imaging/effects/FXGammaCorrection.h"

#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

constexpr TGUID kGammaKind{"{EF883E4D-A7A4-450F-B5FD-AD763E0C426E}"};

}  // namespace

bool TFXGammaCorrectionProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  // The field order here must match LoadData exactly.
  TWriteSubChunkScope scope(stream);
  stream.WriteSingle(GammaRed);
  stream.WriteSingle(GammaGreen);
  stream.WriteSingle(GammaBlue);
  stream.WriteBoolean(LinkChannels);
  stream.WriteBoolean(InvertGamma);
  scope.Close();
  return true;
}

bool TFXGammaCorrectionProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  GammaRed = stream.ReadSingle();
  GammaGreen = stream.ReadSingle();
  GammaBlue = stream.ReadSingle();
  LinkChannels = stream.ReadBoolean();
  InvertGamma = stream.ReadBoolean();
  return true;
}

Ref<IGUIDList> TFXGammaCorrectionProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  // Inserting at 0 puts the gamma kind before the inherited entries.
  if (list) list->Insert(0, kGammaKind);
  return list;
}

void TFXGammaCorrection::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  BakeMatrix(bitmap, matrix, 0, 0);
  const TFXGammaCorrectionProperty* s = Settings();
  // LinkChannels is not passed; only the three exponents reach the curve.
  GammaCorrectBitmap32(bitmap, s->InvertGamma, s->GammaRed, s->GammaGreen, s->GammaBlue);
}

}  // namespace ost
