// The layout-designer editors of the bitmap objects. TBaseBitmapPreviewEditor edits the position
// track of a bitmap object as rectangle keys. TBaseExtBitmapPreviewEditor edits both paths of an
// extended bitmap object: mode 0 the movement path (the picture shown at each selected key), mode 1
// the pan-zoom path over the whole picture, with the parts each key shows framed and the rest veiled.
//
// The first move of a drag records the object in its document's undo list (one step per drag,
// "Bearbeiten im Layout-Designer"), so that undoing it restores both tracks as they were.
//
// Threads: the main thread.
#pragma once

#include "editing/MovePanVisualDesignHelper.h"

namespace ost {

class TBaseBitmapSlideShowObject;
class TBaseExtBitmapSlideShowObject;
class TSlideShowObject;


class TBaseBitmapPreviewEditor : public TMoveRectVisualDesignHelper {
  OST_CLASS(TBaseBitmapPreviewEditor, TMoveRectVisualDesignHelper)

 public:
  // Set by the object's AttachPreviewEditor, cleared by its ClosePreviewEditor; not owned.
  TBaseBitmapSlideShowObject* Object = nullptr;

  // With a prescaled picture its background is blended over the whole content.
  void PaintBackground(TVisualDesignView& view) override;
  // Lengthens the object to the time of the path's last key.
  bool SyncObjectDuration() override;
  // One key left: the object's position goes back to the default.
  void HandleSinglePoint() override;
};

class TBaseExtBitmapPreviewEditor : public TMovePanVisualDesignHelper {
  OST_CLASS(TBaseExtBitmapPreviewEditor, TMovePanVisualDesignHelper)

 public:
  TBaseExtBitmapSlideShowObject* Object = nullptr;

  void PaintBackground(TVisualDesignView& view) override;
  // Into the content layer: in pan mode the whole picture, else the object at time 0, fully opaque.
  void PaintContent(TVisualDesignView& view) override;
  // In pan mode, the frame of the picture part each shown key displays.
  void PaintOverlay(TVisualDesignView& view, std::uint8_t layer) override;
  // In pan mode the prepared picture's size; without one the upright size the picture's file
  // information gives; without that, for a collage or a picture file, the size it takes when prepared
  // once for the view. In movement mode the base's answer.
  void GetContentSize(std::int32_t& width, std::int32_t& height) override;
  bool SyncObjectDuration() override;

 protected:
  // In movement mode a selected key shows the picture as it is at that key's time (the focused one
  // more opaque).
  void PaintPointContent(std::int32_t index, const Ref<IBitmap32>& bitmap, TPoint offset,
                         TVisualDesignView& view) override;
};

}  // namespace ost
