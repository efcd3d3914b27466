/*
 * Rectangle utilities: an index-checked list of integer rectangles, a merger that records which
 * parts of a frame a set of rectangles covers, and helpers that size, place and convert integer
 * and double rectangles. TRectMerger keeps the frame as horizontal bands sorted by Top and joined
 * end to end, each holding sorted spans that neither overlap nor touch. AddRect splits bands at a
 * rectangle's bottom and top and merges its span into every band between. MergeBands joins
 * neighbours with equal spans, and GetRects reads out either the covered spans or the gaps between
 * them. AddRect records nothing until Reset has set the frame and its single empty band. Integer
 * helpers compute in 64 bits and wrap or saturate back to 32.
 */
#include "imaging/RectTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/ObjectList.h"

namespace ost {

namespace {

// Sentinels for the bounding box and the saturation limits of RoundSaturated.
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// 32-bit results wrap around as the platform's integer arithmetic does, without undefined behaviour.
std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(v); }

// Rounds halves to the even neighbour; values beyond the 32-bit range saturate, NaN gives 0.
std::int64_t RoundSaturated(double v) {
  // NaN is tested first because it fails every comparison below. Under the default rounding mode
  // 2.5 gives 2 and 3.5 gives 4; 3e9 gives the int32 maximum.
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r <= kMinInt) return kMinInt;
  if (r >= kMaxInt) return kMaxInt;
  return static_cast<std::int64_t>(r);
}

// Computed in 64 bits so extreme coordinates cannot overflow: Left -2147483648 with Right
// 2147483647 gives 4294967295.
std::int64_t Width64(const TRect& r) { return std::int64_t{r.Right} - r.Left; }
std::int64_t Height64(const TRect& r) { return std::int64_t{r.Bottom} - r.Top; }

TRect PlaceProportional(const TRect& bounds, std::int64_t w, std::int64_t h, bool center) {
  std::int64_t left = bounds.Left, top = bounds.Top;
  if (center) {
    // Half the spare room, truncated toward zero. Example: bounds 100 wide and w 51 move Left by
    // 24.
    left += (Width64(bounds) - w) / 2;
    top += (Height64(bounds) - h) / 2;
  }
  return {Wrap32(left), Wrap32(top), Wrap32(left + w), Wrap32(top + h)};
}

}  // namespace

// ---- TRectList ----

void TRectList::CheckIndex(int index) const {
  // Valid indices run from 0 to Count()-1; any other index throws EListError carrying the index.
  if (index < 0 || index >= Count())
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
}

int TRectList::Add(const TRect& r) {
  items_.push_back(r);
  return Count() - 1;
}

void TRectList::AddList(const TRectList* list) {
  if (!list) return;
  // Appending the list to itself doubles it.
  if (list == this) {
    // Appending to itself must not read from storage that the growth moves.
    const std::vector<TRect> copy = items_;
    items_.insert(items_.end(), copy.begin(), copy.end());
    return;
  }
  items_.insert(items_.end(), list->items_.begin(), list->items_.end());
}

