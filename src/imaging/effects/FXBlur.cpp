#include "imaging/effects/FXBlur.h"

#include <algorithm>
#include <cmath>

#include "framework/MeasurementUnits.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

constexpr TGUID kBlurKind{"{421D058D-92A5-4C9E-8D63-2D4408D254E0}"};

int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TFXBlurProperty::TFXBlurProperty() { Unit = muCentimeters; }

bool TFXBlurProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteSingle(Strength);
  scope.Close();
  return true;
}

bool TFXBlurProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  Strength = stream.ReadSingle();
  return true;
}

Ref<IGUIDList> TFXBlurProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kBlurKind);
  return list;
}

float FXBlurShrinkFactor(float strength) {
  const float s = std::isnan(strength) ? kFXBlurMinStrength : std::clamp(strength, kFXBlurMinStrength, kFXBlurMaxStrength);
  return 1.0f - s;
}

void BlurBitmap32ByShrinking(Ref<IBitmap32>& bitmap, float factor, bool spread, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
  const TKeepResamplerAndDrawMode keep(bitmap);
  bitmap->SetDrawMode(dmOpaque);
  bitmap->SetResamplerIndex(kResamplerMitchell);
  // A picture one pixel wide must not shrink to nothing: it would vanish instead of blurring.
  Ref<IBitmap32> reduced =
      CreateScaledBitmap32(bitmap, std::max(1, RoundHalfEven(factor * static_cast<float>(width))),
                           std::max(1, RoundHalfEven(factor * static_cast<float>(height))));
  reduced->SetDrawMode(dmOpaque);
  if (spread) {
    Ref<IBitmap32> rimmed = NewBitmap32();
    rimmed->SetSize(reduced->GetWidth() + 2, reduced->GetHeight() + 2);
    rimmed->Clear(0);
    rimmed->Draw(1, 1, reduced);
    const int e = RoundHalfEven(1.0f / factor);
    bitmap->SetSize(width + 2 * e, height + 2 * e);
    rimmed->SetDrawMode(dmOpaque);
    rimmed->SetResamplerIndex(kResamplerMitchell);
    rimmed->DrawTo(bitmap, TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
    TranslateMatrix(matrix, static_cast<float>(-e), static_cast<float>(-e));
  } else {
    reduced->SetResamplerIndex(kResamplerMitchell);
    reduced->DrawTo(bitmap, TRect{0, 0, width, height});
  }
}

void TFXBlur::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  BakeMatrix(bitmap, matrix, 0, 0);
  BlurBitmap32ByShrinking(bitmap, FXBlurShrinkFactor(Settings()->Strength), Quality != 0, matrix);
}

}  // namespace ost
