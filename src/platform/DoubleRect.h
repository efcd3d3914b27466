// A rectangle of four doubles. Documents store it as four Double values in the order Left, Top,
// Right, Bottom (32 bytes), so the field order and size are part of the stored layout.
#pragma once

namespace ost {

struct TDoubleRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend constexpr bool operator==(const TDoubleRect&, const TDoubleRect&) = default;
};

static_assert(sizeof(TDoubleRect) == 32, "stored as four consecutive doubles");

}  // namespace ost
