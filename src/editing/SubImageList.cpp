/*
 * Keeps two parallel vectors: names_, and images_ with one rendered cell per name in the same
 * order, where several methods allow images_ to be shorter than names_. Each edit (add, insert,
 * delete, move, rename) updates both vectors and then fires OnChange through Changed. Cells come
 * from RenderCell, which calls the overridable RenderNamedImage and returns a blank cell when that
 * throws. A new size, provider or name list clears images_, so UpdateImages renders every cell
 * again. DrawImageCentered ignores the cells and asks the provider for a freshly scaled bitmap on
 * each call.
 */
#include "editing/SubImageList.h"

#include <algorithm>
#include <exception>

#include "framework/InterfaceFactoryInt.h"
#include "framework/ServiceLookup.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "platform/StringUtils.h"

namespace ost {

TSubImageList::TSubImageList() {
  // Without a registered service provider_ stays empty, and RenderNamedImage then returns blank
  // cells.
  if (const Ref<IBaseImageList> service = FindService<IBaseImageList>()) provider_ = service.As<IImageList>();
}

void TSubImageList::Changed() {
  if (OnChange) OnChange();
}

void TSubImageList::SetSize(std::int32_t width, std::int32_t height) {
  // Sizes below 1 become 1, so a request for 0 x 0 gives 1 x 1 cells.
  width = std::max(width, 1);
  height = std::max(height, 1);
  // An unchanged size returns here, before the re-render and before OnChange.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // Clearing first makes UpdateImages render every name at the new size, not only the names still
  // missing a cell.
  images_.clear();
  UpdateImages();
}

Ref<IBitmap32> TSubImageList::RenderNamedImage(const std::string& name, std::int32_t width, std::int32_t height) {
  Ref<IBitmap32> cell = NewBitmap32();
  cell->SetSize(width, height);
  cell->Clear(TColor32(0));
  if (!provider_) return cell;
  Ref<IBitmap32> image;
  // The provider may leave image empty; the blank cell is then returned as it is.
  provider_->GetScaledBitmap(name, width, height, true, false, TColor32(0), image);
  // Integer centring: a 12 x 10 image in a 16 x 16 cell lands at (2, 3); a 13-wide image lands at
  // x = 1.
  if (image) image->DrawTo(cell, (width - image->GetWidth()) / 2, (height - image->GetHeight()) / 2);
  return cell;
}

Ref<IBitmap32> TSubImageList::RenderCell(const std::string& name) {
  try {
    // A null cell also falls through to the placeholder; only std::exception is caught, and other
    // throws propagate.
    if (Ref<IBitmap32> cell = RenderNamedImage(name, width_, height_)) return cell;
  } catch (const std::exception&) {
    // A cell that cannot be drawn shows the placeholder below.
  }
  Ref<IBitmap32> placeholder = NewBitmap32();
  placeholder->SetSize(width_, height_);
  placeholder->Clear(TColor32(0));
  return placeholder;
}

Ref<IBitmap32> TSubImageList::GetImage(std::int32_t index) const {
  // Bounded by the image count, not the name count, so a name without a cell yet gives null.
  if (index < 0 || index >= GetImageCount()) return nullptr;
  return images_[static_cast<std::size_t>(index)];
}

void TSubImageList::SetNames(const std::vector<std::string>& names) {
  names_ = names;
  images_.clear();
  UpdateImages();
}

void TSubImageList::UpdateImages() {
  // When names shrank below images, the position mapping is lost, so every cell is dropped and
  // rendered again.
  if (names_.size() < images_.size()) images_.clear();
  // Renders only names past the existing cells: with 5 names and 3 cells, names 3 and 4 are
  // rendered.
  for (std::size_t i = images_.size(); i < names_.size(); ++i) images_.push_back(RenderCell(names_[i]));
  Changed();
}

std::int32_t TSubImageList::AddName(const std::string& name) {
  names_.push_back(name);
  images_.push_back(RenderCell(name));
  Changed();
  return static_cast<std::int32_t>(names_.size()) - 1;
}

void TSubImageList::InsertName(std::int32_t index, const std::string& name) {
  // Clamped: index -3 becomes 0, and index 99 with 4 names becomes 4, an append.
  const auto at = static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, GetNameCount()));
  names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(at), name);
  // The min keeps the insert position valid when images_ is shorter than names_.
  images_.insert(images_.begin() + static_cast<std::ptrdiff_t>(std::min(at, images_.size())), RenderCell(name));
  Changed();
}

void TSubImageList::DeleteName(std::int32_t index) {
  if (index < 0 || index >= GetNameCount()) return;
  names_.erase(names_.begin() + index);
  // The cell exists only when the index lies within images_.
  if (index < GetImageCount()) images_.erase(images_.begin() + index);
  Changed();
}

void TSubImageList::MoveName(std::int32_t curIndex, std::int32_t newIndex) {
  const std::int32_t count = GetNameCount();
  // Out-of-range or equal indices change nothing and fire no OnChange.
  if (curIndex < 0 || curIndex >= count || newIndex < 0 || newIndex >= count || curIndex == newIndex) return;
  // The image goes with its name, so every name keeps showing its own picture.
  auto move = [&](auto& list) {
    auto item = std::move(list[static_cast<std::size_t>(curIndex)]);
    list.erase(list.begin() + curIndex);
    // newIndex is the final position after the erase: moving 0 to 2 in [a, b, c, d] gives [b, c,
    // a, d].
    list.insert(list.begin() + newIndex, std::move(item));
  };
  move(names_);
  // Cells move only when they line up one to one with the names; otherwise they stay where they
  // are.
  if (images_.size() == names_.size()) move(images_);
  Changed();
}

std::int32_t TSubImageList::IndexOfName(const std::string& name) {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (SameText(names_[i], name)) return static_cast<std::int32_t>(i);
  return -1;
}

void TSubImageList::SetName(std::int32_t index, const std::string& name) {
  if (index < 0 || index >= GetNameCount()) return;
  names_[static_cast<std::size_t>(index)] = name;
  if (index < GetImageCount()) images_[static_cast<std::size_t>(index)] = RenderCell(name);
  Changed();
}

void TSubImageList::SetImageProvider(const Ref<IImageList>& provider) {
  provider_ = provider;
  images_.clear();
  UpdateImages();
}

void TSubImageList::DrawImageCentered(std::int32_t index, const Ref<IBitmap32>& target, std::int32_t x, std::int32_t y,
                                      std::int32_t height, std::int32_t width, bool enabled) {
  if (!provider_ || !target) return;
  // An unknown index is written as text at (X, Y) instead of an image.
  if (index < 0 || index >= GetNameCount()) {
    target->Textout(x, y, std::to_string(index));
    return;
  }
  Ref<IBitmap32> image;
  // Scaled fresh to Width x Height, which may differ from the cell size.
  provider_->GetScaledBitmap(names_[static_cast<std::size_t>(index)], width, height, true, false, TColor32(0), image);
  if (!image) return;
  if (!enabled && DrawDisabled) {
    // Saturation lowered by 50 and master alpha set to 128 give the half-opaque grey look.
    AdjustBitmap32Saturation(image, -50, false);
    image->SetMasterAlpha(128);
  }
  // Blend mode lets the target show through the image's transparent pixels.
  image->SetDrawMode(dmBlend);
  image->DrawTo(target, x + (width - image->GetWidth()) / 2, y + (height - image->GetHeight()) / 2);
}

}  // namespace ost
