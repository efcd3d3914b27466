/*
 * Holds the pixel code for the transparency, colour fill and colorize effects, plus the HSL
 * conversions that colorize relies on. Each property class saves one sub-chunk after the base data
 * and loads it back in the same order. It also adds its own kind to the inherited dependency list.
 * Colorize converts each pixel to hue, saturation and lightness, changes hue and saturation, and
 * converts back through HSLToRGB. Colour fill and colorize both rewrite pixels in place through
 * MapPixels, which stops early on a null or empty bitmap.
 */
#include "imaging/effects/FXColor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "imaging/Bitmap32Tools.h"
#include "imaging/bitmap/Blend.h"
#include "imaging/effects/FXSettingsTools.h"

namespace ost {
namespace {

// Applies Fn to every pixel of a non-empty bitmap.
template <class Fn>
void MapPixels(const Ref<IBitmap32>& bitmap, Fn fn) {
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b || b->Empty()) return;
  TColor32* p = b->Bits();
  // The pixels are read as one run of Width * Height colours. The product is taken in size_t so
  // that large pictures do not overflow int.
  const std::size_t n = static_cast<std::size_t>(b->Width()) * b->Height();
  for (std::size_t i = 0; i < n; ++i) p[i] = fn(p[i]);
  // Changed is called once, after all direct writes through Bits, not once per pixel.
  b->Changed();
}

std::uint8_t ChannelOf(double value) {
  // The value is clamped to 0..1 before scaling, so out-of-range input gives 0 or 255. For
  // example, 0.5 * 255 = 127.5, which nearbyint rounds to 128 under the default round-to-even
  // mode.
  return static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 0.0, 1.0) * 255));
}

}  // namespace

void RGBToHSL(TColor32 color, float& h, float& s, float& l) {
  const float r = RedComponent(color) / 255.0f, g = GreenComponent(color) / 255.0f, b = BlueComponent(color) / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  // Lightness is the mean of the largest and smallest channel.
  l = (mx + mn) / 2;
  if (mx == mn) {
    h = 0;
    s = 0;
    return;
  }
  const float d = mx - mn;
  // Example: for r 1, g 0.5, b 0, mx is 1, mn is 0 and l is 0.5. So s = 1 / 1 = 1, and h = (0.5 -
  // 0) / 1 = 0.5, which becomes 0.0833 (30 degrees) after the division by 6.
  s = l <= 0.5f ? d / (mx + mn) : d / (2 - mx - mn);
  if (r == mx)
    h = (g - b) / d;
  else if (g == mx)
    h = 2 + (b - r) / d;
  else
    h = 4 + (r - g) / d;
  h /= 6;
  // When red is the maximum and blue exceeds green, (g - b) / d is negative. Adding 1 keeps the
  // hue in 0..1.
  if (h < 0) h += 1;
}

TColor32 HSLToRGB(float h, float s, float l) {
  if (s == 0) {
    const std::uint8_t v = ChannelOf(l);
    return Color32(v, v, v);
  }
  // m2 is the top of the channel ramp and m1 the bottom. Both are computed in double so the later
  // interpolation keeps its precision.
  const double m2 = l <= 0.5f ? l * (1.0 + s) : l + s - double{l} * s;
  const double m1 = 2.0 * l - m2;
  auto channel = [&](double hue) {
    // Hue is wrapped into 0..1. For example, 0.9 + 1/3 = 1.233 becomes 0.233.
    hue -= std::floor(hue);
    double v = m1;
    if (6 * hue < 1)
      v = m1 + (m2 - m1) * hue * 6;
    else if (2 * hue < 1)
      v = m2;
    else if (3 * hue < 2)
      v = m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
    return ChannelOf(v);
  };
  // Red is sampled a third ahead of the hue and blue a third behind. For h 0, s 1, l 0.5, m2 is 1
  // and m1 is 0. The red hue 1/3 lands on the m2 plateau and gives 255; the green hue 0 gives m1,
  // which is 0.
  return Color32(channel(h + 1.0 / 3), channel(h), channel(h - 1.0 / 3));
}

// --- transparency ---

bool TFXTransparencyProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteCardinal(Opacity);
  scope.Close();
  return true;
}

bool TFXTransparencyProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  Opacity = stream.ReadCardinal();
  return true;
}

