/*
 * Blending an opaque colour over opaque black returns the upper colour unchanged.
 */
#include <gtest/gtest.h>

#include "imaging/bitmap/Blend.h"

namespace ost {
namespace {
TEST(Blend, Smoke) { EXPECT_EQ(plain::BlendReg(0xFF112233u, 0xFF000000u), 0xFF112233u); }
}  // namespace
}  // namespace ost
