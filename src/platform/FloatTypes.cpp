/*
 * Converts Extended to and from the 10-byte x87 extended layout. Bytes 0 to 7 hold the 64-bit
 * mantissa with an explicit integer bit, and bytes 8 and 9 hold the sign and a 15-bit exponent
 * biased by 16383, all little-endian. Where long double already has that format, the bytes are
 * copied; elsewhere the portable functions build and read the fields arithmetically.
 */
#include "platform/FloatTypes.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace ost {
namespace {

// These are the x87 format's 64 mantissa bits and exponent range, with room for its 10 bytes.
constexpr bool kNativeX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && sizeof(long double) >= 10;
constexpr int kBias = 16383;

}  // namespace

TExtended80 ExtendedToBytesPortable(Extended value) {
  TExtended80 out{};
  std::uint16_t signExp = std::signbit(value) ? 0x8000 : 0;
  std::uint64_t mant = 0;
  if (std::isnan(value)) {
    signExp |= 0x7FFF;
    mant = 0xC000000000000000ull;  // the quiet NaN
  } else if (std::isinf(value)) {
    signExp |= 0x7FFF;
    mant = 0x8000000000000000ull;
  } else if (value != 0) {
    int exp = 0;
    const Extended frac = std::frexp(std::fabs(value), &exp);  // [0.5, 1) * 2^exp
    int biased = exp - 1 + kBias;
    Extended scaled;
    if (biased <= 0) {
      // Denormal: the exponent field is 0 and the value is mant * 2^(1 - bias - 63).
      scaled = std::ldexp(frac, exp + kBias - 1 + 63);
      biased = 0;
    } else {
      // frac lies in [0.5, 1), so scaling by 2^64 sets the top (integer) bit; for 1.0, frac is 0.5
      // with exp 1, giving exponent 0x3FFF and mantissa 0x8000000000000000.
      scaled = std::ldexp(frac, 64);
    }
    mant = static_cast<std::uint64_t>(scaled);
    signExp |= static_cast<std::uint16_t>(biased);
  }
  for (int i = 0; i < 8; ++i) out.Bytes[i] = static_cast<std::uint8_t>(mant >> (8 * i));
  out.Bytes[8] = static_cast<std::uint8_t>(signExp);
  out.Bytes[9] = static_cast<std::uint8_t>(signExp >> 8);
  return out;
}

Extended BytesToExtendedPortable(const TExtended80& in) {
  std::uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<std::uint64_t>(in.Bytes[i]) << (8 * i);
  const int signExp = in.Bytes[8] | (in.Bytes[9] << 8);
  const bool negative = (signExp & 0x8000) != 0;
  const int exp = signExp & 0x7FFF;
  Extended v;
  if (exp == 0x7FFF) {
    // Shifting out the integer bit leaves only the fraction: zero means infinity, anything else
    // NaN.
    v = (mant << 1) == 0 ? std::numeric_limits<Extended>::infinity() : std::numeric_limits<Extended>::quiet_NaN();
  } else {
    // Exponent 0 is the denormal scale of exponent 1; the explicit integer bit is taken as stored.
    v = std::ldexp(static_cast<Extended>(mant), (exp == 0 ? 1 : exp) - kBias - 63);
  }
  // The sign is applied last, so a stored negative zero reads back as -0.0.
  return negative ? -v : v;
}

TExtended80 ExtendedToBytes(Extended value) {
  if constexpr (kNativeX87) {
    TExtended80 out;
    std::memcpy(out.Bytes, &value, 10);
    return out;
  } else {
    return ExtendedToBytesPortable(value);
  }
}

Extended BytesToExtended(const TExtended80& bytes) {
  if constexpr (kNativeX87) {
    Extended v = 0;
    std::memcpy(&v, bytes.Bytes, 10);
    return v;
  } else {
    return BytesToExtendedPortable(bytes);
  }
}

}  // namespace ost
