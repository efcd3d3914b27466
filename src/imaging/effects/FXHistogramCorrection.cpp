/*
 * Stores the histogram settings and applies them: Apply bakes the matrix and replaces the picture
 * with AutoLevelsBitmap32's result when it succeeds. The automatic light correction first writes
 * the picture's darkest and brightest pixels into the levels and then runs the same path.
 */
#include "imaging/effects/FXHistogramCorrection.h"

#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

constexpr TGUID kHistogramKind{"{BDE85185-0E81-42D0-99BD-6B2D44D8893F}"};

}  // namespace

bool TFXHistogramCorrectionProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  // Levels and link mode are written as raw bytes, so LoadData must read the same sizes in the
  // same order.
  stream.WriteBuffer(&LowLevels, sizeof LowLevels);
  stream.WriteBuffer(&HighLevels, sizeof HighLevels);
  stream.WriteBuffer(&LinkMode, sizeof LinkMode);
  std::uint8_t count = 0;
  // Counts the set member bits; the default 0b111 gives 3.
  for (std::uint8_t m = 0; m < kFXHistogramChannelMembers; ++m) count += (Channels >> m) & 1;
  stream.WriteByte(count);
  for (std::uint8_t m = 0; m < kFXHistogramChannelMembers; ++m)
    if ((Channels >> m) & 1) stream.WriteBuffer(&m, sizeof m);
  scope.Close();
  return true;
}

bool TFXHistogramCorrectionProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  stream.ReadBuffer(&LowLevels, sizeof LowLevels);
  stream.ReadBuffer(&HighLevels, sizeof HighLevels);
  stream.ReadBuffer(&LinkMode, sizeof LinkMode);
  const std::uint8_t count = stream.ReadByte();
  // Reset first, so only the members read here remain set.
  Channels = 0;
  for (int i = 0; i < count; ++i) {
    std::uint8_t member = 0;
    stream.ReadBuffer(&member, sizeof member);
    // A member of 5 or more fails the load, because shifting by it would leave the five-member
    // set.
    if (member >= kFXHistogramChannelMembers) return false;
    Channels = static_cast<std::uint8_t>(Channels | (1u << member));
  }
  return true;
}

Ref<IGUIDList> TFXHistogramCorrectionProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kHistogramKind);
  return list;
}

void TFXHistogramCorrection::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  BakeMatrix(bitmap, matrix, 0, 0);
  if (!bitmap || bitmap->Empty()) return;
  const TFXHistogramCorrectionProperty* s = Settings();
  Ref<IBitmap32> levelled;
  // The picture is replaced only when the levels routine reports success.
  if (AutoLevelsBitmap32(bitmap, levelled, s->LowLevels, s->HighLevels, s->Channels, s->LinkMode)) bitmap = levelled;
}

void TFXAutoLightCorrection::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  BakeMatrix(bitmap, matrix, 0, 0);
  if (!bitmap || bitmap->Empty()) return;
  // The found levels stay in the settings and are saved with them; the inherited Apply then bakes
  // and levels the picture.
  FindDarkestAndBrightest(bitmap, Settings()->LowLevels, Settings()->HighLevels);
  Inherited::Apply(bitmap, matrix);
}

}  // namespace ost
