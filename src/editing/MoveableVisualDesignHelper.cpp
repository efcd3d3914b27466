/*
 * Implements the movement-path editor on top of the item editor base. Copy and paste are passed to
 * handlers the host sets, and a path may add and delete points only while the object lacks
 * IFixedPointCount. Before a drag, BeginEdit fills the snapping raster from the view's grid and
 * from the keys that stay put. Keys hold coordinates as fractions of the view, scaled to pixels
 * for grips and drawing. PaintOverlay rebuilds the items, then draws the point grips and the
 * sampled path on both layers.
 */
#include "editing/MoveableVisualDesignHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Color32.h"
#include "platform/SysUtils.h"

namespace ost {

void TMoveableVisualDesignHelper::CopyPath() {
  if (onCopyPath_) onCopyPath_(static_cast<IVisualDesignHelper*>(this));
}

void TMoveableVisualDesignHelper::PastePath() {
  if (onPastePath_) onPastePath_(static_cast<IVisualDesignHelper*>(this));
}

bool TMoveableVisualDesignHelper::CanPastePath() { return onCanPastePath_ ? onCanPastePath_() : false; }

bool TMoveableVisualDesignHelper::CanAddPoints() { return !QueryAs<IFixedPointCount>(Self().get()); }

bool TMoveableVisualDesignHelper::CanDeletePoints() { return CanAddPoints(); }

std::uint8_t TMoveableVisualDesignHelper::GetGripAt(TVisualDesignView& view, bool /*select*/, std::uint8_t& kind) {
  kind = gkNone;
  // Kind stays gkNone on a missing or empty path; the found kind is also the result.
  if (path_ && path_->GetKeyCount() > 0) FindPointAndGripKindAt(view, view.X, view.Y, kind);
  return kind;
}

void TMoveableVisualDesignHelper::BeginEdit(TVisualDesignView& view) {
  TVisualDesignHelperItemEditorBase::BeginEdit(view);
  TRaster& raster = *raster_;
  raster.Clear();
  // This default holds only when the view has no raster. Otherwise its tolerances and snap range
  // are copied even while it is disabled, but its grid values only while it is enabled.
  raster.RelativeTolerance = 0.1L;
  if (view.Raster) {
    raster.RelativeTolerance = view.Raster->RelativeTolerance;
    raster.AbsoluteTolerance = view.Raster->AbsoluteTolerance;
    raster.SnapRange = view.Raster->SnapRange;
    if (view.Raster->Enabled) {
      raster.XValues.AddList(view.Raster->XValues);
      raster.YValues.AddList(view.Raster->YValues);
    }
  }
  if (path_) {
    for (std::int32_t i = 0; i < path_->GetKeyCount(); ++i) {
      // Selected keys are the ones that move, so only the other keys become snap targets.
      if (IsPointSelected(i)) continue;
      raster.XValues.Add(path_->GetKey(i)->GetX());
      raster.YValues.Add(path_->GetKey(i)->GetY());
    }
  }
  // SnapValue relies on sorted lists, and a duplicate would give a zero spacing that never snaps.
  raster.XValues.SortUnique();
  raster.YValues.SortUnique();
}

TOwned<TTimeRect> TMoveableVisualDesignHelper::CreateNextPoint() {
  TOwned<TTimeRect> point = CreatePoint();
  const std::int32_t count = path_ ? path_->GetKeyCount() : 0;
  if (count == 0) {
    point->SetX(0.5);
    point->SetY(0.5);
  } else if (count == 1) {
    const TTimeRect& last = *path_->GetKey(0);
    point->SetX(last.GetX() + 0.1);
    point->SetY(last.GetY() + 0.1);
  } else {
    const TTimeRect& p1 = *path_->GetKey(count - 1);
    const TTimeRect& p0 = *path_->GetKey(count - 2);
    // The new point takes over the last key's other values, and only its position is then
    // replaced.
    point->CopyFrom(p1);
    const double dx = p1.GetX() - p0.GetX(), dy = p1.GetY() - p0.GetY();
    double c = 0.1;
    double x = p1.GetX() + dx * c, y = p1.GetY() + dy * c;
    // The step along the last two keys' direction grows by 0.1 until the point is 0.1 away. For
    // keys at (0.5, 0.5) and (0.52, 0.5), dx = 0.02 and c grows to about 5. Two equal keys stop
    // after 101 rounds at the last key's position.
    for (int growth = 0; growth < 101 && std::hypot(x - p1.GetX(), y - p1.GetY()) < 0.1; ++growth) {
      c += 0.1;
      x = p1.GetX() + dx * c;
      y = p1.GetY() + dy * c;
    }
    point->SetX(x);
    point->SetY(y);
  }
  return point;
}

Ref<IEditorItem> TMoveableVisualDesignHelper::CreateEditorItem(std::int32_t index, TTimeRect& key) {
  const Ref<IEditorItem> item = TVisualDesignHelperItemEditorBase::CreateEditorItem(index, key);
  TEditorItem& editorItem = *item->GetEditorItem();
  // Node is in view pixels: the fractional key position times the view size.
  editorItem.Node = {key.GetX() * viewWidth_, key.GetY() * viewHeight_};
  if (HasMovePoint(index)) {
    Ref<TGrip> grip = Make<TGrip>();
    grip->Kind = gkMove;
    grip->Priority = 10;
    grip->Style = gsPoint;
    grip->Shape.Origin = editorItem.Node;
    // The grip is a square of GripSize pixels on each side of the node.
    grip->Shape.Bounds = {-static_cast<double>(GripSize), -static_cast<double>(GripSize), static_cast<double>(GripSize),
                          static_cast<double>(GripSize)};
    AddGripToScene(editorItem, index, grip.As<IGrip>());
  }
  return item;
}

void TMoveableVisualDesignHelper::PaintPoint(TVisualDesignView& view, const Ref<IBitmap32>& bitmap, TPoint offset,
                                             bool focused, bool selected, std::int32_t index, TTimeRect& key) {
  if (IsPointVisible(index))
    TVisualDesignHelperItemEditorBase::PaintPoint(view, bitmap, offset, focused, selected, index, key);
}

Ref<IVisualDesignPopupMenu> TMoveableVisualDesignHelper::GetPopupMenu() {
  TVisualDesignHelperDummyForm* form = GetDummyForm();
  return form ? form->GetPopupProxy() : nullptr;
}

void TMoveableVisualDesignHelper::PaintOverlay(TVisualDesignView& view, std::uint8_t layer) {
  // Layers 0 and 2 draw nothing here.
  if (layer == 0 || layer == 2 || !path_ || path_->GetKeyCount() == 0) return;
  RebuildItems();
  const TPoint origin{view.ContentRect.Left, view.ContentRect.Top};
  // Each kind of drawing goes twice: unshifted on the content layer, and shifted by the content
  // rect's top-left corner on the view layer.
  PaintPoints(view, view.ContentLayer, {0, 0});
  PaintPoints(view, view.ViewLayer, origin);
  PaintMovementPath(view, view.ContentLayer, {0, 0});
  PaintMovementPath(view, view.ViewLayer, origin);
}

namespace {

// Milliseconds as an Integer, saturating at its limits.
std::int64_t RoundTime(double time) {
  // NaN becomes 0, and other values are clamped to the 32-bit range before rounding.
  if (std::isnan(time)) return 0;
  return Round(std::clamp(time, -2147483648.0, 2147483647.0));
}

TFixed ClampedFixed(double pixels) { return FloatToFixed(std::clamp(pixels, -32768.0, 32767.0)); }

}  // namespace

void TMoveableVisualDesignHelper::PaintMovementPath(TVisualDesignView& view, const Ref<IBitmap32>& bitmap,
                                                    TPoint offset) {
  if (!bitmap || !path_ || path_->GetKeyCount() == 0) return;
  const double w = view.ContentRect.Width(), h = view.ContentRect.Height();
  TOwned<TTimeRect> sample(New<TTimeRect>());
  auto position = [&](double time) {
    path_->Evaluate(*sample, time);
    return TDoublePoint{sample->GetX() * w, sample->GetY() * h};
  };
  path_->EnsurePrepared();  // sorts the keys
  // The line starts at the path's position at time 0, not at the first key's time.
  TDoublePoint prev = position(0);
  bitmap->SetStipple({Color32(255, 255, 255, 200), Color32(0, 0, 0, 200)});
  bitmap->SetStippleStep(0.5f);
  bitmap->SetStippleCounter(0);
  std::int64_t start = RoundTime(path_->GetKey(0)->GetTime());
  const std::int32_t count = path_->GetKeyCount();
  for (std::int32_t i = 0; i < count; ++i) {
    // The last round has end equal to start, so it draws nothing, and only the count - 1 spans
    // between keys are sampled.
    const std::int64_t end = RoundTime(path_->GetKey(i + 1 < count ? i + 1 : count - 1)->GetTime());
    // A span from 0 to 1000 ms samples every 40 ms, 25 times. Spans shorter than 25 ms step by 1,
    // and empty or reversed spans skip the loop.
    const std::int64_t step = std::max<std::int64_t>(1, (end - start) / 25);
    for (std::int64_t t = start; t < end; t += step) {
      const TDoublePoint p = position(static_cast<double>(t));
      // Lines of zero length are skipped. The counter moves on only for drawn lines, so the dashes
      // alternate per drawn piece.
      if (p.X != prev.X || p.Y != prev.Y) {
        bitmap->LineXS(ClampedFixed(prev.X + offset.X), ClampedFixed(prev.Y + offset.Y), ClampedFixed(p.X + offset.X),
                       ClampedFixed(p.Y + offset.Y), bitmap->GetStippleColor(), false);
        bitmap->SetStippleCounter(bitmap->GetStippleCounter() + 1);
      }
      prev = p;
    }
    start = end;
  }
}

}  // namespace ost
