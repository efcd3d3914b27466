// Rectangle arithmetic shared by the renderers: lists of dirty rectangles, their union into
// horizontal bands, proportional fitting, and helpers on rectangles of doubles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Geometry.h"

namespace ost {

// An ordered list of integer rectangles (Right and Bottom exclusive).
class TRectList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Appends a copy of R and answers its index.
  int Add(const TRect& r);
  // Appends copies of every rectangle of List in order; nullptr does nothing.
  void AddList(const TRectList* list);
  // The same, then frees List.
  void AddList(std::unique_ptr<TRectList> list) { AddList(list.get()); }
  // Both raise the list-index error for an index outside the list.
  TRect GetRect(int index) const;
  void SetRect(int index, const TRect& r);
  void Delete(int index);
  void Clear() { items_.clear(); }
  // The union bounding box of all rectangles; (0, 0, 0, 0) for an empty list.
  TRect GetBounds() const;

  std::vector<TRect>::const_iterator begin() const { return items_.begin(); }
  std::vector<TRect>::const_iterator end() const { return items_.end(); }

 private:
  void CheckIndex(int index) const;
  std::vector<TRect> items_;
};

// Half-open run [Left, Right) of covered columns within a band.
struct TRectSpan {
  std::int32_t Left = 0, Right = 0;
  friend constexpr bool operator==(const TRectSpan&, const TRectSpan&) = default;
};

// Rows Top to Bottom - 1 and their covered columns: spans sorted by Left that neither overlap nor
// touch.
struct TRectLine {
  std::int32_t Top = 0, Bottom = 0;
  std::vector<TRectSpan> Spans;
};

// Unites rectangles, clipped to a frame, into horizontal bands. After Reset the bands are
// contiguous from the frame's top to its bottom; adding a rectangle splits the bands at its top and
// bottom edges and merges its columns into the spans of the bands it covers.
class TRectMerger {
 public:
  // Removes every band (the frame stays).
  void Clear() { bands_.clear(); }
  // Starts over: one band the height of FrameRect, nothing covered.
  void Reset(const TRect& frameRect);
  // True when there are no bands at all, which is the case only before Reset or after Clear.
  bool IsEmpty() const { return bands_.empty(); }
  void AddRect(const TRect& r);
  // AddRect for every rectangle of List; nullptr does nothing.
  void AddRects(const TRectList* list);
  // Joins neighbouring bands whose spans are equal.
  void MergeBands();
  // Appends the covered region (Covered) or its gaps inside the frame (not Covered) to List, band by
  // band from the top. Gaps are appended even when empty: a span at the frame's left or right edge
  // gives an empty gap beside it. Without bands the uncovered region is the whole frame.
  void GetRects(TRectList& list, bool covered) const;
  std::unique_ptr<TRectList> CreateRectList(bool covered) const;

  const std::vector<TRectLine>& Bands() const { return bands_; }
  const TRect& Frame() const { return frame_; }

 private:
  void SplitBand(std::size_t index, std::int32_t y);
  void MergeSpan(std::size_t index, std::int32_t a, std::int32_t b);

  std::vector<TRectLine> bands_;
  TRect frame_;
  std::vector<TRectSpan> scratch_;  // reused by MergeSpan to spare an allocation per band
};

// Free functions on integer rectangles. Widths wrap around like the platform's 32-bit arithmetic.
std::int32_t RectWidth(const TRect& r);
std::int32_t RectHeight(const TRect& r);
// True when the rectangle is at least one pixel wide and high.
bool RectHasArea(const TRect& r);
// R with its corners swapped where needed so that Left <= Right and Top <= Bottom.
TRect NormalizeRectCorners(const TRect& r);
// Moves R so that its top-left corner is (X, Y), keeping its size.
void MoveRectTo(std::int32_t x, std::int32_t y, TRect& r);
// Moves R so that (X, Y) is its centre (half sizes rounded toward zero), keeping its size.
void CenterRectAt(TRect& r, std::int32_t x, std::int32_t y);
// The largest rectangle with Src's proportions inside Bounds, at Bounds' top-left corner or centred;
// Bounds itself when Src is empty.
TRect FitRectProportional(const TRect& src, const TRect& bounds, bool center);
// The smallest rectangle with Src's proportions that covers Bounds, at Bounds' top-left corner or
// centred (then it overhangs Bounds equally on both sides); Bounds itself when Src is empty.
TRect CoverRectProportional(const TRect& src, const TRect& bounds, bool center);
inline TRect CopyRectRecord(const TRect& r) { return r; }
inline TRect InitRectRecord(const TRect& r) { return r; }
TDoubleRect RectToDoubleRect(const TRect& r);
// R's edges as fractions of Ref's size, measured from Ref's top-left corner. Raises the
// floating-point division error when Ref has no width or no height.
TDoubleRect AbsoluteToRelativeRect(const TRect& r, const TRect& ref);
// The reverse of AbsoluteToRelativeRect, rounded to whole pixels (halves to the even neighbour).
TRect RelativeToAbsoluteRect(const TDoubleRect& d, const TRect& ref);

// Free functions on rectangles of doubles.
inline TDoubleRect DoubleRect(double left, double top, double right, double bottom) {
  return {left, top, right, bottom};
}
inline TDoubleRect DoubleBounds(double left, double top, double width, double height) {
  return {left, top, left + width, top + height};
}
TDoubleRect& OffsetDoubleRect(TDoubleRect& d, double dx, double dy);
// Unsigned extents: |Left - Right| and |Top - Bottom|.
double DoubleRectWidth(const TDoubleRect& d);
double DoubleRectHeight(const TDoubleRect& d);
bool IsDoubleRectZeroSize(const TDoubleRect& d);
// True unless Right > Left and Bottom > Top.
bool IsDoubleRectEmpty(const TDoubleRect& d);
// Each edge rounded to the nearest integer, halves to the even neighbour.
TRect DoubleRectToRect(const TDoubleRect& d);
// CoverRectProportional without rounding; a size of exactly 0 becomes 1e-10.
TDoubleRect CoverDoubleRectProportional(const TDoubleRect& src, const TDoubleRect& bounds, bool center);

}  // namespace ost
