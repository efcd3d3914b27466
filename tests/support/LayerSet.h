// The start-up set of a layer for a test: the layer's own start-up module with the modules below it,
// started through the same call as the programs and the tools (framework/StartupModules.h) and ended
// after the test. A test that needs a service to behave otherwise puts a double in its place with
// ReplaceService or takes it away with RemoveService; it never registers a production service by
// hand.
#pragma once

#include <gtest/gtest.h>

#include "framework/StartupModules.h"

namespace ost::test {

// A fixture starting Set before each test and ending it after.
template <const TStartupModule& Set>
class TLayerSetTest : public ::testing::Test {
 protected:
  void SetUp() override { StartModules(Set); }
  void TearDown() override { FinishModules(Set); }
};

}  // namespace ost::test
