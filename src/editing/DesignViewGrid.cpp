#include "editing/DesignViewGrid.h"

#include <algorithm>

namespace ost {

TDesignViewGrid::TDesignViewGrid(std::int32_t divisions) {
  if (divisions <= 0) return;
  raster_ = MakeOwned<TRaster>();
  raster_->Divisions = std::min(divisions, kMaxDivisions);
}

const TRaster* TDesignViewGrid::For(std::int32_t width, std::int32_t height) {
  if (!raster_) return nullptr;
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    // Edges and centre lines included, the cells counted from the middle: an object that fills the
    // content or sits in its middle lies on the grid as it is.
    raster_->Build(width, height, true, true);
  }
  return raster_.get();
}

}  // namespace ost
