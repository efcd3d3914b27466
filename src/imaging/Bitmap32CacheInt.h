// Decoded pictures by file name, kept for a short time after their last use.
//
// Threads: every operation takes the cache's lock and may be called from any thread. A picture
// handed out by FindBitmapInstance is shared and only read; FindBitmap hands out a clone that the
// caller may change.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/Bitmap32Int.h"
#include "platform/Interface.h"

namespace ost {

class IBitmap32Cache : public IInterface {
  OST_INTERFACE(IInterface, "{26485AC6-30C3-4A09-A408-8BC9834FBDE6}")
  // Stores a clone of Bitmap under Name; False for a null bitmap.
  virtual bool AddBitmap(const Ref<IBitmap32>& bitmap, const std::string& name) = 0;
  // Stores Bitmap itself under Name; False for a null bitmap.
  virtual bool AddBitmapInstance(const Ref<IBitmap32>& bitmap, const std::string& name) = 0;
  // Stores a clone when Bitmap is Width x Height, else a copy scaled to the largest size of Bitmap's
  // proportions inside Width x Height. Flag has no effect.
  virtual bool AddBitmapSized(const Ref<IBitmap32>& bitmap, const std::string& name, std::int32_t width,
                              std::int32_t height, bool flag) = 0;
  // A clone of the cached picture, or nullptr.
  virtual Ref<IBitmap32> FindBitmap(const std::string& name) = 0;
  // The cached picture itself, for callers that only read it, or nullptr.
  virtual Ref<IBitmap32> FindBitmapInstance(const std::string& name) = 0;
  virtual void Clear() = 0;
  // Attaches Data to the entry of Name; nothing when Name is not cached.
  virtual void SetItemData(const std::string& name, const Ref<IInterface>& data) = 0;
  virtual Ref<IInterface> GetItemData(const std::string& name) = 0;
  // Removes the entry of Name.
  virtual void Invalidate(const std::string& name) = 0;
};

// The same operations under a second identifier; the cache answers both.
class IBitmap32CacheEx : public IBitmap32Cache {
  OST_INTERFACE(IBitmap32Cache, "{AC77746A-4DDC-4DC3-B8C6-28AD1F323AB4}")
};

}  // namespace ost
