/*
 * Implements the crop effect. TFXCropProperty keeps three sets of margins and offsets: pixels,
 * lengths and fractions of the picture size. CropUnit picks which set the setters write and which
 * one GetCropRect reads, and the CropSides bits pick which edges move. LoadData reads the older
 * layouts by header version, and the relative margins of versions 1 and 2 are percentages.
 * TFXCrop::Apply bakes the matrix, asks the property for the crop rectangle in pixels, clamps and
 * rounds it to the picture, copies that area into a new bitmap, and shifts the matrix so the kept
 * part stays where it was.
 */
#include "imaging/effects/FXCrop.h"

#include <cmath>
#include <string>

#include "framework/MeasurementUnits.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"
#include "platform/Persistent.h"

namespace ost {
namespace {

constexpr TGUID kCropKind{"{18FED1CE-FBAE-429B-B437-AD2D17EFF478}"};
// The sub-chunk of versions 1 and 2 that also holds the relative margins.
constexpr std::int32_t kOldLayoutWithRelative = 82;
constexpr std::uint8_t kUnitFractions = 5;

// Negative values, and values that are not a number, become 0.
double NotNegative(double value) { return value > 0 ? value : 0; }

// Value held inside Low .. High; a value that is no number counts as Low.
double Clamp(double value, double low, double high) {
  // The comparisons are written negated so that NaN fails both tests and ends up at low.
  if (!(value > low)) return low;
  if (!(value < high)) return high;
  return value;
}

void ReadDoubles(IZirpStream& stream, TDoubleRect& r) {
  r.Left = stream.ReadDouble();
  r.Top = stream.ReadDouble();
  r.Right = stream.ReadDouble();
  r.Bottom = stream.ReadDouble();
}

void WriteDoubles(IZirpStream& stream, const TDoubleRect& r) {
  stream.WriteDouble(r.Left);
  stream.WriteDouble(r.Top);
  stream.WriteDouble(r.Right);
  stream.WriteDouble(r.Bottom);
}

}  // namespace

TFXCropProperty::TFXCropProperty() {
  // Unit is set here, apart from ResetToDefaults, so a load that resets the defaults does not
  // touch it.
  Unit = muCentimeters;
  ResetToDefaults();
}

void TFXCropProperty::ResetToDefaults() {
  PixelMargins = {};
  LengthMargins = {};
  CropUnit = kCropLengths;
  // CropSides is a bitmask tested against kCropLeft, kCropTop, kCropRight and kCropBottom in
  // GetCropRect.
  CropSides = 15;
  RelativeMargins = {};
  PixelOffset = {};
  LengthOffset = {};
  RelativeOffset = {};
  CropOption = 0;
}

// Every field is written, offsets and option included. This is the layout LoadData reads only in
// its version-3 branch.
bool TFXCropProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteInteger(PixelMargins.Left);
  stream.WriteInteger(PixelMargins.Top);
  stream.WriteInteger(PixelMargins.Right);
  stream.WriteInteger(PixelMargins.Bottom);
  WriteDoubles(stream, LengthMargins);
  stream.WriteByte(CropUnit);
  stream.WriteByte(CropSides);
  WriteDoubles(stream, RelativeMargins);
  stream.WriteInteger(PixelOffset.X);
  stream.WriteInteger(PixelOffset.Y);
  stream.WriteSingle(LengthOffset.X);
  stream.WriteSingle(LengthOffset.Y);
  stream.WriteSingle(RelativeOffset.X);
  stream.WriteSingle(RelativeOffset.Y);
  stream.WriteInteger(CropOption);
  scope.Close();
  return true;
}

