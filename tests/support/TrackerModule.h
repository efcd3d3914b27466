// A minimal 4-channel tracker module ("M.K." layout): one sample of a looped square wave, one
// pattern of 64 rows played once at speed 6 and tempo 125 (0.02 s a tick, so 7.68 s in all), the
// note struck on channel 1 at row 0 and cut at row CutRow (the rows after it silent). Written from
// the format's layout, for tests of the decoders that read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ost::test {

inline constexpr double kTrackerModuleSeconds = 64 * 6 * 0.02;

std::vector<std::uint8_t> MakeTrackerModule(int cutRow = 64);
void WriteTrackerModule(const std::string& path, int cutRow = 64);

}  // namespace ost::test
