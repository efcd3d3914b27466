// TMoveRectVisualDesignHelper edits a path of rectangle keys (centre, size, angle): the first, the
// focused and the selected keys show a rotated frame with eight size grips and a rotation grip 25
// pixels above the top edge. Drags move, resize (about the opposite grip, or the centre with Alt;
// Shift keeps the aspect) and rotate, snapping to the position raster and to multiples of 45
// degrees unless Ctrl is held; every drag step recomputes the keys from the path as the drag began.
// A key whose width is -1 or -2 takes its size from the previous or the first key.
//
// TCantAddPointsMoveRectVisualDesignHelper is the same editor for a fixed set of keys.
#pragma once

#include "editing/MoveableVisualDesignHelper.h"

namespace ost {

class TMoveRectVisualDesignHelper : public Implements<TMoveableVisualDesignHelper, IRectItemVisualDesignHelper> {
  OST_CLASS(TMoveRectVisualDesignHelper, TMoveableVisualDesignHelper)
 public:
  // Every key gets its frame and grips, not only the first, focused and selected ones.
  bool ShowAllRects = false;
  // Keys after the first always take the first key's size (their width is a marker).
  bool SizeInherited = false;
  bool KeepWidthPositive = true;
  bool KeepHeightPositive = true;

  // The first key's stored rectangle in view pixels; empty without keys.
  void GetContentRect(TVisualDesignView& view, TRect& rect) override;
  void PaintOverlay(TVisualDesignView& view, std::uint8_t layer) override;
  std::uint8_t GetGripAt(TVisualDesignView& view, bool select, std::uint8_t& kind) override;

  // --- IRectItemVisualDesignHelper ---
  void SetPointCenterX(bool relative, double value) override;
  void SetPointCenterY(bool relative, double value) override;
  void SetPointLeft(bool relative, double value) override;
  void SetPointTop(bool relative, double value) override;
  void SetPointRight(bool relative, double value) override;
  void SetPointBottom(bool relative, double value) override;
  // Nothing for a focused key other than the first while sizes are inherited; the markers -1 and -2
  // are never written into the first key. Relative changes skip keys whose size is a marker, and no
  // size goes to 0 or below.
  void SetPointWidth(bool relative, double value) override;
  void SetPointHeight(bool relative, double value) override;
  void SetPointAngle(bool relative, float value) override;
  bool CanRotate() override { return true; }
  bool CanResize() override { return true; }
  bool CanMove() override { return true; }
  void UseCustomSize() override;
  void UseSizeFromPrevious() override;
  void SetSelectedFitMode(std::uint8_t mode) override;
  bool GetSizeInherited() override { return SizeInherited; }

 protected:
  bool DragFocusedPoint(TVisualDesignView& view, std::int32_t index, std::uint8_t kind, bool snap,
                        TVisualDesignDragState& newState, const TVisualDesignDragState& prevState) override;
  void DragSelectedPoint(std::int32_t index, const TVisualDesignDragState& newState,
                         const TVisualDesignDragState& prevState, TVisualDesignView& view,
                         std::uint16_t& kind) override;
  // The point of the movement path; on an empty path 0.5 x 0.5, else the last key's stored size.
  TOwned<TTimeRect> CreateNextPoint() override;
  Ref<IEditorItem> CreateEditorItem(std::int32_t index, TTimeRect& key) override;

  // Runs Change on every selected key (with a focused point), then sends Kind.
  template <class F>
  void ChangeSelectedKeys(std::uint16_t kind, F&& change);
  // The centre and edge setters: Set (Get + Value when Relative) on every selected key.
  void SetKeyValue(std::uint16_t kind, double (TTimeRect::*get)() const, void (TTimeRect::*set)(double), bool relative,
                   double value);
  // SetPointWidth and SetPointHeight: Component is the key value of the width or the height.
  void SetPointSize(int component, bool relative, double value);
  // The lock icon of a key whose size is a marker.
  void PaintLockIcon(TVisualDesignView& view, std::int32_t index);
};

class TCantAddPointsMoveRectVisualDesignHelper : public Implements<TMoveRectVisualDesignHelper, IFixedPointCount> {
  OST_CLASS(TCantAddPointsMoveRectVisualDesignHelper, TMoveRectVisualDesignHelper)
 public:
  TCantAddPointsMoveRectVisualDesignHelper() { focusedIndex_ = 0; }
  // Fires OnAddPointRequest instead of adding.
  void AddPoint() override;
  void DeleteSelectedPoints() override {}
  // Always the first key.
  TTimeRect* GetFocusedPoint() override;
  void PaintMovementPath(TVisualDesignView&, const Ref<IBitmap32>&, TPoint) override {}
};

}  // namespace ost
