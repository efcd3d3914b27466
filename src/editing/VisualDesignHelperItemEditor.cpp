/*
 * Edits a movement path of timed rectangle keys through on-screen grips. It keeps a selection of
 * key indices with a focused and an anchor index, hit-tests grips to pick points and mouse
 * cursors, and turns mouse drags into changes to every selected key. RebuildItems makes one editor
 * item per key, in key order, so item index and key index match; each item's grips sit in a scene
 * graph that PaintPoints renders after syncing visibility and selection state. A drag keeps a
 * clone of the path from BeginEdit until EndDrag: DragTo requires it, and CancelEdit restores the
 * keys from it. Most path operations run inside BeginEndUpdate and report through NotifyKindChange
 * or NotifyPathChange, followed by DoChange.
 */
#include "editing/VisualDesignHelperItemEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "editing/ImageListInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/FontInt.h"
#include "platform/Color32.h"

namespace ost {

// Exact comparison of all five deltas; no tolerance is applied to the angle.
bool TVisualDesignDragState::SameDeltas(const TVisualDesignDragState& o) const {
  return DeltaX == o.DeltaX && DeltaY == o.DeltaY && DeltaAngle == o.DeltaAngle && DeltaWidth == o.DeltaWidth &&
         DeltaHeight == o.DeltaHeight;
}

// A width or height delta of either 0 or 1 counts as neutral, while position and angle must be
// exactly 0.
bool TVisualDesignDragState::IsNeutralDragState() const {
  return DeltaX == 0 && DeltaY == 0 && DeltaAngle == 0 && (DeltaWidth == 0 || DeltaWidth == 1) &&
         (DeltaHeight == 0 || DeltaHeight == 1);
}

// raster_ keeps its defaults. angleRaster_ gets a stop every 45 degrees with both 0 and 360
// included, nine values in all.
TVisualDesignHelperItemEditorBase::TVisualDesignHelperItemEditorBase()
    : raster_(New<TRaster>()), angleRaster_(New<TRaster>()) {
  angleRaster_->RelativeTolerance = 0.2L;
  for (int degrees = 0; degrees <= 360; degrees += 45) angleRaster_->XValues.Add(degrees);
}

// ---- selection

bool TVisualDesignHelperItemEditorBase::IsPointSelected(std::int32_t index) const {
  // Linear search. selection_ holds each index at most once because every adder checks here first.
  return std::find(selection_.begin(), selection_.end(), index) != selection_.end();
}

// Returns whether any index was selected, not whether focus changed. The focus and hit grip are
// reset in either case.
bool TVisualDesignHelperItemEditorBase::ClearPointSelection() {
  const bool had = !selection_.empty();
  selection_.clear();
  focusedIndex_ = -1;
  hitGrip_ = nullptr;
  return had;
}

// The bounds may come in either order. Example: with selection {4}, SelectRange(5, 3, false)
// appends 3 and 5, giving {4, 3, 5}. Focus is only taken from the first entry when nothing is
// focused yet.
bool TVisualDesignHelperItemEditorBase::SelectRange(std::int32_t from, std::int32_t to, bool clearFirst) {
  bool changed = false;
  if (clearFirst) {
    changed = ClearPointSelection();
    anchorIndex_ = -1;
  }
  for (std::int32_t i = std::min(from, to); i <= std::max(from, to); ++i) {
    if (IsPointSelected(i)) continue;
    selection_.push_back(i);
    changed = true;
  }
  // After a clearing select, focus is -1, so the first entry of the new range becomes focused.
  if (focusedIndex_ == -1 && !selection_.empty()) focusedIndex_ = selection_.front();
  return changed;
}

bool TVisualDesignHelperItemEditorBase::DeselectRange(std::int32_t from, std::int32_t to) {
  // A to of -1 means only the single index from.
  if (to == -1) to = from;
  bool changed = false;
  // remove_if keeps the order of the remaining indices. Focus and anchor are left for the caller
  // to adjust.
  BeginEndUpdate([&] {
    const auto lo = std::min(from, to), hi = std::max(from, to);
    const auto end =
        std::remove_if(selection_.begin(), selection_.end(), [&](std::int32_t i) { return i >= lo && i <= hi; });
    changed = end != selection_.end();
    selection_.erase(end, selection_.end());
  });
  return changed;
}

// Also stops any drag. On a missing or empty path, nothing is focused or selected.
void TVisualDesignHelperItemEditorBase::SelectLastPoint() {
  selection_.clear();
  focusedIndex_ = anchorIndex_ = -1;
  dragging_ = false;
  if (path_ && path_->GetKeyCount() > 0) {
    focusedIndex_ = path_->GetKeyCount() - 1;
    selection_.push_back(focusedIndex_);
  }
}

// Indices outside the current key range and duplicates are dropped. Focus goes to the first kept
// index.
void TVisualDesignHelperItemEditorBase::SetSelection(std::span<const std::int32_t> indexes) {
  selection_.clear();
  const std::int32_t count = path_ ? path_->GetKeyCount() : 0;
  for (const std::int32_t i : indexes)
    if (i >= 0 && i < count && !IsPointSelected(i)) selection_.push_back(i);
  focusedIndex_ = selection_.empty() ? -1 : selection_.front();
  NotifyKindChange(0, true, 0);
  DoChange(1);
}

// Focus and anchor are left untouched.
void TVisualDesignHelperItemEditorBase::SelectAll() {
  selection_.clear();
  const std::int32_t count = path_ ? path_->GetKeyCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) selection_.push_back(i);
  DoChange(1);
}

