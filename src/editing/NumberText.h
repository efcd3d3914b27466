// The one number formatter of the designer's labels and dialog texts ("2.5 s", "450° (1.3)",
// "Marke 2 - 1.50 s"): fixed decimals, halves rounded away from zero as users round by hand (printf
// rounds the binary value, so 0.25 would show as 0.2), never "-0", and independent of the process's
// locale (the toolkit sets it from the environment, which would turn the point into a comma).
#pragma once

#include <string>

namespace ost {

// Value with Decimals digits after the point (0 to 15), halves away from zero; "0" for a value that
// is not a number or too large to show.
std::string FormatFixedNumber(double value, int decimals, char decimalSeparator = '.');

}  // namespace ost
