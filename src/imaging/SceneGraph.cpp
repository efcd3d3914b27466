/*
 * Implements the scene objects, the camera and the scene graph declared in the header. Each object
 * caches its world matrix: GetMatrix rebuilds it from the parent's world matrix and the object's
 * local matrix when the dirty flag is set. Every local transform calls Invalidate, which marks the
 * object and its scene-object descendants dirty. The camera keeps the inverse of its own matrix as
 * the view matrix and refreshes it through GetMatrix. Render walks the tree depth-first and draws
 * the visible objects through the camera, and the hit tests map a view point back into an object's
 * own coordinates through the inverse matrix.
 */
#include "imaging/SceneGraph.h"

#include <cmath>

#include "framework/TreeTools.h"
#include "imaging/Bitmap32Int.h"

namespace ost {

namespace {

// The scene object above Obj in the tree, or nil.
Ref<ISceneObject> ParentSceneObject(TCustomTreeItem& obj) {
  // When the parent item does not answer ISceneObject, nil is returned, so the object's local
  // matrix then serves as its world matrix.
  const Ref<ITreeItem> parent = GetParentItem(Ref<ITreeItem>(static_cast<ITreeItem*>(&obj)));
  return parent ? QueryAs<ISceneObject>(parent.get()) : nullptr;
}

// The bitmap behind a drawing target.
TBitmap32* TargetBitmap(IInterface* target) {
  if (!target) return nullptr;
  const Ref<IGetTBitmap32> get = QueryAs<IGetTBitmap32>(target);
  return get ? get->GetTBitmap32() : nullptr;
}

}  // namespace

// ---- TSceneObject

void TSceneObject::GetMatrix(ICamera* camera, TFloatMatrix& m) {
  // The parent's GetMatrix recomputes its own world matrix first when it is dirty, so one call can
  // clean the whole chain up to a root. No camera is passed to it, so the view matrix is applied
  // only once, here.
  if (dirty_) {
    dirty_ = false;
    if (const Ref<ISceneObject> parent = ParentSceneObject(*this)) {
      TFloatMatrix parentWorld;
      parent->GetMatrix(nullptr, parentWorld);
      world_ = Mult(parentWorld, local_);
    } else {
      world_ = local_;
    }
  }
  m = world_;
  if (camera) {
    TFloatMatrix view;
    camera->GetViewMatrix(view);
    m = Mult(view, m);
  }
}

void TSceneObject::Invalidate() {
  // Returning early relies on the descendants of a dirty object being dirty too. They start dirty,
  // and a child only becomes clean through GetMatrix, which cleans its ancestors first.
  if (dirty_) return;
  dirty_ = true;
  TCustomTreeItemList* children = ChildList();
  if (!children) return;
  const Ref<ITreeItemList> list(children);
  for (int i = 0; i < list->GetCount(); ++i)
    if (const Ref<ISceneObject> child = QueryAs<ISceneObject>(list->GetItem(i).get())) child->Invalidate();
}

bool TSceneObject::HitTest(TFloatPoint p) { return PointInFloatRect(GetBounds(), p); }

bool TSceneObject::HitTestOffset(TFloatPoint p, TFloatPoint& offset) {
  const TFloatRect b = GetBounds();
  // The offset is computed even when the point lies outside the bounds.
  offset = {p.X - (b.Left + b.Right) / 2, p.Y - (b.Top + b.Bottom) / 2};
  return PointInFloatRect(b, p);
}

void TSceneObject::Rotate(float cx, float cy, float alpha) {
  MatrixRotate(local_, cx, cy, alpha);
  Invalidate();
}

void TSceneObject::Scale(float sx, float sy) {
  MatrixScale(local_, sx, sy);
  Invalidate();
}

void TSceneObject::Skew(float fx, float fy) {
  MatrixSkew(local_, fx, fy);
  Invalidate();
}

void TSceneObject::Translate(float dx, float dy) {
  MatrixTranslate(local_, dx, dy);
  Invalidate();
}

void TSceneObject::ResetMatrix() {
  local_ = IdentityMatrix;
  Invalidate();
}

bool TSceneObject::IsVisible(bool checkParents) {
  // A hidden object answers false, and without CheckParents only the own flag counts. Otherwise
  // every ancestor item is checked by its own flag, and items that are not scene objects are
  // skipped.
  if (!visible_ || !checkParents) return visible_;
  Ref<ITreeItem> item(static_cast<ITreeItem*>(this));
  while ((item = GetParentItem(item)))
    if (const Ref<ISceneObject> parent = QueryAs<ISceneObject>(item.get()); parent && !parent->GetVisible())
      return false;
  return true;
}

// ---- TCamera

void TCamera::GetMatrix(ICamera* camera, TFloatMatrix& m) {
  TSceneObject::GetMatrix(camera, m);
  // view_ inverts whatever was produced, including a passed camera's view. UpdateView passes none,
  // so view_ inverts the camera's world matrix.
  GetInverseMatrix(m, view_);
}

void TCamera::UpdateView() {
  TFloatMatrix scratch;
  GetMatrix(nullptr, scratch);
}

void TCamera::GetViewMatrix(TFloatMatrix& m) {
  // dirty_ starts true, so the first call always fills view_. After that, view_ is recomputed only
  // after a transform has invalidated the camera.
  if (dirty_) UpdateView();
  m = view_;
}

// ---- polygons

void TSceneObject_PolygonBase::Draw(IInterface* target, ICamera* camera) {
  if (Points.empty()) return;
  TBitmap32* bitmap = TargetBitmap(target);
  if (!bitmap) return;
  TFloatMatrix m;
  GetMatrix(camera, m);
  TArrayOfFixedPoint transformed;
  TransformFixedPolygon(Points, transformed, m);
  DrawFill(transformed, *bitmap);
  DrawOutline(transformed, *bitmap);
}

void TSceneObject_PolygonBase::DrawFill(const TArrayOfFixedPoint& points, TBitmap32& target) {
  // Alpha sits in the top byte, so a colour such as 0x00FF0000 draws no fill.
  if ((FillColor >> 24) == 0) return;
  PolyPolygonXS(target, {points}, FillColor, pfAlternate, AntiAlias);
}

void TSceneObject_PolygonBase::DrawOutline(const TArrayOfFixedPoint& points, TBitmap32& target) {
  if ((LineColor >> 24) == 0) return;
  if (AntiAlias)
    PolylineXS(target, points, LineColor, Closed);
  else
    PolylineXSNotAntialiased(target, points, LineColor, Closed);
}

namespace {

TFixedPoint FixedOf(float x, float y) {
  // 16.16 fixed point: 1.5 becomes lround(98304.0) = 98304.
  return {static_cast<TFixed>(std::lround(static_cast<double>(x) * 65536)),
          static_cast<TFixed>(std::lround(static_cast<double>(y) * 65536))};
}

}  // namespace

void TSceneObject_Rectangle::SetBounds(const TFloatRect& r) {
  bounds_ = r;
  Points = {FixedOf(r.Left, r.Top), FixedOf(r.Right, r.Top), FixedOf(r.Right, r.Bottom), FixedOf(r.Left, r.Bottom)};
}

TSceneObject_Line::TSceneObject_Line() {
  FillColor = 0;
  Closed = false;
}

void TSceneObject_Line::SetBounds(const TFloatRect& r) {
  bounds_ = r;
  Points = {FixedOf(r.Left, r.Top), FixedOf(r.Right, r.Bottom)};
}

void TSceneObject_Line::SetStartPoint(TFloatPoint p) {
  TFloatRect r = bounds_;
  r.Left = p.X;
  r.Top = p.Y;
  SetBounds(r);
}

void TSceneObject_Line::SetEndPoint(TFloatPoint p) {
  TFloatRect r = bounds_;
  r.Right = p.X;
  r.Bottom = p.Y;
  SetBounds(r);
}

// ---- TSceneGraph

TSceneGraph::TSceneGraph() {
  scene_ = CreateScene();
  camera_ = CreateCamera();
}

Ref<ITree> TSceneGraph::CreateScene() { return Make<TScene>(); }
Ref<ICamera> TSceneGraph::CreateCamera() { return Make<TCamera>(); }

bool TSceneGraph::HitTestOffset(ISceneObject* obj, TFloatPoint p, TFloatPoint& offset) {
  offset = {};
  if (!obj) return false;
  TFloatMatrix m, inverse;
  // The matrix is view times world, so its inverse takes a view pixel into object coordinates. The
  // offset is zeroed above, so a nil object leaves it at (0, 0).
  obj->GetMatrix(camera_.get(), m);
  GetInverseMatrix(m, inverse);
  return obj->HitTestOffset(TransformFloatPoint(inverse, p), offset);
}

bool TSceneGraph::HitTest(ISceneObject* obj, TFloatPoint p) {
  TFloatPoint offset;
  return HitTestOffset(obj, p, offset);
}

void TSceneGraph::Render(IInterface* target) {
  Ref<ITreeItem> item = TTreeImplement::GetFirst(scene_);
  while (item) {
    bool intoChildren = true;
    if (const Ref<ISceneObject> obj = QueryAs<ISceneObject>(item.get())) {
      if (obj->GetVisible())
        obj->Draw(target, camera_.get());
      else
        intoChildren = false;
    }
    // Passing false skips the hidden object's subtree. Items that are not scene objects draw
    // nothing, but their children are still visited.
    item = TTreeImplement::GetNext(scene_, item, intoChildren);
  }
}

}  // namespace ost
