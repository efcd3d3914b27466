// TVisualDesignHelperItemEditorBase turns the overlay into the editor of one keyframed path of
// rectangle keys: selection and focused point, one editor item with grips per key, hit tests with
// ranks (selected and focused points win ties), clicks turned into selection changes and drags into
// the two drag operations the derived editors implement, and the path operations of the menus
// (add, delete, re-time, scale, transform, edge types). It owns two snap rasters: one for
// positions, one for angles (the multiples of 45 degrees).
//
// Grips are shapes in view pixels (TGripShape); the host passes mouse positions in the same pixels
// in which the editor was given its view size, the content's scale.
#pragma once

#include <span>
#include <vector>

#include "editing/Raster.h"
#include "editing/VisualDesignHelperBase.h"
#include "editing/VisualDesignSceneObjects.h"
#include "editing/VisualDesignTools.h"

namespace ost {

// Grip geometry in pixels: size grips are hit this far around their drawn square, the rotation grip
// sits this far above the top edge, and grip images are this large.
inline constexpr double kSizeGripHitMargin = 4;
inline constexpr double kRotationGripDistance = 25;
inline constexpr std::int32_t kGripImageSide = 13;

// How a grip is drawn.
enum TGripStyle : std::uint8_t { gsPoint, gsBoundsRect, gsSizeGrip, gsRotation };

class TGrip : public Implements<TInterfacedObject, IGrip> {
  OST_CLASS(TGrip, TInterfacedObject)
 public:
  TGrip* GetGrip() override { return this; }
  std::uint8_t Kind = gkNone;
  std::int32_t Priority = 0;
  TGripStyle Style = gsPoint;
  TGripShape Shape;
  bool Visible = true;
  // Point grips: how the point is shown, and whether its time is written beside it.
  bool Selected = false;
  bool Focused = false;
  bool ShowTime = true;
  // What draws the grip: a scene object under its item's node, made when the grip is added.
  Ref<ISceneObject> SceneObject;
};

class TEditorItem : public Implements<TInterfacedObject, IEditorItem> {
  OST_CLASS(TEditorItem, TInterfacedObject)
 public:
  TEditorItem* GetEditorItem() override { return this; }
  TTimeRect* Point = nullptr;  // the key (owned by the path)
  std::vector<Ref<IGrip>> Grips;
  TDoublePoint Node;  // where the key's shapes hang, in view pixels
  // The scene node at Node under which the item's grips hang; made with the first grip.
  Ref<ISceneObject> SceneNode;
};

// A drag from its start: the deltas in relative units and degrees, and how a resize keeps its shape.
struct TVisualDesignDragState {
  float DeltaX = 0;
  float DeltaY = 0;
  float DeltaAngle = 0;
  float DeltaWidth = 0;
  float DeltaHeight = 0;
  // The fixed point of a resize in the 3 x 3 grid of the rectangle: 0 top-left ... 4 centre ... 8.
  std::uint8_t Anchor = 4;
  bool KeepAspect = false;
  float LocalDeltaX = 0;
  float LocalDeltaY = 0;

  // Compares the five deltas.
  bool SameDeltas(const TVisualDesignDragState& other) const;
  bool IsNeutralDragState() const;
};

class TVisualDesignHelperItemEditorBase : public Implements<TVisualDesignHelperBase, IItemVisualDesignHelper> {
  OST_CLASS(TVisualDesignHelperItemEditorBase, TVisualDesignHelperBase)
 public:
  TVisualDesignHelperItemEditorBase();

  // --- IVisualDesignHelper ---
  bool MouseMove(TVisualDesignView& view) override;
  bool MouseDown(TVisualDesignView& view) override;
  bool MouseUp(TVisualDesignView& view) override;
  TDesignCursor GetCursorAt(TVisualDesignView& view) override;
  void SetViewSize(std::int32_t width, std::int32_t height) override;

  // --- IItemVisualDesignHelper ---
  void AddPoint() override;
  void DeleteSelectedPoints() override;
  TTimeRect* GetFocusedPoint() override;
  void SetSelectedEdgeType(std::uint8_t edgeType) override;
  void MoveFocusedPointTime(bool relative, double time) override;
  void SetSelection(std::span<const std::int32_t> indexes) override;
  void SelectAll() override;
  void ScalePathDuration(float factor) override;
  void TransformPath(const TMatrix4& matrix) override;
  std::int32_t HitTestGrip(TVisualDesignView& view, std::int32_t x, std::int32_t y, Ref<IGrip>& grip,
                           std::uint8_t& kind) override;
  TMovementPath* GetPath() override { return path_; }
  void SetPath(TMovementPath* path) override;
  void SelectLastPoint() override;
  void AssignPath(const TMovementPath& source) override;
  TVisualDesignSinglePointEvent GetOnSinglePoint() override { return onSinglePoint_; }
  void SetOnSinglePoint(const TVisualDesignSinglePointEvent& event) override { onSinglePoint_ = event; }