// Null when there is no path or the focus is out of range, for example after keys were removed.
TTimeRect* TVisualDesignHelperItemEditorBase::GetFocusedPoint() {
  if (!path_ || focusedIndex_ < 0 || focusedIndex_ >= path_->GetKeyCount()) return nullptr;
  return path_->GetKey(focusedIndex_);
}

// ---- hit tests

std::int32_t TVisualDesignHelperItemEditorBase::HitTest(TVisualDesignView& /*view*/, std::int32_t x, std::int32_t y,
                                                        TDoublePoint& localPos, Ref<IGrip>& grip, std::uint8_t& kind) {
  // On a miss, grip is null, kind is gkNone, the result is -1, and localPos is left unwritten.
  grip = nullptr;
  kind = gkNone;
  if (!path_) return -1;
  std::int32_t found = -1;
  std::int64_t bestRank = LLONG_MIN;
  const TDoublePoint p{static_cast<double>(x), static_cast<double>(y)};
  // Items are walked last to first and grips in reverse. Because a candidate must beat bestRank
  // strictly, the later one wins when ranks tie. Example with PrioritizeSelection: a priority-0
  // grip on a selected, focused item ranks 2, which beats a priority-1 grip on an unselected item.
  for (auto i = static_cast<std::int32_t>(items_.size()) - 1; i >= 0; --i) {
    const TEditorItem& item = *items_[static_cast<std::size_t>(i)]->GetEditorItem();
    const bool selected = IsPointSelected(i), focused = i == focusedIndex_;
    for (auto g = item.Grips.rbegin(); g != item.Grips.rend(); ++g) {
      TGrip& candidate = *(*g)->GetGrip();
      std::int64_t rank = candidate.Priority;
      if (PrioritizeSelection) rank += (selected ? 1 : 0) + (focused ? 1 : 0);
      if (rank <= bestRank || !candidate.Visible) continue;
      TDoublePoint local;
      if (!candidate.Shape.Hit(p, local)) continue;
      found = i;
      grip = *g;
      kind = candidate.Kind;
      localPos = local;
      bestRank = rank;
    }
  }
  return found;
}

// Same as HitTest with the grip's local position discarded.
std::int32_t TVisualDesignHelperItemEditorBase::FindPointAndGripAt(TVisualDesignView& view, std::int32_t x,
                                                                   std::int32_t y, Ref<IGrip>& grip,
                                                                   std::uint8_t& kind) {
  TDoublePoint local;
  return HitTest(view, x, y, local, grip, kind);
}

std::int32_t TVisualDesignHelperItemEditorBase::HitTestGrip(TVisualDesignView& view, std::int32_t x, std::int32_t y,
                                                            Ref<IGrip>& grip, std::uint8_t& kind) {
  return FindPointAndGripAt(view, x, y, grip, kind);
}

// Discards the grip and keeps only the index and kind.
std::int32_t TVisualDesignHelperItemEditorBase::FindPointAndGripKindAt(TVisualDesignView& view, std::int32_t x,
                                                                       std::int32_t y, std::uint8_t& kind) {
  Ref<IGrip> grip;
  return FindPointAndGripAt(view, x, y, grip, kind);
}

std::int32_t TVisualDesignHelperItemEditorBase::FindPointAt(TVisualDesignView& view, std::int32_t x, std::int32_t y) {
  std::uint8_t kind;
  return FindPointAndGripKindAt(view, x, y, kind);
}

