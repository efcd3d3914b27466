// Test entry point: the thread that runs main is the main thread of the dispatcher.
#include <gtest/gtest.h>

#include "platform/MainThread.h"

int main(int argc, char** argv) {
  ost::SetMainThread();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
