// Lengths in the measurement units of page layouts, and pixels at a resolution.
//
// Unit codes: 0 centimetres, 1 millimetres, 2 tenths of a metre (0.254 per inch), 3 inches,
// 4 points (72 per inch) or, in the conversions that take a resolution, pixels. Any other code
// counts as inches.
#pragma once

#include <cstdint>

namespace ost {

using TMeasurementUnit = std::uint8_t;

inline constexpr TMeasurementUnit muCentimeters = 0;
inline constexpr TMeasurementUnit muMillimeters = 1;
inline constexpr TMeasurementUnit muDecimeters = 2;
inline constexpr TMeasurementUnit muInches = 3;
inline constexpr TMeasurementUnit muPixels = 4;

double UnitsPerInch(TMeasurementUnit unit);
double UnitToInches(TMeasurementUnit unit, double value);
double InchesToUnit(TMeasurementUnit unit, double value);
double ConvertUnits(TMeasurementUnit fromUnit, TMeasurementUnit toUnit, double value);
double PixelsPerUnit(TMeasurementUnit unit, double dpi);
double UnitToPixels(TMeasurementUnit unit, double dpi, double value);
double PixelsToUnit(TMeasurementUnit unit, double dpi, double value);
double PixelsToUnitViaInches(TMeasurementUnit unit, double dpi, double value);
// UnitToPixels rounded to the nearest integer, halves to the even neighbour.
std::int64_t UnitToPixelsRounded(TMeasurementUnit unit, double dpi, double value);
double ConvertUnitsDPI(TMeasurementUnit fromUnit, TMeasurementUnit toUnit, double dpi, double value);

}  // namespace ost
