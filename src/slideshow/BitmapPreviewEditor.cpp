/*
 * Paint and size overrides for the layout-designer editors of bitmap slideshow objects, with
 * helpers that reach pixels, read picture sizes and fit the show's proportions. Each paint
 * override lets its base paint first and then draws over the result. The object's background is
 * filled over the content layer for prescaled pictures. GetContentSize tries several sources in
 * order: the prepared bitmap, then the size in the file information, then a one-off preparation
 * that is undone afterwards. In pan mode, the overlay maps each key's frame from picture pixels
 * onto the view's content rectangle.
 */
#include "slideshow/BitmapPreviewEditor.h"

#include <algorithm>
#include <cmath>

#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Int.h"
#include "persistence/metadata/MetaDataInt.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/SlideShowPropertiesInt.h"

namespace ost {

namespace {

// Fills the whole content layer with the object's background colour, but only for an object that
// uses a prescaled bitmap. A null object or a missing content layer leaves the layer as the base
// painted it.
void BlendBackground(TBaseBitmapSlideShowObject* object, TVisualDesignView& view) {
  if (object && object->UsesPrescaledBitmap() && view.ContentLayer)
    view.ContentLayer->FillRectTS(0, 0, view.ContentLayer->GetWidth(), view.ContentLayer->GetHeight(),
                                  object->GetBackgroundColor());
}

// Returns nullptr when the bitmap is null or does not provide IGetTBitmap32, so every caller
// checks the result before drawing.
TBitmap32* PixelsOf(const Ref<IBitmap32>& bitmap) {
  const Ref<IGetTBitmap32> get = bitmap ? QueryAs<IGetTBitmap32>(bitmap.get()) : nullptr;
  return get ? get->GetTBitmap32() : nullptr;
}

// The picture's size from the object's file information, upright: turned by a quarter (correction 1
// or 3) it swaps width and height. False while the information holds no size.
bool PictureSizeOf(TBaseBitmapSlideShowObject* object, std::int32_t& width, std::int32_t& height) {
  Ref<IInterface> found;
  Ref<IMetaDataContainerLock> lock;
  // Fills found and lock together, and returns false when no container for image size information
  // is found.
  if (!object->FindLockedMetaDataContainer(IImageSizeInfo::IID, found, lock)) return false;
  const Ref<IImageSizeInfo> info = QueryAs<IImageSizeInfo>(found.get());
  if (!info || !info->GetHasSize() || info->GetWidth() <= 0 || info->GetHeight() <= 0) return false;
  const std::int32_t w = info->GetWidth(), h = info->GetHeight();
  // The lock is dropped once width and height are copied, before the object is asked for its
  // orientation correction.
  lock = nullptr;
  const std::int32_t correction = object->GetOrientationCorrection();
  const bool turned = correction == 1 || correction == 3;
  width = turned ? h : w;
  height = turned ? w : h;
  return true;
}

// The largest size of the show's proportions inside the view, at least 1 x 1; 1 x 1 when the show
// has no proportions.
TPoint PreparationSize(TSlideShowObject* object, std::int32_t viewWidth, std::int32_t viewHeight) {
  TSlideShowBase* show = object->GetSlideShow();
  const Ref<ISlideShowProperties> settings = show ? show->GetSlideShowProperties() : nullptr;
  const std::int32_t aspectW = settings ? settings->GetAspectWidth() : 0;
  const std::int32_t aspectH = settings ? settings->GetAspectHeight() : 0;
  if (aspectW <= 0 || aspectH <= 0) return {1, 1};
  // Example: a view of 800 x 450 with proportions 4:3 gives scale min(200, 150) = 150, so 600 x
  // 450. A 0 x 0 view is treated as 1 x 1, so 16:9 gives scale 0.0625 and, after rounding and the
  // minimum of 1, a size of 1 x 1.
  const double scale = std::min(static_cast<double>(std::max(viewWidth, 1)) / aspectW,
                                static_cast<double>(std::max(viewHeight, 1)) / aspectH);
  return {std::max(static_cast<std::int32_t>(std::lround(aspectW * scale)), 1),
          std::max(static_cast<std::int32_t>(std::lround(aspectH * scale)), 1)};
}

}  // namespace

// ---- TBaseBitmapPreviewEditor

void TBaseBitmapPreviewEditor::PaintBackground(TVisualDesignView& view) {
  // The base paints first, so the background fill covers what it drew.
  TMoveRectVisualDesignHelper::PaintBackground(view);
  BlendBackground(Object, view);
}

// Shares the duration rule with the extended editor through SyncDurationToPath.
bool TBaseBitmapPreviewEditor::SyncObjectDuration() { return SyncDurationToPath(this, Object); }

void TBaseBitmapPreviewEditor::HandleSinglePoint() {
  // Only fires with exactly one key in the position track; a null Object does nothing.
  if (Object && Object->PositionTrack().GetKeyCount() == 1) Object->ResetPosition();
}

// ---- TBaseExtBitmapPreviewEditor

void TBaseExtBitmapPreviewEditor::PaintBackground(TVisualDesignView& view) {
  TMovePanVisualDesignHelper::PaintBackground(view);
  BlendBackground(Object, view);
}

void TBaseExtBitmapPreviewEditor::PaintContent(TVisualDesignView& view) {
  TMovePanVisualDesignHelper::PaintContent(view);
  TBitmap32* target = PixelsOf(view.ContentLayer);
  // Without an object, a pixel buffer behind the content layer, or a prepared bitmap, only the
  // base's content stays.
  if (!Object || !target || !Object->Bitmap()) return;
  // In pan mode the whole picture is the content; else the object as it starts, in the area.
  if (GetPanMode())
    target->Draw({0, 0, target->Width(), target->Height()}, Object->Bitmap()->BoundsRect(), *Object->Bitmap());
  else
    Object->PaintAtTime(*target, {0, 0, target->Width(), target->Height()}, 0, true, false, 255);
}

void TBaseExtBitmapPreviewEditor::PaintPointContent(std::int32_t index, const Ref<IBitmap32>& bitmap, TPoint offset,
                                                    TVisualDesignView& view) {
  TMovePanVisualDesignHelper::PaintPointContent(index, bitmap, offset, view);
  // Only movement mode draws key pictures, and only for selected keys of an existing path.
  if (GetPanMode() || !Object || !Object->Bitmap() || !path_ || !IsPointSelected(index)) return;
  TBitmap32* target = PixelsOf(bitmap);
  // An index outside the path's keys draws nothing, even when it is reported as selected.
  if (!target || index < 0 || index >= path_->GetKeyCount()) return;
  const double time = path_->GetKey(index)->GetTime();
  // The key time is rounded to the nearest integer, and non-finite times become 0; for example,
  // 1499.6 gives 1500.
  const auto ms = static_cast<std::int32_t>(std::lround(std::isfinite(time) ? time : 0));
  // An area the size of the content rectangle, placed at the offset the base chose for this key's
  // bitmap.
  const TRect area{offset.X, offset.Y, offset.X + view.ContentRect.Width(), offset.Y + view.ContentRect.Height()};
  // The focused key is drawn at alpha 200 and the other selected keys at 100.
  Object->PaintAtTime(*target, area, ms, true, false, index == GetFocusedIndex() ? 200 : 100);
}

void TBaseExtBitmapPreviewEditor::PaintOverlay(TVisualDesignView& view, std::uint8_t layer) {
  TMovePanVisualDesignHelper::PaintOverlay(view, layer);
  // Layer 0 gets only the base's drawing; frames need pan mode, a prepared bitmap and at least one
  // key.
  if (layer == 0 || !GetPanMode() || !Object || !Object->Bitmap() || !path_ || path_->GetKeyCount() == 0) return;
  // Frames go onto the view's bitmap, not onto the content layer.
  TBitmap32* target = PixelsOf(view.Bitmap);
  if (!target) return;
  // Each shown key's picture part, framed in half-transparent black; the frames are computed for a
  // 4000 x 3000 area, the picture's part does not depend on the area's size.
  const TRect area{0, 0, 4000, 3000};
  const TBitmap32& picture = *Object->Bitmap();
  // Guards the division below against an empty picture.
  if (picture.Width() <= 0 || picture.Height() <= 0) return;
  // A single, width-based factor maps picture pixels to view pixels. Example: a 2000-pixel-wide
  // picture in a 500-pixel content rectangle gives 0.25, so a source left of 400 lands 100 pixels
  // right of ContentRect.Left.
  const double scale = static_cast<double>(view.ContentRect.Width()) / picture.Width();
  for (std::int32_t i = 0; i < path_->GetKeyCount(); ++i) {
    // A key is framed when every key is shown or it is selected, and it must also be visible and
    // size-editable.
    if (!(ShowAllRects || IsPointSelected(i)) || !IsPointVisible(i) || !IsPointSizeEditable(i)) continue;
    const TFrameGeometry frame = Object->CalcFrameGeometry(path_->GetKey(i)->GetTime(), area, picture.Width(),
                                                           picture.Height(), true, true, true);
    const TRect r = RoundRect({frame.SourceD.Left * scale + view.ContentRect.Left,
                               frame.SourceD.Top * scale + view.ContentRect.Top,
                               frame.SourceD.Right * scale + view.ContentRect.Left,
                               frame.SourceD.Bottom * scale + view.ContentRect.Top});
    target->FrameRectTS(r.Left, r.Top, r.Right, r.Bottom, 0x7F000000);
  }
}

void TBaseExtBitmapPreviewEditor::GetContentSize(std::int32_t& width, std::int32_t& height) {
  // Movement mode, or no object, defers to the base.
  if (!GetPanMode() || !Object) {
    TMovePanVisualDesignHelper::GetContentSize(width, height);
    return;
  }
  if (Object->Bitmap()) {
    width = Object->Bitmap()->Width();
    height = Object->Bitmap()->Height();
    return;
  }
  if (PictureSizeOf(Object, width, height)) return;
  // Collages and picture files know their size only once made: prepared once for the show's
  // proportions fitted into the view, measured, and let go again.
  if (!QueryAs<ICollage>(Object) && !dynamic_cast<TExtPicSlideShowObject*>(Object)) return;
  // The preparation size comes from the remembered view size, not from the picture.
  const TPoint size = PreparationSize(Object, viewWidth_, viewHeight_);
  const Ref<IBitmap32> target = NewBitmap32();
  target->SetSize(size.X, size.Y);
  Object->PrepareBitmap(target);
  if (Object->Bitmap()) {
    width = Object->Bitmap()->Width();
    height = Object->Bitmap()->Height();
  } else {
    // When preparing produced no bitmap, the file information is tried again; if that also fails,
    // width and height stay unchanged.
    PictureSizeOf(Object, width, height);
  }
  // This point is reached only when the object had no bitmap, so Unprepare returns it to that
  // state after the measurement.
  Object->Unprepare();
}

// Same duration rule as the plain bitmap editor.
bool TBaseExtBitmapPreviewEditor::SyncObjectDuration() { return SyncDurationToPath(this, Object); }

}  // namespace ost
