/*
 * Formats GUIDs as braced upper-case hex and makes random GUIDs from a per-thread generator that
 * is seeded once.
 */
#include "platform/Types.h"

#include <cstdio>
#include <random>

namespace ost {

std::string TGUID::ToString() const {
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return buf;
}

TGUID CreateGUID() {
  thread_local std::mt19937_64 gen{std::random_device{}()};
  const std::uint64_t a = gen(), b = gen();
  TGUID g;
  g.D1 = static_cast<std::uint32_t>(a >> 32);
  g.D2 = static_cast<std::uint16_t>(a >> 16);
  // This sets the version nibble to 4, and the line after D4 is filled sets the top bits of D4[0]
  // to 10, the RFC 4122 variant.
  g.D3 = static_cast<std::uint16_t>((a & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<std::uint8_t>(b >> (8 * i));
  g.D4[0] = static_cast<std::uint8_t>((g.D4[0] & 0x3F) | 0x80);
  return g;
}

}  // namespace ost
