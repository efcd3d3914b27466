// The bitmap object that moves and changes over its duration: a movement path (the position track
// with all its keys, relative to the area), a pan-zoom path (the visible part of the picture,
// relative to the picture) and a transparency curve; the geometry of one frame and the size the
// prepared bitmap needs so that no frame enlarges it.
//
// Frame positions are planned in sub-units of 1/10,000 pixel and snapped to 1/1,000 pixel, so slow
// movements stay smooth; an object whose paths have one key is snapped to whole pixels.
#pragma once

#include <cstdint>

#include "slideshow/BaseBitmapSlideShowObject.h"

namespace ost {

// Sub-units per pixel of the frame planning.
inline constexpr double kFrameSubUnits = 10000;

// One frame: where it goes in the area and which part of the bitmap it shows.
struct TFrameGeometry {
  TDoubleRect DestD;   // destination, offset by the area's origin
  TRect Dest;          // the same in whole pixels
  TDoubleRect KeyDest; // the movement key's rectangle before fitting, relative to the area
  TDoubleRect SourceD; // the part of the bitmap
  TRect Source;
  double Angle = 0;
};

// True when the track has at least two keys whose widths or heights differ.
template <class Track>
bool PathChangesSize(const Track& path) {
  for (int i = 1; i < path.GetKeyCount(); ++i) {
    if (path.GetKey(i)->GetWidth() != path.GetKey(0)->GetWidth()) return true;
    if (path.GetKey(i)->GetHeight() != path.GetKey(0)->GetHeight()) return true;
  }
  return false;
}

class TBaseExtBitmapSlideShowObject : public TBaseBitmapSlideShowObject {
  OST_CLASS(TBaseExtBitmapSlideShowObject, TBaseBitmapSlideShowObject)

 public:
  TBaseExtBitmapSlideShowObject();
  ~TBaseExtBitmapSlideShowObject() override;

  TPositionTrack& GetMotionPath() { return PositionTrack(); }
  TPanZoomPath& GetPanZoomPath() { return *panZoomPath_; }
  void ClearMotionPath() { PositionTrack().DeleteAllKeys(); }
  void ClearPanZoomPath() { panZoomPath_->DeleteAllKeys(); }
  // One key showing the whole picture.
  void ResetPanZoomPath();

  // The master alpha over time; nullptr until created.
  TTransparencyCurve* GetTransparencyCurve() { return transparency_.get(); }
  TTransparencyCurve* CreateTransparencyCurve();
  void FreeTransparencyCurve() { transparency_.reset(); }
  // The curve's alpha at Time, limited to 0..255; 255 without a curve.
  std::uint8_t GetAlphaAt(std::int32_t time);

  // False when either path has more than one key or the movement path turns.
  bool IsPositionStatic() override;
  // False when the pan-zoom path moves, the movement path changes size or turns.
  bool IsStaticImage();

  // The frame at Time for Area and a Width x Height bitmap (see the header's opening block).
  TFrameGeometry CalcFrameGeometry(double time, const TRect& area, std::int32_t width, std::int32_t height,
                                   bool allowFit, bool clipToBitmap, bool usePanZoom);
  // The shift of the fitted picture inside its key's rectangle toward the alignment's side; none for
  // alignments above 8.
  TDoublePoint GetAlignmentOffset(const TFrameGeometry& frame);
  // The pixel size the prepared bitmap needs so that no frame of the animation enlarges a Width x
  // Height picture, and the part of it that is ever shown.
  void CalcRequiredSize(const TRect& area, std::int32_t width, std::int32_t height, std::int32_t& requiredWidth,
                        std::int32_t& requiredHeight, TRect& sourcePart);

  void AssignSettings(TSlideShowObject* source) override;

 private:
  // Larger of the width and height magnification of the frame at Time.
  double Magnification(double time, const TRect& area, std::int32_t width, std::int32_t height);
  void LimitSize(std::int32_t width, std::int32_t height, std::int32_t& requiredWidth, std::int32_t& requiredHeight);

  TOwned<TPanZoomPath> panZoomPath_;
  TOwned<TTransparencyCurve> transparency_;
};

}  // namespace ost