  // The minimum number of points deleting keeps.
  virtual std::int32_t GetMinPointCount() = 0;
  // The point index under (X, Y), -1 when none; the variants also answer the grip, its kind and the
  // hit position relative to the grip's centre in its frame.
  virtual std::int32_t FindPointAt(TVisualDesignView& view, std::int32_t x, std::int32_t y);
  virtual std::int32_t FindPointAndGripKindAt(TVisualDesignView& view, std::int32_t x, std::int32_t y,
                                              std::uint8_t& kind);
  virtual std::int32_t FindPointAndGripAt(TVisualDesignView& view, std::int32_t x, std::int32_t y, Ref<IGrip>& grip,
                                          std::uint8_t& kind);
  virtual std::int32_t HitTest(TVisualDesignView& view, std::int32_t x, std::int32_t y, TDoublePoint& localPos,
                               Ref<IGrip>& grip, std::uint8_t& kind);
  // The kind of the grip under the mouse; Select may select the point of a caught grip.
  virtual std::uint8_t GetGripKindAt(TVisualDesignView& view);
  virtual std::uint8_t GetGripAt(TVisualDesignView& view, bool select, std::uint8_t& kind) = 0;
  virtual bool IsEditable() { return true; }
  virtual void ShiftPointTimes(std::int32_t fromIndex, double delta);
  virtual void RebuildItems();
  virtual bool IsPointVisible(std::int32_t /*index*/) { return true; }
  virtual bool IsPointSizeEditable(std::int32_t /*index*/) { return true; }

  bool SelectRange(std::int32_t from, std::int32_t to, bool clearFirst);
  // To = -1: only From.
  bool DeselectRange(std::int32_t from, std::int32_t to);
  bool ClearPointSelection();
  bool IsPointSelected(std::int32_t index) const;
  void ResetDragState() { dragState_ = {}; }

  std::int32_t GetFocusedIndex() const { return focusedIndex_; }
  const std::vector<std::int32_t>& GetSelection() const { return selection_; }
  const std::vector<Ref<IEditorItem>>& GetItems() const { return items_; }
  TRaster& GetRaster() { return *raster_; }
  TRaster& GetAngleRaster() { return *angleRaster_; }

  std::int32_t GripSize = 6;
  // 0: no limit.
  std::int32_t MaxPointCount = 0;
  bool ShowPoints = true;
  bool PrioritizeSelection = true;

 protected:
  void BeginEdit(TVisualDesignView& view) override;
  void CancelEdit() override;
  void EndDrag() override;
  void DragTo(TVisualDesignView& view) override;
  void NotifyChange(TVisualDesignChange& change) override;

  // The new drag state for the focused point; True when its deltas differ from PrevState.
  virtual bool DragFocusedPoint(TVisualDesignView& view, std::int32_t index, std::uint8_t kind, bool snap,
                                TVisualDesignDragState& newState, const TVisualDesignDragState& prevState) = 0;
  // Applies the drag state to one selected key and adds change bits to Kind.
  virtual void DragSelectedPoint(std::int32_t index, const TVisualDesignDragState& newState,
                                 const TVisualDesignDragState& prevState, TVisualDesignView& view,
                                 std::uint16_t& kind) = 0;
  virtual void PaintPoint(TVisualDesignView& view, const Ref<IBitmap32>& bitmap, TPoint offset, bool focused,
                          bool selected, std::int32_t index, TTimeRect& key);
  virtual void PaintPoints(TVisualDesignView& view, const Ref<IBitmap32>& bitmap, TPoint offset);
  // A new key outside the path (the caller owns it); the next one after the last key.
  virtual TOwned<TTimeRect> CreatePoint() = 0;
  virtual TOwned<TTimeRect> CreateNextPoint() = 0;
  // The item of the key at Index; derived editors add their grips.
  virtual Ref<IEditorItem> CreateEditorItem(std::int32_t index, TTimeRect& key);
  // Hooks: draw the object at a point, adjust a grip before painting, refuse a grip.
  virtual void PaintPointContent(std::int32_t /*index*/, const Ref<IBitmap32>& /*bitmap*/, TPoint /*offset*/,
                                 TVisualDesignView& /*view*/) {}
  virtual void UpdateGrip(std::int32_t /*index*/, const Ref<IGrip>& /*grip*/) {}
  virtual void AllowGrip(std::int32_t /*index*/, const Ref<IGrip>& /*grip*/, bool& /*allow*/) {}
  // Adds Grip to the item's grips, and its scene object to the item's scene node, unless AllowGrip
  // refuses it; answers whether it was added.
  bool AddGripToScene(TEditorItem& item, std::int32_t index, const Ref<IGrip>& grip);
  // The scene object that draws Grip of the key at Index (by the grip's style).
  virtual Ref<ISceneObject> CreateGripSceneObject(std::int32_t index, TGrip& grip);
  // The index of the item holding Grip; -1 when none does.
  std::int32_t IndexOfGrip(const TGrip& grip) const;

  // Kind 66 when SyncObjectDuration adapted the object, else Kind.
  void NotifyPathChange(std::uint16_t kind, bool significant, std::uint16_t detail);

  TMovementPath* path_ = nullptr;        // not owned
  TOwned<TRectPath> pathBackup_;         // the path as the drag started
  std::vector<std::int32_t> selection_;  // insertion order; sorted after mouse selection
  std::vector<Ref<IEditorItem>> items_;  // one per key, in key order
  std::int32_t focusedIndex_ = -1;
  std::int32_t anchorIndex_ = -1;  // start of a Shift range
  std::uint8_t dragGripKind_ = gkNone;
  TOwned<TRaster> raster_;
  TOwned<TRaster> angleRaster_;
  Ref<IGrip> hitGrip_;
  TDoublePoint grabOffset_;
  TDoublePoint rotationRef_;
  double rotationAccum_ = 0;
  TVisualDesignDragState dragState_;
};

}  // namespace ost
