// Font style bits, one bit each, as fonts keep them and the chunked stream stores them.
#pragma once

#include <cstdint>

namespace ost {

using TFontStyles = std::uint8_t;
inline constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

}  // namespace ost
