// The grips of the layout designer as scene objects: each editor item hangs its grips under one
// transformation node (placed at the key and turned as the key is shown) and the editors draw them by
// rendering the scene. Four kinds draw themselves in their own way: the point grip with its edge-type
// image and time label, the dashed frame of a key's rectangle, the square size grip and the rotation
// grip with its angle label. Their bounds are the shapes the editors hit-test.
//
// Images come from the image service by name, loaded once from the program's PNG resources when the
// service lacks them; without the service no image is drawn.
//
// Threads: main thread only.
#pragma once

#include <string>

#include "editing/VisualDesignTools.h"
#include "imaging/Bitmap32Int.h"
#include "imaging/SceneGraph.h"

namespace ost {

class IMovePointState : public IInterface {
  OST_INTERFACE(IInterface, "{96A03D03-18EA-4FDB-A5C0-EE4652BD8088}")
  virtual void SetSelected(bool value) = 0;
  virtual void SetFocused(bool value) = 0;
};

// The image of Name from the image service (loaded from the resource of that name on first use); nil
// when neither has it.
Ref<IBitmap32> GetGripImage(const std::string& name);
// Arial 8 in white over a black shadow one pixel right of and below (X, Y).
void PaintGripLabel(const Ref<IBitmap32>& bitmap, std::int32_t x, std::int32_t y, const std::string& text);

// A key's point: its edge-type image, and its time beside it. Drawn only while the path has more than
// one key.
class TSceneObject_MovePoint : public Implements<TSceneObject_Rect, IMovePointState> {
  OST_CLASS(TSceneObject_MovePoint, TSceneObject_Rect)

 public:
  void Draw(IInterface* target, ICamera* camera) override;
  void SetSelected(bool value) override { Selected = value; }
  void SetFocused(bool value) override { Focused = value; }

  const TTimeRect* Point = nullptr;  // not owned
  const TRectPath* Path = nullptr;   // not owned
  bool Selected = false;
  bool Focused = false;
  bool ShowTime = true;
};

// A key's turned rectangle: its outline, then a white and black dashed frame over it.
class TSceneObject_BoundsRect : public TSceneObject_Rectangle {
  OST_CLASS(TSceneObject_BoundsRect, TSceneObject_Rectangle)

 public:
  TSceneObject_BoundsRect() { LineColor = 0; }
  // Also draws on an IBitmap32 target; the stipple needs it.
  void Draw(IInterface* target, ICamera* camera) override;
};

// A white square with a black outline.
class TSceneObject_SizeGrip : public TSceneObject_Rectangle {
  OST_CLASS(TSceneObject_SizeGrip, TSceneObject_Rectangle)

 public:
  TSceneObject_SizeGrip() {
    LineColor = 0xFF000000;
    FillColor = 0xFFFFFFFF;
  }
};

// The rotation image centred on the grip, with the key's angle beside it.
class TSceneObject_RotationPoint : public TSceneObject_Rect {
  OST_CLASS(TSceneObject_RotationPoint, TSceneObject_Rect)

 public:
  void Draw(IInterface* target, ICamera* camera) override;

  const TTimeRect* Point = nullptr;  // not owned
};

// The centre of Obj's bounds through its matrix and the camera, rounded to a pixel.
TPoint SceneObjectPixel(TSceneObject& obj, ICamera* camera);

}  // namespace ost
