// Basic value types shared by every layer: result codes, module handles and GUIDs.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ost {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// Opaque identity of a module (the program, each plug-in library). 0 means "any module" in the
// lookups that say so.
using HMODULE = std::uintptr_t;

// The program's own module handle. Plug-in libraries loaded at run time get handles of their own from
// the loader; code linked into the program answers this one.
inline constexpr HMODULE kProgramModule = 1;
inline constexpr HMODULE HInstance() { return kProgramModule; }

// 128-bit identifier of interfaces, plug-in kinds and stream records, laid out like the stored form:
// a 32-bit, two 16-bit fields and eight bytes.
struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::array<std::uint8_t, 8> D4{};

  constexpr TGUID() = default;
  constexpr TGUID(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::array<std::uint8_t, 8> d4)
      : D1(d1), D2(d2), D3(d3), D4(d4) {}
  // Parses the registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". In a constant expression
  // a malformed text is a compile error; at run time it throws std::invalid_argument.
  constexpr explicit TGUID(std::string_view text) { *this = Parse(text); }

  static constexpr TGUID Parse(std::string_view s) {
    if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
        s[24] != '-')
      throw std::invalid_argument("malformed GUID text");
    TGUID g;
    g.D1 = static_cast<std::uint32_t>(Hex(s, 1, 8));
    g.D2 = static_cast<std::uint16_t>(Hex(s, 10, 4));
    g.D3 = static_cast<std::uint16_t>(Hex(s, 15, 4));
    g.D4[0] = static_cast<std::uint8_t>(Hex(s, 20, 2));
    g.D4[1] = static_cast<std::uint8_t>(Hex(s, 22, 2));
    for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<std::uint8_t>(Hex(s, 25 + 2 * i, 2));
    return g;
  }

  // Upper-case registry text form with braces.
  std::string ToString() const;
  constexpr bool IsNull() const { return *this == TGUID(); }

  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;

 private:
  static constexpr std::uint64_t Hex(std::string_view s, std::size_t pos, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
      const char c = s[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else throw std::invalid_argument("malformed GUID text");
      v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
  }
};

inline constexpr TGUID GUID_NULL{};

// Makes a fresh random GUID (version 4).
TGUID CreateGUID();

}  // namespace ost

template <>
struct std::hash<ost::TGUID> {
  std::size_t operator()(const ost::TGUID& g) const noexcept {
    std::uint64_t lo = 0;
    for (auto b : g.D4) lo = (lo << 8) | b;
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(g.D1) << 32 | g.D2 << 16 | g.D3) ^ lo * 31);
  }
};
