// Integer, float and 16.16 fixed-point points and rectangles, as the drawing layers pass them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ost {

struct TPoint {
  std::int32_t X = 0, Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  std::int32_t cx = 0, cy = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

// Right and Bottom are exclusive.
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr std::int32_t Width() const { return Right - Left; }
  constexpr std::int32_t Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

inline constexpr TRect MakeRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return {l, t, r, b}; }

// The common part of two rectangles; empty (all zero) when they do not overlap.
inline constexpr TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

struct TFloatPoint {
  float X = 0, Y = 0;
  friend constexpr bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};

struct TFloatRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend constexpr bool operator==(const TFloatRect&, const TFloatRect&) = default;
};

// A rectangle of doubles, stored as Left, Top, Right, Bottom.
struct TDoubleRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend constexpr bool operator==(const TDoubleRect&, const TDoubleRect&) = default;
};

// 16.16 fixed point.
using TFixed = std::int32_t;
inline constexpr TFixed FixedOne = 0x10000;
inline constexpr TFixed FixedHalf = 0x8000;
inline constexpr TFixed ToFixed(int v) { return static_cast<TFixed>(static_cast<std::uint32_t>(v) << 16); }
inline constexpr TFixed FloatToFixed(double v) { return static_cast<TFixed>(v * FixedOne); }
inline constexpr double FixedToFloat(TFixed v) { return static_cast<double>(v) / FixedOne; }

struct TFixedPoint {
  TFixed X = 0, Y = 0;
  friend constexpr bool operator==(const TFixedPoint&, const TFixedPoint&) = default;
};

struct TFixedRect {
  TFixed Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend constexpr bool operator==(const TFixedRect&, const TFixedRect&) = default;
};

}  // namespace ost
