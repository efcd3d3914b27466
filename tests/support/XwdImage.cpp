#include "support/XwdImage.h"

#include <cstddef>

namespace ost::test {

namespace {

std::uint32_t Be32(const std::string& d, std::size_t at) {
  return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
}

std::uint32_t Le32(const std::string& d, std::size_t at) {
  return std::uint32_t(std::uint8_t(d[at])) | (std::uint32_t(std::uint8_t(d[at + 1])) << 8) |
         (std::uint32_t(std::uint8_t(d[at + 2])) << 16) | (std::uint32_t(std::uint8_t(d[at + 3])) << 24);
}

}  // namespace

// Header fields (big-endian 32-bit): 0 header size, 4 version (7), 8 format (2 ZPixmap), 16 width,
// 20 height, 28 byte order, 44 bits per pixel, 48 bytes per line, 52 visual class, 56 red mask,
// 60 green mask, 64 blue mask, 76 colour-map entries; then the name, the colour map (12 bytes an
// entry) and the pixels.
std::vector<std::uint32_t> XwdPixels(const std::string& d, int& width, int& height) {
  if (d.size() < 100 || Be32(d, 4) != 7 || Be32(d, 8) != 2 || Be32(d, 44) != 32) return {};
  const int w = static_cast<int>(Be32(d, 16));
  const int h = static_cast<int>(Be32(d, 20));
  const std::size_t line = Be32(d, 48);
  const std::size_t start = Be32(d, 0) + 12 * std::size_t(Be32(d, 76));
  const bool msbFirst = Be32(d, 28) == 1;
  if (w < 0 || h < 0 || line < 4 * std::size_t(w) || d.size() < start + line * std::size_t(h)) return {};
  width = w;
  height = h;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = start + std::size_t(y) * line + 4 * std::size_t(x);
      pixels.push_back((msbFirst ? Be32(d, at) : Le32(d, at)) & 0xFFFFFF);
    }
  return pixels;
}

}  // namespace ost::test