// Yields whatever GetGripAt reports for the view with false as its second argument. The local kind
// is only an out slot.
std::uint8_t TVisualDesignHelperItemEditorBase::GetGripKindAt(TVisualDesignView& view) {
  std::uint8_t kind = gkNone;
  return GetGripAt(view, false, kind);
}

// Points are hit-tested first. Only when no point grip is under the mouse do the helper-level grip
// kinds choose a fixed cursor.
TDesignCursor TVisualDesignHelperItemEditorBase::GetCursorAt(TVisualDesignView& view) {
  TDoublePoint local;
  Ref<IGrip> grip;
  std::uint8_t kind;
  const std::int32_t index = HitTest(view, view.X, view.Y, local, grip, kind);
  if (index < 0) {
    switch (GetGripKindAt(view)) {
      case gkLeft:
      case gkRight:
        return crSizeWE;
      case gkTop:
      case gkBottom:
        return crSizeNS;
      case gkTopLeft:
      case gkBottomRight:
        return crSizeNWSE;
      case gkTopRight:
      case gkBottomLeft:
        return crSizeNESW;
      case gkMove:
      case gkRotate:
        return crSizeAll;
      default:
        return crDefault;
    }
  }
  if (kind >= gkLeft && kind <= gkBottomLeft) {
    // The size cursors turn with the rectangle, in steps of 45 degrees.
    static constexpr TDesignCursor kCursors[] = {crSizeNS, crSizeNESW, crSizeWE, crSizeNWSE};
    static constexpr int kOffset[] = {6, 2, 0, 4, 7, 3, 1, 5};
    // fmod keeps the sign, so negative angles are lifted into 0..360. An infinite angle yields
    // NaN, which falls back to 0.
    double angle = std::fmod(path_->GetKey(index)->GetAngle(), 360.0);
    if (angle < 0) angle += 360;
    if (!std::isfinite(angle)) angle = 0;
    // Rounds to the nearest 45-degree step. kind - 1 indexes kOffset, one entry per size-grip
    // kind. Example: at angle 0, the first kind has offset 6, so (0 + 6) % 4 = 2 gives crSizeWE.
    // At 50 degrees the step is 1, so (1 + 6) % 4 = 3 gives crSizeNWSE. At 350 degrees the step is
    // 8, which wraps back to crSizeWE.
    const int step = static_cast<int>(std::trunc((angle + 22.5) / 45));
    return kCursors[(step + kOffset[kind - 1]) % 4];
  }
  if (kind == gkMove || kind == gkRotate) return crSizeAll;
  return crDefault;
}

// ---- mouse

bool TVisualDesignHelperItemEditorBase::MouseDown(TVisualDesignView& view) {
  // Captured before the base call so that the selection logic runs only when this press starts a
  // new drag.
  const bool wasDragging = dragging_;
  TVisualDesignHelperBase::MouseDown(view);
  hitGrip_ = nullptr;
  Ref<IGrip> grip;
  bool selectionChanged = false;
  if (dragging_ && !wasDragging) {
    // Also records where inside the grip the press landed and which grip kind the drag will move.
    const std::int32_t index = HitTest(view, view.X, view.Y, grabOffset_, grip, dragGripKind_);
    const std::int32_t oldFocus = focusedIndex_;
    const bool shift = view.Shift & ssShift, ctrl = view.Shift & ssCtrl;
    // Shift without an anchor selects only the hit point and makes it the anchor. With an anchor,
    // Shift extends from the anchor, and Ctrl keeps the earlier selection as well.
    if (index >= 0 && shift) {
      if (anchorIndex_ < 0) {
        selectionChanged = SelectRange(index, index, true);
        anchorIndex_ = index;
      } else {
        selectionChanged = SelectRange(anchorIndex_, index, !ctrl);
      }
      focusedIndex_ = index;
    } else if (index >= 0 && !ctrl) {
      // A plain click on an already selected point keeps the whole selection, so a group can be
      // dragged together.
      if (!IsPointSelected(index)) selectionChanged = SelectRange(index, index, true);
      focusedIndex_ = anchorIndex_ = index;
    } else if (index >= 0 && IsPointSelected(index)) {
      // Ctrl on a selected point removes it, and drops focus and anchor if it held them.
      selectionChanged = DeselectRange(index, -1);
      if (focusedIndex_ == index) focusedIndex_ = -1;
      anchorIndex_ = -1;
    } else if (index >= 0) {
      selectionChanged = SelectRange(index, index, false);
      focusedIndex_ = anchorIndex_ = index;
    } else if (dragGripKind_ == gkNone && !shift && !ctrl) {
      selectionChanged = ClearPointSelection();
      anchorIndex_ = -1;
    }
    if (selectionChanged || focusedIndex_ != oldFocus) {
      selectionChanged = true;
      // Selection is kept sorted after each press-driven change, and a change of focus alone
      // counts as a change.
      std::sort(selection_.begin(), selection_.end());
      NotifyMouseChange(view, 0, false, 0);
      DoChange(1);
    }
  }
  // The rotation reference starts at the drag start point, and the accumulated rotation and drag
  // deltas are reset for each press.
  rotationRef_ = {static_cast<double>(dragStart_.X), static_cast<double>(dragStart_.Y)};
  rotationAccum_ = 0;
  dragState_ = {};
  hitGrip_ = grip;
  // True when a grip will be dragged, or when the selection changed and a point is focused.
  return dragGripKind_ != gkNone || (selectionChanged && focusedIndex_ >= 0);
}

