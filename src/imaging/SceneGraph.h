// A small retained scene of vector objects drawn over a bitmap: the grips, outlines and labels the
// layout designer shows over a preview. Every object has its own float matrix relative to its parent;
// objects form a tree (the scene), so an invisible transformation node moves and turns everything
// below it; a camera maps the scene to the view. The scene graph draws every visible object into a
// bitmap and hit-tests a view point against one object in that object's own coordinates.
//
// The scene objects are tree items; ISceneObject is reached from an item by a query (it does not
// extend ITreeItem, so an item is never two tree items at once). World matrices are cached and
// recomputed after a change of the object's or an ancestor's matrix.
//
// Threads: main thread only.
#pragma once

#include <vector>

#include "framework/CustomTree.h"
#include "imaging/Geometry2D.h"

namespace ost {

class ICamera;

class ISceneObject : public IInterface {
  OST_INTERFACE(IInterface, "{BF5C25B6-BA7E-40D7-904E-1F7A9CFCBE23}")
  // The world matrix, followed by the camera's view matrix when Camera is given.
  virtual void GetMatrix(ICamera* camera, TFloatMatrix& m) = 0;
  // Marks the cached world matrices of the object and everything below it stale.
  virtual void Invalidate() = 0;
  // In object coordinates: inside the bounds, right and bottom edges excluded.
  virtual bool HitTest(TFloatPoint p) = 0;
  // As HitTest; Offset is P minus the centre of the bounds.
  virtual bool HitTestOffset(TFloatPoint p, TFloatPoint& offset) = 0;
  virtual bool HitTestXY(float x, float y) = 0;
  // Each applies after the object's current matrix. Rotate turns by Alpha degrees about (Cx, Cy).
  virtual void Rotate(float cx, float cy, float alpha) = 0;
  virtual void Scale(float sx, float sy) = 0;
  virtual void Skew(float fx, float fy) = 0;
  virtual void Translate(float dx, float dy) = 0;
  virtual void ResetMatrix() = 0;
  // Draws into Target (an IBitmap32 or anything answering IGetTBitmap32).
  virtual void Draw(IInterface* target, ICamera* camera) = 0;
  // The own flag; with CheckParents also False when an ancestor scene object is hidden.
  virtual bool IsVisible(bool checkParents) = 0;
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool value) = 0;
};

class ICamera : public IInterface {
  OST_INTERFACE(IInterface, "{82BF562F-C546-484C-A5B2-4393FC5B6411}")
  virtual void UpdateView() = 0;
  // The inverse of the camera's own matrix: moving the camera right moves the drawing left.
  virtual void GetViewMatrix(TFloatMatrix& m) = 0;
  virtual void Rotate(float cx, float cy, float alpha) = 0;
  virtual void Scale(float sx, float sy) = 0;
  virtual void Skew(float fx, float fy) = 0;
  virtual void Translate(float dx, float dy) = 0;
  virtual void ResetMatrix() = 0;
};

class TSceneObject : public Implements<TCustomTreeItem, ISceneObject> {
  OST_CLASS(TSceneObject, TCustomTreeItem)

 public:
  void GetMatrix(ICamera* camera, TFloatMatrix& m) override;
  void Invalidate() override;
  bool HitTest(TFloatPoint p) override;
  bool HitTestOffset(TFloatPoint p, TFloatPoint& offset) override;
  bool HitTestXY(float x, float y) override { return HitTest({x, y}); }
  void Rotate(float cx, float cy, float alpha) override;
  void Scale(float sx, float sy) override;
  void Skew(float fx, float fy) override;
  void Translate(float dx, float dy) override;
  void ResetMatrix() override;
  bool IsVisible(bool checkParents) override;
  bool GetVisible() override { return visible_; }
  void SetVisible(bool value) override { visible_ = value; }

  virtual TFloatRect GetBounds() = 0;
  const TFloatMatrix& LocalMatrix() const { return local_; }
  bool IsDirty() const { return dirty_; }

 protected:
  TFloatMatrix local_ = IdentityMatrix;
  TFloatMatrix world_ = IdentityMatrix;
  bool dirty_ = true;
  bool visible_ = true;
};

// Draws nothing and has empty bounds.
class TSceneObject_Invisible : public TSceneObject {
  OST_CLASS(TSceneObject_Invisible, TSceneObject)

 public:
  void Draw(IInterface* /*target*/, ICamera* /*camera*/) override {}
  TFloatRect GetBounds() override { return {}; }
};

// A grouping node: its matrix applies to its children.
class TSceneObject_Transformation : public TSceneObject_Invisible {
  OST_CLASS(TSceneObject_Transformation, TSceneObject_Invisible)
};

class TCamera : public Implements<TSceneObject_Invisible, ICamera> {
  OST_CLASS(TCamera, TSceneObject_Invisible)

