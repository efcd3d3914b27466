// Reads the window and screen dumps xwd writes, for tests that look at what a window shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ost::test {

// The RGB pixels (0xRRGGBB) of an XWD dump of a 24/32-bit ZPixmap, top row first; empty when the
// dump is not of that kind (Width and Height then stay as they were).
std::vector<std::uint32_t> XwdPixels(const std::string& dump, int& width, int& height);

}  // namespace ost::test
