// TMoveableVisualDesignHelper, the editor of a movement path: one point grip per key, the path drawn
// between them as a sampled dashed line, new points placed beyond the last one, dragged points
// snapping to the view's grid and to the points that stay put, and copy and paste of the whole path
// left to the host's handlers. The rectangle editors derive from it.
#pragma once

#include "editing/VisualDesignHelperItemEditor.h"

namespace ost {

class TMoveableVisualDesignHelper : public Implements<TVisualDesignHelperItemEditorBase, IPathClipboard> {
  OST_CLASS(TMoveableVisualDesignHelper, TVisualDesignHelperItemEditorBase)
 public:
  void PaintOverlay(TVisualDesignView& view, std::uint8_t layer) override;
  std::int32_t GetMinPointCount() override { return 1; }
  // The shared form's menu.
  Ref<IVisualDesignPopupMenu> GetPopupMenu() override;

  // --- IPathClipboard ---
  void CopyPath() override;
  void PastePath() override;
  bool CanPastePath() override;
  bool CanAddPoints() override;
  bool CanDeletePoints() override;
  TPathClipboardEvent GetOnCopyPath() override { return onCopyPath_; }
  void SetOnCopyPath(const TPathClipboardEvent& event) override { onCopyPath_ = event; }
  TPathClipboardEvent GetOnPastePath() override { return onPastePath_; }
  void SetOnPastePath(const TPathClipboardEvent& event) override { onPastePath_ = event; }
  TCanPastePathEvent GetOnCanPastePath() override { return onCanPastePath_; }
  void SetOnCanPastePath(const TCanPastePathEvent& event) override { onCanPastePath_ = event; }

  // False for points that get no point grip.
  virtual bool HasMovePoint(std::int32_t /*index*/) { return true; }
  // The path sampled about 25 times per segment, in alternating white and black dashes.
  virtual void PaintMovementPath(TVisualDesignView& view, const Ref<IBitmap32>& bitmap, TPoint offset);

  // Also what the derived editors must answer of their own.
  std::uint8_t GetGripAt(TVisualDesignView& view, bool select, std::uint8_t& kind) override;

 protected:
  // Before a drag: the position raster takes the view's grid and the coordinates of the unselected
  // keys.
  void BeginEdit(TVisualDesignView& view) override;
  // A plain movement path has no drag of its own.
  bool DragFocusedPoint(TVisualDesignView&, std::int32_t, std::uint8_t, bool, TVisualDesignDragState&,
                        const TVisualDesignDragState&) override {
    return false;
  }
  void DragSelectedPoint(std::int32_t, const TVisualDesignDragState&, const TVisualDesignDragState&, TVisualDesignView&,
                         std::uint16_t&) override {}
  void PaintPoint(TVisualDesignView& view, const Ref<IBitmap32>& bitmap, TPoint offset, bool focused, bool selected,
                  std::int32_t index, TTimeRect& key) override;
  TOwned<TTimeRect> CreatePoint() override { return TOwned<TTimeRect>(New<TTimeRect>()); }
  // (0.5, 0.5) on an empty path, 0.1 beyond a single key, else on the line through the last two keys
  // at least 0.1 beyond the last.
  TOwned<TTimeRect> CreateNextPoint() override;
  Ref<IEditorItem> CreateEditorItem(std::int32_t index, TTimeRect& key) override;

 private:
  TPathClipboardEvent onCopyPath_;
  TPathClipboardEvent onPastePath_;
  TCanPastePathEvent onCanPastePath_;
};

}  // namespace ost
