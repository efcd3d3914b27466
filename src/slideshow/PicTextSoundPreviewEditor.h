// TPicTextSoundPreviewEditor: the layout-designer editor of the picture-text-sound composite. Its
// path is the object's and has two fixed keys: key 0 (time 0) is the picture's position rectangle,
// key 1 (time 1) the caption's free rectangle. No key is added or deleted. The caption key is shown
// and caught only while the caption is placed freely; otherwise what lies under it answers. The
// object takes both rectangles back from the keys whenever the editor reports a change.
//
// The first move of a drag records the object in its document's undo list, as the other bitmap
// editors do.
//
// Threads: the main thread.
#pragma once

#include "editing/MoveRectVisualDesignHelper.h"

namespace ost {

class TPicTextSoundCompositeSlideShowObject;

class TPicTextSoundPreviewEditor : public TCantAddPointsMoveRectVisualDesignHelper {
  OST_CLASS(TPicTextSoundPreviewEditor, TCantAddPointsMoveRectVisualDesignHelper)

 public:
  // Set by the object's AttachPreviewEditor, cleared by its ClosePreviewEditor; not owned.
  TPicTextSoundCompositeSlideShowObject* Object = nullptr;

  // The path's key of the caption's free rectangle.
  static constexpr std::int32_t kCaptionKey = 1;

  // Whether the caption key may be edited: only while the caption is placed freely.
  bool IsCaptionEditable() const;

  // With a prescaled picture its background is blended over the whole content.
  void PaintBackground(TVisualDesignView& view) override;
  // The picture at its place and the caption laid out for the content, as at time 0.
  void PaintContent(TVisualDesignView& view) override;
  // Lengthens the object to the time of the path's first key when it is shorter (change kind 2).
  bool SyncObjectDuration() override;
  // One key left: the object's position goes back to the default.
  void HandleSinglePoint() override;

 protected:
  // The caption key sits out the test while it may not be edited.
  std::int32_t HitTest(TVisualDesignView& view, std::int32_t x, std::int32_t y, TDoublePoint& localPos,
                       Ref<IGrip>& grip, std::uint8_t& kind) override;
  // The caption key's grips are shown only while it may be edited.
  void UpdateGrip(std::int32_t index, const Ref<IGrip>& grip) override;
};

}  // namespace ost