bool TVisualDesignHelperItemEditorBase::MouseMove(TVisualDesignView& view) {
  // A drag with no focused point, for example after a Ctrl-deselect, restores the backup and ends
  // at once.
  if (dragging_ && focusedIndex_ < 0) {
    CancelEdit();
    EndDrag();
    return false;
  }
  return TVisualDesignHelperBase::MouseMove(view);
}

bool TVisualDesignHelperItemEditorBase::MouseUp(TVisualDesignView& view) {
  const bool result = TVisualDesignHelperBase::MouseUp(view);
  // Reset after the base call so that no later DragTo moves points until the next press.
  dragGripKind_ = gkNone;
  return result;
}

// ---- drag

void TVisualDesignHelperItemEditorBase::BeginEdit(TVisualDesignView& view) {
  TVisualDesignHelperBase::BeginEdit(view);
  // pathBackup_ owns the clone. With no path it holds nothing, and DragTo and CancelEdit then do
  // nothing.
  pathBackup_.reset(path_ ? path_->Clone() : nullptr);
}

void TVisualDesignHelperItemEditorBase::CancelEdit() {
  // The backup is kept until EndDrag, so repeated cancels restore the same state.
  if (!pathBackup_ || !path_) return;
  path_->AssignKeys(*pathBackup_);
  RebuildItems();  // the keys are new objects
}

void TVisualDesignHelperItemEditorBase::EndDrag() {
  TVisualDesignHelperBase::EndDrag();
  pathBackup_.reset();
}

void TVisualDesignHelperItemEditorBase::DragTo(TVisualDesignView& view) {
  // All of these must hold: a grip kind from the press, a focused point that is also selected, a
  // path, and its backup.
  if (dragGripKind_ == gkNone || focusedIndex_ < 0 || !IsPointSelected(focusedIndex_) || !path_ || !pathBackup_) return;
  // A path changed under the drag by someone else is left alone.
  if (focusedIndex_ >= path_->GetKeyCount() || focusedIndex_ >= pathBackup_->GetKeyCount()) return;
  TVisualDesignDragState newState;
  // The focused point computes the new state against the last applied one. The flag passed is true
  // unless Ctrl is held. A false return moves nothing.
  if (!DragFocusedPoint(view, focusedIndex_, dragGripKind_, !(view.Shift & ssCtrl), newState, dragState_)) return;
  std::uint16_t kind = 0;
  for (const std::int32_t index : selection_) {
    if (index < 0 || index >= path_->GetKeyCount() || index >= pathBackup_->GetKeyCount()) continue;
    // Each selected key applies the same state and ORs its change bits into kind. Indices beyond
    // the current path or its backup are skipped.
    DragSelectedPoint(index, newState, dragState_, view, kind);
  }
  // With no change bits, dragState_ stays as it was, so the next move is compared with the last
  // state that was actually applied.
  if (kind == 0) return;
  NotifyMouseChange(view, kind, (kind & vdcSinglePointState) != 0, 0);
  DoChange(0);
  dragState_ = newState;
}

// ---- notifications and items

void TVisualDesignHelperItemEditorBase::NotifyChange(TVisualDesignChange& change) {
  TVisualDesignHelperBase::NotifyChange(change);
  // Rebuilt after the base has handled the change, so items and grips match the current keys.
  RebuildItems();
}

