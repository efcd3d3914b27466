// Hex helpers for the golden-byte tests of the stream layers.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Streams.h"

namespace ost::test {

// "03 00 00 00 EF" (blanks optional) to bytes.
inline std::vector<std::uint8_t> Bytes(std::string_view hex) {
  std::vector<std::uint8_t> out;
  int nibbles = 0, value = 0;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    if (++nibbles == 2) {
      out.push_back(static_cast<std::uint8_t>(value));
      nibbles = value = 0;
    }
  }
  return out;
}

// The bytes as upper-case hex without blanks, for comparing with Bytes() input written the same way.
inline std::string Hex(const std::uint8_t* data, std::size_t size) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < size; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}
inline std::string Hex(TCustomMemoryStream& m) {
  return Hex(static_cast<const std::uint8_t*>(m.GetMemory()), static_cast<std::size_t>(m.GetSize()));
}
// Normalises a hex literal of a test ("03 00 00 00") to Hex() form.
inline std::string H(std::string_view hex) {
  const auto b = Bytes(hex);
  return Hex(b.data(), b.size());
}

inline void Fill(TMemoryStream& m, std::string_view hex) {
  const auto b = Bytes(hex);
  m.SetSize(0);
  m.WriteBuffer(b.data(), static_cast<std::int32_t>(b.size()));
  m.SetPosition(0);
}

}  // namespace ost::test
