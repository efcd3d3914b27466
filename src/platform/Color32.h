// A pixel of 32 bits: alpha in the top byte, then red, green, blue; not premultiplied. Opaque black
// is 0xFF000000.
#pragma once

#include <cstdint>

namespace ost {

using TColor32 = std::uint32_t;

inline constexpr TColor32 Color32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 0xFF) {
  return (static_cast<TColor32>(a) << 24) | (static_cast<TColor32>(r) << 16) | (static_cast<TColor32>(g) << 8) | b;
}
inline constexpr std::uint8_t AlphaComponent(TColor32 c) { return static_cast<std::uint8_t>(c >> 24); }
inline constexpr std::uint8_t RedComponent(TColor32 c) { return static_cast<std::uint8_t>(c >> 16); }
inline constexpr std::uint8_t GreenComponent(TColor32 c) { return static_cast<std::uint8_t>(c >> 8); }
inline constexpr std::uint8_t BlueComponent(TColor32 c) { return static_cast<std::uint8_t>(c); }

inline constexpr TColor32 clBlack32 = 0xFF000000;
inline constexpr TColor32 clWhite32 = 0xFFFFFFFF;
inline constexpr TColor32 clTransparent32 = 0x00000000;

}  // namespace ost
