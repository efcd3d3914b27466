/*
 * Fills polygon contours with antialiasing by scan conversion. Contours become edges stored top to
 * bottom with a winding sign, then each pixel row is sampled along 16 sub-scanlines. Along each
 * sub-scanline, spans between sorted crossings that the fill rule marks inside add exact
 * horizontal coverage, and each pixel's coverage scales the colour's alpha before it is blended.
 * Polylines are chains of the bitmap's own line calls. Float and fixed-point entry points differ
 * only in how coordinates become doubles.
 */
#include "imaging/bitmap/Polygons.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ost {

namespace {

// Coverage is counted in sub-scanlines, so a fully covered pixel collects 16.
constexpr int kSubScanlines = 16;

// BuildEdges keeps Y0 < Y1 by swapping the end points; Winding keeps the original direction.
struct TEdge {
  double X0, Y0, X1, Y1;  // Y0 < Y1
  int Winding;            // +1 downwards, -1 upwards
};

struct TCrossing {
  double X;
  int Winding;
  bool operator<(const TCrossing& other) const { return X < other.X; }
};

void Rasterize(TBitmap32& bitmap, const std::vector<TEdge>& edgesIn, TColor32 color, TPolyFillMode mode) {
  if (bitmap.Empty() || edgesIn.empty() || (color >> 24) == 0) return;
  const TRect clip = bitmap.ClipRect();
  if (clip.IsEmpty()) return;
  std::vector<TEdge> edges = edgesIn;
  // With edges sorted by Y0, each row only has to pull edges forward through the `next` cursor.
  std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.Y0 < b.Y0; });
  double minY = edges.front().Y0, maxY = minY;
  double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
  for (const auto& e : edges) {
    maxY = std::max(maxY, e.Y1);
    minX = std::min({minX, e.X0, e.X1});
    maxX = std::max({maxX, e.X0, e.X1});
  }
  // Coordinates far outside are cut to the clip rectangle before they become integers.
  auto limit = [](double v, int lo, int hi) { return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi))); };
  int top = limit(std::floor(minY), clip.Top, clip.Bottom);
  int bottom = limit(std::ceil(maxY), clip.Top, clip.Bottom);
  int left = limit(std::floor(minX), clip.Left, clip.Right);
  int right = limit(std::ceil(maxX) + 1, clip.Left, clip.Right);
  if (top >= bottom || left >= right) return;

  int width = right - left;
  // Partial coverage per pixel and a difference array for runs of fully covered pixels, both in
  // units of sub-scanlines.
  std::vector<double> partial(static_cast<std::size_t>(width) + 2);
  std::vector<double> runs(static_cast<std::size_t>(width) + 2);
  std::vector<const TEdge*> active;
  std::vector<TCrossing> crossings;
  std::size_t next = 0;
  TColor32 alpha = color >> 24;
  TCombineMode combine = bitmap.CombineMode();
  bool touched = false;

  // Adds the coverage of [xa, xb) along one sub-scanline. With left 0, xa 1.25 and xb 3.5:
  // partial[1] gets 0.75, pixel 2 gets a full run, partial[3] gets 0.5.
  auto addSpan = [&](double xa, double xb) {
    xa = std::clamp(xa, static_cast<double>(left), static_cast<double>(right));
    xb = std::clamp(xb, static_cast<double>(left), static_cast<double>(right));
    if (xb <= xa) return;
    double fa = xa - left, fb = xb - left;
    auto ia = static_cast<int>(std::floor(fa)), ib = static_cast<int>(std::floor(fb));
    if (ia == ib) {
      partial[static_cast<std::size_t>(ia)] += fb - fa;
      return;
    }
    partial[static_cast<std::size_t>(ia)] += (ia + 1) - fa;
    runs[static_cast<std::size_t>(ia) + 1] += 1;
    runs[static_cast<std::size_t>(ib)] -= 1;
    partial[static_cast<std::size_t>(ib)] += fb - ib;
  };

  for (int y = top; y < bottom; ++y) {
    std::fill(partial.begin(), partial.end(), 0.0);
    std::fill(runs.begin(), runs.end(), 0.0);
    double rowBottom = y + 1.0;
    while (next < edges.size() && edges[next].Y0 < rowBottom) active.push_back(&edges[next++]);
    // Drops edges ending at or above this row's top; edges added earlier stay until then.
    std::erase_if(active, [y](const TEdge* e) { return e->Y1 <= y; });
    // The buffers were already cleared, so a row without edges needs no pixel pass.
    if (active.empty()) continue;
    for (int s = 0; s < kSubScanlines; ++s) {
      // Sub-scanline centres, e.g. s = 0 samples y + 0.03125.
      double sy = y + (s + 0.5) / kSubScanlines;
      crossings.clear();
      for (const TEdge* e : active) {
        // Half-open [Y0, Y1), so a vertex shared by two edges crosses each sub-scanline once.
        if (sy < e->Y0 || sy >= e->Y1) continue;
        double t = (sy - e->Y0) / (e->Y1 - e->Y0);
        crossings.push_back({e->X0 + t * (e->X1 - e->X0), e->Winding});
      }
      if (crossings.size() < 2) continue;
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      // The span after crossing i is inside once that crossing's winding is added; two nested
      // contours of the same direction reach 2, outside for even-odd and inside for non-zero.
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].Winding;
        bool inside = mode == pfAlternate ? (winding & 1) != 0 : winding != 0;
        if (inside) addSpan(crossings[i].X, crossings[i + 1].X);
      }
    }
    TColor32* row = bitmap.ScanLine(y) + left;
    double run = 0;
    for (int x = 0; x < width; ++x) {
      // The prefix sum of the difference array gives the number of sub-scanlines covering pixel x
      // completely.
      run += runs[static_cast<std::size_t>(x)];
      double coverage = (run + partial[static_cast<std::size_t>(x)]) / kSubScanlines;
      if (coverage <= 0) continue;
      // Coverage 0.5 with alpha 200 gives a = 100.
      auto a = static_cast<TColor32>(std::lround(std::min(coverage, 1.0) * alpha));
      if (a == 0) continue;
      // RGB is kept and the alpha is replaced by a, then blended through the routine for the
      // bitmap's combine mode.
      row[x] = GPixel.BlendRegOf[combine]((color & 0x00FFFFFFu) | (a << 24), row[x]);
      touched = true;
    }
  }
  // The whole clipped bounding box is reported, not only the pixels that were written.
  if (touched) bitmap.Changed({left, top, right, bottom});
}

