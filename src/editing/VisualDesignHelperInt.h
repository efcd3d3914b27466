// The layout designer's editing overlay as a host drives it: the host (the preview window of an
// object editor, built with the user interface) forwards mouse and key input, asks for the cursor,
// lets the overlay paint in layers over the preview and listens to its change events. Slide-show
// objects make the overlays (their preview editors) and derive them from the editor classes of this
// folder.
//
// Input is our own small records: TVisualDesignView carries the mouse position, the shift state
// (keys and buttons) and the layers to paint into; cursors are the platform's standard cursor
// numbers (TDesignCursor).
//
// Threads: main thread only (user input and painting); the overlays hold no lock.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/ChangeNotifier.h"
#include "imaging/Bitmap32Int.h"
#include "imaging/TimeToValue.h"
#include "imaging/VectorMath.h"
#include "platform/Geometry.h"
#include "platform/Interface.h"
#include "platform/Method.h"

namespace ost {

class TRaster;

// Keys and buttons held during an input event.
using TShiftState = std::uint16_t;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssAlt = 0x02;
inline constexpr TShiftState ssCtrl = 0x04;
inline constexpr TShiftState ssLeft = 0x08;
inline constexpr TShiftState ssRight = 0x10;
inline constexpr TShiftState ssMiddle = 0x20;
inline constexpr TShiftState ssDouble = 0x40;

// The platform's standard cursor numbers the overlays answer.
enum TDesignCursor : std::int16_t {
  crDefault = 0,
  crSizeNESW = -6,
  crSizeNS = -7,
  crSizeNWSE = -8,
  crSizeWE = -9,
  crSizeAll = -22,
};

// What the host hands to the mouse, cursor, content-rectangle and paint operations.
struct TVisualDesignView {
  // Mouse position in view pixels.
  std::int32_t X = 0;
  std::int32_t Y = 0;
  TShiftState Shift = 0;
  // The view's own bitmap (the preview).
  Ref<IBitmap32> Bitmap;
  // Receives overlay drawing in content coordinates (origin at the content rectangle's top-left).
  Ref<IBitmap32> ContentLayer;
  // Receives the same drawing in view coordinates.
  Ref<IBitmap32> ViewLayer;
  // The object's content in the view; its width and height are the scale of the relative units.
  TRect ContentRect;
  // The view's grid, or none (not owned).
  const TRaster* Raster = nullptr;
};

// A key event: the platform's virtual key code and the shift state.
struct TDesignKey {
  std::uint16_t Key = 0;
  TShiftState Shift = 0;
};

// Change bits sent to the change notifier (TVisualDesignChange.Kind).
inline constexpr std::uint16_t vdcAssigned = 0x0001;  // the path was replaced by a copy of another
inline constexpr std::uint16_t vdcDuration = 0x0002;  // the object's duration was adapted to the path
inline constexpr std::uint16_t vdcPoints = 0x0040;    // points added, deleted, re-timed or transformed
inline constexpr std::uint16_t vdcAngle = 0x0100;
inline constexpr std::uint16_t vdcSize = 0x0400;
inline constexpr std::uint16_t vdcPosition = 0x0800;
inline constexpr std::uint16_t vdcSinglePointState = 0x4000;  // a one-point path left or reached its rest state

// The data of a change notification (the notifier's Param points to it).
struct TVisualDesignChange {
  const TVisualDesignView* Mouse = nullptr;  // the view that caused the change, or none
  std::uint16_t Kind = 0;
  std::uint16_t Detail = 0;  // 2 for points added or deleted, else 0
  bool Significant = false;
};

// Offered by an edited object that records undo steps. Every change the overlay makes is one step:
// a drag opens it at its first mouse move and closes it when it ends; any other change (a menu
// command, a tool-bar button, a typed value) opens it before the change and closes it afterwards.
// AddUndoStepForObject records Object as it is (the flags change nothing) and answers whether a step
// was added; EndUndoStepForObject closes the change: a newest step that holds Object exactly as it
// is now (the change changed nothing) is dropped again, so that the next undo takes back a change.
class IVisualDesignUndo : public IInterface {
  OST_INTERFACE(IInterface, "{A417AFCA-FEF2-45EC-B370-6284AE1B1223}")
  virtual bool AddUndoStepForObject(IInterface* object, const std::string& caption, bool flag1, bool flag2) = 0;
  virtual void EndUndoStepForObject(IInterface* object) = 0;
};

// The caption of the undo step a drag opens.
inline constexpr const char* kLayoutDesignerUndoCaption = "Bearbeiten im Layout-Designer";

class IVisualDesignHelper;
class IItemVisualDesignHelper;

// The designer's popup menu as a host shows it on a right click, at (X, Y) in view pixels.
class IVisualDesignPopupMenu : public IInterface {
  OST_INTERFACE(IInterface, "{6E0F1C84-3B2D-4E7A-9C51-0A8D2F7B4C13}")
  virtual void Popup(std::int32_t x, std::int32_t y) = 0;
};

using TVisualDesignChangeEvent = TMethod<void(const Ref<IVisualDesignHelper>& sender, std::int32_t kind)>;
using TVisualDesignNotifyEvent = TMethod<void(const Ref<IVisualDesignHelper>& sender)>;
using TItemVisualDesignNotifyEvent = TMethod<void(const Ref<IItemVisualDesignHelper>& sender)>;
// Before a drag writes NewValues into Key; clearing Allow keeps the key as it is.
using TVisualDesignPointChangingEvent = TMethod<void(const Ref<IItemVisualDesignHelper>& sender, TTimeRect* key,
                                                     bool& allow, std::uint16_t kind, const TTimeRect& newValues)>;
using TVisualDesignSinglePointEvent = TMethod<void(const Ref<IVisualDesignHelper>& sender, IInterface* editedObject)>;

class IVisualDesignHelper : public IInterface {
  OST_INTERFACE(IInterface, "{A52FBDC0-4E6A-4D5D-987A-D6AED60B9DB1}")
  // Each answers whether the overlay handled the input.
  virtual bool MouseMove(TVisualDesignView& view) = 0;
  virtual bool MouseDown(TVisualDesignView& view) = 0;
  virtual bool MouseUp(TVisualDesignView& view) = 0;
  virtual bool KeyDown(const TDesignKey& key) = 0;
  virtual bool KeyUp(const TDesignKey& key) = 0;
  virtual TDesignCursor GetCursorAt(TVisualDesignView& view) = 0;
  // The object's content in view pixels; empty in the base.
  virtual void GetContentRect(TVisualDesignView& view, TRect& rect) = 0;
  // The object's content size in pixels; untouched in the base.
  virtual void GetContentSize(std::int32_t& width, std::int32_t& height) = 0;
  virtual void PaintBackground(TVisualDesignView& view) = 0;
  virtual void PaintOverlay(TVisualDesignView& view, std::uint8_t layer) = 0;
  virtual bool IsPanZoomView() = 0;
  virtual void PaintContent(TVisualDesignView& view) = 0;
  // Left by the edited object after preparing (for texts: whether there is text to show).
  virtual void SetRenderResult(bool value) = 0;
  virtual bool GetRenderResult() = 0;
  // The object being edited; not counted (the object owns its overlay).
  virtual void SetEditedObject(IInterface* object) = 0;
  virtual IInterface* GetEditedObject() = 0;
  virtual void SetViewSize(std::int32_t width, std::int32_t height) = 0;
  // The menu a right click shows (nil: none); UpdatePopupMenu first brings it up to this overlay.
  virtual Ref<IVisualDesignPopupMenu> GetPopupMenu() = 0;
  virtual void UpdatePopupMenu() = 0;
  virtual std::int32_t GetStateFlags() = 0;
  virtual void ClearSelection() = 0;
  // Adapts the edited object's duration to the path; True when it changed it.
  virtual bool SyncObjectDuration() = 0;
  // Deleting left the path with one point.
  virtual void HandleSinglePoint() = 0;
  virtual void SetOnChange(const TVisualDesignChangeEvent& event) = 0;
  virtual TVisualDesignChangeEvent GetOnChange() = 0;
  virtual void SetOnBeginUpdate(const TVisualDesignNotifyEvent& event) = 0;
  virtual TVisualDesignNotifyEvent GetOnBeginUpdate() = 0;
  virtual void SetOnEndUpdate(const TVisualDesignNotifyEvent& event) = 0;
  virtual TVisualDesignNotifyEvent GetOnEndUpdate() = 0;
  virtual void SetOnAddPointRequest(const TItemVisualDesignNotifyEvent& event) = 0;
  virtual TItemVisualDesignNotifyEvent GetOnAddPointRequest() = 0;
  virtual void SetOnPointChanging(const TVisualDesignPointChangingEvent& event) = 0;
  virtual TVisualDesignPointChangingEvent GetOnPointChanging() = 0;
  // Stored for the host; the overlay never reads it.
  virtual bool GetHostFlag() = 0;
  virtual void SetHostFlag(bool value) = 0;
  // Tells its listeners of every change (Param: the TVisualDesignChange, Sender: the overlay).
  virtual Ref<IChangeNotifier> GetChangeNotifier() = 0;
  // Tells its listeners once, before the overlay is destroyed (Param nil).
  virtual Ref<IChangeNotifier> GetFreeNotifier() = 0;
};

class TGrip;
class TEditorItem;

// A grip of a point editor: a shape on the overlay with its kind (TGrip, below in the editor).
class IGrip : public IInterface {
  OST_INTERFACE(IInterface, "{4C48D5AB-B0DD-49EE-B7BD-C97D9508D04B}")
  virtual TGrip* GetGrip() = 0;
};

// One key of the edited path with its grips.
class IEditorItem : public IInterface {
  OST_INTERFACE(IInterface, "{2BEDE723-3646-4764-9D93-DE2489663AE1}")
  virtual TEditorItem* GetEditorItem() = 0;
};

// Grip kinds.
inline constexpr std::uint8_t gkNone = 0;
inline constexpr std::uint8_t gkLeft = 1;
inline constexpr std::uint8_t gkRight = 2;
inline constexpr std::uint8_t gkTop = 3;
inline constexpr std::uint8_t gkBottom = 4;
inline constexpr std::uint8_t gkTopLeft = 5;
inline constexpr std::uint8_t gkBottomRight = 6;
inline constexpr std::uint8_t gkTopRight = 7;
inline constexpr std::uint8_t gkBottomLeft = 8;
inline constexpr std::uint8_t gkMove = 9;  // the point itself or the whole rectangle
inline constexpr std::uint8_t gkRotate = 10;

// The editor of one keyframed path of rectangle keys (times in milliseconds; positions and sizes in
// relative units, 1.0 = the full content width or height). The editor interfaces do not extend one
// another: each class level adds its own, and a query reaches every interface an overlay offers.
class IItemVisualDesignHelper : public IInterface {
  OST_INTERFACE(IInterface, "{44B16AF9-D9FD-48A4-AB90-7DD8383842BB}")
  // A new point after the focused one (or the last), 2000 ms later.
  virtual void AddPoint() = 0;
  // Keeps at least the editor's minimum number of points.
  virtual void DeleteSelectedPoints() = 0;
  // The focused key; nullptr when none.
  virtual TTimeRect* GetFocusedPoint() = 0;
  // 0 smooth, 1 hard edge, for every selected key.
  virtual void SetSelectedEdgeType(std::uint8_t edgeType) = 0;
  // Moves the focused key (and every later one) by Time, or to Time when not Relative.
  virtual void MoveFocusedPointTime(bool relative, double time) = 0;
  // Invalid indexes are dropped; the first valid one is focused.
  virtual void SetSelection(std::span<const std::int32_t> indexes) = 0;
  virtual void SelectAll() = 0;
  virtual void ScalePathDuration(float factor) = 0;
  // The centre of every key through Matrix; angles, sizes and times stay.
  virtual void TransformPath(const TMatrix4& matrix) = 0;
  // The point index under (X, Y) with the caught grip and its kind; -1 when none.
  virtual std::int32_t HitTestGrip(TVisualDesignView& view, std::int32_t x, std::int32_t y, Ref<IGrip>& grip,
                                   std::uint8_t& kind) = 0;
  virtual TMovementPath* GetPath() = 0;
  // Gives the editor the path to edit; not owned (nullptr: none).
  virtual void SetPath(TMovementPath* path) = 0;
  virtual void SelectLastPoint() = 0;
  // The path takes a copy of Source's keys and follow-path flag.
  virtual void AssignPath(const TMovementPath& source) = 0;
  virtual TVisualDesignSinglePointEvent GetOnSinglePoint() = 0;
  virtual void SetOnSinglePoint(const TVisualDesignSinglePointEvent& event) = 0;
};

// The numeric setters of a rectangle editor. Relative adds Value to the current value; each works
// on every selected key and needs a focused point.
class IRectItemVisualDesignHelper : public IInterface {
  OST_INTERFACE(IInterface, "{D358E7E3-ADFC-481C-B187-DB9FDF55F298}")
  virtual void SetPointCenterX(bool relative, double value) = 0;
  virtual void SetPointCenterY(bool relative, double value) = 0;
  virtual void SetPointLeft(bool relative, double value) = 0;
  virtual void SetPointTop(bool relative, double value) = 0;
  virtual void SetPointRight(bool relative, double value) = 0;
  virtual void SetPointBottom(bool relative, double value) = 0;
  virtual void SetPointWidth(bool relative, double value) = 0;
  virtual void SetPointHeight(bool relative, double value) = 0;
  virtual void SetPointAngle(bool relative, float value) = 0;
  virtual bool CanRotate() = 0;
  virtual bool CanResize() = 0;
  virtual bool CanMove() = 0;
  // Keys with a size marker get their effective size written.
  virtual void UseCustomSize() = 0;
  // Every selected key but the first takes the size of its predecessor (marker -1).
  virtual void UseSizeFromPrevious() = 0;
  virtual void SetSelectedFitMode(std::uint8_t mode) = 0;
  // Keys after the first always take the first key's size.
  virtual bool GetSizeInherited() = 0;
};

using TPathClipboardEvent = TMethod<void(IInterface* sender)>;
using TCanPastePathEvent = TMethod<bool()>;

// Copy and paste of the whole path, left to the host's handlers.
class IPathClipboard : public IInterface {
  OST_INTERFACE(IInterface, "{C3C5BF54-A0CA-43E6-8662-14C5ED096130}")
  virtual void CopyPath() = 0;
  virtual void PastePath() = 0;
  // False without a handler.
  virtual bool CanPastePath() = 0;
  virtual bool CanAddPoints() = 0;
  virtual bool CanDeletePoints() = 0;
  virtual TPathClipboardEvent GetOnCopyPath() = 0;
  virtual void SetOnCopyPath(const TPathClipboardEvent& event) = 0;
  virtual TPathClipboardEvent GetOnPastePath() = 0;
  virtual void SetOnPastePath(const TPathClipboardEvent& event) = 0;
  virtual TCanPastePathEvent GetOnCanPastePath() = 0;
  virtual void SetOnCanPastePath(const TCanPastePathEvent& event) = 0;
};

// Marks an editor whose points cannot be added or deleted.
class IFixedPointCount : public IInterface {
  OST_INTERFACE(IInterface, "{20851953-1D33-4123-B972-DBE76B7D8EFE}")
};

// The two-path editor's mode: False edits the movement path, True the pan and zoom path.
class IPanZoomHelper : public IInterface {
  OST_INTERFACE(IInterface, "{7B514DB6-BA58-48CA-861C-3CB9DC321805}")
  virtual bool GetPanMode() = 0;
  virtual void SetPanMode(bool value) = 0;
  virtual std::int32_t GetPanModeOption() = 0;
};

}  // namespace ost
