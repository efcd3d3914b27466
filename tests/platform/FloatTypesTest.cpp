#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/FloatTypes.h"

namespace ost {
namespace {

std::string HexOf(const TExtended80& e) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (auto b : e.Bytes) s += {digits[b >> 4], digits[b & 15]};
  return s;
}

// The stored layout, written out by hand: eight significand bytes (integer bit on top), then sign and
// exponent.
TEST(FloatTypesTest, ExtendedHasTheStoredLayoutBothWays) {
  struct {
    Extended value;
    const char* bytes;
  } cases[] = {
      {0.0L, "00000000000000000000"},
      {-0.0L, "00000000000000000080"},
      {1.0L, "0000000000000080FF3F"},
      {-2.0L, "000000000000008000C0"},
      {0.5L, "0000000000000080FE3F"},
      {std::numeric_limits<Extended>::infinity(), "0000000000000080FF7F"},
      {-std::numeric_limits<Extended>::infinity(), "0000000000000080FFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexOf(ExtendedToBytes(c.value)), c.bytes);
    EXPECT_EQ(HexOf(ExtendedToBytesPortable(c.value)), c.bytes);
    TExtended80 stored = ExtendedToBytes(c.value);
    EXPECT_EQ(BytesToExtendedPortable(stored), c.value);
    EXPECT_EQ(std::signbit(BytesToExtendedPortable(stored)), std::signbit(c.value));
  }
}

// Where Extended is the x87 type the field-by-field conversion must agree with the native bytes, also
// for denormals and the ends of the range.
TEST(FloatTypesTest, PortableConversionAgreesWithTheNativeOne) {
  const Extended values[] = {LDBL_TRUE_MIN, LDBL_MIN, LDBL_MAX, -LDBL_MAX, 3.14159265358979323846264338L,
                             1e-4940L,      1e4000L,  -123.456L, static_cast<Extended>(DBL_MAX)};
  for (Extended v : values) {
    EXPECT_EQ(HexOf(ExtendedToBytesPortable(v)), HexOf(ExtendedToBytes(v))) << static_cast<double>(v);
    EXPECT_EQ(BytesToExtendedPortable(ExtendedToBytes(v)), v);
    EXPECT_EQ(BytesToExtended(ExtendedToBytes(v)), v);
  }
  EXPECT_TRUE(std::isnan(BytesToExtendedPortable(ExtendedToBytes(std::numeric_limits<Extended>::quiet_NaN()))));
}

}  // namespace
}  // namespace ost