void TVisualDesignHelperItemEditorBase::NotifyPathChange(std::uint16_t kind, bool significant, std::uint16_t detail) {
  // When SyncObjectDuration reports true, the given kind and detail are replaced by points plus
  // duration, with detail 0.
  if (SyncObjectDuration())
    NotifyKindChange(vdcPoints | vdcDuration, significant, 0);
  else
    NotifyKindChange(kind, significant, detail);
}

void TVisualDesignHelperItemEditorBase::SetViewSize(std::int32_t width, std::int32_t height) {
  // An unchanged size skips the rebuild.
  if (width == viewWidth_ && height == viewHeight_) return;
  TVisualDesignHelperBase::SetViewSize(width, height);
  RebuildItems();
}

void TVisualDesignHelperItemEditorBase::RebuildItems() {
  // Both lists are emptied first, so no grip or scene object refers to a stale key.
  items_.clear();
  sceneGraph_->GetScene()->GetItems()->Clear();
  if (!path_) return;
  // Built in key order so that item i belongs to key i, which HitTest, PaintPoints and IndexOfGrip
  // rely on.
  for (std::int32_t i = 0; i < path_->GetKeyCount(); ++i) items_.push_back(CreateEditorItem(i, *path_->GetKey(i)));
}

Ref<IEditorItem> TVisualDesignHelperItemEditorBase::CreateEditorItem(std::int32_t /*index*/, TTimeRect& key) {
  Ref<TEditorItem> item = Make<TEditorItem>();
  // The item holds a raw pointer into the path's key. It becomes stale when keys are replaced,
  // which is why CancelEdit and the notifications rebuild.
  item->Point = &key;
  return item.As<IEditorItem>();
}

bool TVisualDesignHelperItemEditorBase::AddGripToScene(TEditorItem& item, std::int32_t index, const Ref<IGrip>& grip) {
  bool allow = true;
  // AllowGrip can veto the grip, in which case it is neither stored nor placed in the scene.
  AllowGrip(index, grip, allow);
  if (!allow) return false;
  item.Grips.push_back(grip);
  TGrip& g = *grip->GetGrip();
  // An item's scene node is made with its first accepted grip and placed at item.Node. Grip
  // objects are children positioned relative to it.
  if (!item.SceneNode) {
    item.SceneNode = AddSceneObject(sceneGraph_, nullptr, Make<TSceneObject_Transformation>()).As<ISceneObject>();
    item.SceneNode->Translate(static_cast<float>(item.Node.X), static_cast<float>(item.Node.Y));
  }
  // A grip whose style yields no scene object is still kept in item.Grips for hit testing.
  g.SceneObject = CreateGripSceneObject(index, g);
  if (g.SceneObject) {
    // The grip's own frame relative to the node: turned as the shape, then placed at its origin.
    g.SceneObject->Rotate(0, 0, static_cast<float>(-g.Shape.Rotation));
    g.SceneObject->Translate(static_cast<float>(g.Shape.Origin.X - item.Node.X),
                             static_cast<float>(g.Shape.Origin.Y - item.Node.Y));
    const Ref<ITreeItem> node = QueryAs<ITreeItem>(item.SceneNode.get());
    node->GetChildren()->Add(QueryAs<ITreeItem>(g.SceneObject.get()));
  }
  return true;
}

