/*
 * Adds fixed shifts to the red, green and blue channels of every pixel through three 256-entry
 * lookup tables, one per channel, each built from a stored shift. The property stores the three
 * shifts as integers in one sub-chunk after the base data. It also adds a fixed kind to the
 * inherited dependency list, but only when that list exists.
 */
#include "imaging/effects/FXColorCorrection.h"

#include <algorithm>
#include <array>

#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

constexpr TGUID kColorCorrectionKind{"{E8712A2D-8F09-4748-8229-E6A574DAA23F}"};

// Value + Shift clamped to a byte, for every value; a shift far outside -255..255 (stored data) does
// not overflow.
std::array<TColor32, 256> ShiftTable(std::int32_t shift) {
  std::array<TColor32, 256> table{};
  // A shift beyond plus or minus 256 already sends all 256 inputs to 0 or 255, so clamping it
  // first loses nothing and keeps v + s in range.
  const std::int64_t s = std::clamp<std::int64_t>(shift, -256, 256);
  // Example: with shift 40, entry 10 holds 50 and entry 250 holds 255.
  for (std::int64_t v = 0; v < 256; ++v) table[static_cast<std::size_t>(v)] = static_cast<TColor32>(std::clamp<std::int64_t>(v + s, 0, 255));
  return table;
}

}  // namespace

bool TFXColorCorrectionProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteInteger(RedShift);
  stream.WriteInteger(GreenShift);
  stream.WriteInteger(BlueShift);
  scope.Close();
  return true;
}

bool TFXColorCorrectionProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  RedShift = stream.ReadInteger();
  GreenShift = stream.ReadInteger();
  BlueShift = stream.ReadInteger();
  return true;
}

Ref<IGUIDList> TFXColorCorrectionProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kColorCorrectionKind);
  return list;
}

void TFXColorCorrection::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix&) {
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b || b->Empty()) return;
  const auto red = ShiftTable(Settings()->RedShift);
  const auto green = ShiftTable(Settings()->GreenShift);
  const auto blue = ShiftTable(Settings()->BlueShift);
  TColor32* p = b->Bits();
  const std::size_t n = static_cast<std::size_t>(b->Width()) * b->Height();
  for (std::size_t i = 0; i < n; ++i) {
    const TColor32 c = p[i];
    // Red is bits 16 to 23, green 8 to 15 and blue 0 to 7. Each byte is replaced through its
    // table, and the alpha byte is kept.
    p[i] = (c & 0xFF000000u) | (red[(c >> 16) & 0xFF] << 16) | (green[(c >> 8) & 0xFF] << 8) | blue[c & 0xFF];
  }
  b->Changed();
}

}  // namespace ost