TRect TRectList::GetRect(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

void TRectList::SetRect(int index, const TRect& r) {
  CheckIndex(index);
  items_[static_cast<std::size_t>(index)] = r;
}

void TRectList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

// An empty list gives a default-constructed rectangle. Otherwise the result is the smallest
// rectangle enclosing every item, found by starting from inverted extremes.
TRect TRectList::GetBounds() const {
  if (items_.empty()) return {};
  TRect b{kMaxInt, kMaxInt, kMinInt, kMinInt};
  for (const TRect& r : items_) {
    b.Left = std::min(b.Left, r.Left);
    b.Top = std::min(b.Top, r.Top);
    b.Right = std::max(b.Right, r.Right);
    b.Bottom = std::max(b.Bottom, r.Bottom);
  }
  return b;
}

// ---- TRectMerger ----

void TRectMerger::Reset(const TRect& frameRect) {
  // Drops earlier bands. One band over the frame's full height with no spans means nothing is
  // covered yet.
  Clear();
  bands_.push_back(TRectLine{frameRect.Top, frameRect.Bottom, {}});
  frame_ = frameRect;
}

void TRectMerger::AddRect(const TRect& r) {
  // A rectangle that ends exactly on the frame's left or top edge is kept (it adds empty spans).
  if (r.Right < frame_.Left || r.Bottom < frame_.Top || r.Left >= frame_.Right || r.Top >= frame_.Bottom) return;
  const std::int32_t left = std::max(r.Left, frame_.Left);
  const std::int32_t top = std::max(r.Top, frame_.Top);
  const std::int32_t right = std::min(r.Right, frame_.Right);
  std::int32_t bottom = std::min(r.Bottom, frame_.Bottom);
  // A rectangle with its corners swapped covers nothing; splitting bands at its edges would leave a
  // band whose Top lies below its Bottom and break the band order for every later rectangle.
  if (right < left || bottom < top) return;

  // Bands are sorted by Top: start at the lowest band that begins above the rectangle's bottom.
  const auto below = std::partition_point(bands_.begin(), bands_.end(),
                                          [bottom](const TRectLine& band) { return band.Top < bottom; });
  // Walks upward from the band just above the rectangle's bottom. Example frame (0,0,100,100) with
  // rectangle (10,20,30,40): band 0..100 splits at 40 and at 20, the middle band 20..40 gets span
  // 10..30, then bottom becomes 20 and the loop stops.
  for (auto i = static_cast<std::ptrdiff_t>(below - bands_.begin()) - 1; i >= 0; --i) {
    auto index = static_cast<std::size_t>(i);
    if (bands_[index].Top >= bottom) continue;  // a band of zero height at the bottom edge
    // After splitting at the bottom, index stays on the upper part, which lies inside the
    // rectangle.
    if (bottom < bands_[index].Bottom) SplitBand(index, bottom);
    if (bands_[index].Top < top) {
      // Splitting at the top inserts the part above before index, so index moves on to the part
      // inside.
      SplitBand(index, top);
      ++index;
    }
    // A rectangle of zero height ends here, leaving only the split behind.
    if (bands_[index].Top >= bottom) break;
    MergeSpan(index, left, right);
    // The next band up is covered from its Top to this band's Top; the walk stops once the
    // rectangle's top is reached.
    bottom = bands_[index].Top;
    if (bottom <= top) break;
  }
}

void TRectMerger::AddRects(const TRectList* list) {
  if (!list) return;
  for (const TRect& r : *list) AddRect(r);
}

// The upper part goes in at index with a copy of the spans, so both halves keep their coverage.
void TRectMerger::SplitBand(std::size_t index, std::int32_t y) {
  TRectLine upper{bands_[index].Top, y, bands_[index].Spans};
  bands_[index].Top = y;
  bands_.insert(bands_.begin() + static_cast<std::ptrdiff_t>(index), std::move(upper));
}

// Keeps spans sorted and disjoint; because the tests are strict, a span that only touches the new
// one is merged too. Example: spans 0..10, 20..30, 50..60 plus 10..25 give 0..30 and 50..60.
void TRectMerger::MergeSpan(std::size_t index, std::int32_t a, std::int32_t b) {
  const std::vector<TRectSpan>& spans = bands_[index].Spans;
  std::vector<TRectSpan>& out = scratch_;
  out.clear();
  out.reserve(spans.size() + 1);
  bool merged = false;
  if (spans.empty()) out.push_back({a, b});
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const TRectSpan s = spans[k];
    if (s.Left > b) {  // strictly right of the new span: the rest follows unchanged
      if (!merged) out.push_back({a, b});
      out.insert(out.end(), spans.begin() + static_cast<std::ptrdiff_t>(k), spans.end());
      break;
    }
    if (s.Right < a) {  // strictly left of it
      out.push_back(s);
      // The new span lies right of every old span and goes last.
      if (k + 1 == spans.size()) out.push_back({a, b});
      continue;
    }
    // Overlapping or touching: grow the new span over it.
    a = std::min(a, s.Left);
    b = std::max(b, s.Right);
    if (merged) {
      out.back() = {a, b};
    } else {
      out.push_back({a, b});
      merged = true;
    }
  }
  // The old spans' storage becomes the scratch buffer of the next merge.
  bands_[index].Spans.swap(out);
}

