// The path shapes a zoom effect's characters fly in along (move kind 12): each builds a 2-D key
// track in pixels of a W x H target whose last key is the text block's own position (X, Y); every
// key is then shifted by (-X, -Y), so the path ends at (0, 0). Key k of N (1-based) lies at
// round(1000 / (N - 1) * (k - 1)) ms.
//
// Threads: the shapes keep no state.
#pragma once

#include <string>
#include <vector>

#include "framework/Plugins.h"
#include "slideshow/VectorTextEffect.h"

namespace ost {

class TPathTextEffectPlugin : public TPlugin {
  OST_CLASS(TPathTextEffectPlugin, TPlugin)

 public:
  static std::string GetCaption() { return "TPathTextEffectPlugin"; }
  // A new path for the block at (X, Y) in Width x Height; the caller owns it.
  TOwned<TTextEffectPath> CreatePath(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y);

 protected:
  // The keys before the last one, in pixels of the target.
  virtual std::vector<TPoint> ShapePoints(std::int32_t, std::int32_t) { return {}; }
  // The number of keys the path has, the last included (one more than the points for most shapes).
  virtual std::int32_t KeyCount(std::int32_t width, std::int32_t height) {
    return static_cast<std::int32_t>(ShapePoints(width, height).size()) + 1;
  }
};

#define OST_PATH_SHAPE(Name, Caption)                                             \
  class Name : public TPathTextEffectPlugin {                                     \
    OST_CLASS(Name, TPathTextEffectPlugin)                                        \
   public:                                                                        \
    static std::string GetCaption() { return Caption; }                           \
   protected:                                                                     \
    std::vector<TPoint> ShapePoints(std::int32_t w, std::int32_t h) override;     \
  };

OST_PATH_SHAPE(TXPathTextEffectPlugin, "X")
OST_PATH_SHAPE(TTrianglePathTextEffectPlugin, "Dreieck")
OST_PATH_SHAPE(TSchleifePathTextEffectPlugin, "Schleife")
OST_PATH_SHAPE(TBorderPathTextEffectPlugin, "Rahmen")
OST_PATH_SHAPE(TWavePathTextEffectPlugin, "Welle")
OST_PATH_SHAPE(TLittleSpiralPathTextEffectPlugin, "Kleine Spirale")
// Enters from the right.
OST_PATH_SHAPE(TWildSchleifeLeftPathTextEffectPlugin, "Wilde Schleife (rechts)")
// Enters from the left.
OST_PATH_SHAPE(TWildSchleifeRightPathTextEffectPlugin, "Wilde Schleife (links)")

#undef OST_PATH_SHAPE

// Thirty keys: 28 spiral points, then the last as key 30 (key 29 is left out).
class TSpiralPathTextEffectPlugin : public TPathTextEffectPlugin {
  OST_CLASS(TSpiralPathTextEffectPlugin, TPathTextEffectPlugin)
 public:
  static std::string GetCaption() { return "Spirale"; }

 protected:
  std::vector<TPoint> ShapePoints(std::int32_t w, std::int32_t h) override;
  std::int32_t KeyCount(std::int32_t, std::int32_t) override { return 30; }
};

// The registered shapes in registration order.
const std::vector<TClass>& PathShapeClasses();
void RegisterPathShapeClasses();
void UnregisterPathShapeClasses();

}  // namespace ost