Ref<ISceneObject> TVisualDesignHelperItemEditorBase::CreateGripSceneObject(std::int32_t index, TGrip& grip) {
  // key is null for an index outside the path. Only point and rotation grips read it.
  const TTimeRect* key = path_ && index >= 0 && index < path_->GetKeyCount() ? path_->GetKey(index) : nullptr;
  const TDoubleRect& b = grip.Shape.Bounds;
  auto bounds = [](double l, double t, double r, double bo) {
    return TFloatRect{static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(bo)};
  };
  switch (grip.Style) {
    case gsPoint: {
      Ref<TSceneObject_MovePoint> point = Make<TSceneObject_MovePoint>();
      point->SetBounds(bounds(b.Left, b.Top, b.Right, b.Bottom));
      point->Point = key;
      point->Path = path_;
      return point.As<ISceneObject>();
    }
    case gsBoundsRect: {
      Ref<TSceneObject_BoundsRect> frame = Make<TSceneObject_BoundsRect>();
      frame->SetBounds(bounds(b.Left, b.Top, b.Right, b.Bottom));
      return frame.As<ISceneObject>();
    }
    case gsSizeGrip: {
      // The drawn square lies inside the hit area by its margin.
      const double m = kSizeGripHitMargin;
      Ref<TSceneObject_SizeGrip> square = Make<TSceneObject_SizeGrip>();
      square->SetBounds(bounds(b.Left + m, b.Top + m, b.Right - m, b.Bottom - m));
      return square.As<ISceneObject>();
    }
    case gsRotation: {
      Ref<TSceneObject_RotationPoint> rotation = Make<TSceneObject_RotationPoint>();
      rotation->SetBounds(bounds(b.Left, b.Top, b.Right, b.Bottom));
      rotation->Point = key;
      // The line from the middle of the top edge up to the grip, drawn before the grip's image.
      const TDoublePoint c = grip.Shape.Centre();
      Ref<TSceneObject_Line> line = Make<TSceneObject_Line>();
      line->LineColor = 0xFF000000;
      // A zero-width vertical line whose start lies kRotationGripDistance below the grip's centre
      // and whose end is at the centre.
      line->SetBounds(bounds(c.X, c.Y + kRotationGripDistance, c.X, c.Y));
      const Ref<ITreeItem> item = QueryAs<ITreeItem>(rotation.get());
      item->GetChildren()->Add(QueryAs<ITreeItem>(line.get()));
      return rotation.As<ISceneObject>();
    }
  }
  // Any other style has no drawn object.
  return nullptr;
}

// ---- path operations

void TVisualDesignHelperItemEditorBase::SetPath(TMovementPath* path) {
  // Setting the same path again keeps its selection and items.
  if (path == path_) return;
  path_ = path;
  SelectLastPoint();
  RebuildItems();
  NotifyKindChange(vdcPoints, true, 0);
}

// Copies the keys into the current path rather than switching to the source. It does nothing
// without a path.
void TVisualDesignHelperItemEditorBase::AssignPath(const TMovementPath& source) {
  if (!path_) return;
  BeginEndUpdate([&] {
    path_->Assign(source);
    SelectLastPoint();
    SyncObjectDuration();
    NotifyKindChange(vdcPoints | vdcAssigned, false, 0);
    DoChange(1);
  });
}

// Inside the lambda, return only skips the rest of the update. A MaxPointCount of 0 means no
// limit.
void TVisualDesignHelperItemEditorBase::AddPoint() {
  if (!path_) return;
  BeginEndUpdate([&] {
    const std::int32_t count = path_->GetKeyCount();
    if (MaxPointCount != 0 && count >= MaxPointCount) return;
    TOwned<TTimeRect> made;
    // With no focus, or with focus on the last key, a new key is appended 2000 after the last key.
    // Otherwise it is inserted 2000 after the focused key.
    if (focusedIndex_ < 0 || focusedIndex_ >= count - 1) {
      made = CreateNextPoint();
      // The first key of an empty path starts the path.
      made->SetTime(count == 0 ? 0 : path_->GetLastKeyTime() + 2000);
    } else {
      const double time = path_->GetKey(focusedIndex_)->GetTime() + 2000;
      // Later keys are pushed 2000 back first, so the new time lies between the focused key and
      // its shifted successor. Example: keys at 0, 1000 and 3000 with focus 0 move to 0, 3000 and
      // 5000, and the new key at 2000 takes the path's value there.
      ShiftPointTimes(focusedIndex_ + 1, 2000);
      made = path_->GetValueAt(time);
      made->SetTime(time);
    }
    // The size marker makes the key take its size from the previous key.
    if (const Ref<IRectItemVisualDesignHelper> rect = QueryAs<IRectItemVisualDesignHelper>(Self().get());
        rect && rect->GetSizeInherited()) {
      made->SetWidth(kSizeOfPreviousKey);
      made->SetHeight(kSizeOfPreviousKey);
    }
    made->SetAngle(0);
    TTimeRect* added = path_->AddKey();
    added->CopyFrom(*made);
    // Sorting by time may move the new key, so its index is found again by pointer. The key is
    // known to be in the path.
    path_->SortKeys();
    std::int32_t index = 0;
    while (path_->GetKey(index) != added) ++index;
    // Only the new key stays selected and focused.
    selection_.clear();
    anchorIndex_ = -1;
    focusedIndex_ = index;
    selection_.push_back(index);
    NotifyPathChange(vdcPoints, true, 2);
    DoChange(1);
  });
}

