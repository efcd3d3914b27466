/*
 * Edits a path of timed, possibly turned rectangles on a design view: each shown key gets a move
 * grip, eight size grips and a rotation grip in its own turned frame. A drag works from
 * pathBackup_, the keys as they stood when the drag began: DragFocusedPoint turns the mouse into
 * deltas held in a drag state, and DragSelectedPoint applies them to each selected key, recomputed
 * from its backup so the deltas never add up over the drag. The setters change every selected key
 * under one update and one notification. Sizes are fractions of the content, and a negative width
 * marks a key that takes its size from another key.
 */
#include "editing/MoveRectVisualDesignHelper.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "platform/Color32.h"

namespace ost {
namespace {

// The smallest width or height the size setters leave: a size at or below 0 is no rectangle.
constexpr double kMinKeySize = 1e-10;

// The value components of a rectangle key's width and height.
constexpr int kWidthComponent = 3;
constexpr int kHeightComponent = 4;

// The anchor's offset from the centre of a Width x Height rectangle (3 x 3 grid, 4 the centre).
TDoublePoint AnchorOffset(int anchor, double width, double height) {
  // Column anchor % 3 and row anchor / 3 each map to -1, 0 or 1: anchor 0 gives (-w/2, -h/2),
  // anchor 4 gives (0, 0), anchor 8 gives (w/2, h/2).
  return {(anchor % 3 - 1) * width / 2, (anchor / 3 - 1) * height / 2};
}

double AngleBetween(TDoublePoint a, TDoublePoint b) {
  const double la = std::hypot(a.X, a.Y), lb = std::hypot(b.X, b.Y);
  // A zero-length vector has no direction; 0 keeps the rotation drag from turning on it.
  if (la == 0 || lb == 0) return 0;
  // The clamp keeps rounding just past 1 or -1 from sending acos to NaN; the result is the
  // unsigned angle in 0 to pi.
  const double a2 = std::acos(std::clamp((a.X * b.X + a.Y * b.Y) / (la * lb), -1.0, 1.0));
  return std::isfinite(a2) ? a2 : 0;
}

}  // namespace

// ---- geometry

void TMoveRectVisualDesignHelper::GetContentRect(TVisualDesignView& view, TRect& rect) {
  if (!path_ || path_->GetKeyCount() == 0) {
    TMoveableVisualDesignHelper::GetContentRect(view, rect);
    return;
  }
  // The first key's rectangle, scaled to the view's content size, is the content; the base rule
  // applies only when the path has no key.
  rect = RoundRect(GetScaledKeyRect(*path_, 0, false, view.ContentRect.Width(), view.ContentRect.Height()));
}

TOwned<TTimeRect> TMoveRectVisualDesignHelper::CreateNextPoint() {
  TOwned<TTimeRect> point = TMoveableVisualDesignHelper::CreateNextPoint();
  if (!path_ || path_->GetKeyCount() == 0) {
    // A first key starts at half the content's width and height.
    point->SetWidth(0.5);
    point->SetHeight(0.5);
  } else {
    const TTimeRect& last = *path_->GetKey(path_->GetKeyCount() - 1);
    // A later key copies the last key's width and height, markers included.
    point->SetWidth(last.GetWidth());
    point->SetHeight(last.GetHeight());
  }
  return point;
}

Ref<IEditorItem> TMoveRectVisualDesignHelper::CreateEditorItem(std::int32_t index, TTimeRect& key) {
  const Ref<IEditorItem> item = TMoveableVisualDesignHelper::CreateEditorItem(index, key);
  // Hidden keys, and keys whose size cannot be edited, get only the base item without grips.
  if (!IsPointVisible(index) || !IsPointSizeEditable(index)) return item;
  // Key 0 always gets grips; other keys only when selected, focused, or when ShowAllRects is set.
  if (index != 0 && !IsPointSelected(index) && index != focusedIndex_ && !ShowAllRects) return item;
  TEditorItem& editorItem = *item->GetEditorItem();
  const TDoubleRect r = GetScaledKeyRect(*path_, index, true, viewWidth_, viewHeight_);
  const double w = r.Right - r.Left, h = r.Bottom - r.Top;
  // The frame is centred on the key, and each grip turns by minus the key's angle, so grips follow
  // a turned rectangle.
  const TDoubleRect frame{-w / 2, -h / 2, w / 2, h / 2};
  auto makeGrip = [&](std::uint8_t kind, std::int32_t priority, TGripStyle style, TDoubleRect bounds) {
    Ref<TGrip> grip = Make<TGrip>();
    grip->Kind = kind;
    grip->Priority = priority;
    grip->Style = style;
    grip->Shape = {editorItem.Node, -key.GetAngle(), bounds};
    return grip.As<IGrip>();
  };
  // When the move grip is not taken into the scene, no size or rotation grips are added either.
  if (!AddGripToScene(editorItem, index, makeGrip(gkMove, 0, gsBoundsRect, frame))) return item;
  const double half = GripSize / 2.0 + 0.5;
  // A key with a marker size (negative width) has no size of its own to drag, so it gets no size
  // grips.
  if (CanResize() && key.GetWidth() > 0) {
    const struct {
      std::uint8_t kind;
      double x, y;
    } grips[] = {{gkTopLeft, frame.Left, frame.Top},
                 {gkTopRight, frame.Right, frame.Top},
                 {gkBottomRight, frame.Right, frame.Bottom},
                 {gkBottomLeft, frame.Left, frame.Bottom},
                 {gkLeft, frame.Left, 0},
                 {gkTop, 0, frame.Top},
                 {gkRight, frame.Right, 0},
                 {gkBottom, 0, frame.Bottom}};
    // The hit area reaches kSizeGripHitMargin beyond the drawn grip, so a size grip is easier to
    // catch than it looks.
    const double reach = half + kSizeGripHitMargin;
    for (const auto& g : grips)
      AddGripToScene(editorItem, index,
                     makeGrip(g.kind, 10, gsSizeGrip, {g.x - reach, g.y - reach, g.x + reach, g.y + reach}));
  }
  if (CanRotate()) {
    // The rotation grip sits kRotationGripDistance above the frame's top edge, on the key's turned
    // vertical axis.
    const double y = frame.Top - kRotationGripDistance;
    AddGripToScene(editorItem, index, makeGrip(gkRotate, 10, gsRotation, {-half, y - half, half, y + half}));
  }
  return item;
}

std::uint8_t TMoveRectVisualDesignHelper::GetGripAt(TVisualDesignView& view, bool select, std::uint8_t& kind) {
  kind = gkNone;
  if (!path_ || path_->GetKeyCount() == 0) return kind;
  const std::int32_t index = FindPointAndGripKindAt(view, view.X, view.Y, kind);
  // Catching a size or rotation grip of an unselected key selects it first, so the drag reaches
  // that key; the last argument is true only when neither Shift nor Ctrl is held.
  if (select && index >= 0 && kind != gkNone && kind != gkMove && !IsPointSelected(index))
    SelectRange(index, index, !(view.Shift & (ssShift | ssCtrl)));
  return kind;
}

// ---- drags

bool TMoveRectVisualDesignHelper::DragFocusedPoint(TVisualDesignView& view, std::int32_t index, std::uint8_t kind,
                                                   bool snap, TVisualDesignDragState& newState,
                                                   const TVisualDesignDragState& prevState) {
  const TTimeRect& key = *pathBackup_->GetKey(index);
  // Both sides are at least 1 pixel, so an empty content rectangle never divides by zero.
  const double w = std::max(view.ContentRect.Width(), 1), h = std::max(view.ContentRect.Height(), 1);
  const TGripShape frame = hitGrip_ ? hitGrip_->GetGrip()->Shape : TGripShape{};
  // View pixels into the rectangle's turned frame, in relative units.
  auto toFrame = [&](TDoublePoint p) {
    const TDoublePoint local = frame.ToLocal(p);
    return TDoublePoint{local.X / w, local.Y / h};
  };
  const TDoublePoint mouse{static_cast<double>(view.X), static_cast<double>(view.Y)};
  const TDoublePoint start{static_cast<double>(dragStart_.X), static_cast<double>(dragStart_.Y)};
  // The mouse offset in fractions of the content: 20 pixels over a 200-pixel-wide content gives
  // 0.1.
  const TDoublePoint viewDelta{dragOffset_.X / w, dragOffset_.Y / h};
  TDoublePoint localDelta{toFrame(mouse).X - toFrame(start).X, toFrame(mouse).Y - toFrame(start).Y};
  if (snap) {
    TExtendedPoint snapped;
    if (raster_->SnapPoint({mouse.X / w, mouse.Y / h}, snapped)) {
      const TDoublePoint s = toFrame({static_cast<double>(snapped.X) * w, static_cast<double>(snapped.Y) * h});
      // A snapped mouse position replaces the raw one; adding grabOffset_ keeps the grip where it
      // was caught relative to the snapped point.
      localDelta = {s.X - toFrame(start).X + grabOffset_.X / w, s.Y - toFrame(start).Y + grabOffset_.Y / h};
    }
  }
  newState = {};
  // No movement yet leaves the state neutral.
  if (viewDelta.X != 0 || viewDelta.Y != 0) {
    if (kind == gkMove) {
      double dx = viewDelta.X, dy = viewDelta.Y;
      if (snap) {
        const TDoubleRect r = GetKeyRect(*pathBackup_, index, true);
        const TDoublePoint centre{key.GetX(), key.GetY()};
        TExtendedPoint points[5];
        // The centre and the four corners (anchors 4, 0, 2, 6, 8) are snapped together, and the
        // one offset the raster answers moves the whole rectangle.
        const int anchors[] = {4, 0, 2, 6, 8};
        for (int i = 0; i < 5; ++i) {
          const TDoublePoint v =
              RotateDegrees(AnchorOffset(anchors[i], r.Right - r.Left, r.Bottom - r.Top), -key.GetAngle());
          points[i] = {centre.X + v.X + dx, centre.Y + v.Y + dy};
        }
        TExtendedPoint offset;
        if (raster_->SnapPoints(points, offset)) {
          dx += static_cast<double>(offset.X);
          dy += static_cast<double>(offset.Y);
        }
      }
      newState.DeltaX = static_cast<float>(dx);
      newState.DeltaY = static_cast<float>(dy);
    } else if (kind >= gkLeft && kind <= gkBottomLeft) {
      if (key.GetWidth() >= 0 && key.GetHeight() >= 0) {
        const double dx = localDelta.X, dy = localDelta.Y;
        double dw = 0, dh = 0;
        // A grip on the left or top edge grows the key when dragged outward, against the axis,
        // hence the minus sign.
        if (kind == gkLeft || kind == gkTopLeft || kind == gkBottomLeft) dw = -dx;
        if (kind == gkRight || kind == gkBottomRight || kind == gkTopRight) dw = dx;
        if (kind == gkTop || kind == gkTopLeft || kind == gkTopRight) dh = -dy;
        if (kind == gkBottom || kind == gkBottomRight || kind == gkBottomLeft) dh = dy;
        newState.LocalDeltaX = static_cast<float>(dx);
        newState.LocalDeltaY = static_cast<float>(dy);
        if (view.Shift & ssAlt) {
          // With Alt both edges move, so the change doubles and the centre, anchor 4, stays in
          // place.
          dw *= 2;
          dh *= 2;
          newState.Anchor = 4;
        } else {
          static constexpr std::uint8_t kOpposite[] = {5, 3, 7, 1, 8, 0, 6, 2};
          // The anchor is the grip's opposite point, which stays fixed; the table is indexed by
          // kind - 1 over the eight size grips.
          newState.Anchor = kOpposite[kind - 1];
        }
        newState.KeepAspect = (view.Shift & ssShift) != 0;
        newState.DeltaWidth = static_cast<float>(dw);
        newState.DeltaHeight = static_cast<float>(dh);
      }
    } else if (kind == gkRotate) {
      const TDoublePoint c{key.GetX() * w, key.GetY() * h};
      const TDoublePoint v1{c.X - rotationRef_.X, c.Y - rotationRef_.Y};
      const TDoublePoint v2{c.X - mouse.X, c.Y - mouse.Y};
      // The angle runs from v1 (centre to the reference point) to v2 (centre to the mouse); it
      // turns negative when v2 lies at least 90 degrees away from v1 turned by 90 degrees.
      double a = AngleBetween(v1, v2);
      if (AngleBetween(v2, RotateDegrees(v1, 90)) >= std::numbers::pi / 2) a = -a;
      double d = -a * 180 / std::numbers::pi;
      // Past a quarter turn the reference point moves to the mouse and the angle so far goes into
      // rotationAccum_, so whole turns are followed although acos covers only 0 to 180 degrees.
      if (d > 90 || d < -90) {
        rotationRef_ = mouse;
        rotationAccum_ += d;
        d = 0;
      }
      d += rotationAccum_;
      if (snap) {
        // The resulting angle is brought into 0 to 360 before snapping: a key at 350 dragged by 20
        // gives 10, and d changes by the snapped value minus 10.
        double t = std::fmod(key.GetAngle() + d, 360.0);
        if (t < 0) t += 360;
        d += static_cast<double>(angleRaster_->SnapToList(t)) - t;
      }
      newState.DeltaAngle = static_cast<float>(d);
    }
  }
  // True when the deltas differ from the last state, so the caller only applies and repaints real
  // changes.
  return !newState.SameDeltas(prevState);
}

void TMoveRectVisualDesignHelper::DragSelectedPoint(std::int32_t index, const TVisualDesignDragState& newState,
                                                    const TVisualDesignDragState& prevState, TVisualDesignView& view,
                                                    std::uint16_t& kind) {
  const TTimeRect& start = *pathBackup_->GetKey(index);
  TTimeRect& target = *path_->GetKey(index);
  // The change is built on a copy, so onPointChanging_ can veto it and the key stays as it was.
  TOwned<TTimeRect> changed(New<TTimeRect>());
  changed->CopyFrom(target);
  std::uint16_t k = kind;
  if (newState.DeltaX != prevState.DeltaX || newState.DeltaY != prevState.DeltaY) {
    // The deltas are added to the key at the drag's start, not to its current value.
    changed->SetX(start.GetX() + newState.DeltaX);
    changed->SetY(start.GetY() + newState.DeltaY);
    k |= vdcPosition;
  }
  if ((newState.DeltaWidth != prevState.DeltaWidth || newState.DeltaHeight != prevState.DeltaHeight) &&
      start.GetWidth() >= 0 && start.GetHeight() >= 0) {
    const double w = std::max(view.ContentRect.Width(), 1), h = std::max(view.ContentRect.Height(), 1);
    const double nw = start.GetWidth() + newState.DeltaWidth, nh = start.GetHeight() + newState.DeltaHeight;
    // A size never reaches 0: its magnitude stays at least 1e-10.
    double width = std::max(std::fabs(nw), 1e-10), height = std::max(std::fabs(nh), 1e-10);
    // Unless it must stay positive, a size dragged past its opposite edge turns negative.
    if (!KeepWidthPositive && nw < 0) width = -width;
    if (!KeepHeightPositive && nh < 0) height = -height;
    if (newState.KeepAspect && start.GetWidth() > 0 && start.GetHeight() > 0) {
      // The larger ratio wins: 0.4 x 0.2 dragged to 0.6 x 0.25 gives ratios 1.5 and 1.25, so the
      // result is 0.6 x 0.3.
      const double scale = std::max(std::fabs(width) / start.GetWidth(), std::fabs(height) / start.GetHeight());
      width = std::copysign(start.GetWidth() * scale, width);
      height = std::copysign(start.GetHeight() * scale, height);
    }
    int anchor = newState.Anchor;
    const TDoublePoint o = AnchorOffset(anchor, start.GetWidth() * w, start.GetHeight() * h);
    // A negative width mirrors the anchor's column (0 becomes 2), and a negative height mirrors
    // its row (0 becomes 6), since the fixed point now lies on the other side.
    if (nw < 0) anchor = anchor / 3 * 3 + (2 - anchor % 3);
    if (nh < 0) anchor = (2 - anchor / 3) * 3 + anchor % 3;
    const TDoublePoint n = AnchorOffset(anchor, width * w, height * h);
    const TDoublePoint ro = RotateDegrees(o, -start.GetAngle()), rn = RotateDegrees(n, -start.GetAngle());
    // The centre moves by the turned old offset minus the turned new one, which keeps the anchor
    // in place: a 200-pixel content, width 0.5 to 0.6 at anchor 3 gives offsets -50 and -60, so X
    // rises by 10 / 200 = 0.05 and the left edge stays.
    changed->SetX((start.GetX() * w + ro.X - rn.X) / w);
    changed->SetY((start.GetY() * h + ro.Y - rn.Y) / h);
    changed->SetWidth(width);
    changed->SetHeight(height);
    k |= vdcSize | vdcPosition;
  }
  if (newState.DeltaAngle != prevState.DeltaAngle) {
    changed->SetAngle(start.GetAngle() + newState.DeltaAngle);
    k |= vdcAngle;
  }
  bool allow = true;
  // The handler sees the target, the change kinds and the proposed key, and can clear Allow.
  if (onPointChanging_) onPointChanging_(QueryAs<IItemVisualDesignHelper>(Self().get()), &target, allow, k, *changed);
  if (allow) {
    kind = k;
    target.Assign(*changed);
  }
  // A single-key path reports when the drag enters or leaves its neutral state, whether or not the
  // change was allowed.
  if (path_->GetKeyCount() == 1 && newState.IsNeutralDragState() != prevState.IsNeutralDragState())
    kind |= vdcSinglePointState;
}

// ---- setters

template <class F>
void TMoveRectVisualDesignHelper::ChangeSelectedKeys(std::uint16_t kind, F&& change) {
  // With no focused key nothing changes and no notification goes out.
  if (!GetFocusedPoint()) return;
  BeginEndUpdate([&] {
    for (const std::int32_t index : selection_)
      if (index >= 0 && index < path_->GetKeyCount()) change(index, *path_->GetKey(index));
    // The notification runs inside the update, so every change lands before listeners are told
    // once.
    NotifyKindChange(kind, false, 0);
  });
}

void TMoveRectVisualDesignHelper::SetKeyValue(std::uint16_t kind, double (TTimeRect::*get)() const,
                                              void (TTimeRect::*set)(double), bool relative, double value) {
  // With Relative the value is added to the key's current one; otherwise it replaces it.
  ChangeSelectedKeys(kind, [&](std::int32_t, TTimeRect& key) { (key.*set)(relative ? (key.*get)() + value : value); });
}

void TMoveRectVisualDesignHelper::SetPointCenterX(bool relative, double value) {
  SetKeyValue(vdcPosition, &TTimeRect::GetX, &TTimeRect::SetX, relative, value);
}

void TMoveRectVisualDesignHelper::SetPointCenterY(bool relative, double value) {
  SetKeyValue(vdcPosition, &TTimeRect::GetY, &TTimeRect::SetY, relative, value);
}

void TMoveRectVisualDesignHelper::SetPointLeft(bool relative, double value) {
  SetKeyValue(vdcPosition | vdcSize, &TTimeRect::GetLeft, &TTimeRect::SetLeft, relative, value);
}

void TMoveRectVisualDesignHelper::SetPointTop(bool relative, double value) {
  SetKeyValue(vdcPosition | vdcSize, &TTimeRect::GetTop, &TTimeRect::SetTop, relative, value);
}

void TMoveRectVisualDesignHelper::SetPointRight(bool relative, double value) {
  SetKeyValue(vdcPosition | vdcSize, &TTimeRect::GetRight, &TTimeRect::SetRight, relative, value);
}

void TMoveRectVisualDesignHelper::SetPointBottom(bool relative, double value) {
  SetKeyValue(vdcPosition | vdcSize, &TTimeRect::GetBottom, &TTimeRect::SetBottom, relative, value);
}

void TMoveRectVisualDesignHelper::SetPointAngle(bool relative, float value) {
  SetKeyValue(vdcPosition | vdcSize, &TTimeRect::GetAngle, &TTimeRect::SetAngle, relative, value);
}

void TMoveRectVisualDesignHelper::SetPointSize(int component, bool relative, double value) {
  // With SizeInherited only the first key's size can be set.
  if (SizeInherited && focusedIndex_ != 0) return;
  ChangeSelectedKeys(vdcPosition | vdcSize, [&](std::int32_t index, TTimeRect& key) {
    const bool marker = value == kSizeOfPreviousKey || value == kSizeOfFirstKey;
    if (relative) {
      // A key that takes its size elsewhere has no size to add to (-1 + 0.1 would be no size at all).
      if (key.GetWidth() < 0 || key.GetHeight() < 0) return;
      key.SetValue(component, std::max(key.GetValue(component) + value, kMinKeySize));
    } else if (marker) {
      // A marker asks for another key's size; key 0 has no previous key, so it keeps its own size.
      if (index != 0) key.SetValue(component, value);
    } else {
      // A plain value is clamped to kMinKeySize, so 0 or a negative input leaves the smallest
      // rectangle.
      key.SetValue(component, std::max(value, kMinKeySize));
    }
  });
}

void TMoveRectVisualDesignHelper::SetPointWidth(bool relative, double value) {
  SetPointSize(kWidthComponent, relative, value);
}

void TMoveRectVisualDesignHelper::SetPointHeight(bool relative, double value) {
  SetPointSize(kHeightComponent, relative, value);
}

void TMoveRectVisualDesignHelper::UseCustomSize() {
  if (SizeInherited) return;
  ChangeSelectedKeys(vdcPosition | vdcSize, [&](std::int32_t index, TTimeRect& key) {
    // Only keys whose width is a marker change; each gets the size it now shows, found through
    // GetEffectiveSize.
    if (key.GetWidth() != kSizeOfPreviousKey && key.GetWidth() != kSizeOfFirstKey) return;
    double width, height;
    GetEffectiveSize(*path_, index, width, height);
    key.SetWidth(width);
    key.SetHeight(height);
  });
}

void TMoveRectVisualDesignHelper::UseSizeFromPrevious() {
  ChangeSelectedKeys(vdcPosition | vdcSize, [&](std::int32_t index, TTimeRect& key) {
    // The first key has no previous key to take its size from.
    if (index == 0) return;
    key.SetWidth(kSizeOfPreviousKey);
    key.SetHeight(kSizeOfPreviousKey);
  });
}

void TMoveRectVisualDesignHelper::SetSelectedFitMode(std::uint8_t mode) {
  ChangeSelectedKeys(vdcPosition | vdcSize, [&](std::int32_t, TTimeRect& key) {
    if (key.FitMode == mode) return;
    // FitMode is set directly, so Changed is called by hand to report it; keys already in the mode
    // stay untouched.
    key.FitMode = mode;
    key.Changed();
  });
}

// ---- painting

void TMoveRectVisualDesignHelper::PaintLockIcon(TVisualDesignView& view, std::int32_t index) {
  if (!IsPointVisible(index) || !IsPointSizeEditable(index)) return;
  // Only keys with a negative width, which take their size from another key, get the lock icon.
  if (path_->GetKey(index)->GetWidth() >= 0) return;
  const TRect r = RoundRect(GetScaledKeyRect(*path_, index, true, view.ContentRect.Width(), view.ContentRect.Height()));
  const std::string names[] = {"MoveRectEditorLock"};
  PaintIcons(view.ContentLayer, {r.Left, r.Top}, names);
  // The icon goes onto both layers: at content coordinates, and shifted by the content rectangle's
  // corner on the view layer.
  PaintIcons(view.ViewLayer, {r.Left + view.ContentRect.Left, r.Top + view.ContentRect.Top}, names);
}

void TMoveRectVisualDesignHelper::PaintOverlay(TVisualDesignView& view, std::uint8_t layer) {
  TMoveableVisualDesignHelper::PaintOverlay(view, layer);
  if (layer == 0 || !path_ || path_->GetKeyCount() == 0) return;
  if (layer == 1) {
    if (ShowAllRects) {
      for (std::int32_t i = 0; i < path_->GetKeyCount(); ++i) PaintLockIcon(view, i);
    } else {
      const std::int32_t count = path_->GetKeyCount();
      // Stale indices are removed from the selection before it is painted from.
      std::erase_if(selection_, [&](std::int32_t i) { return i < 0 || i >= count; });
      // Key 0 always shows its lock, selected or not.
      if (!IsPointSelected(0)) PaintLockIcon(view, 0);
      for (const std::int32_t i : selection_) PaintLockIcon(view, i);
    }
  } else if (layer == 2) {
    // Layer 2 outlines the first key's rectangle with a white, grey and black stipple, so the
    // frame stays visible on light and dark pictures alike.
    const TRect r = RoundRect(GetScaledKeyRect(*path_, 0, true, view.ContentRect.Width(), view.ContentRect.Height()));
    for (const auto& [bitmap, dx, dy] : {std::tuple{view.ContentLayer, 0, 0},
                                         std::tuple{view.ViewLayer, view.ContentRect.Left, view.ContentRect.Top}}) {
      if (!bitmap) continue;
      bitmap->SetStipple({Color32(255, 255, 255), Color32(136, 136, 136), Color32(0, 0, 0)});
      bitmap->SetStippleStep(0.5f);
      bitmap->SetStippleCounter(0);
      auto f = [](std::int32_t v) { return static_cast<float>(v); };
      bitmap->MoveToF(f(r.Left + dx), f(r.Top + dy));
      bitmap->LineToFSP(f(r.Right + dx), f(r.Top + dy));
      bitmap->LineToFSP(f(r.Right + dx), f(r.Bottom + dy));
      bitmap->LineToFSP(f(r.Left + dx), f(r.Bottom + dy));
      bitmap->LineToFSP(f(r.Left + dx), f(r.Top + dy));
    }
  }
}

// ---- the fixed-point editor

void TCantAddPointsMoveRectVisualDesignHelper::AddPoint() {
  if (onAddPointRequest_) onAddPointRequest_(QueryAs<IItemVisualDesignHelper>(Self().get()));
}

TTimeRect* TCantAddPointsMoveRectVisualDesignHelper::GetFocusedPoint() {
  // This editor's focus is always the first key, whatever the selection.
  return path_ && path_->GetKeyCount() > 0 ? path_->GetKey(0) : nullptr;
}

}  // namespace ost
