// A test fixture with the factory services the property, streaming and variable modules ask for,
// registered as the shell registers them at start-up.
#pragma once

#include <gtest/gtest.h>

#include "support/StreamingServices.h"

namespace ost::test {

class TServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStreamingServices(); }
  void TearDown() override { FreeInterfaceFactories(); }
};

}  // namespace ost::test