bool TFXCropProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  // Defaults are reset first, so fields an older layout lacks do not keep values from an earlier
  // load.
  ResetToDefaults();
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  PixelMargins.Left = stream.ReadInteger();
  PixelMargins.Top = stream.ReadInteger();
  PixelMargins.Right = stream.ReadInteger();
  PixelMargins.Bottom = stream.ReadInteger();
  ReadDoubles(stream, LengthMargins);
  CropUnit = stream.ReadByte();
  CropSides = stream.ReadByte();
  if (header.Version == 1 || header.Version == 2) {
    // If integers take 4 bytes and doubles 8, 82 bytes is exactly the 50 bytes read so far plus
    // four doubles. A shorter chunk has no relative margins.
    if (scope.ContentSize() >= kOldLayoutWithRelative) {
      ReadDoubles(stream, RelativeMargins);
      // The old relative margins are percentages, so 25 becomes the fraction 0.25.
      RelativeMargins.Left /= 100;
      RelativeMargins.Top /= 100;
      RelativeMargins.Right /= 100;
      RelativeMargins.Bottom /= 100;
    }
    return true;
  }
  // Any version other than 1, 2 or 3 stops after the sides, and the remaining fields keep their
  // defaults.
  if (header.Version != 3) return true;
  ReadDoubles(stream, RelativeMargins);
  PixelOffset.X = stream.ReadInteger();
  PixelOffset.Y = stream.ReadInteger();
  LengthOffset.X = stream.ReadSingle();
  LengthOffset.Y = stream.ReadSingle();
  RelativeOffset.X = stream.ReadSingle();
  RelativeOffset.Y = stream.ReadSingle();
  CropOption = stream.ReadInteger();
  return true;
}

Ref<IGUIDList> TFXCropProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kCropKind);
  return list;
}

// The rectangle's four fields are taken as margins measured from each edge, not as coordinates,
// and are stored in the current CropUnit.
void TFXCropProperty::SetCropRect(const TRect& rect) { SetMarginsInt(rect.Left, rect.Top, rect.Right, rect.Bottom); }

