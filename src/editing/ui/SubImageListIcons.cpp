/*
 * Converts cells of a sub image list into toolkit images, pixmaps and icons. Each cell is fetched
 * from the list and copied row by row into an ARGB32 image. For the disabled look the cell is
 * first copied, desaturated and halved in opacity, and the icon pairs both images.
 */
#include "editing/ui/SubImageListIcons.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstring>

#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"

namespace ost {

namespace {

// A copy of Bitmap's pixels: 0xAARRGGBB words, not premultiplied, as the toolkit's ARGB32 format.
QImage ToImage(const Ref<IBitmap32>& bitmap) {
  const std::int32_t width = bitmap->GetWidth();
  const std::int32_t height = bitmap->GetHeight();
  // An empty cell gives a null image, as does a failed allocation below.
  if (width <= 0 || height <= 0) return {};
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull()) return {};
  // Each row copies Width TColor32 words, four bytes per pixel as in ARGB32.
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), bitmap->GetScanLine(y), static_cast<std::size_t>(width) * sizeof(TColor32));
  return image;
}

}  // namespace

QImage SubImageOf(const TSubImageList& list, std::int32_t index) {
  const Ref<IBitmap32> cell = list.GetImage(index);
  return cell ? ToImage(cell) : QImage();
}

QImage DisabledSubImageOf(const TSubImageList& list, std::int32_t index) {
  const Ref<IBitmap32> cell = list.GetImage(index);
  if (!cell) return {};
  // A list that does not draw disabled images differently gets the plain cell as its disabled
  // image.
  if (!list.DrawDisabled) return ToImage(cell);
  Ref<IBitmap32> copy = NewBitmap32();
  // The adjustments work on this copy, so the cell held by the list stays as it was.
  copy->Assign(cell);
  // As the list's disabled draw: the saturation 50 lower, and half the opacity.
  AdjustBitmap32Saturation(copy, -50, false);
  for (std::int32_t y = 0; y < copy->GetHeight(); ++y) {
    TColor32* row = copy->GetScanLine(y);
    for (std::int32_t x = 0; x < copy->GetWidth(); ++x) {
      const TColor32 alpha = row[x] >> 24;
      // Alpha is scaled by 128/255 with rounding: 255 becomes (32640+127)/255 = 128, 1 stays 1 and
      // 0 stays 0. The colour bits are kept.
      row[x] = (row[x] & 0x00FFFFFFu) | (((alpha * 128 + 127) / 255) << 24);
    }
  }
  return ToImage(copy);
}

QPixmap SubImagePixmap(const TSubImageList& list, std::int32_t index) {
  return QPixmap::fromImage(SubImageOf(list, index));
}

QIcon SubImageIcon(const TSubImageList& list, std::int32_t index) {
  const QImage normal = SubImageOf(list, index);
  // Without a normal image no icon is built, so no disabled pixmap is added either.
  if (normal.isNull()) return {};
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(DisabledSubImageOf(list, index)), QIcon::Disabled);
  return icon;
}

}  // namespace ost
