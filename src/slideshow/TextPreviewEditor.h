// TTextPreviewEditor: the text object's editor in the layout designer. It edits the object's motion
// path as rectangle keys whose sizes follow the first key. The text block is the content; with
// characters running along the path (path modes 1 and 3) the keys between the first and the last
// show no grips and nothing turns the block. Giving the path a second key frees the text's placement.
//
// Threads: the main thread.
#pragma once

#include "editing/MoveRectVisualDesignHelper.h"

namespace ost {

class TTextSlideShowObject;

class TTextPreviewEditor : public TMoveRectVisualDesignHelper {
  OST_CLASS(TTextPreviewEditor, TMoveRectVisualDesignHelper)

 public:
  TTextPreviewEditor() { SizeInherited = true; }

  // The edited object (not owned); the object sets and clears it.
  TTextSlideShowObject* Object = nullptr;

  // The text block in the preview: the enclosing whole-pixel rectangle of its place for the preview
  // bitmap (the content rectangle's size without one).
  void GetContentRect(TVisualDesignView& view, TRect& rect) override;
  // Only the first key's size, and only with free placement.
  bool IsPointSizeEditable(std::int32_t index) override;
  // Lengthens the object to the time of the path's last key (change kind 2); True when it did.
  bool SyncObjectDuration() override;
  // One key left: the object's motion path goes back to its default.
  void HandleSinglePoint() override;

 protected:
  // The rotation grip only while the block moves as one piece (path modes 0 and 2).
  void AllowGrip(std::int32_t index, const Ref<IGrip>& grip, bool& allow) override;
  // Move grips are shown; in path modes 1 and 3 only the first and the last key show grips.
  void UpdateGrip(std::int32_t index, const Ref<IGrip>& grip) override;
  // A moving path frees the placement (and the text is laid out again); changed points and such a
  // move are marked as a layout change (bit 0x08, significant); a new size lays the text out again.
  void NotifyChange(TVisualDesignChange& change) override;
};

// The layout-change bit the editor adds to a change.
inline constexpr std::uint16_t vdcTextLayout = 0x0008;

}  // namespace ost