// Contours under three points are skipped; every other point joins the next, and the last joins
// the first. Edges with a non-finite end are dropped. Horizontal edges are dropped because they
// cross no sub-scanline.
template <class Point, class ToDouble>
std::vector<TEdge> BuildEdges(const std::vector<std::vector<Point>>& contours, ToDouble toDouble) {
  std::vector<TEdge> edges;
  for (const auto& contour : contours) {
    if (contour.size() < 3) continue;
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const Point& a = contour[i];
      const Point& b = contour[(i + 1) % contour.size()];
      double ax = toDouble(a.X), ay = toDouble(a.Y), bx = toDouble(b.X), by = toDouble(b.Y);
      if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) continue;
      if (ay == by) continue;
      if (ay < by)
        edges.push_back({ax, ay, bx, by, 1});
      else
        edges.push_back({bx, by, ax, ay, -1});
    }
  }
  return edges;
}

double FloatValue(float v) { return v; }
double FixedValue(TFixed v) { return FixedToFloat(v); }

}  // namespace

void PolyPolygonFS(TBitmap32& bitmap, const TArrayOfArrayOfFloatPoint& contours, TColor32 color, TPolyFillMode mode) {
  Rasterize(bitmap, BuildEdges(contours, FloatValue), color, mode);
}

void PolygonFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, TPolyFillMode mode) {
  // The single contour is wrapped in a list of one contour.
  PolyPolygonFS(bitmap, TArrayOfArrayOfFloatPoint{points}, color, mode);
}

void PolyPolygonXS(TBitmap32& bitmap, const TArrayOfArrayOfFixedPoint& contours, TColor32 color, TPolyFillMode mode) {
  Rasterize(bitmap, BuildEdges(contours, FixedValue), color, mode);
}

void PolygonXS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, TPolyFillMode mode) {
  PolyPolygonXS(bitmap, TArrayOfArrayOfFixedPoint{points}, color, mode);
}

void PolylineFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, bool closed) {
  std::size_t n = points.size();
  if (n < 2) return;
  // Every point is drawn once: segments leave out their last point, except the end of an open line.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    bool last = !closed && i + 2 == n;
    bitmap.LineFS(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, color, last);
  }
  // Only with more than two points; two points would draw the same segment back. False because the
  // first point was already drawn.
  if (closed && n > 2) bitmap.LineFS(points.back().X, points.back().Y, points.front().X, points.front().Y, color, false);
}

void PolylineXS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, bool closed) {
  TArrayOfFloatPoint f;
  f.reserve(points.size());
  // Fixed values go through float, so precision beyond float is lost.
  for (const auto& p : points) f.push_back({static_cast<float>(FixedToFloat(p.X)), static_cast<float>(FixedToFloat(p.Y))});
  PolylineFS(bitmap, f, color, closed);
}

}  // namespace ost
