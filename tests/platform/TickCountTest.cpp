#include "platform/TickCount.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace ost {
namespace {

std::uint64_t ClockMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

TEST(TickCountTest, CountsTheBootClockWhichIncludesSuspend) {
  // Read between two readings of the boot clock; never behind the monotonic clock (which leaves out
  // the time the machine slept).
  const std::uint64_t before = ClockMs(CLOCK_BOOTTIME);
  const std::uint64_t ticks = GetTickCount64();
  const std::uint64_t after = ClockMs(CLOCK_BOOTTIME);
  EXPECT_LE(before, ticks);
  EXPECT_LE(ticks, after);
  EXPECT_GE(ticks + 1, ClockMs(CLOCK_MONOTONIC) - (after - before));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(GetTickCount64(), ticks + 20);
}

}  // namespace
}  // namespace ost
