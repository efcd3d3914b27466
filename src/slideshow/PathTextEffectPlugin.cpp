/*
 * Turns each shape's point list into a timed key track and keeps a process-wide list of the shape
 * classes. CreatePath asks the virtual ShapePoints and KeyCount for the shape, numbers the points
 * from key 1 and spreads the times evenly over one second by the key count. It then appends the
 * block's own position as the final key. Registration adds each class to the list once, and
 * unregistration empties it.
 */
#include "slideshow/PathTextEffectPlugin.h"

#include <algorithm>

namespace ost {

namespace {

// Function-local static, created on first use, shared by registration and PathShapeClasses.
std::vector<TClass>& Registered() {
  static std::vector<TClass> classes;
  return classes;
}

}  // namespace

TOwned<TTextEffectPath> TPathTextEffectPlugin::CreatePath(std::int32_t w, std::int32_t h, std::int32_t x,
                                                          std::int32_t y) {
  TOwned<TTextEffectPath> path = MakeOwned<TTextEffectPath>();
  const std::vector<TPoint> points = ShapePoints(w, h);
  // At least two keys keep n - 1 above zero; a shape with no points gets a single key at 1000 ms.
  const std::int32_t n = std::max<std::int32_t>(KeyCount(w, h), 2);
  auto add = [&](std::int32_t k, double px, double py) {
    TTimeVector2Df* key = path->AddKey();
    // With 7 keys, key 2 lies at round(1000 / 6) = 167 ms and key 7 at 1000 ms.
    key->SetTime(static_cast<double>(Round(1000.0 / (n - 1) * (k - 1))));
    key->SetX(px - x);
    key->SetY(py - y);
    key->SetEdgeType(2);
  };
  std::int32_t k = 1;
  for (const TPoint& p : points) add(k++, p.X, p.Y);
  add(n, x, y);
  return path;
}

std::vector<TPoint> TXPathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  // Integer sixths: for 600 x 300, w6 is 100 and h6 is 50.
  const std::int32_t w6 = w / 6, h6 = h / 6;
  return {{-w6, -h6}, {w6, h6}, {w - w6, h - h6}, {w - w6, h6}, {w6, h - h6}, {w6, h6}};
}

std::vector<TPoint> TTrianglePathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  const std::int32_t w6 = w / 6, h6 = h / 6;
  return {{w / 2, -(h / 2)}, {w / 2, h6}, {w - w6, h - h6}, {w6, h - h6}, {w / 2, h6}};
}

std::vector<TPoint> TSchleifePathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  const std::int32_t w6 = w / 6, h6 = h / 6;
  return {{-w6, -h6},          {w6, h6},         {w / 2, h / 2},         {w - w6, h / 4}, {w - w6, h - h / 4},
          {w6, h / 4},         {w6, h - h / 4},  {w - w6, h / 4},        {w - w6, h - h / 4}};
}

std::vector<TPoint> TBorderPathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  const std::int32_t w6 = w / 6, h6 = h / 6;
  return {{w6, -h6}, {w6, h6}, {w6, h - h6}, {w - w6, h - h6}, {w - w6, h6}, {w6, h6}};
}

std::vector<TPoint> TWavePathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  // Starts a full width left of the target.
  return {{-w, h / 8}, {0, h / 8}, {w / 4, h - h / 4}, {w / 2, h / 2}, {w - w / 4, h - h / 4}, {w, h / 4}};
}

std::vector<TPoint> TSpiralPathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  std::vector<TPoint> points;
  // Seven rounds of four points (left, top, right and bottom middle) from n = 10 down to 4, each
  // round closer to the centre: for w = 600 the left point moves from 60 to 150.
  for (std::int32_t n = 10; n >= 4; --n) {
    points.push_back({w / n, h / 2});
    points.push_back({w / 2, h / n});
    points.push_back({w - w / n, h / 2});
    points.push_back({w / 2, h - h / n});
  }
  return points;
}

std::vector<TPoint> TWildSchleifeLeftPathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  const std::int32_t w6 = w / 6, h6 = h / 6;
  return {{2 * w, 2 * h},       {w, h},           {w / 2 - w6, 2 * h6}, {w / 2, h6},
          {h6 + w / 2, 2 * h6}, {2 * w6, h - h6}, {w6, h - 2 * h6},     {w - w6, h / 2}};
}

std::vector<TPoint> TWildSchleifeRightPathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  const std::int32_t w6 = w / 6, h6 = h / 6;
  return {{-2 * w, 2 * h},      {0, h},               {w6 + w / 2, 2 * h6}, {w / 2, h6},
          {w / 2 - w6, 2 * h6}, {w - 2 * w6, h - h6}, {w - w6, h - 2 * h6}, {w6, h / 2}};
}

std::vector<TPoint> TLittleSpiralPathTextEffectPlugin::ShapePoints(std::int32_t w, std::int32_t h) {
  const std::int32_t w6 = w / 6, h6 = h / 6;
  return {{0, h}, {w6, h / 2}, {w / 2, h6}, {w - w6, h / 2}, {w / 2, h - h6}};
}

const std::vector<TClass>& PathShapeClasses() { return Registered(); }

void RegisterPathShapeClasses() {
  std::vector<TClass>& classes = Registered();
  for (TClass cls :
       {TXPathTextEffectPlugin::StaticClass(), TTrianglePathTextEffectPlugin::StaticClass(),
        TSchleifePathTextEffectPlugin::StaticClass(), TBorderPathTextEffectPlugin::StaticClass(),
        TWavePathTextEffectPlugin::StaticClass(), TSpiralPathTextEffectPlugin::StaticClass(),
        TLittleSpiralPathTextEffectPlugin::StaticClass(), TWildSchleifeLeftPathTextEffectPlugin::StaticClass(),
        TWildSchleifeRightPathTextEffectPlugin::StaticClass()}) {
    // Classes already listed are skipped, so a second call registers nothing twice.
    if (std::find(classes.begin(), classes.end(), cls) != classes.end()) continue;
    classes.push_back(cls);
    RegisterClass(cls);
  }
}

void UnregisterPathShapeClasses() {
  // Clearing after unregistering lets a later RegisterPathShapeClasses register all of them again.
  for (TClass cls : Registered()) UnRegisterClass(cls);
  Registered().clear();
}

}  // namespace ost
