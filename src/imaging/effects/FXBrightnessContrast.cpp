#include "imaging/effects/FXBrightnessContrast.h"

#include <algorithm>
#include <cmath>

#include "imaging/Bitmap32Tools.h"

namespace ost {
namespace {

constexpr TGUID kBrightnessContrastKind{"{82387D7B-A01D-48BD-B1EF-E08ECC5DE85B}"};

// Round(Value * 100) as the tone routine's percent. Far beyond +-100 the curve is saturated anyway;
// the bound keeps stored values that are not numbers or are huge from overflowing its arithmetic.
int ToPercent(float value) {
  constexpr double kLimit = 1e6;
  const double percent = static_cast<double>(value) * 100;
  if (std::isnan(percent)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(percent, -kLimit, kLimit)));
}

}  // namespace

bool TFXBrightnessContrastProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteBuffer(&Brightness, sizeof Brightness);
  stream.WriteBuffer(&Contrast, sizeof Contrast);
  scope.Close();
  return true;
}

bool TFXBrightnessContrastProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  stream.ReadBuffer(&Brightness, sizeof Brightness);
  stream.ReadBuffer(&Contrast, sizeof Contrast);
  return true;
}

Ref<IGUIDList> TFXBrightnessContrastProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kBrightnessContrastKind);
  return list;
}

void TFXBrightnessContrast::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix&) {
  BrightnessContrastBitmap32(bitmap, ToPercent(Settings()->Brightness), ToPercent(Settings()->Contrast));
}

}  // namespace ost
