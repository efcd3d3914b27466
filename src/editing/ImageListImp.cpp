/*
 * Keeps images in a vector of upper-cased name and owned item pairs, newest first, and lets
 * descendants watch additions, deletions and reads through empty virtual hooks. Each lookup by
 * name upper-cases the name and searches the vector in order. Bitmap getters find the image by
 * name, then return a new bitmap made from it, so callers never draw into the stored image.
 */
#include "editing/ImageListImp.h"

#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "platform/StringUtils.h"

namespace ost {

TImageListImp::~TImageListImp() { Clear(); }

void TImageListImp::Clear() {
  // Runs from the last index down, so every index handed to Delete, and to the ImageDeleting hook,
  // is still valid when its turn comes.
  for (auto i = static_cast<std::int32_t>(entries_.size()) - 1; i >= 0; --i) Delete(i);
}

void TImageListImp::Delete(std::int32_t index) {
  if (!ValidIndex(index)) return;
  // The hook runs before the erase, while the entry can still be read at that index.
  ImageDeleting(index);
  entries_.erase(entries_.begin() + index);
}

bool TImageListImp::Remove(const std::string& name) {
  const std::int32_t index = IndexOf(name);
  if (index < 0) return false;
  Delete(index);
  return true;
}

// A linear search; names were upper-cased when stored, so "Grip" finds "GRIP".
std::int32_t TImageListImp::IndexOf(const std::string& name) {
  const std::string key = UpperCase(name);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Name == key) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t TImageListImp::Add(const Ref<IInterface>& image, const std::string& name) {
  if (!image) return -1;
  // Dropping the old entry first keeps one entry per name; every entry behind index 0 then moves
  // up by one.
  Remove(name);
  TOwned<TImageItem> item(CreateItem());
  item->Image = image;
  entries_.insert(entries_.begin(), TEntry{UpperCase(name), std::move(item)});
  ImageAdded(0);
  return 0;
}

std::int32_t TImageListImp::AddUnnamed(const Ref<IInterface>& image, std::string& name) {
  // The counter only rises, so a list never hands out the same generated name twice.
  name = std::to_string(counter_++);
  return Add(image, name);
}

void TImageListImp::GetImage(std::int32_t index, Ref<IInterface>& image) {
  image = nullptr;
  if (!ValidIndex(index)) return;
  image = entries_[static_cast<std::size_t>(index)].Item->Image;
  // Only reads by index reach the ImageAccessed hook; reads by name do not.
  ImageAccessed(index);
}

void TImageListImp::GetImageByName(const std::string& name, Ref<IInterface>& image) {
  image = nullptr;
  const std::int32_t index = IndexOf(name);
  if (index >= 0) image = entries_[static_cast<std::size_t>(index)].Item->Image;
}

Ref<IBitmap32> TImageListImp::FindBitmap(const std::string& name) {
  Ref<IInterface> image;
  GetImageByName(name, image);
  return image ? image.As<IBitmap32>() : nullptr;
}

void TImageListImp::GetBitmap(const std::string& name, TColor32 background, Ref<IBitmap32>& bitmap) {
  bitmap = nullptr;
  const Ref<IBitmap32> source = FindBitmap(name);
  if (!source) return;
  Ref<IBitmap32> result = NewBitmap32();
  CopyBitmap32OverColor(source, result, background);
  bitmap = result;
}

void TImageListImp::GetScaledBitmap(const std::string& name, std::int32_t width, std::int32_t height, bool proportional,
                                    bool center, TColor32 background, Ref<IBitmap32>& bitmap) {
  bitmap = nullptr;
  const Ref<IBitmap32> source = FindBitmap(name);
  if (!source) return;
  Ref<IBitmap32> result = NewBitmap32();
  // The draw mode is copied before scaling, so the scaled copy is composited like its source.
  result->SetDrawMode(source->GetDrawMode());
  ScaleBitmap32Into(source, result, background, proportional, center, width, height);
  bitmap = result;
}

void TImageListImp::GetName(std::int32_t index, std::string& name) {
  name = ValidIndex(index) ? entries_[static_cast<std::size_t>(index)].Name : std::string();
}

void RegisterImageListService() {
  GetInterfaceFactory()->RegisterSingleton(IBaseImageList::IID, Make<TImageListImp>().As<IInterface>(), HInstance());
}

}  // namespace ost
