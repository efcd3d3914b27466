// The system's tick count: milliseconds since boot, counting the time the machine was suspended.
// A wait measured with it is over after a night of suspend, where the plain monotonic clock (which
// stops while suspended) would still wait out the rest of the interval.
//
// Threads: any thread.
#pragma once

#include <cstdint>

namespace ost {

// Milliseconds of the boot clock (CLOCK_BOOTTIME); 64 bits, so it never wraps.
std::uint64_t GetTickCount64();

}  // namespace ost
