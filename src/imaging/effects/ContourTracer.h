// The contour tracer behind the contour and glow effects: it finds the edge pixels of a picture's
// visible shape (the pixels that are not fully transparent), gives every pixel near the shape its
// distance to the nearest edge pixel with the coverage of a sub-sampled disc, and colours the pixels
// within the radius as an outline or as a halo that fades with the distance.
//
// Distances are integers scaled by 256, looked up in a square-root table that is built for the
// tracer's radius (it covers every squared distance the disc can reach, however large the radius).
//
// Threads: one tracer per rendering; Trace spreads its row loops over the bitmap layer's worker pool
// (one thread when multi-threading is switched off) and returns when all rows are done.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Bitmap32Int.h"

namespace ost {

enum class TContourKind : std::uint8_t { Contour, Glow };

struct TContourSettings {
  // Whole pixels; below 1 counts as 1.
  int Radius = 0;
  TContourKind Kind = TContourKind::Contour;
  // Its alpha scales the result.
  TColor32 Color = 0xFFFF0000;
  // Shift of the outline against the picture, whole pixels.
  int OffsetX = 0, OffsetY = 0;
  // Colour the side inside the shape, outside it, or both.
  bool Inner = false, Outer = true;
};

class TContourTracer {
 public:
  explicit TContourTracer(const TContourSettings& settings);

  // The padding c = max(1, Radius) + 1 on every side of the picture.
  int Padding() const { return c_; }

  // A new bitmap of (W + 2c + |OffsetX|) x (H + 2c + |OffsetY|): the picture (padded by c) with the
  // outline or halo drawn over it; the picture lies at (max(-OffsetX, 0) + c, max(-OffsetY, 0) + c).
  // Draw mode blend, combine mode blend. Picture must not be empty.
  Ref<IBitmap32> Trace(const Ref<IBitmap32>& picture);

  // Round(sqrt(k) * 256) for k from 0 to the largest squared distance a disc row reaches; built by
  // Trace once the padded picture was allocated.
  const std::vector<std::uint32_t>& SquareRoots() const { return roots_; }
  // Half-width of the disc's row dy (|dy| <= c): Round(sqrt(c^2 - dy^2) * 256) div 256.
  int HalfWidth(int dy) const { return halfWidths_[static_cast<std::size_t>(dy < 0 ? -dy : dy)]; }

 private:
  void BuildTables();

  TContourSettings settings_;
  int c_;
  std::vector<std::uint32_t> roots_;
  std::vector<int> halfWidths_;
};

}  // namespace ost