// Compacts in place: a band whose spans equal those of the last kept band extends that band
// downward; otherwise it moves up to the next kept slot. Bands stay end to end, so only Bottom
// changes.
void TRectMerger::MergeBands() {
  if (bands_.empty()) return;
  std::size_t last = 0;
  for (std::size_t j = 1; j < bands_.size(); ++j) {
    if (bands_[j].Spans == bands_[last].Spans) {
      bands_[last].Bottom = bands_[j].Bottom;
    } else if (++last != j) {
      bands_[last] = std::move(bands_[j]);
    }
  }
  bands_.resize(last + 1);
}

void TRectMerger::GetRects(TRectList& list, bool covered) const {
  // With no bands, the whole frame counts as uncovered.
  if (bands_.empty()) {
    if (!covered) list.Add(frame_);
    return;
  }
  for (const TRectLine& band : bands_) {
    if (covered) {
      for (const TRectSpan& s : band.Spans) list.Add({s.Left, band.Top, s.Right, band.Bottom});
      continue;
    }
    // Gaps run from the frame's left edge to the first span and from each span's right end to the
    // next span. A span starting at the frame's left edge yields a gap of zero width.
    TRect gap{frame_.Left, band.Top, frame_.Left, band.Bottom};
    for (const TRectSpan& s : band.Spans) {
      gap.Right = s.Left;
      list.Add(gap);
      gap.Left = s.Right;
    }
    // A band without spans, or one whose last span ends before the frame's right edge, gets a
    // final gap up to that edge.
    if (gap.Right < frame_.Right) {
      gap.Right = frame_.Right;
      list.Add(gap);
    }
  }
}

std::unique_ptr<TRectList> TRectMerger::CreateRectList(bool covered) const {
  auto list = std::make_unique<TRectList>();
  GetRects(*list, covered);
  return list;
}

// ---- integer rectangles ----

std::int32_t RectWidth(const TRect& r) { return Wrap32(Width64(r)); }
std::int32_t RectHeight(const TRect& r) { return Wrap32(Height64(r)); }
// Both extents must be at least 1 after wrapping, so swapped corners have no area.
bool RectHasArea(const TRect& r) { return RectWidth(r) >= 1 && RectHeight(r) >= 1; }

TRect NormalizeRectCorners(const TRect& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
}

void MoveRectTo(std::int32_t x, std::int32_t y, TRect& r) {
  const std::int64_t w = Width64(r), h = Height64(r);
  r = {x, y, Wrap32(x + w), Wrap32(y + h)};
}

// Half sizes truncate toward zero: width 5 centred at x 10 gives Left 8 and Right 13.
void CenterRectAt(TRect& r, std::int32_t x, std::int32_t y) {
  MoveRectTo(Wrap32(x - Width64(r) / 2), Wrap32(y - Height64(r) / 2), r);
}

// Largest rectangle with the source's aspect ratio inside bounds. Example: source 200x100 into
// (0,0,100,100) gives h = 50, which fits, and w = 100, centred to (0,25,100,75).
TRect FitRectProportional(const TRect& src, const TRect& bounds, bool center) {
  if (src.IsEmpty()) return bounds;
  const double sw = static_cast<double>(Width64(src)), sh = static_cast<double>(Height64(src));
  const std::int64_t bw = Width64(bounds), bh = Height64(bounds);
  std::int64_t w = 1, h = 1;
  // Zero-width bounds skip the ratio; both sizes start at 1, and the clip to the bounds below
  // brings the width to 0.
  if (bounds.Left != bounds.Right) {
    h = RoundSaturated(sh / sw * static_cast<double>(bw));
    if (bh < h) {
      h = bh;
      w = RoundSaturated(sw / sh * static_cast<double>(bh));
    } else {
      w = bw;
    }
  }
  // A size that rounds to 0 becomes 1 before the clip to the bounds.
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  h = std::min(h, bh);
  w = std::min(w, bw);
  return PlaceProportional(bounds, w, h, center);
}

// Smallest rectangle with the source's aspect ratio that covers bounds, so it may stick out past
// them. Example: source 200x100 on (0,0,100,100) gives h = 50, too short, so w = 200 and h = 100,
// centred to (-50,0,150,100).
TRect CoverRectProportional(const TRect& src, const TRect& bounds, bool center) {
  if (src.IsEmpty()) return bounds;
  const double sw = static_cast<double>(Width64(src)), sh = static_cast<double>(Height64(src));
  const std::int64_t bh = Height64(bounds);
  std::int64_t w = Width64(bounds);
  std::int64_t h = RoundSaturated(sh / sw * static_cast<double>(w));
  if (h < bh) {
    w = RoundSaturated(sw / sh * static_cast<double>(bh));
    h = bh;
  }
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  return PlaceProportional(bounds, w, h, center);
}

