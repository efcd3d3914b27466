// TImageListImp, the named image service behind IBaseImageList, and the call that registers one
// instance of it with the interface factory at start-up.
#pragma once

#include <string>
#include <vector>

#include "editing/ImageListInt.h"
#include "platform/Interface.h"

namespace ost {

// One stored image; the list lets go of it with the item.
class TImageItem : public TObject {
  OST_CLASS(TImageItem, TObject)
 public:
  Ref<IInterface> Image;
};

class TImageListImp : public Implements<TInterfacedObject, IImageList, IImageListNames> {
  OST_CLASS(TImageListImp, TInterfacedObject)
 public:
  ~TImageListImp() override;

  // --- IBaseImageList ---
  void Clear() override;
  void Delete(std::int32_t index) override;
  bool Remove(const std::string& name) override;
  std::int32_t IndexOf(const std::string& name) override;
  std::int32_t Add(const Ref<IInterface>& image, const std::string& name) override;
  std::int32_t AddUnnamed(const Ref<IInterface>& image, std::string& name) override;
  void GetImage(std::int32_t index, Ref<IInterface>& image) override;
  void GetImageByName(const std::string& name, Ref<IInterface>& image) override;
  void GetBitmap(const std::string& name, TColor32 background, Ref<IBitmap32>& bitmap) override;
  void GetScaledBitmap(const std::string& name, std::int32_t width, std::int32_t height, bool proportional, bool center,
                       TColor32 background, Ref<IBitmap32>& bitmap) override;

  // --- IImageListNames ---
  std::int32_t GetCount() override { return static_cast<std::int32_t>(entries_.size()); }
  void GetName(std::int32_t index, std::string& name) override;

 protected:
  // Hooks for descendants; empty here.
  virtual void ImageAdded(std::int32_t /*index*/) {}
  virtual void ImageDeleting(std::int32_t /*index*/) {}
  virtual void ImageAccessed(std::int32_t /*index*/) {}
  virtual TImageItem* CreateItem() { return New<TImageItem>(); }

 private:
  struct TEntry {
    std::string Name;  // upper-cased
    TOwned<TImageItem> Item;
  };
  bool ValidIndex(std::int32_t index) const { return index >= 0 && index < static_cast<std::int32_t>(entries_.size()); }
  // The bitmap of the named image; nil when absent or not a bitmap.
  Ref<IBitmap32> FindBitmap(const std::string& name);

  std::vector<TEntry> entries_;
  std::int32_t counter_ = 0;
};

// Registers a new TImageListImp as the interface factory's singleton for IBaseImageList (the program
// module); the shell calls it at start-up, after the factories exist.
void RegisterImageListService();

}  // namespace ost
