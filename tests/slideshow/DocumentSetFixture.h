// The document set, started through the start-up module for each test as qvstool starts it and
// ended after it: tests of documents read and write them with what the program registers, and put a
// double in place of a service with ReplaceService.
#pragma once

#include <gtest/gtest.h>

#include "desktop/ProgramModules.h"

namespace ost::test {

class TDocumentSetTest : public ::testing::Test {
 protected:
  void SetUp() override { InitProgramModules(TProgramModules::Documents); }
  void TearDown() override { FinalizeProgramModules(TProgramModules::Documents); }
};

}  // namespace ost::test
