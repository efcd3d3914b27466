#include "editing/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ost {

std::string FormatFixedNumber(double value, int decimals, char decimalSeparator) {
  decimals = std::clamp(decimals, 0, 15);
  if (!std::isfinite(value)) return "0";
  // Rounding the scaled value decides halves in decimal (std::round goes away from zero); the
  // rounded value is then printed exactly with that many digits.
  const double scale = std::pow(10.0, decimals);
  double rounded = value;
  if (std::fabs(value) * scale < 9.0e15) rounded = std::round(value * scale) / scale;
  if (rounded == 0) rounded = 0;  // no "-0"
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

}  // namespace ost
