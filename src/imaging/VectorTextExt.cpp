/*
 * Draws vector text along a keyframed path by building one path per line of text and placing each
 * glyph on its line's path. DrawTo runs the steps in a fixed order, and each step reads what the
 * one before it left in the members. BuildLineTexts groups the visible characters by line.
 * BuildSmoothedPath copies the user path into width units and replaces tight corners with arcs.
 * BuildLinePaths samples that smoothed path and offsets one path per line along its normal, and
 * RetimeLinePaths makes the line paths move at uniform speed on one shared time grid.
 * PlaceCharsOnPaths then finds each character's time on its line path, and GetCharPathPlacement
 * turns that time into a glyph matrix.
 */
#include "imaging/VectorTextExt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/Logging.h"
#include "imaging/VectorMath.h"

namespace ost {
namespace {

// Line paths get one key per step from the smoothed path's first key to past its last: a 1000 ms
// path gives ceil(1000/100)+1 = 11 keys per line.
constexpr double kSampleStep = 100;     // ms between the samples of the line paths
// The search for each character starts this far ahead of the previous character's time, or this
// far behind it for right alignment.
constexpr double kCharStep = 50;        // ms: first guess of the next character's time
// Around each inner key the curvature is sampled every kCurvatureStep ms over a window of
// kCurvatureWindow on each side: 20 / 0.5 + 1 = 41 samples.
constexpr double kCurvatureWindow = 10; // ms on each side of a corner key
constexpr double kCurvatureStep = 0.5;

// Values of a path at a time (evaluated into a scratch key).
struct TPathState {
  double X, Y, DX, DY, DDX, DDY, Angle, Width;
};

// Evaluates into scratch, which every call overwrites, and reads value channels 0 to 3 as X, Y,
// angle and width, with the derivatives of X and Y.
TPathState StateAt(TMovementPath& path, TTimeRect& scratch, double t) {
  path.Evaluate(scratch, t);
  const auto& v = scratch.GetValues();
  const auto& d1 = scratch.GetFirstDerivatives();
  const auto& d2 = scratch.GetSecondDerivatives();
  return {v[0], v[1], d1[0], d1[1], d2[0], d2[1], v[2], v[3]};
}

// Appends a key that copies every value of source, time included; callers then change only the
// fields that differ.
TTimeRect* AddKeyLike(TMovementPath& path, const TTimeRect& source) {
  TTimeRect* key = path.AddKey();
  key->Assign(source);
  return key;
}

}  // namespace

// PlaceCharsOnPaths calls this with a1 = 1/firstWidth, a2 = 1, a3 = reach and a4 = half, so the
// radius is relative size times half plus reach. Example: q.Width 2, firstWidth 1, half 0.01 and
// reach 0.02 give l = 2 and a radius of (2*0.01 + 0.02)*1 = 0.04.
bool IsWithinPathDistance(const TPathSample& p, const TPathSample& q, double a1, double a2, double a3, double a4,
                          double& l) {
  l = q.Width * a1;
  const double dx = p.X - q.X, dy = p.Y - q.Y;
  const double reach = (l * a4 + a3) * a2;
  return dx * dx + dy * dy <= reach * reach;
}

TVectorTextExt::TVectorTextExt(TGlyphSourceFactory glyphSources) : TVectorText(std::move(glyphSources)) {}

TVectorTextExt::~TVectorTextExt() = default;

int TVectorTextExt::TargetWidth() const {
  // An explicit TargetBitmap wins over the bitmap of the running draw; with neither the size is 0,
  // and DrawTo then builds no paths.
  const TBitmap32* b = TargetBitmap ? TargetBitmap : drawBitmap_;
  return b ? b->Width() : 0;
}

int TVectorTextExt::TargetHeight() const {
  const TBitmap32* b = TargetBitmap ? TargetBitmap : drawBitmap_;
  return b ? b->Height() : 0;
}

double TVectorTextExt::FirstWidth(double floor) const {
  // The first key's width is the unit of every size, and the floor keeps divisions by it away from
  // zero. Without a path or keys the unit is 1.
  const double w = Path && Path->GetKeyCount() > 0 ? Path->GetKey(0)->GetWidth() : 1;
  return w < floor ? floor : w;
}

std::unique_ptr<TRectList> TVectorTextExt::DrawTo(TBitmap32* bitmap, bool boundsOnly, float x, float y,
                                                  float wrapWidth) {
  // Plain modes skip all path work and leave drawBitmap_ unchanged.
  if (PathMode == pmPlain || PathMode == pmPlainIgnorePath) return TVectorText::DrawTo(bitmap, boundsOnly, x, y, wrapWidth);
  if (Path == nullptr) return nullptr;
  drawBitmap_ = bitmap;
  // Layout runs once per object; later draws reuse bounds_ and the character list.
  if (!laidOut_) bounds_ = Layout(wrapWidth);
  laidOut_ = true;
  // Without a bitmap to measure against, the paths cannot be built: only the bounds are known.
  const bool measurable = TargetWidth() > 0 && TargetHeight() > 0;
  // All four builders run again on every measurable draw, in this order, because each reads the
  // previous one's members.
  if (measurable) {
    BuildLineTexts();
    BuildSmoothedPath();
    BuildLinePaths();
    RetimeLinePaths();
  }
  Path->FollowPath = false;
  // A path of fewer than two keys falls back to plain drawing, even after the paths were built.
  if (Path->GetKeyCount() < 2) return TVectorText::DrawTo(bitmap, boundsOnly, x, y, wrapWidth);

  auto rects = std::make_unique<TRectList>();
  // Bounds-only requests, a missing bitmap and an unmeasurable target get only the layout bounds,
  // rounded outwards to whole pixels; with no characters the list is empty.
  if (boundsOnly || bitmap == nullptr || !measurable) {
    if (!chars_.empty())
      rects->Add({static_cast<std::int32_t>(std::floor(bounds_.Left)), static_cast<std::int32_t>(std::floor(bounds_.Top)),
                  static_cast<std::int32_t>(std::ceil(bounds_.Right)),
                  static_cast<std::int32_t>(std::ceil(bounds_.Bottom))});
    return rects;
  }
  // Character times are recomputed at Time before any matrix is taken, because
  // GetCharPathPlacement reads PathTime.
  PlaceCharsOnPaths(Time);
  for (int i = 0; i < static_cast<int>(chars_.size()); ++i) {
    TCharVector& c = *chars_[static_cast<std::size_t>(i)];
    if (!c.Visible) continue;
    TFloatMatrix m;
    GetCharPathPlacement(i, m);
    TRect r;
    DrawChar(*bitmap, c, r, false, MasterAlpha, m);
    rects->Add(r);
  }
  // The whole target rectangle is added after the glyph rectangles.
  rects->Add({0, 0, TargetWidth(), TargetHeight()});
  return rects;
}

void TVectorTextExt::BuildLineTexts() {
  // Negative line counts count as zero. lineStarts_ needs lineCount_+1 entries, since line k
  // covers characters lineStarts_[k] up to lineStarts_[k+1]-1.
  const auto lines = static_cast<std::size_t>(std::max(lineCount_, 0));
  lineTexts_.assign(lines, {});
  lineFirst_.assign(lines, -1);
  lineLast_.assign(lines, -1);
  for (std::size_t k = 0; k < lines; ++k)
    for (int i = lineStarts_[k]; i < lineStarts_[k + 1]; ++i) {
      TCharVector& c = *chars_[static_cast<std::size_t>(i)];
      // Every character records its line, visible or not; GetCharPathPlacement uses it to pick the
      // line path.
      c.Line = static_cast<std::int32_t>(k);
      if (!c.Visible) continue;
      lineTexts_[k].push_back(static_cast<char16_t>(c.Code));
      // A line with no visible character keeps -1 in both bounds and an empty text, which
      // PlaceCharsOnPaths skips.
      if (lineFirst_[k] < 0) lineFirst_[k] = i;
      lineLast_[k] = i;
    }
}

void TVectorTextExt::BuildSmoothedPath() {
  const double w = TargetWidth(), h = TargetHeight();
  TOwnedObject<TTimeToValue<TTimeRect>> cloned(Path->Clone());
  auto& clone = static_cast<TMovementPath&>(*cloned);
  // Y is scaled by h/w so that both axes count in bitmap widths: on 800x400, Y 0.5 (200 pixels)
  // becomes 0.25, the same 200 pixels as X 0.25.
  for (int k = 0; k < clone.GetKeyCount(); ++k) clone.GetKey(k)->SetY(clone.GetKey(k)->GetY() * h / w);
  clone.EnsurePrepared();

  smoothedPath_.reset(New<TMovementPath>());
  TMovementPath& smooth = *smoothedPath_;
  const int n = clone.GetKeyCount();
  // An empty user path leaves an empty smoothed path; BuildLinePaths then gives the line paths no
  // keys.
  if (n == 0) return;
  // The first and last keys are copied unchanged; only inner keys 1 to n-2 can become arcs.
  AddKeyLike(smooth, *clone.GetKey(0));
  const double firstWidth = FirstWidth(1e-4);
  TOwnedObject<TTimeRect> scratch(New<TTimeRect>());
  for (int k = 1; k < n - 1; ++k) {
    const TTimeRect& key = *clone.GetKey(k);
    // The tightest bend of the path around the key.
    double radius = std::numeric_limits<double>::max();
    // The radius of curvature is |v|^3 / |v x a| at each sample, and the smallest one over the
    // window is kept.
    for (double t = key.GetTime() - kCurvatureWindow; t <= key.GetTime() + kCurvatureWindow; t += kCurvatureStep) {
      const TPathState s = StateAt(clone, *scratch, t);
      const double cross = std::abs(s.DX * s.DDY - s.DY * s.DDX);
      const double speed2 = s.DX * s.DX + s.DY * s.DY;
      // Where the path stops (a cusp) the radius is 0; a straight stretch has none.
      if (cross > 0)
        radius = std::min(radius, std::pow(speed2, 1.5) / cross);
      else if (speed2 == 0)
        radius = 0;
    }
    // need grows with the key's width relative to the first key, the font size, the scale and
    // ceil(lines/2), the number of lines on one side of the middle. Dividing by w gives width
    // units.
    const double need = font_.Size() * (key.GetWidth() / firstWidth * scale_) / w *
                        std::ceil(lineCount_ / 2.0) * 2.9;
    // The previous point is the last key already in the smoothed path, which may be the end of the
    // previous corner's arc, so consecutive arcs chain.
    const TTimeRect& previous = *smooth.GetKey(smooth.GetKeyCount() - 1);
    const TTimeRect& next = *clone.GetKey(k + 1);
    const TFloatPoint c{static_cast<float>(key.GetX()), static_cast<float>(key.GetY())};
    const TFloatPoint from{static_cast<float>(previous.GetX()), static_cast<float>(previous.GetY())};
    const TFloatPoint to{static_cast<float>(next.GetX()), static_cast<float>(next.GetY())};
    // The arc radius is the shortfall: a need of 0.1 at a bend of radius 0.04 gives r = 0.06.
    const float r = static_cast<float>(need - radius);
    TFloatPoint in1, in2, out1, out2;
    // The key is kept as it is when the bend is already wide enough, or when CircleTangentPoints
    // finds no tangent points from either neighbour.
    if (!(need > radius) || !CircleTangentPoints(c, from, r, in1, in2) || !CircleTangentPoints(c, to, r, out1, out2)) {
      AddKeyLike(smooth, key);
      continue;
    }
    // Round the corner on its outer side: the tangent points opposite to the turn.
    const float d1x = c.X - from.X, d1y = c.Y - from.Y, d2x = to.X - c.X, d2y = to.Y - c.Y;
    // turn is +1 when the cross product of the incoming and outgoing directions is non-negative,
    // and -1 otherwise.
    const float turn = d1x * d2y - d1y * d2x >= 0 ? 1.0f : -1.0f;
    const auto side = [&](float dx, float dy, TFloatPoint p) { return dx * (p.Y - c.Y) - dy * (p.X - c.X); };
    // side tells on which side of a direction line a point lies; on each end the tangent point
    // with side*turn < 0 is taken.
    const TFloatPoint in = side(d1x, d1y, in1) * turn < 0 ? in1 : in2;
    const TFloatPoint out = side(d2x, d2y, out1) * turn < 0 ? out1 : out2;
    const double a1 = std::atan2(in.Y - c.Y, in.X - c.X);
    double sweep = std::atan2(out.Y - c.Y, out.X - c.X) - a1;
    // Around the corner in the direction of the turn.
    if (turn > 0)
      while (sweep < 0) sweep += 2 * std::numbers::pi;
    else
      while (sweep > 0) sweep -= 2 * std::numbers::pi;
    const double sweepDegrees = sweep * 180 / std::numbers::pi;
    // steps is the arc length times w/4, about one key per 4 pixels. With r 0.05 on an 800-pixel
    // target and a 90-degree sweep, floor(0.05*1.5708*200) = 15 steps, which gives 16 keys.
    const int steps = static_cast<int>(std::floor(r * std::abs(sweepDegrees) / 180 * std::numbers::pi * w / 4));
    // The arc keys take times from 10% to 90% of the way from the previous point to the corner, so
    // they stay after the previous point and before the next key.
    const double t0 = 0.9 * previous.GetTime() + 0.1 * key.GetTime();
    const double t1 = 0.1 * previous.GetTime() + 0.9 * key.GetTime();
    for (int i = 0; i <= steps; ++i) {
      const double f = steps == 0 ? 0 : static_cast<double>(i) / steps;
      const double a = a1 + sweep * f;
      TTimeRect* arc = AddKeyLike(smooth, key);
      arc->SetTime(t0 + (t1 - t0) * f);
      arc->SetX(c.X + r * std::cos(a));
      arc->SetY(c.Y + r * std::sin(a));
    }
  }
  if (n > 1) AddKeyLike(smooth, *clone.GetKey(n - 1));
  smooth.SortKeys();
}

void TVectorTextExt::BuildLinePaths() {
  linePaths_.clear();
  const int lines = std::max(lineCount_, 0);
  // Offsets start at zero; only centre alignment in RetimeLinePaths changes them.
  lineTimeOffsets_.assign(static_cast<std::size_t>(lines), 0);
  for (int i = 0; i < lines; ++i) {
    // One line path is created per line even when there is nothing to sample, so indexing by line
    // stays valid.
    linePaths_.emplace_back(New<TMovementPath>());
    linePaths_.back()->FollowPath = true;
    linePaths_.back()->InterpolationMode = imExtrapolate;
  }
  TMovementPath& smooth = *smoothedPath_;
  if (smooth.GetKeyCount() == 0 || lines == 0) return;
  const double w = TargetWidth();
  const double firstWidth = FirstWidth(1e-5);
  const double start = smooth.GetFirstKeyTime();
  const double duration = smooth.GetLastKeyTime() - start;
  // The last sample can lie past the last key: a 250 ms span gives ceil(2.5)+1 = 4 samples at 0,
  // 100, 200 and 300 ms.
  const int samples = static_cast<int>(std::ceil(duration / kSampleStep)) + 1;
  TOwnedObject<TTimeRect> scratch(New<TTimeRect>());
  for (int s = 0; s < samples; ++s) {
    const double t = start + s * kSampleStep;
    const TPathState p = StateAt(smooth, *scratch, t);
    const double f = p.Width / firstWidth;
    const TDoublePoint dir = NormalizeDoublePoint({p.DX, p.DY});
    const TDoublePoint normal{-dir.Y, dir.X};
    const double d = font_.Size() * f * scale_ * 1.5;
    for (int i = 0; i < lines; ++i) {
      // The lines sit symmetrically about the smoothed path: 3 lines get offsets -1, 0 and +1
      // times d, and 2 lines get -0.5 and +0.5. d is turned from pixels into width units by
      // dividing by w.
      const double across = (i - (lines / 2.0 - 0.5)) * d / w;
      TTimeRect* key = linePaths_[static_cast<std::size_t>(i)]->AddKey();
      key->SetTime(t);
      key->SetX(p.X + normal.X * across);
      key->SetY(p.Y + normal.Y * across);
      key->SetAngle(p.Angle);
      // f * firstWidth gives back the smoothed path's own width at this time.
      key->SetWidth(f * firstWidth);
      key->SetHeight(f * firstWidth);
    }
  }
}

void TVectorTextExt::RetimeLinePaths() {
  if (linePaths_.empty()) return;
  double middleSpeed = 0;
  const std::size_t middle = static_cast<std::size_t>(lineCount_ / 2);
  std::vector<double> speeds(linePaths_.size(), 0);
  for (std::size_t i = 0; i < linePaths_.size(); ++i) {
    TMovementPath& path = *linePaths_[i];
    const int n = path.GetKeyCount();
    if (n < 2) continue;
    path.EnsurePrepared();
    std::vector<double> lengths(static_cast<std::size_t>(n - 1));
    double total = 0;
    for (int k = 0; k + 1 < n; ++k) {
      // Each segment's length is measured along the prepared path between consecutive key times.
      lengths[static_cast<std::size_t>(k)] = PathArcLength(path, path.GetKey(k)->GetTime(), path.GetKey(k + 1)->GetTime());
      total += lengths[static_cast<std::size_t>(k)];
    }
    const double first = path.GetFirstKeyTime(), last = path.GetLastKeyTime();
    const double speed = last > first ? total / (last - first) : 0;
    speeds[i] = speed;
    // Inner keys are moved so that time grows with the length covered. Segments of 0.1 and 0.3
    // over 400 ms give a speed of 0.001, and the inner key moves from 200 ms to 100 ms. The end
    // keys keep their times.
    if (speed > 1e-5) {
      // Measured from the first key, so paths that do not start at 0 keep their start.
      double sum = 0;
      for (int k = 1; k + 1 < n; ++k) {
        sum += lengths[static_cast<std::size_t>(k - 1)];
        path.GetKey(k)->SetTime(first + sum / speed);
      }
    }
  }
  middleSpeed = speeds[std::min(middle, speeds.size() - 1)];
  const TMovementPath& reference = *linePaths_[std::min(middle, linePaths_.size() - 1)];
  // Every line takes the middle line's key times, so all lines share one time grid even though
  // outer lines are longer or shorter.
  for (auto& path : linePaths_)
    for (int k = 0; k < path->GetKeyCount() && k < reference.GetKeyCount(); ++k)
      path->GetKey(k)->SetTime(reference.GetKey(k)->GetTime());

  // Centring delays each line by its left edge's distance from the text's centre: 80 left of
  // centre on an 800-wide target at speed 0.001 gives -0.1/0.001 = -100 ms.
  if (GetAlignment() == vaCenter && middleSpeed != 0 && !lineLefts_.empty()) {
    const float left = *std::min_element(lineLefts_.begin(), lineLefts_.end());
    const float right = *std::max_element(lineRights_.begin(), lineRights_.end());
    const double c = (left + right) / 2.0;
    for (std::size_t i = 0; i < lineTimeOffsets_.size() && i < lineLefts_.size(); ++i)
      lineTimeOffsets_[i] = (lineLefts_[i] - c) / TargetWidth() / middleSpeed;
  }
  // Beyond their ends the line paths continue straight at the same speed.
  for (auto& path : linePaths_) {
    if (path->GetKeyCount() < 2) continue;
    path->EnsurePrepared();
    // The end slopes of interpolations 0 and 1 (X and Y) become the unit direction at each end
    // times the middle speed, which is what lets the line paths continue straight past their keys.
    const TDoublePoint d0 = NormalizeDoublePoint(path->GetPathDirection(true, path->GetFirstKeyTime()));
    const TDoublePoint d1 = NormalizeDoublePoint(path->GetPathDirection(true, path->GetLastKeyTime()));
    auto& ips = path->GetInterpolations();
    ips[0].StartSlope = static_cast<float>(d0.X * middleSpeed);
    ips[1].StartSlope = static_cast<float>(d0.Y * middleSpeed);
    ips[0].EndSlope = static_cast<float>(d1.X * middleSpeed);
    ips[1].EndSlope = static_cast<float>(d1.Y * middleSpeed);
    ips[0].Recalculate();
    ips[1].Recalculate();
  }
}

void TVectorTextExt::PlaceCharsOnPaths(double t) {
  // Sentinels that the first placed character overwrites; if nothing is placed they stay inverted,
  // with Min above Max.
  MinCharTime = 2147483647.0;
  MaxCharTime = -2147483647.0;
  const double w = TargetWidth();
  if (w <= 0) return;
  const double firstWidth = FirstWidth(1e-5);
  TOwnedObject<TTimeRect> scratch(New<TTimeRect>());
  // Right alignment walks each line from its last visible character back to its first, with
  // negative time steps.
  const bool backwards = GetAlignment() == vaRight;
  const double step = backwards ? -kCharStep : kCharStep;
  // leftHalf runs from the pen position to the centre of the glyph's black box, and rightHalf is
  // the rest of the advance, both in widths. The gap between two characters is the trailing half
  // of the first plus the leading half of the second.
  const auto leftHalf = [&](const TCharVector& c) {
    return (c.ScaledMetrics.gmBlackBoxX / 2.0 + c.ScaledMetrics.gmptGlyphOrigin.X) / w;
  };
  const auto rightHalf = [&](const TCharVector& c) { return c.ScaledMetrics.gmCellIncX / w - leftHalf(c); };

  for (std::size_t line = 0; line < lineTexts_.size() && line < linePaths_.size(); ++line) {
    Log::Message("VectorText", "Placing Chars Line %d", static_cast<int>(line));
    if (lineTexts_[line].empty()) continue;
    TMovementPath& path = *linePaths_[line];
    // FollowPath is off while positions are sampled for this line and restored afterwards.
    const bool follow = path.FollowPath;
    path.FollowPath = false;
    const auto at = [&](double time) { return StateAt(path, *scratch, time); };

    // The walk starts at the line's time offset; the first character lands one gap after it.
    double running = t + lineTimeOffsets_[line];
    TPathState previous = at(running);
    double previousHalf = 0, previousSize = 1;
    const int first = lineFirst_[line], last = lineLast_[line];
    for (int i = backwards ? last : first; backwards ? i >= first : i <= last; i += backwards ? -1 : 1) {
      TCharVector& c = *chars_[static_cast<std::size_t>(i)];
      if (!c.Visible) continue;
      const double half = backwards ? rightHalf(c) : leftHalf(c);
      // The previous character's trailing half, scaled by the relative path width where that
      // character sits.
      const double reach = previousHalf * previousSize;
      // Newton on |P(t) - P(prev)| - (Size(t) * half + reach).
      double candidate = running + step;
      bool converged = false;
      // The derivative is (d · v)/|d|; the search stops within 5e-4 widths or after 11 iterations.
      for (int iteration = 0; iteration < 11; ++iteration) {
        const TPathState p = at(candidate);
        const double dx = p.X - previous.X, dy = p.Y - previous.Y;
        double distance = std::sqrt(dx * dx + dy * dy);
        const double f = distance - (p.Width / firstWidth * half + reach);
        if (std::abs(f) <= 5e-4) {
          converged = true;
          break;
        }
        // At zero distance there is no direction; a tiny signed distance keeps the derivative
        // finite.
        if (distance < 1e-12) distance = step > 0 ? 1e-6 : -1e-6;
        const double derivative = (dx * p.DX + dy * p.DY) / distance;
        // A flat or non-finite derivative leaves Newton for the bisection below.
        if (derivative == 0 || !std::isfinite(derivative)) break;
        candidate -= f / derivative;
      }
      // Bisection also runs when Newton lands on or behind the previous time in the walking
      // direction, where characters would overlap or fall out of order.
      if (!converged || (candidate - running) * step <= 0) {
        // Bisection: step outwards until the path leaves the reach, then halve the bracket.
        const TPathSample from{previous.X, previous.Y, previous.Width};
        const auto within = [&](double offset) {
          const TPathState q = at(running + offset);
          double l;
          return IsWithinPathDistance(from, {q.X, q.Y, q.Width}, 1 / firstWidth, 1, reach, half, l);
        };
        // Stepping outwards stops 10000 ms from running, so a path that never leaves the reach
        // still ends. Up to 20 halvings then narrow the bracket to within 1 ms.
        double offset = step;
        while (within(offset) && std::abs(offset) < 10000) offset += step;
        double lo = offset - step, hi = offset;
        for (int i2 = 0; i2 < 20 && std::abs(hi - lo) > 1; ++i2) {
          const double mid = (lo + hi) / 2;
          if (within(mid))
            lo = mid;
          else
            hi = mid;
        }
        candidate = running + (lo + hi) / 2;
      }
      running = candidate;
      // PathTime is kept relative to t, so a later Time moves all characters along their paths
      // together.
      c.PathTime = running - t;
      previous = at(running);
      previousSize = previous.Width / firstWidth;
      // The next gap starts from this character's trailing side: the right half going forwards,
      // the left half going backwards.
      previousHalf = backwards ? leftHalf(c) : rightHalf(c);
      MinCharTime = std::min(MinCharTime, c.PathTime);
      MaxCharTime = std::max(MaxCharTime, c.PathTime);
    }
    path.FollowPath = follow;
  }
}

void TVectorTextExt::GetCharPathPlacement(int index, TFloatMatrix& m) {
  m = IdentityMatrix;
  // at() throws for an index outside chars_.
  TCharVector& c = *chars_.at(static_cast<std::size_t>(index));
  if (!c.Visible || !Path || Path->GetKeyCount() < 1 || c.Line < 0 ||
      static_cast<std::size_t>(c.Line) >= linePaths_.size())
    return;
  TMovementPath& path = *linePaths_[static_cast<std::size_t>(c.Line)];
  if (path.GetKeyCount() == 0) return;
  const double w = TargetWidth();
  TOwnedObject<TTimeRect> key(New<TTimeRect>());
  // The line path is read at the rounded time Time + PathTime; its width relative to the first key
  // scales the glyph.
  path.Evaluate(*key, Round(Time + c.PathTime));
  const double s = key->GetWidth() / FirstWidth(1e-5);
  // pmPathUpright keeps glyphs unrotated; other modes negate the path angle and add 360.
  float angle = PathMode == pmPathUpright ? 0.0f : static_cast<float>(-key->GetAngle() + 360);
  // A tiny angle keeps the path pivot step of the matrix.
  if (std::abs(angle) < 1e-12f) angle = angle < 0 ? -1e-6f : 1e-6f;
  const float x = c.X, y = c.Y;
  // The character's layout position is zeroed while the matrix is built, so the path point alone
  // places it (scaled from widths to pixels by w), and then it is restored.
  c.X = 0;
  c.Y = 0;
  GetCharMatrix(c, 0, static_cast<float>(key->GetX() * w), static_cast<float>(key->GetY() * w), 0, 0,
                static_cast<float>(s), static_cast<float>(s), angle, index, m);
  c.X = x;
  c.Y = y;
}

}  // namespace ost