void TVisualDesignHelperItemEditorBase::DeleteSelectedPoints() {
  if (!path_ || selection_.empty()) return;
  BeginEndUpdate([&] {
    const std::int32_t count = path_->GetKeyCount();
    std::vector<std::int32_t> selected;
    for (const std::int32_t i : selection_)
      if (i >= 0 && i < count) selected.push_back(i);
    // Sorted and deduplicated so that removal can run from the highest index down and
    // binary_search works.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // The point to focus afterwards: the key after the last selected one, else the nearest
    // unselected key below it.
    std::int32_t next = -1;
    if (!selected.empty()) {
      const std::int32_t last = selected.back();
      if (last < count - 1) {
        next = last + 1;
      } else {
        for (std::int32_t i = last - 1; i >= 0; --i)
          if (!std::binary_search(selected.begin(), selected.end(), i)) {
            next = i;
            break;
          }
      }
    }
    std::vector<bool> keep(static_cast<std::size_t>(count), true);
    std::int32_t remaining = count;
    bool singlePointLeft = false;
    // Deletion stops once remaining reaches GetMinPointCount, which leaves the lower selected keys
    // in place. Example: three keys all selected with a minimum of 2 removes only key 2, and focus
    // then falls back to the last key, 1.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
      if (remaining <= GetMinPointCount()) {
        singlePointLeft = remaining == 1;
        break;
      }
      const std::int32_t index = *it;
      // The next remaining key keeps its look when it took its size from this one.
      std::int32_t after = index + 1;
      while (after < count && !keep[static_cast<std::size_t>(after)]) ++after;
      if (after < count) {
        TTimeRect& following = *path_->GetKey(after);
        double width, height;
        GetEffectiveSize(*path_, index, width, height);
        // A width marker makes the following key take both the width and height of the deleted
        // key. A height marker alone makes it take only the height.
        if (following.GetWidth() == kSizeOfPreviousKey) {
          following.SetWidth(width);
          following.SetHeight(height);
        } else if (following.GetHeight() == kSizeOfPreviousKey) {
          following.SetHeight(height);
        }
      }
      keep[static_cast<std::size_t>(index)] = false;
      --remaining;
    }
    if (next >= 0 && !keep[static_cast<std::size_t>(next)]) next = -1;
    // Re-indexes next for the removed keys below it. Example: five keys with {1, 4} selected gives
    // next 3, and one removed key below it makes that 2.
    if (next >= 0) next -= static_cast<std::int32_t>(std::count(keep.begin(), keep.begin() + next, false));
    RemovePathKeys(*path_, keep);
    // Told after the keys are gone: an object may reset its path here.
    if (singlePointLeft) HandleSinglePoint();
    selection_.clear();
    // Falls back to the last key. An emptied path leaves focus at -1 with nothing selected.
    if (next < 0 || next >= path_->GetKeyCount()) next = path_->GetKeyCount() - 1;
    focusedIndex_ = next;
    if (next >= 0) selection_.push_back(next);
    anchorIndex_ = -1;
    NotifyKindChange(vdcPoints, true, 2);
    DoChange(1);
  });
}

void TVisualDesignHelperItemEditorBase::SetSelectedEdgeType(std::uint8_t edgeType) {
  if (!path_) return;
  BeginEndUpdate([&] {
    for (const std::int32_t i : selection_)
      if (i >= 0 && i < path_->GetKeyCount()) path_->GetKey(i)->SetEdgeType(edgeType);
    NotifyKindChange(vdcPoints, false, 0);
  });
}

void TVisualDesignHelperItemEditorBase::ShiftPointTimes(std::int32_t fromIndex, double delta) {
  // Shifts the key at fromIndex and every later key by the same delta, so their spacing is kept.
  if (!path_ || fromIndex < 0 || fromIndex >= path_->GetKeyCount() || delta == 0 || !std::isfinite(delta)) return;
  const double first = path_->GetKey(fromIndex)->GetTime() + delta;
  // Refused when the first moved key would fall below 0, or not strictly after its predecessor.
  // Example: keys at 0, 1000 and 3000 with ShiftPointTimes(2, -2000) give 1000 <= 1000, so nothing
  // moves.
  if (fromIndex == 0 ? first < 0 : first <= path_->GetKey(fromIndex - 1)->GetTime()) return;
  BeginEndUpdate([&] {
    for (std::int32_t i = fromIndex; i < path_->GetKeyCount(); ++i) {
      TTimeRect& key = *path_->GetKey(i);
      key.SetTime(key.GetTime() + delta);
    }
    NotifyPathChange(vdcPoints, false, 0);
  });
}

