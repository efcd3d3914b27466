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

// The page set over it, as the layout designer and the frame renderer of qvstool start it: texts of
// objects offer the page variables and the object text variables too.
class TPageSetTest : public ::testing::Test {
 protected:
  void SetUp() override { InitProgramModules(TProgramModules::Pages); }
  void TearDown() override { FinalizeProgramModules(TProgramModules::Pages); }
};

}  // namespace ost::test