void TFXCropProperty::SetCropRectF(const TDoubleRect& rect) {
  SetMargins(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TFXCropProperty::SetMargins(double left, double top, double right, double bottom) {
  switch (CropUnit) {
    case kCropPixels:
      // Left and top are floored and right and bottom are ceiled, then held to int32. A NaN margin
      // becomes INT32_MIN.
      PixelMargins = {static_cast<std::int32_t>(Clamp(std::floor(left), INT32_MIN, INT32_MAX)),
                      static_cast<std::int32_t>(Clamp(std::floor(top), INT32_MIN, INT32_MAX)),
                      static_cast<std::int32_t>(Clamp(std::ceil(right), INT32_MIN, INT32_MAX)),
                      static_cast<std::int32_t>(Clamp(std::ceil(bottom), INT32_MIN, INT32_MAX))};
      break;
    case kCropLengths: LengthMargins = {left, top, right, bottom}; break;
    case kCropFractions: RelativeMargins = {left, top, right, bottom}; break;
    // An unknown unit stores nothing.
    default: break;
  }
}

void TFXCropProperty::SetMarginsInt(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  switch (CropUnit) {
    case kCropPixels: PixelMargins = {left, top, right, bottom}; break;
    // Lengths and fractions take the integers unchanged, so a fraction set this way can only be
    // whole numbers.
    case kCropLengths: LengthMargins = {double(left), double(top), double(right), double(bottom)}; break;
    case kCropFractions: RelativeMargins = {double(left), double(top), double(right), double(bottom)}; break;
    default: break;
  }
}

std::uint8_t TFXCropProperty::CropUnitToUnitType(std::int32_t cropUnit) {
  switch (cropUnit) {
    case kCropPixels: return muPixels;
    case kCropLengths: return muCentimeters;
    case kCropFractions: return kUnitFractions;
    // Any unit other than the three crop units throws EConvertError naming the value.
    default: throw EConvertError(Format(SCropUnitConvertError, {std::to_string(cropUnit)}));
  }
}

double TFXCropProperty::ConvertCropValue(std::int32_t fromUnit, std::int32_t toUnit, double value) const {
  // Any conversion out of fractions, or into a unit above kCropLengths, returns 1. Otherwise,
  // equal units return the value unchanged, and the rest go through a DPI conversion at
  // Resolution.
  if (fromUnit == kCropFractions || toUnit > kCropLengths) return 1;
  if (fromUnit == toUnit) return value;
  return ConvertUnitsDPI(CropUnitToUnitType(fromUnit), CropUnitToUnitType(toUnit), Resolution, value);
}

TDoubleRect TFXCropProperty::GetCropRect(std::int32_t width, std::int32_t height) const {
  const double w = width, h = height;
  // The result is in pixels and starts as the whole picture.
  TDoubleRect r{0, 0, w, h};
  TDoubleRect m;
  double dx = 0, dy = 0;
  switch (CropUnit) {
    case kCropPixels:
      m = {double(PixelMargins.Left), double(PixelMargins.Top), double(PixelMargins.Right),
           double(PixelMargins.Bottom)};
      dx = PixelOffset.X;
      dy = PixelOffset.Y;
      break;
    case kCropLengths:
      m = {ToPixels(static_cast<float>(LengthMargins.Left)), ToPixels(static_cast<float>(LengthMargins.Top)),
           ToPixels(static_cast<float>(LengthMargins.Right)), ToPixels(static_cast<float>(LengthMargins.Bottom))};
      dx = ToPixels(LengthOffset.X);
      dy = ToPixels(LengthOffset.Y);
      break;
    case kCropFractions:
      // Fractions scale with the picture. For example, a left margin of 0.1 on a width of 200
      // gives 20 pixels.
      m = {w * RelativeMargins.Left, h * RelativeMargins.Top, w * RelativeMargins.Right, h * RelativeMargins.Bottom};
      dx = w * RelativeOffset.X;
      dy = h * RelativeOffset.Y;
      break;
    default:
      // An unknown unit gives the whole picture and ignores every offset.
      return r;
  }
  // Only the flagged sides move, and negative margins count as 0. Example: width 100, height 50,
  // pixel margins 10, 5, 20, 0 give 10, 5, 80, 50. An X offset of 3 then makes it 13, 5, 83, 50.
  if (CropSides & kCropLeft) r.Left = NotNegative(m.Left);
  if (CropSides & kCropTop) r.Top = NotNegative(m.Top);
  if (CropSides & kCropRight) r.Right = w - NotNegative(m.Right);
  if (CropSides & kCropBottom) r.Bottom = h - NotNegative(m.Bottom);
  // The offset moves the whole rectangle and can push it past the picture; Apply clamps it back.
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
  return r;
}

void TFXCrop::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  // Baking first puts the picture in plain pixel space, which is what GetCropRect's rectangle
  // refers to.
  BakeMatrix(bitmap, matrix, 0, 0);
  // The modes are saved because the bitmap is replaced below and the new one must carry them.
  const std::uint8_t combineMode = bitmap->GetCombineMode();
  const std::uint8_t drawMode = bitmap->GetDrawMode();
  const std::int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  const TDoubleRect f = Settings()->GetCropRect(w, h);
  // Rounded and held inside the picture (which also keeps huge or broken stored values in range).
  const auto side = [](double v, std::int32_t high) {
    // Clamp runs before Round, so NaN and huge values become 0 or the picture's edge.
    return static_cast<std::int32_t>(Round(Clamp(v, 0, high)));
  };
  // Intersecting with the picture also turns a rectangle whose left exceeds its right into an
  // empty one.
  const TRect r = IntersectRect(TRect{side(f.Left, w), side(f.Top, h), side(f.Right, w), side(f.Bottom, h)},
                                TRect{0, 0, w, h});
  Ref<IBitmap32> target = NewBitmap32();
  target->SetDrawMode(drawMode);
  target->SetCombineMode(combineMode);
  target->SetResamplerIndex(bitmap->GetResamplerIndex());
  // With an empty rectangle the target is never sized, so the result is an empty bitmap.
  if (!r.IsEmpty()) {
    target->SetSize(r.Width(), r.Height());
    target->ResetClipRect();
    target->Clear(0);
    // The source is drawn opaque onto the target, which has been cleared to 0. The source is
    // dropped right after, so its changed draw mode does not matter.
    bitmap->SetDrawMode(dmOpaque);
    target->Draw(0, 0, r, bitmap);
  }
  bitmap = target;
  // The modes are set again on the bitmap that now stands in for the source.
  bitmap->SetCombineMode(combineMode);
  bitmap->SetDrawMode(drawMode);
  // The cropped part keeps its place: a crop starting at 10, 5 moves the matrix 10 right and 5
  // down.
  TranslateMatrix(matrix, static_cast<float>(r.Left), static_cast<float>(r.Top));
}

}  // namespace ost
