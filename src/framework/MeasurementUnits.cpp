/*
 * Converts lengths between page-layout units by passing through inches, and to and from pixels by
 * dividing a resolution in dots per inch by the unit's count per inch.
 */
#include "framework/MeasurementUnits.h"

#include "platform/SysUtils.h"

namespace ost {

double UnitsPerInch(TMeasurementUnit unit) {
  switch (unit) {
    case muCentimeters: return 2.54;
    case muMillimeters: return 25.4;
    case muDecimeters: return 0.254;
    case muPixels: return 72.0;
    default: return 1.0;
  }
}

double UnitToInches(TMeasurementUnit unit, double value) { return value / UnitsPerInch(unit); }
double InchesToUnit(TMeasurementUnit unit, double value) { return value * UnitsPerInch(unit); }

double ConvertUnits(TMeasurementUnit fromUnit, TMeasurementUnit toUnit, double value) {
  if (fromUnit == toUnit) return value;
  return InchesToUnit(toUnit, UnitToInches(fromUnit, value));
}

double PixelsPerUnit(TMeasurementUnit unit, double dpi) { return dpi / UnitsPerInch(unit); }
double UnitToPixels(TMeasurementUnit unit, double dpi, double value) { return value * PixelsPerUnit(unit, dpi); }
double PixelsToUnit(TMeasurementUnit unit, double dpi, double value) { return value / PixelsPerUnit(unit, dpi); }
double PixelsToUnitViaInches(TMeasurementUnit unit, double dpi, double value) {
  // Same result as PixelsToUnit, reached by reading dpi as a length in Unit; e.g. centimetres, 254
  // dpi, 100 pixels: 100/(254/2.54) = 1.
  return value / UnitToInches(unit, dpi);
}

std::int64_t UnitToPixelsRounded(TMeasurementUnit unit, double dpi, double value) {
  return Round(UnitToPixels(unit, dpi, value));
}

double ConvertUnitsDPI(TMeasurementUnit fromUnit, TMeasurementUnit toUnit, double dpi, double value) {
  if (fromUnit == toUnit) return value;
  // Pixels are taken out before the general path, which would read code 4 as points; e.g. 254
  // pixels at 254 dpi in millimetres: 254/(254/25.4) = 25.4.
  if (fromUnit == muPixels) return PixelsToUnit(toUnit, dpi, value);
  if (toUnit == muPixels) return UnitToPixels(fromUnit, dpi, value);
  return ConvertUnits(fromUnit, toUnit, value);
}

}  // namespace ost