Ref<IGUIDList> TFXTransparencyProperty::GetDependencies() {
  return WithDependency(Inherited::GetDependencies(), TGUID{"{1400F37D-81B2-4168-A9DD-8950A35ADB1A}"});
}

void TFXTransparency::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix&) {
  if (!bitmap || bitmap->Empty()) return;
  // In 64 bits: an opacity above 255 from a damaged file must not wrap around.
  const std::uint64_t alpha = std::uint64_t{bitmap->GetMasterAlpha()} * Settings()->Opacity / 255;
  // Example: master alpha 200 with Opacity 128 gives 25600 / 255 = 100. The result is capped at
  // 255.
  bitmap->SetMasterAlpha(static_cast<std::uint32_t>(std::min<std::uint64_t>(alpha, 255)));
}

// --- colour fill ---

bool TFXColorFillProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  // Color is stored as its four raw bytes, and LoadData reads the same four bytes back.
  stream.WriteBuffer(&Color, sizeof Color);
  stream.WriteBoolean(KeepAlpha);
  scope.Close();
  return true;
}

bool TFXColorFillProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  stream.ReadBuffer(&Color, sizeof Color);
  KeepAlpha = stream.ReadBoolean();
  return true;
}

Ref<IGUIDList> TFXColorFillProperty::GetDependencies() {
  return WithDependency(Inherited::GetDependencies(), TGUID{"{79AB0875-E143-4572-A965-920C8B4E381B}"});
}

void TFXColorFill::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix&) {
  // Also the empty result of a collage without parts comes here: it has no pixel to fill.
  if (!bitmap || bitmap->Empty()) return;
  const TColor32 color = Settings()->Color;
  if (Settings()->KeepAlpha) {
    const TColor32 weight = AlphaComponent(color);
    // The colour channels come from blending Color into the pixel with Color's alpha as weight.
    // The blend's alpha byte is masked off and the pixel's own alpha is put back.
    MapPixels(bitmap, [&](TColor32 p) { return (GPixel.CombineReg(color, p, weight) & 0x00FFFFFF) | (p & 0xFF000000); });
  } else {
    TRect bounds;
    bitmap->GetBoundsRect(bounds);
    // On this path the whole bounds rectangle goes to FillRectTS, so how each pixel, alpha
    // included, ends up is left to that routine.
    bitmap->FillRectTS(bounds, color);
  }
}

// --- colorize ---

bool TFXColorizeProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteBoolean(Absolute);
  stream.WriteInteger(Hue);
  stream.WriteInteger(Saturation);
  scope.Close();
  return true;
}

bool TFXColorizeProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  Absolute = stream.ReadBoolean();
  Hue = stream.ReadInteger();
  Saturation = stream.ReadInteger();
  return true;
}

Ref<IGUIDList> TFXColorizeProperty::GetDependencies() {
  return WithDependency(Inherited::GetDependencies(), TGUID{"{5180BEB1-995E-48FF-95CB-735D31AD1E11}"});
}

void TFXColorize::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix&) {
  const TFXColorizeProperty& s = *Settings();
  // A relative shift of zero hue and zero saturation changes nothing, so the pixel pass is
  // skipped. Absolute mode always runs, even with zeros.
  if (!s.Absolute && s.Hue == 0 && s.Saturation == 0) return;
  MapPixels(bitmap, [&](TColor32 p) {
    float h, sat, l;
    RGBToHSL(p, h, sat, l);
    if (s.Absolute) {
      // Hue 120 becomes 0.333. Saturation -255..255 maps to 0..0.998; for example, 0 gives 255 /
      // 512 = 0.498.
      h = static_cast<float>(s.Hue / 360.0);
      sat = static_cast<float>((s.Saturation + 255.0) / 512);
    } else {
      // In 64 bits: a hue shift near the integer limit must not overflow.
      std::int64_t degrees = (static_cast<std::int64_t>(h * 360) + s.Hue) % 360;
      if (degrees < 0) degrees += 360;
      h = static_cast<float>(degrees) / 360;
      sat = std::clamp(sat + static_cast<float>(s.Saturation / 255.0), 0.0f, 1.0f);
    }
    // Only the colour channels come from the conversion; the alpha byte of the original pixel is
    // kept.
    return (HSLToRGB(h, sat, l) & 0x00FFFFFF) | (p & 0xFF000000);
  });
}

}  // namespace ost
