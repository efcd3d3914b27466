/*
 * Reads the boot clock in milliseconds as seconds times 1000 plus nanoseconds divided by 10^6, and
 * falls back to the monotonic clock if that read fails.
 */
#include "platform/TickCount.h"

#include <time.h>

namespace ost {

std::uint64_t GetTickCount64() {
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace ost
