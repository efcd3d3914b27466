#include "editing/MovePanVisualDesignHelper.h"

#include "imaging/RectTools.h"
#include "platform/Color32.h"

namespace ost {

// The pointers are kept unowned; the edited path follows the current mode, so a later
// SelectEditedPath can swap between the two without new pointers.
void TMovePanVisualDesignHelper::SetPaths(TMovementPath* movementPath, TMovementPath* panZoomPath) {
  movementPath_ = movementPath;
  panZoomPath_ = panZoomPath;
  path_ = panMode_ == kPanZoomMode ? panZoomPath_ : movementPath_;
  SelectLastPoint();
  RebuildItems();
}

void TMovePanVisualDesignHelper::SelectEditedPath(std::uint8_t mode) {
  if (mode == panMode_) return;
  panMode_ = mode;
  // The indices of the old path mean nothing in the other one, so the selection, the anchor and
  // the focus are all dropped.
  selection_.clear();
  anchorIndex_ = focusedIndex_ = -1;
  path_ = mode == kMovementMode ? movementPath_ : panZoomPath_;
  SelectLastPoint();
  RebuildItems();  // the grips of the other path must not answer hit tests
}

void TMovePanVisualDesignHelper::SetPanMode(bool value) {
  const std::uint8_t mode = value ? kPanZoomMode : kMovementMode;
  if (mode == panMode_) return;
  SelectEditedPath(mode);
  // DoChange runs only on a real switch; SelectEditedPath alone, as SetPaths uses it, reports
  // nothing.
  DoChange(1);
}

bool TMovePanVisualDesignHelper::MouseDown(TVisualDesignView& view) {
  // The base press runs first in either mode, so its grip hits and selection still happen in pan
  // mode.
  const bool handled = TMoveRectVisualDesignHelper::MouseDown(view);
  return GetPanMode() || handled;
}

void TMovePanVisualDesignHelper::GetContentRect(TVisualDesignView& view, TRect& rect) {
  if (GetPanMode()) {
    // Without a bitmap the content is an empty rectangle.
    rect = {};
    if (view.Bitmap) view.Bitmap->GetBoundsRect(rect);
    return;
  }
  TMoveRectVisualDesignHelper::GetContentRect(view, rect);
}

void TMovePanVisualDesignHelper::ClearSelection() {
  TMoveRectVisualDesignHelper::ClearSelection();
  ClearPointSelection();
}

void TMovePanVisualDesignHelper::PaintOverlay(TVisualDesignView& view, std::uint8_t layer) {
  TMoveRectVisualDesignHelper::PaintOverlay(view, layer);
  if (layer == 0 || !path_ || path_->GetKeyCount() == 0 || !GetPanMode() || !view.Bitmap) return;
  // The rectangles are scaled to the content's size in pixels, so the merger works in content
  // coordinates from (0, 0).
  const std::int32_t w = view.ContentRect.Width(), h = view.ContentRect.Height();
  TRectMerger merger;
  merger.Reset({0, 0, w, h});
  for (std::int32_t i = 0; i < path_->GetKeyCount(); ++i) {
    // Without ShowAllRects only the selected keys add a rectangle.
    if (!ShowAllRects && !IsPointSelected(i)) continue;
    if (!IsPointVisible(i) || !IsPointSizeEditable(i)) continue;
    merger.AddRect(RoundRect(GetScaledKeyRect(*path_, i, true, w, h)));
  }
  merger.MergeBands();
  TRectList veil;
  merger.GetRects(veil, false);
  // The veil is worked out in content pixels; the view's bitmap has the content at its rectangle.
  const std::int32_t dx = view.ContentRect.Left, dy = view.ContentRect.Top;
  for (int i = 0; i < veil.Count(); ++i) {
    const TRect r = veil.GetRect(i);
    // White at alpha 100 of 255 lightens what lies under it without hiding it.
    if (!r.IsEmpty()) view.Bitmap->FillRectTS({r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}, Color32(255, 255, 255, 100));
  }
}

}  // namespace ost
