/*
 * Implements the contour and glow effects. Both convert their centimetre settings to pixels at the
 * property's resolution, hand them to TContourTracer, and replace the picture with the tracer's
 * output. Glow reuses all of the contour's code and stored layout; it differs only in the tracer
 * kind returned by Kind and in its dependency list. Apply needs the matrix baked first so the
 * tracer works on the final pixels, and afterwards it moves the matrix to make up for the size
 * change.
 */
#include "imaging/effects/FXContour.h"

#include <algorithm>
#include <cmath>

#include "framework/GUIDListImp.h"
#include "framework/MeasurementUnits.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

constexpr TGUID kContourPluginKind{"{FB7AA3EC-5389-4725-9FBC-DCBDB28473BB}"};
constexpr TGUID kGlowPluginKind{"{B7DBF666-961F-4250-B42B-2F9D2DA631E7}"};

// Centimetres to whole pixels. Lengths no bitmap could be padded by are held at a bound the bitmap
// layer refuses with its own error; a length that is not a number counts as 0.
int CentimetresToPixels(float resolution, float value) {
  constexpr double kBound = 1e6;
  const double pixels = UnitToPixels(muCentimeters, resolution, value);
  if (std::isnan(pixels)) return 0;
  // Rounding happens after the clamp, so the int cast always gets a value within plus or minus one
  // million.
  return static_cast<int>(Round(std::clamp(pixels, -kBound, kBound)));
}

}  // namespace

bool TFXContourProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteSingle(ContourWidth);
  stream.WriteInteger(static_cast<std::int32_t>(ContourColor));
  stream.WriteSingle(ContourSoftness);
  stream.WriteSingle(ContourOffsetX);
  stream.WriteSingle(ContourOffsetY);
  // ContourMode is written as a single raw byte, and LoadData reads it back the same way.
  stream.WriteBuffer(&ContourMode, 1);
  scope.Close();
  return true;
}

bool TFXContourProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  ContourWidth = stream.ReadSingle();
  // The colour travels as a signed integer and is cast back to its 32-bit bits on load.
  ContourColor = static_cast<TColor32>(stream.ReadInteger());
  ContourSoftness = stream.ReadSingle();
  ContourOffsetX = stream.ReadSingle();
  ContourOffsetY = stream.ReadSingle();
  stream.ReadBuffer(&ContourMode, 1);
  return true;
}

Ref<IGUIDList> TFXContourProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kContourPluginKind);
  return list;
}

Ref<IGUIDList> TFXGlowProperty::GetDependencies() {
  // A fresh list is built here instead of extending the inherited one, so glow depends only on its
  // own kind.
  Ref<IGUIDList> list(Make<TGUIDList>());
  list->Add(kGlowPluginKind);
  return list;
}

TContourSettings TFXContour::TracerSettings() const {
  const TFXContourProperty* s = Settings();
  TContourSettings result;
  result.Radius = CentimetresToPixels(s->Resolution, s->ContourWidth);
  result.Kind = Kind();
  result.Color = s->ContourColor;
  result.OffsetX = CentimetresToPixels(s->Resolution, s->ContourOffsetX);
  result.OffsetY = CentimetresToPixels(s->Resolution, s->ContourOffsetY);
  // Mode 0 gives the inner outline only, 1 the outer only and 2 both. Any other stored value sets
  // neither.
  result.Inner = s->ContourMode == 0 || s->ContourMode == 2;
  result.Outer = s->ContourMode == 1 || s->ContourMode == 2;
  return result;
}

void TFXContour::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  // Baking can itself leave an empty bitmap, hence the second check below.
  BakeMatrix(bitmap, matrix, 0, 0);
  if (bitmap->Empty()) return;
  const TContourSettings settings = TracerSettings();
  // The size is recorded before tracing, because the tracer may return a bitmap of a different
  // size.
  const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
  bitmap = TContourTracer(settings).Trace(bitmap);
  // Half the size change is taken off so the shape stays centred. Example: 100 pixels wide
  // becoming 120 gives -10, and an OffsetX of 6 adds 3, for -7.
  TranslateMatrix(matrix, static_cast<float>(width - bitmap->GetWidth()) / 2 + static_cast<float>(settings.OffsetX) / 2,
                  static_cast<float>(height - bitmap->GetHeight()) / 2 + static_cast<float>(settings.OffsetY) / 2);
}

}  // namespace ost
