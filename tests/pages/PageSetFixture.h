// The page set, started through the start-up module for each test as pwttool starts it, and ended
// after it; a test puts a double in place of a service with ReplaceService, or takes one away with
// RemoveService.
#pragma once

#include <gtest/gtest.h>

#include "desktop/ProgramModules.h"

namespace ost::test {

class TPagesServicesTest : public testing::Test {
 protected:
  void SetUp() override { InitProgramModules(TProgramModules::Pages); }
  void TearDown() override { FinalizeProgramModules(TProgramModules::Pages); }
};

}  // namespace ost::test