void TVisualDesignHelperItemEditorBase::MoveFocusedPointTime(bool relative, double time) {
  const TTimeRect* focused = GetFocusedPoint();
  if (!focused) return;
  // An absolute time becomes the delta from the key's current time. Later keys move with it.
  ShiftPointTimes(focusedIndex_, relative ? time : time - focused->GetTime());
}

void TVisualDesignHelperItemEditorBase::ScalePathDuration(float factor) {
  // A factor of 0, below 0 or not finite would put every key at one time or none.
  if (!path_ || !(factor > 0) || !std::isfinite(factor)) return;
  BeginEndUpdate([&] {
    path_->ScaleTimes(factor);
    NotifyPathChange(vdcPoints, false, 0);
  });
}

void TVisualDesignHelperItemEditorBase::TransformPath(const TMatrix4& matrix) {
  if (!path_) return;
  BeginEndUpdate([&] {
    for (std::int32_t i = 0; i < path_->GetKeyCount(); ++i) {
      TTimeRect& key = *path_->GetKey(i);
      // Only x and y pass through the matrix, with z set to 0, and in float precision. Size, angle
      // and time are unchanged.
      const TVector3 v = TransformVector3(matrix, {static_cast<float>(key.GetX()), static_cast<float>(key.GetY()), 0});
      key.SetX(v.X);
      key.SetY(v.Y);
    }
    NotifyKindChange(vdcPoints, false, 0);
  });
}

// ---- painting

void TVisualDesignHelperItemEditorBase::PaintPoint(TVisualDesignView& view, const Ref<IBitmap32>& bitmap, TPoint offset,
                                                   bool /*focused*/, bool /*selected*/, std::int32_t index,
                                                   TTimeRect& /*key*/) {
  // The focus and selection flags are not used here; grip state is synced in PaintPoints.
  PaintPointContent(index, bitmap, offset, view);
}

void TVisualDesignHelperItemEditorBase::PaintPoints(TVisualDesignView& view, const Ref<IBitmap32>& bitmap,
                                                    TPoint offset) {
  if (!path_ || !ShowPoints || !bitmap) return;
  // Key content is painted first, so the grip scene rendered afterwards lies on top of it.
  for (std::int32_t i = 0; i < path_->GetKeyCount(); ++i)
    PaintPoint(view, bitmap, offset, i == focusedIndex_, IsPointSelected(i), i, *path_->GetKey(i));
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    for (const Ref<IGrip>& grip : items_[i]->GetEditorItem()->Grips) {
      // UpdateGrip runs before the grip's state is read, so visibility and point selection match
      // the current keys and selection on every paint.
      UpdateGrip(index, grip);
      TGrip& g = *grip->GetGrip();
      if (g.Style == gsPoint) {
        g.Selected = IsPointSelected(index);
        g.Focused = index == focusedIndex_;
      }
    }
  }
  for (const Ref<IEditorItem>& item : items_)
    for (const Ref<IGrip>& grip : item->GetEditorItem()->Grips) {
      TGrip& g = *grip->GetGrip();
      if (!g.SceneObject) continue;
      // A grip with no scene object is skipped, so only drawn grips are synced.
      g.SceneObject->SetVisible(g.Visible);
      if (const Ref<IMovePointState> state = QueryAs<IMovePointState>(g.SceneObject.get())) {
        state->SetSelected(g.Selected);
        state->SetFocused(g.Focused);
      }
      if (auto* point = dynamic_cast<TSceneObject_MovePoint*>(g.SceneObject.get())) point->ShowTime = g.ShowTime;
    }
  // The scene is in view pixels; the camera moves it by the layer's offset.
  const Ref<ICamera> camera = sceneGraph_->GetCamera();
  camera->ResetMatrix();
  camera->Translate(static_cast<float>(-offset.X), static_cast<float>(-offset.Y));
  sceneGraph_->Render(bitmap.get());
}

// Matches by identity of the grip object, not by value. The result is the item, and so the key,
// index, or -1.
std::int32_t TVisualDesignHelperItemEditorBase::IndexOfGrip(const TGrip& grip) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    for (const Ref<IGrip>& g : items_[i]->GetEditorItem()->Grips)
      if (g->GetGrip() == &grip) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace ost
