/*
 * Blurs a picture by weighting its colours by alpha, shrinking it with the Mitchell resampler and
 * enlarging it back, then restoring straight alpha. With spread, the enlargement lands on a canvas
 * grown on every side. The property saves and loads Strength in one sub-chunk after the base data
 * and adds its kind to the dependency list. Apply bakes the matrix first and then takes the shrink
 * factor from Strength.
 */
#include "imaging/effects/FXBlur.h"

#include <algorithm>
#include <cmath>

#include "framework/MeasurementUnits.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

constexpr TGUID kBlurKind{"{421D058D-92A5-4C9E-8D63-2D4408D254E0}"};

// Under the default rounding mode, nearbyint rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

// The resampler mixes neighbouring pixels channel by channel. With straight alpha a transparent
// black neighbour pulls the colour of a soft edge toward black; with the colours weighted by their
// alpha it only lowers the coverage.
void Premultiply(IBitmap32& bitmap) {
  TColor32* p = bitmap.GetBits();
  const std::size_t count = static_cast<std::size_t>(bitmap.GetWidth()) * bitmap.GetHeight();
  for (std::size_t i = 0; i < count; ++i) {
    // Opaque pixels are skipped because scaling by 255 leaves them unchanged; alpha 0 turns all
    // three channels to 0.
    const TColor32 a = p[i] >> 24;
    if (a == 255) continue;
    // Rounded product: with a = 128 and c = 255, (32640 + 127) / 255 gives 128.
    const auto scale = [a](TColor32 c) { return (c * a + 127) / 255; };
    p[i] = a << 24 | scale(p[i] >> 16 & 0xFF) << 16 | scale(p[i] >> 8 & 0xFF) << 8 | scale(p[i] & 0xFF);
  }
}

void Unpremultiply(IBitmap32& bitmap) {
  TColor32* p = bitmap.GetBits();
  const std::size_t count = static_cast<std::size_t>(bitmap.GetWidth()) * bitmap.GetHeight();
  for (std::size_t i = 0; i < count; ++i) {
    const TColor32 a = p[i] >> 24;
    if (a == 255) continue;
    // A fully transparent pixel would divide by zero, so it becomes transparent black.
    if (a == 0) {
      p[i] = 0;
      continue;
    }
    // A resampler that overshoots can leave a channel above its alpha.
    const auto scale = [a](TColor32 c) { return std::min<TColor32>(255, (c * 255 + a / 2) / a); };
    p[i] = a << 24 | scale(p[i] >> 16 & 0xFF) << 16 | scale(p[i] >> 8 & 0xFF) << 8 | scale(p[i] & 0xFF);
  }
}

}  // namespace

TFXBlurProperty::TFXBlurProperty() { Unit = muCentimeters; }

// The write order must match LoadData's read order.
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
  // A null list from the base class is returned without the kind.
  if (list) list->Add(kBlurKind);
  return list;
}

float FXBlurShrinkFactor(float strength) {
  // Strength 0.5 gives factor 0.5; Strength 1.2 is clamped to 0.9 and gives about 0.1.
  const float s = std::isnan(strength) ? kFXBlurMinStrength : std::clamp(strength, kFXBlurMinStrength, kFXBlurMaxStrength);
  return 1.0f - s;
}

void BlurBitmap32ByShrinking(Ref<IBitmap32>& bitmap, float factor, bool spread, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
  // Restores the bitmap's resampler and draw mode when the function returns.
  const TKeepResamplerAndDrawMode keep(bitmap);
  // Opaque mode copies the resampled pixels instead of blending them over the target.
  bitmap->SetDrawMode(dmOpaque);
  bitmap->SetResamplerIndex(kResamplerMitchell);
  Premultiply(*bitmap);
  // A picture one pixel wide must not shrink to nothing: it would vanish instead of blurring.
  Ref<IBitmap32> reduced =
      CreateScaledBitmap32(bitmap, std::max(1, RoundHalfEven(factor * static_cast<float>(width))),
                           std::max(1, RoundHalfEven(factor * static_cast<float>(height))));
  reduced->SetDrawMode(dmOpaque);
  if (spread) {
    Ref<IBitmap32> rimmed = NewBitmap32();
    // The transparent rim gives the resampler something to fade into, so the edge softens outward.
    rimmed->SetSize(reduced->GetWidth() + 2, reduced->GetHeight() + 2);
    rimmed->Clear(0);
    rimmed->Draw(1, 1, reduced);
    // Factor 0.5 gives E = 2; factor 0.3 gives 3.33, rounded to 3.
    const int e = RoundHalfEven(1.0f / factor);
    bitmap->SetSize(width + 2 * e, height + 2 * e);
    rimmed->SetDrawMode(dmOpaque);
    rimmed->SetResamplerIndex(kResamplerMitchell);
    rimmed->DrawTo(bitmap, TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
    // Offsets the grown canvas so that the original pixels keep their place under the matrix.
    TranslateMatrix(matrix, static_cast<float>(-e), static_cast<float>(-e));
  } else {
    reduced->SetResamplerIndex(kResamplerMitchell);
    // Without spread, the picture is enlarged back to exactly its old size, and a soft edge is cut
    // off at the bounds.
    reduced->DrawTo(bitmap, TRect{0, 0, width, height});
  }
  Unpremultiply(*bitmap);
}

void TFXBlur::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  BakeMatrix(bitmap, matrix, 0, 0);
  // Spread is chosen when Quality is not 0.
  BlurBitmap32ByShrinking(bitmap, FXBlurShrinkFactor(Settings()->Strength), Quality != 0, matrix);
}

}  // namespace ost
