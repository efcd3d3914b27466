// Geometry shared by the layout designer's point editors: the rectangles of path keys with their size
// markers resolved, rotation in the overlay's screen convention, and the grips' shapes.
//
// Angles are degrees. The overlay shows a key rotated by minus its angle; RotateDegrees turns a
// vector as the view does (y grows downwards, so positive degrees turn clockwise on screen).
#pragma once

#include <string>
#include <vector>

#include "imaging/Bitmap32Int.h"
#include "imaging/TimeToValue.h"
#include "imaging/VectorMath.h"
#include "platform/Color32.h"
#include "platform/Geometry.h"

namespace ost {

using TRectPath = TTimeToValue<TTimeRect>;

TDoublePoint RotateDegrees(TDoublePoint v, double degrees);

// The key's rectangle (Left, Top, Right, Bottom) in relative units. Without Resolve, or for a key
// with a size of its own, the stored size; a negative width gives the point rectangle, unless
// Resolve: width -1 takes the size of the previous key's resolved rectangle, other negative widths
// that of the first key (the first key itself stays a point).
TDoubleRect GetKeyRect(const TRectPath& path, int index, bool resolve);
// GetKeyRect with Left and Right times ScaleX, Top and Bottom times ScaleY.
TDoubleRect GetScaledKeyRect(const TRectPath& path, int index, bool resolve, double scaleX, double scaleY);
// The stored size, or for a width marker the size of the resolved rectangle.
void GetEffectiveSize(const TRectPath& path, int index, double& width, double& height);
// A rectangle's corners rounded to whole pixels.
TRect RoundRect(const TDoubleRect& rect);

// Keys stay in the track's order; the track offers no deletion of single keys, so these rebuild it.
// Removes the keys whose Keep entry is False (Keep has one entry per key).
void RemovePathKeys(TRectPath& path, const std::vector<bool>& keep);

// The image of a point grip: "Smooth", "Edge" or "Hermite" by the key's edge type, with "Focused" or
// "Selected" appended for a selected point.
std::string GetPointGripImageName(std::uint8_t edgeType, bool selected, bool focused);
// The label of a point grip: the key's time in seconds with one decimal ("2.5 s"; halves away from 0).
std::string FormatPointTimeLabel(double milliseconds);
// The label of a rotation grip: empty for 0, else whole degrees ("-30°"), from a full turn on with
// the number of turns ("450° (1.3)").
std::string FormatAngleLabel(double degrees);

// A shape of the overlay: a rectangle in a frame placed at Origin (view pixels) and turned by
// Rotation degrees (RotateDegrees). Points hit on its border count.
struct TGripShape {
  TDoublePoint Origin;
  double Rotation = 0;
  TDoubleRect Bounds;

  TDoublePoint Centre() const { return {(Bounds.Left + Bounds.Right) / 2, (Bounds.Top + Bounds.Bottom) / 2}; }
  // The view position P in the frame.
  TDoublePoint ToLocal(TDoublePoint p) const;
  TDoublePoint ToView(TDoublePoint local) const;
  // True when P lies inside; Local is then P relative to the centre, in the frame.
  bool Hit(TDoublePoint p, TDoublePoint& local) const;
};

class IVisualDesignHelper;
struct TVisualDesignView;

// The size of the view a host gives Editor in a window of Width x Height: the pan-zoom view shows
// the whole content fitted into it (aspect kept, at least 1 x 1); every other view fills it.
TPoint FittedDesignViewSize(IVisualDesignHelper& editor, int width, int height);

// Paints a whole frame of Editor as a host shows it, with Margin pixels around the content so that
// grips on the content's edges show whole: the background and the content into Content (resized to
// Width x Height and cleared with Background first, the editor's view size), Content drawn into
// View.Bitmap (resized to the content and the margin around it, cleared with MarginColor) at
// (Margin, Margin), then the first overlay layer over the whole, then the second (drawn with no view
// bitmap, so what both layers would draw on the view's bitmap itself is drawn once). View is left
// with the content rectangle in the view; mouse positions go to the editor in content pixels.
void PaintDesignView(IVisualDesignHelper& editor, TVisualDesignView& view, const Ref<IBitmap32>& content,
                     std::int32_t width, std::int32_t height, std::int32_t margin, TColor32 background,
                     TColor32 marginColor);

}  // namespace ost
