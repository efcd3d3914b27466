// The parts of a custom image element that its units share: the picture decoded ahead on a worker
// and the render prepared off the page.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "pages/PageElementCustomImage.h"

namespace ost {

// A picture being decoded on a worker. The worker writes only into Bitmap's pixels and Error; the
// future is declared last so that it is destroyed (waited for) before the bitmap and the cancel flag
// an early decode brings along (the worker's cancel scope points to it).
struct TPageElementCustomImage::TDecodeAhead {
  std::string FileName;
  int Width = 0, Height = 0;
  Ref<IBitmap32> Bitmap;
  std::string Error;
  std::unique_ptr<std::atomic<bool>> OwnCancel;
  std::future<bool> Done;
};

// What Render puts onto the page, made without looking at the page: the element's one layer (none
// when nothing is drawn) with the matrix that places it on the page.
struct TPageElementCustomImage::TPreparedRender {
  TRect PageRect{};
  bool Drawable = false;  // what Render answers
  TRect Element{};
  Ref<IBitmap32> Layer;
  TFloatMatrix Matrix = IdentityMatrix;
  TRect Drawn{};
};

}  // namespace ost
