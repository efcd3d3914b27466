// The named image service: pictures of the user interface (icons, grip images, object glyphs) kept
// once per process under a name and found by it. Names compare without regard to case; a later
// image under a name replaces the earlier one and comes first in the list.
//
// Threads: main thread only (the service holds no lock), like the user interface that draws from it.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/Bitmap32Int.h"
#include "platform/Color32.h"
#include "platform/Interface.h"

namespace ost {

class IBaseImageList : public IInterface {
  OST_INTERFACE(IInterface, "{8BF9CAAB-67E8-43E5-ABF9-8DD44FE70AF6}")
  // Deletes every image, the last first.
  virtual void Clear() = 0;
  // An index outside the list is ignored.
  virtual void Delete(std::int32_t index) = 0;
  // False when no image has that name.
  virtual bool Remove(const std::string& name) = 0;
  // -1 when no image has that name.
  virtual std::int32_t IndexOf(const std::string& name) = 0;
  // Stores Image under Name at index 0, replacing an image of the same name, and answers 0; a nil
  // Image stores nothing and answers -1.
  virtual std::int32_t Add(const Ref<IInterface>& image, const std::string& name) = 0;
  // Add under a generated name ("0", "1", ... per list), answered in Name.
  virtual std::int32_t AddUnnamed(const Ref<IInterface>& image, std::string& name) = 0;
  // nil for an index outside the list.
  virtual void GetImage(std::int32_t index, Ref<IInterface>& image) = 0;
  // nil when no image has that name.
  virtual void GetImageByName(const std::string& name, Ref<IInterface>& image) = 0;
  // A new bitmap holding a copy of the image, one with transparency composited over Background;
  // nil when the name is absent or its image is no bitmap.
  virtual void GetBitmap(const std::string& name, TColor32 background, Ref<IBitmap32>& bitmap) = 0;
  // A new bitmap with the image scaled into Width x Height (a side of 0 follows the proportions;
  // Proportional fits the image inside, Center fills the margins with Background); nil when absent.
  virtual void GetScaledBitmap(const std::string& name, std::int32_t width, std::int32_t height, bool proportional,
                               bool center, TColor32 background, Ref<IBitmap32>& bitmap) = 0;
};

// The same operations under the identity that image-list controls ask for.
class IImageList : public IBaseImageList {
  OST_INTERFACE(IBaseImageList, "{5DF480F6-B1ED-4C5E-9A89-1716966CDB55}")
};

class IImageListNames : public IInterface {
  OST_INTERFACE(IInterface, "{554AAC6D-E5A7-44B7-874F-A239B94370B1}")
  virtual std::int32_t GetCount() = 0;
  // The stored (upper-cased) name; empty for an index outside the list.
  virtual void GetName(std::int32_t index, std::string& name) = 0;
};

}  // namespace ost
