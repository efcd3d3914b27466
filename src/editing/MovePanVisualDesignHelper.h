// TMovePanVisualDesignHelper edits the two rectangle paths of a picture that moves while it is panned
// and zoomed: mode 0 the movement path (where the picture is), mode 1 the pan and zoom path (which
// part of the picture shows). In pan mode the whole picture is the content, rotation is not offered,
// and everything outside the shown rectangles is veiled.
#pragma once

#include "editing/MoveRectVisualDesignHelper.h"

namespace ost {

class TMovePanVisualDesignHelper : public Implements<TMoveRectVisualDesignHelper, IPanZoomHelper> {
  OST_CLASS(TMovePanVisualDesignHelper, TMoveRectVisualDesignHelper)
 public:
  static constexpr std::uint8_t kMovementMode = 0;
  static constexpr std::uint8_t kPanZoomMode = 1;

  // The two tracks, not owned; the edited path is the one of the current mode.
  void SetPaths(TMovementPath* movementPath, TMovementPath* panZoomPath);
  // Switches the edited path; the selection goes and the other path's last key is focused.
  void SelectEditedPath(std::uint8_t mode);
  std::uint8_t GetMode() const { return panMode_; }

  // --- IPanZoomHelper ---
  bool GetPanMode() override { return panMode_ == kPanZoomMode; }
  void SetPanMode(bool value) override;
  std::int32_t GetPanModeOption() override { return 0; }

  // A press in pan mode always counts as handled.
  bool MouseDown(TVisualDesignView& view) override;
  // In pan mode the bounds of the view's bitmap.
  void GetContentRect(TVisualDesignView& view, TRect& rect) override;
  void PaintOverlay(TVisualDesignView& view, std::uint8_t layer) override;
  bool IsPanZoomView() override { return GetPanMode(); }
  void ClearSelection() override;
  bool CanRotate() override { return !GetPanMode(); }

 private:
  std::uint8_t panMode_ = kMovementMode;
  TMovementPath* movementPath_ = nullptr;
  TMovementPath* panZoomPath_ = nullptr;
};

}  // namespace ost
