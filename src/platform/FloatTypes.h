// The platform's Extended and TDateTime number types and the stored 80-bit Extended layout.
#pragma once

#include <cstdint>

namespace ost {

// The x87 80-bit extended-precision number where the compiler has it (x86), else the widest native
// floating type; stored values go through the 10-byte layout below either way.
using Extended = long double;

// Days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;

// The 10 stored bytes of an Extended: 64-bit significand with explicit integer bit, then 15-bit
// exponent (bias 16383) and the sign in the top bit, little-endian.
struct TExtended80 {
  std::uint8_t Bytes[10];
};

TExtended80 ExtendedToBytes(Extended value);
Extended BytesToExtended(const TExtended80& bytes);

// The conversions done field by field, used where Extended is not the x87 type (and by the tests,
// which compare them with the native form).
TExtended80 ExtendedToBytesPortable(Extended value);
Extended BytesToExtendedPortable(const TExtended80& bytes);

}  // namespace ost
