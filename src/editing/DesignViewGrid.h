// The grid a host's designer view snaps drags to. A host that shows a designer builds it with
// Divisions, the cells wanted along the longer side of the view's content: the view's raster is a
// square grid in content pixels, laid out from the content's middle outwards, with the content's
// edges and centre lines among its lines. Since the raster is in relative units, it is built again
// only when the content's size changes (a pan-zoom view that fits another picture, a resized view).
//
// Threads: main thread only, like the view that holds it.
#pragma once

#include <cstdint>

#include "editing/Raster.h"
#include "platform/Interface.h"
#include "platform/Object.h"

namespace ost {

class TDesignViewGrid {
 public:
  // The most cells a grid may have along the content's longer side.
  static constexpr std::int32_t kMaxDivisions = 1000;

  // Divisions 0: no grid (drags snap to the other points only).
  explicit TDesignViewGrid(std::int32_t divisions);

  // The raster for content of Width x Height pixels, for TVisualDesignView::Raster; nil without a
  // grid. It stays the grid's own, valid until the next call.
  const TRaster* For(std::int32_t width, std::int32_t height);

 private:
  TOwned<TRaster> raster_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

}  // namespace ost