 public:
  // Also keeps the inverse of the result as the view matrix.
  void GetMatrix(ICamera* camera, TFloatMatrix& m) override;
  void UpdateView() override;
  void GetViewMatrix(TFloatMatrix& m) override;
  void Rotate(float cx, float cy, float alpha) override { TSceneObject::Rotate(cx, cy, alpha); }
  void Scale(float sx, float sy) override { TSceneObject::Scale(sx, sy); }
  void Skew(float fx, float fy) override { TSceneObject::Skew(fx, fy); }
  void Translate(float dx, float dy) override { TSceneObject::Translate(dx, dy); }
  void ResetMatrix() override { TSceneObject::ResetMatrix(); }

 private:
  TFloatMatrix view_ = IdentityMatrix;
};

class TSceneObject_Rect : public TSceneObject {
  OST_CLASS(TSceneObject_Rect, TSceneObject)

 public:
  void Draw(IInterface* /*target*/, ICamera* /*camera*/) override {}
  TFloatRect GetBounds() override { return bounds_; }
  virtual void SetBounds(const TFloatRect& r) { bounds_ = r; }

 protected:
  TFloatRect bounds_{};
};

// A polygon in 16.16 fixed point, filled (even-odd) and outlined in its colours; a colour with alpha 0
// is not drawn.
class TSceneObject_PolygonBase : public TSceneObject_Rect {
  OST_CLASS(TSceneObject_PolygonBase, TSceneObject_Rect)

 public:
  void Draw(IInterface* target, ICamera* camera) override;

  TArrayOfFixedPoint Points;
  TColor32 LineColor = 0xFFFFFFFF;
  TColor32 FillColor = 0;
  bool AntiAlias = false;
  bool Closed = true;

 protected:
  virtual void DrawOutline(const TArrayOfFixedPoint& points, TBitmap32& target);
  virtual void DrawFill(const TArrayOfFixedPoint& points, TBitmap32& target);
};

// The four corners of its bounds.
class TSceneObject_Rectangle : public TSceneObject_PolygonBase {
  OST_CLASS(TSceneObject_Rectangle, TSceneObject_PolygonBase)

 public:
  void SetBounds(const TFloatRect& r) override;
};

// From the bounds' top-left to their bottom-right, not closed and not filled.
class TSceneObject_Line : public TSceneObject_PolygonBase {
  OST_CLASS(TSceneObject_Line, TSceneObject_PolygonBase)

 public:
  TSceneObject_Line();
  void SetBounds(const TFloatRect& r) override;
  void SetStartPoint(TFloatPoint p);
  void SetEndPoint(TFloatPoint p);
};

// The tree holding the scene objects; it owns them, and an object's children go with it.
class TScene : public TInterfacedTree {
  OST_CLASS(TScene, TInterfacedTree)
};

class ISceneGraph : public IInterface {
  OST_INTERFACE(IInterface, "{5B0FED9A-DB0D-4A01-91CD-45AFC65BD7FE}")
  virtual Ref<ITree> GetScene() = 0;
  virtual Ref<ICamera> GetCamera() = 0;
  virtual void SetCamera(const Ref<ICamera>& camera) = 0;
  // View pixels are taken into the object's coordinates through its matrix and the camera.
  virtual bool HitTest(ISceneObject* obj, TFloatPoint p) = 0;
  virtual bool HitTestXY(ISceneObject* obj, float x, float y) = 0;
  virtual bool HitTestOffset(ISceneObject* obj, TFloatPoint p, TFloatPoint& offset) = 0;
  // Draws every visible object depth-first; a hidden object's whole subtree is skipped.
  virtual void Render(IInterface* target) = 0;
};

class TSceneGraph : public Implements<TInterfacedObject, ISceneGraph> {
  OST_CLASS(TSceneGraph, TInterfacedObject)

 public:
  TSceneGraph();

  Ref<ITree> GetScene() override { return scene_; }
  Ref<ICamera> GetCamera() override { return camera_; }
  void SetCamera(const Ref<ICamera>& camera) override { camera_ = camera; }
  bool HitTest(ISceneObject* obj, TFloatPoint p) override;
  bool HitTestXY(ISceneObject* obj, float x, float y) override { return HitTest(obj, {x, y}); }
  bool HitTestOffset(ISceneObject* obj, TFloatPoint p, TFloatPoint& offset) override;
  void Render(IInterface* target) override;

 protected:
  virtual Ref<ITree> CreateScene();
  virtual Ref<ICamera> CreateCamera();

 private:
  Ref<ITree> scene_;
  Ref<ICamera> camera_;
};

// Adds Obj to Parent's children (Parent nil: the scene's roots) and answers it.
template <class T>
Ref<T> AddSceneObject(const Ref<ISceneGraph>& graph, ISceneObject* parent, Ref<T> obj) {
  Ref<ITreeItemList> list;
  if (parent)
    list = QueryAs<ITreeItem>(parent)->GetChildren();
  else
    list = graph->GetScene()->GetItems();
  list->Add(QueryAs<ITreeItem>(obj.get()));
  return obj;
}

}  // namespace ost
