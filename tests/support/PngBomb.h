// A decompression bomb for the decoders' budgets: a PNG of one grey level (or of two alternating
// rows) whose 8-bit rows deflate
// at about a thousand to one, so 16000 x 16000 pixels (256 MB of samples, 1 GB as 32-bit pixels) fit
// in some 250 KB of file. Written with zlib by hand, not with our own PNG writer, which is what is
// being tested. Header only: every program that includes it links zlib through the picture codecs.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ost::test {

inline void AppendBigEndian32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void AppendPngChunk(std::string& out, const char* type, const std::string& data) {
  AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  AppendBigEndian32(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The bytes of a Width x Height PNG (8 bits, no interlacing), grey or, with Alpha, grey and alpha:
// every pixel of an even row is Sample[0] (with Alpha[0]), every pixel of an odd row Sample[1] (with
// Alpha[1]).
inline std::string MakeStripedGreyPng(std::uint32_t width, std::uint32_t height, const std::uint8_t (&sample)[2],
                                      const std::uint8_t (*alpha)[2] = nullptr) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  AppendBigEndian32(header, width);
  AppendBigEndian32(header, height);
  // Depth 8, grey (0) or grey with alpha (4), deflate, adaptive filters, no interlace.
  header += std::string(alpha ? "\x08\x04\x00\x00\x00" : "\x08\x00\x00\x00\x00", 5);
  AppendPngChunk(out, "IHDR", header);

  // Each row: filter type 0, then the samples.
  const std::size_t channels = alpha ? 2 : 1;
  std::vector<Bytef> rows[2];
  for (int parity : {0, 1}) {
    rows[parity].assign(width * channels + 1, sample[parity]);
    rows[parity][0] = 0;
    if (alpha)
      for (std::size_t x = 0; x < width; ++x) rows[parity][1 + x * 2 + 1] = (*alpha)[parity];
  }
  std::string compressed;
  std::vector<Bytef> buffer(1 << 16);
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    std::vector<Bytef>& row = rows[y % 2];
    z.next_in = last ? nullptr : row.data();
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
      // A call that leaves room in the output has taken all input (or, finishing, ended the stream).
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  AppendPngChunk(out, "IDAT", compressed);
  AppendPngChunk(out, "IEND", "");
  return out;
}

// The bytes of a Width x Height greyscale PNG (8 bits, no interlacing) with every pixel Grey.
inline std::string MakeUniformGreyPng(std::uint32_t width, std::uint32_t height, std::uint8_t grey = 0x80) {
  const std::uint8_t samples[2] = {grey, grey};
  return MakeStripedGreyPng(width, height, samples);
}

}  // namespace ost::test