TDoubleRect RectToDoubleRect(const TRect& r) {
  return {static_cast<double>(r.Left), static_cast<double>(r.Top), static_cast<double>(r.Right),
          static_cast<double>(r.Bottom)};
}

// Coordinates as fractions of ref's size, measured from its top-left. Example: ref (10,10,110,60)
// and Left 60 give 0.5.
TDoubleRect AbsoluteToRelativeRect(const TRect& r, const TRect& ref) {
  const std::int32_t w = RectWidth(ref), h = RectHeight(ref);
  // Doubles would quietly give infinities; the caller is told instead, as the platform's FPU does.
  if (w == 0 || h == 0) throw Exception("Gleitkommadivision durch Null");
  const double dw = w, dh = h;
  return {(std::int64_t{r.Left} - ref.Left) / dw, (std::int64_t{r.Top} - ref.Top) / dh,
          (std::int64_t{r.Right} - ref.Left) / dw, (std::int64_t{r.Bottom} - ref.Top) / dh};
}

// Inverse of AbsoluteToRelativeRect, rounding each coordinate on its own. A zero-sized ref maps
// finite fractions to its corner without error.
TRect RelativeToAbsoluteRect(const TDoubleRect& d, const TRect& ref) {
  const double w = RectWidth(ref), h = RectHeight(ref);
  return {Wrap32(RoundSaturated(w * d.Left) + ref.Left), Wrap32(RoundSaturated(h * d.Top) + ref.Top),
          Wrap32(RoundSaturated(w * d.Right) + ref.Left), Wrap32(RoundSaturated(h * d.Bottom) + ref.Top)};
}

// ---- rectangles of doubles ----

TDoubleRect& OffsetDoubleRect(TDoubleRect& d, double dx, double dy) {
  d.Left += dx;
  d.Right += dx;
  d.Top += dy;
  d.Bottom += dy;
  return d;
}

// Absolute differences, so swapped corners still give positive sizes. IsDoubleRectEmpty, by
// contrast, needs Right above Left and Bottom above Top, and treats NaN as empty.
double DoubleRectWidth(const TDoubleRect& d) { return std::fabs(d.Left - d.Right); }
double DoubleRectHeight(const TDoubleRect& d) { return std::fabs(d.Top - d.Bottom); }
bool IsDoubleRectZeroSize(const TDoubleRect& d) { return DoubleRectWidth(d) == 0 && DoubleRectHeight(d) == 0; }
bool IsDoubleRectEmpty(const TDoubleRect& d) { return !(d.Right > d.Left && d.Bottom > d.Top); }

// Each coordinate rounds separately, halves to even under the default mode, saturating at the
// int32 range.
TRect DoubleRectToRect(const TDoubleRect& d) {
  return {static_cast<std::int32_t>(RoundSaturated(d.Left)), static_cast<std::int32_t>(RoundSaturated(d.Top)),
          static_cast<std::int32_t>(RoundSaturated(d.Right)), static_cast<std::int32_t>(RoundSaturated(d.Bottom))};
}

// Same covering rule as the integer version but without rounding; zero sizes become 1e-10 instead
// of 1.
TDoubleRect CoverDoubleRectProportional(const TDoubleRect& src, const TDoubleRect& bounds, bool center) {
  if (IsDoubleRectEmpty(src)) return bounds;
  const double sw = DoubleRectWidth(src), sh = DoubleRectHeight(src);
  const double bw = DoubleRectWidth(bounds), bh = DoubleRectHeight(bounds);
  double w = bw;
  double h = sh / sw * w;
  if (bh > h) {
    h = bh;
    w = sw / sh * h;
  }
  if (w == 0) w = 1e-10;
  if (h == 0) h = 1e-10;
  double left = bounds.Left, top = bounds.Top;
  if (center) {
    left += (bw - w) / 2;
    top += (bh - h) / 2;
  }
  return DoubleBounds(left, top, w, h);
}

}  // namespace ost
