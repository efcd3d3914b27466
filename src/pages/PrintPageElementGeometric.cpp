/*
 * Streams the shape settings and draws the ellipse and rectangle elements. Each Save and Load
 * first runs its base class and then adds its own sub-chunk, so the ellipse's stream is the
 * geometric sub-chunk followed by the Circle sub-chunk, and reading must keep that order. Render
 * maps the element's bounds to pixels, adjusts them (a centred square for a circle, at least one
 * pixel for a rectangle), draws by the bits of Style and answers the rectangle drawn.
 */
#include "pages/PrintPageElementGeometric.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "imaging/Bitmap32Tools.h"
#include "imaging/RectTools.h"
#include "persistence/PluginStreaming.h"

namespace ost {

// ---- settings

bool TPrintPageElementGeometricProperties::SaveToZirpStream(TZirpStream& stream) {
  // The && stops at a failed base write, so no sub-chunk follows it; the field order here must
  // match LoadFromZirpStream exactly.
  return TVisiblePageElementProperties::SaveToZirpStream(stream) && WriteSettingsSubChunk(stream, [&] {
    stream.WriteByte(Style);
    stream.WriteCardinal(LineColor);
    stream.WriteCardinal(FillColor);
    stream.WriteInteger(LineWidth);
  });
}

bool TPrintPageElementGeometricProperties::LoadFromZirpStream(TZirpStream& stream) {
  return TVisiblePageElementProperties::LoadFromZirpStream(stream) && ReadSettingsSubChunk(stream, [&] {
    // Reads the fields in the order SaveToZirpStream writes them.
    Style = stream.ReadByte();
    LineColor = stream.ReadCardinal();
    FillColor = stream.ReadCardinal();
    LineWidth = stream.ReadInteger();
  });
}

bool TPrintPageElementEllipseProperties::SaveToZirpStream(TZirpStream& stream) {
  // The Circle sub-chunk comes after the geometric one, and Load reads them in the same order.
  return TPrintPageElementGeometricProperties::SaveToZirpStream(stream) &&
         WriteSettingsSubChunk(stream, [&] { stream.WriteBoolean(Circle); });
}

bool TPrintPageElementEllipseProperties::LoadFromZirpStream(TZirpStream& stream) {
  return TPrintPageElementGeometricProperties::LoadFromZirpStream(stream) &&
         ReadSettingsSubChunk(stream, [&] { Circle = stream.ReadBoolean(); });
}

// ---- shapes

bool TPrintPageElementEllipse::Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) {
  const TPrintPageElementEllipseProperties& s = EllipseSettings();
  // Style 0 draws nothing and leaves DrawnRect as it was, yet still answers true.
  if (s.Style == 0) return true;
  TRect r = MapBounds(pageRect);
  // Width and height are taken in 64 bits, so the difference of far-apart 32-bit edges cannot
  // overflow; they may be negative when the edges are reversed, hence the abs below.
  const std::int64_t w = static_cast<std::int64_t>(r.Right) - r.Left;
  const std::int64_t h = static_cast<std::int64_t>(r.Bottom) - r.Top;
  // An oversized ellipse is skipped without drawing and leaves DrawnRect untouched.
  if (std::abs(w) > kMaxEllipseSide || std::abs(h) > kMaxEllipseSide) return true;
  if (s.Circle) {
    // The square takes the smaller side and is centred: for (10, 20, 110, 60), w 100 and h 40 give
    // side 40, left 10 + 30 = 40, top 20, so r becomes (40, 20, 80, 60).
    const std::int64_t side = std::min(w, h);
    const std::int64_t left = r.Left + (w - side) / 2, top = r.Top + (h - side) / 2;
    r = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(left + side),
         static_cast<std::int32_t>(top + side)};
  }
  // Without the outline flag the edge is drawn in the fill colour.
  const TColor32 outline = (s.Style & kShapeOutlined) ? s.LineColor : s.FillColor;
  DrawEllipseOnBitmap32(target, r, true, (s.Style & kShapeFilled) != 0, s.FillColor, outline);
  drawnRect = r;
  return true;
}

bool TPrintPageElementRect::Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) {
  const TPrintPageElementGeometricProperties& s = ShapeSettings();
  TRect r = NormalizeRectCorners(MapBounds(pageRect));
  // At least one pixel wide and high (an edge at the end of the number range stays where it is).
  if (r.Right <= r.Left && r.Left < INT32_MAX) r.Right = r.Left + 1;
  // Example: Top 50 and Bottom 50 give Bottom 51.
  if (r.Bottom <= r.Top && r.Top < INT32_MAX) r.Bottom = r.Top + 1;
  // The fill goes first so that the frame lies over it.
  if (s.Style & kShapeFilled) target->FillRectTS(r, s.FillColor);
  if (s.Style & kShapeOutlined) target->FrameRectTS(r, s.LineColor);
  drawnRect = r;
  return true;
}

}  // namespace ost
