/*
 * Tests the rectangle helpers: TRectList as an indexed list with bounds, TRectMerger which cuts a
 * frame into horizontal bands of sorted spans and turns them into covered or uncovered rectangle
 * lists, and free functions for proportional fitting, centring, normalizing and double-precision
 * rectangles. The merger is always driven in the same order: Reset to a frame, then AddRect or
 * AddRects, optionally MergeBands, then CreateRectList. Most merger cases compare exact band
 * layouts, while one randomized test checks any layout against a brute-force pixel grid. The
 * PrintTo overloads make failing comparisons print rectangle corners.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/RectTools.h"
#include "platform/ObjectList.h"
#include "platform/SysUtils.h"

namespace ost {

// Readable failure output for rectangles.
void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}
// gtest finds PrintTo by argument-dependent lookup, so these overloads only take effect while they
// share a namespace with the rectangle types.
void PrintTo(const TDoubleRect& r, std::ostream* os) {
  *os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

namespace {

// Copying into a vector lets EXPECT_EQ compare and print the whole contents at once.
std::vector<TRect> Rects(const TRectList& list) { return {list.begin(), list.end()}; }

// Runs the merger in its required order; covered picks the spans, otherwise the gaps between them.
// The list CreateRectList answers is dereferenced and copied before the full expression ends.
std::vector<TRect> MergedRects(const TRect& frame, const std::vector<TRect>& add, bool covered, bool mergeBands) {
  TRectMerger m;
  m.Reset(frame);
  for (const TRect& r : add) m.AddRect(r);
  if (mergeBands) m.MergeBands();
  return Rects(*m.CreateRectList(covered));
}

// ---- TRectList ----

TEST(RectListTest, AddReadWriteAndBounds) {
  TRectList list;
  // A list without rectangles reports the default, all-zero rectangle as its bounds.
  EXPECT_EQ(list.GetBounds(), TRect{});
  EXPECT_EQ(list.Add({5, 6, 7, 8}), 0);
  EXPECT_EQ(list.Add({-3, 10, 4, 12}), 1);
  // The bounds take the least Left and Top and the greatest Right and Bottom: -3 from the second,
  // 6 from the first, 7 from the first, 12 from the second.
  EXPECT_EQ(list.GetBounds(), (TRect{-3, 6, 7, 12}));
  list.SetRect(0, {1, 1, 2, 2});
  EXPECT_EQ(list.GetRect(0), (TRect{1, 1, 2, 2}));
  // A single rectangle far in the negative range: the seeds must not leak into the result.
  TRectList negative;
  negative.Add({-100, -100, -50, -60});
  EXPECT_EQ(negative.GetBounds(), (TRect{-100, -100, -50, -60}));
}

// Both an index at Count and a negative one throw; after these failures the list still holds its
// one rectangle, which Delete(0) then removes.
TEST(RectListTest, BadIndexesRaiseTheListError) {
  TRectList list;
  list.Add({0, 0, 1, 1});
  EXPECT_THROW(list.GetRect(1), EListError);
  EXPECT_THROW(list.GetRect(-1), EListError);
  EXPECT_THROW(list.SetRect(1, {}), EListError);
  EXPECT_THROW(list.Delete(5), EListError);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(RectListTest, AddListAppendsInOrder) {
  TRectList list;
  list.Add({0, 0, 1, 1});
  auto other = std::make_unique<TRectList>();
  other->Add({2, 2, 3, 3});
  other->Add({4, 4, 5, 5});
  // The raw-pointer overload copies the other list's rectangles and leaves it in place, so the
  // later move can append the same two again; nullptr adds nothing.
  list.AddList(other.get());
  list.AddList(nullptr);
  list.AddList(std::move(other));  // consumed and freed
  EXPECT_EQ(Rects(list), (std::vector<TRect>{{0, 0, 1, 1}, {2, 2, 3, 3}, {4, 4, 5, 5}, {2, 2, 3, 3}, {4, 4, 5, 5}}));
  list.AddList(&list);  // doubling itself reads no storage that growing moved
  // Five rectangles doubled to ten; the last is the copy of the original fifth.
  EXPECT_EQ(list.Count(), 10);
  EXPECT_EQ(list.GetRect(9), (TRect{4, 4, 5, 5}));
}

// ---- TRectMerger ----

TEST(RectMergerTest, OverlappingRectanglesBecomeThreeBands) {
  // Bands come out at every top and bottom: rows 0-5 hold only 0..10, rows 5-10 the joined 0..15,
  // rows 10-15 only 5..15, and rows 15-20 have no span, so the covered list has no fourth
  // rectangle.
  const std::vector<TRect> add{{0, 0, 10, 10}, {5, 5, 15, 15}};
  EXPECT_EQ(MergedRects({0, 0, 20, 20}, add, true, true),
            (std::vector<TRect>{{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}));
}

TEST(RectMergerTest, TouchingAndBridgedSpansJoin) {
  const TRect frame{0, 0, 40, 20};
  // Side by side: one span.
  EXPECT_EQ(MergedRects(frame, {{0, 0, 10, 10}, {10, 0, 20, 10}}, true, true), (std::vector<TRect>{{0, 0, 20, 10}}));
  // A rectangle filling the gap between two spans joins all three; one that only touches the
  // right one grows it.
  EXPECT_EQ(MergedRects(frame, {{0, 0, 5, 10}, {10, 0, 15, 10}, {5, 0, 10, 10}}, true, true),
            (std::vector<TRect>{{0, 0, 15, 10}}));
  // 15..20 touches 10..15 at x 15 and joins it into 10..20, while 0..5 stays apart because 5..10
  // is still open.
  EXPECT_EQ(MergedRects(frame, {{0, 0, 5, 10}, {10, 0, 15, 10}, {15, 0, 20, 10}}, true, true),
            (std::vector<TRect>{{0, 0, 5, 10}, {10, 0, 20, 10}}));
  // A new span left of, between and right of existing ones keeps the order.
  EXPECT_EQ(MergedRects(frame, {{20, 0, 25, 10}, {10, 0, 12, 10}, {30, 0, 32, 10}, {0, 0, 2, 10}}, true, true),
            (std::vector<TRect>{{0, 0, 2, 10}, {10, 0, 12, 10}, {20, 0, 25, 10}, {30, 0, 32, 10}}));
}

TEST(RectMergerTest, GapsIncludeEmptyOnesAtTheFrameEdges) {
  // Rows 0-4: a span from the left edge; 5-9: one in the middle; 10-14: one to the right edge;
  // 15-19: nothing.
  const std::vector<TRect> add{{0, 0, 10, 5}, {5, 5, 15, 10}, {10, 10, 20, 15}};
  // No MergeBands here, so each of the four bands keeps its own gaps, including zero-width ones
  // where a span meets the frame's edge.
  EXPECT_EQ(MergedRects({0, 0, 20, 20}, add, false, false), (std::vector<TRect>{
                                                                {0, 0, 0, 5},       // empty gap before the span
                                                                {10, 0, 20, 5},     //
                                                                {0, 5, 5, 10},      //
                                                                {15, 5, 20, 10},    //
                                                                {0, 10, 10, 15},    //
                                                                {20, 10, 20, 15},   // empty gap after the span
                                                                {0, 15, 20, 20}}));  // no spans: full width
}

TEST(RectMergerTest, ClippingAndIgnoredRectangles) {
  const TRect frame{10, 10, 30, 30};
  // Outside on every side: nothing changes.
  EXPECT_EQ(MergedRects(frame, {{0, 0, 9, 20}, {0, 0, 20, 9}, {30, 0, 40, 20}, {0, 30, 20, 40}}, true, false),
            std::vector<TRect>{});
  // Overhanging rectangles are clipped to the frame.
  EXPECT_EQ(MergedRects(frame, {{0, 0, 15, 40}}, true, true), (std::vector<TRect>{{10, 10, 15, 30}}));
  // Ending exactly on the frame's left edge adds an empty span to the rows it covers.
  EXPECT_EQ(MergedRects(frame, {{0, 12, 10, 14}}, true, false), (std::vector<TRect>{{10, 12, 10, 14}}));
  // Corners swapped: covers nothing and leaves the bands in order.
  TRectMerger m;
  m.Reset(frame);
  // Both corner pairs swapped here; the next rectangle swaps only left and right.
  m.AddRect({20, 25, 15, 15});
  m.AddRect({25, 15, 20, 25});
  // A single band means neither swapped rectangle split the frame.
  ASSERT_EQ(m.Bands().size(), 1u);
  m.AddRect({12, 12, 14, 14});
  EXPECT_EQ(Rects(*m.CreateRectList(true)), (std::vector<TRect>{{12, 12, 14, 14}}));
}

TEST(RectMergerTest, ZeroHeightRectangleLeavesABandThatMergeBandsRemoves) {
  TRectMerger m;
  m.Reset({0, 0, 20, 20});
  // The zero-height rectangle splits the frame into 0-7, 7-7 and 7-20.
  m.AddRect({2, 7, 8, 7});
  ASSERT_EQ(m.Bands().size(), 3u);
  EXPECT_EQ(m.Bands()[1].Top, 7);
  EXPECT_EQ(m.Bands()[1].Bottom, 7);
  // MergeBands drops the zero-height band, and the two left, both without spans, join into one
  // band over the whole frame.
  m.MergeBands();
  ASSERT_EQ(m.Bands().size(), 1u);
  EXPECT_EQ(m.Bands()[0].Top, 0);
  EXPECT_EQ(m.Bands()[0].Bottom, 20);

  // A later rectangle across the zero-height band still reaches the band above it.
  m.Reset({0, 0, 20, 20});
  m.AddRect({2, 7, 8, 7});
  // The new rectangle is cut at 7 into the bands on either side; the covered list holds no
  // rectangle for the zero-height band between them.
  m.AddRect({0, 5, 4, 10});
  EXPECT_EQ(Rects(*m.CreateRectList(true)), (std::vector<TRect>{{0, 5, 4, 7}, {0, 7, 4, 10}}));
}

TEST(RectMergerTest, WithoutBandsTheWholeFrameIsUncovered) {
  TRectMerger m;
  EXPECT_TRUE(m.IsEmpty());
  // With no frame set, the uncovered list is the default frame, a single all-zero rectangle.
  EXPECT_EQ(Rects(*m.CreateRectList(false)), (std::vector<TRect>{{0, 0, 0, 0}}));
  m.AddRect({0, 0, 5, 5});  // not Reset: no effect
  EXPECT_TRUE(m.IsEmpty());
  m.Reset({1, 2, 30, 40});
  EXPECT_FALSE(m.IsEmpty());
  m.AddRect({5, 5, 10, 10});
  // Clear makes the merger empty again but keeps the frame: the uncovered list is then the whole
  // frame and the covered list has nothing.
  m.Clear();
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(Rects(*m.CreateRectList(false)), (std::vector<TRect>{{1, 2, 30, 40}}));
  EXPECT_EQ(Rects(*m.CreateRectList(true)), std::vector<TRect>{});
  // A null list is accepted; the test only requires the call to return.
  m.AddRects(nullptr);
}

// Random rectangles against a pixel grid: the covered region is exactly the union of the clipped
// input, covered and uncovered rectangles never overlap, and the bands stay contiguous with sorted,
// separated spans.
TEST(RectMergerTest, RegionMatchesAPixelGrid) {
  // The frame starts at negative coordinates, 48 wide and 40 high; the coordinate ranges below
  // reach past it on every side so clipping is exercised, and the fixed seed makes a failing round
  // reproducible.
  const TRect frame{-8, -5, 40, 35};
  const int fw = frame.Width(), fh = frame.Height();
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<int> x(-15, 47), y(-12, 42);
  for (int round = 0; round < 300; ++round) {
    TRectList input;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) {
      int l = x(rng), t = y(rng);
      // Width or height can be 0, so empty inputs are mixed in.
      input.Add({l, t, l + static_cast<int>(rng() % 20), t + static_cast<int>(rng() % 15)});
    }
    // The expected region: 1 for each frame pixel inside any input rectangle after clipping it to
    // the frame.
    std::vector<int> want(static_cast<std::size_t>(fw * fh), 0);
    for (const TRect& r : input)
      for (int py = std::max(r.Top, frame.Top); py < std::min(r.Bottom, frame.Bottom); ++py)
        for (int px = std::max(r.Left, frame.Left); px < std::min(r.Right, frame.Right); ++px)
          want[static_cast<std::size_t>((py - frame.Top) * fw + px - frame.Left)] = 1;

    TRectMerger m;
    m.Reset(frame);
    m.AddRects(&input);
    // Odd rounds merge bands, so both merged and unmerged layouts are checked.
    if (round % 2) m.MergeBands();

    // The bands must tile the frame top to bottom without holes or overlaps, and within a band
    // each span must end strictly before the next starts, so touching spans must already have
    // joined.
    std::int32_t expectTop = frame.Top;
    for (const TRectLine& band : m.Bands()) {
      ASSERT_EQ(band.Top, expectTop);
      ASSERT_LE(band.Top, band.Bottom);
      for (std::size_t s = 0; s + 1 < band.Spans.size(); ++s) ASSERT_LT(band.Spans[s].Right, band.Spans[s + 1].Left);
      expectTop = band.Bottom;
    }
    ASSERT_EQ(expectTop, frame.Bottom);

    // Counts rather than flags, so a pixel painted by two output rectangles shows up as 2 and
    // fails.
    std::vector<int> covered(want.size(), 0), uncovered(want.size(), 0);
    auto paint = [&](const TRectList& list, std::vector<int>& grid) {
      for (const TRect& r : list) {
        // A fatal assertion inside the lambda only returns from the lambda, since gtest's ASSERT
        // macros return from the function they are in.
        ASSERT_TRUE(r.Left >= frame.Left && r.Right <= frame.Right && r.Top >= frame.Top && r.Bottom <= frame.Bottom);
        for (int py = r.Top; py < r.Bottom; ++py)
          for (int px = r.Left; px < r.Right; ++px) ++grid[static_cast<std::size_t>((py - frame.Top) * fw + px - frame.Left)];
      }
    };
    paint(*m.CreateRectList(true), covered);
    paint(*m.CreateRectList(false), uncovered);
    // Each pixel of the input must be covered exactly once and each other pixel uncovered exactly
    // once.
    for (std::size_t p = 0; p < want.size(); ++p) {
      ASSERT_EQ(covered[p], want[p]) << "round " << round << " pixel " << p;
      ASSERT_EQ(uncovered[p], 1 - want[p]) << "round " << round << " pixel " << p;
    }
  }
}

// ---- free functions ----

TEST(RectToolsTest, FitAndCoverProportional) {
  // Trace of the first case: 200 x 100 into 100 x 100 scales by 0.5 to 100 x 50, centred with (100
  // - 50) / 2 = 25 on top. The last case: 100 x 50 into 9 x 9 gives a height of 4.5, rounded to
  // the even 4, then a gap of 5 halves to 2.
  const struct {
    TRect src, bounds;
    bool cover, center;
    TRect want;
    const char* what;
  } cases[] = {
      {{0, 0, 200, 100}, {0, 0, 100, 100}, false, true, {0, 25, 100, 75}, "wide source fitted, centred"},
      {{0, 0, 200, 100}, {0, 0, 100, 100}, true, true, {-50, 0, 150, 100}, "wide source covering, centred"},
      {{0, 0, 200, 100}, {10, 20, 110, 120}, false, false, {10, 20, 110, 70}, "fit at the top-left corner"},
      {{0, 0, 100, 300}, {0, 0, 90, 90}, false, true, {30, 0, 60, 90}, "tall source fitted"},
      {{0, 0, 100, 300}, {0, 0, 90, 90}, true, false, {0, 0, 90, 270}, "tall source covering"},
      {{0, 0, 1000, 1}, {0, 0, 100, 100}, false, false, {0, 0, 100, 1}, "a height rounding to 0 becomes 1"},
      {{5, 5, 5, 10}, {1, 2, 3, 4}, false, true, {1, 2, 3, 4}, "empty source: the bounds"},
      {{5, 5, 5, 10}, {1, 2, 3, 4}, true, true, {1, 2, 3, 4}, "empty source: the bounds"},
      {{0, 0, 3, 2}, {0, 0, 5, 5}, false, false, {0, 0, 5, 3}, "3.33 rounds to 3"},
      {{0, 0, 4, 1}, {0, 0, 10, 10}, false, false, {0, 0, 10, 2}, "2.5 rounds to the even 2"},
      {{0, 0, 100, 50}, {0, 0, 9, 9}, false, true, {0, 2, 9, 6}, "odd gap: offset rounds toward zero"},
  };
  for (const auto& c : cases) {
    const TRect got = c.cover ? CoverRectProportional(c.src, c.bounds, c.center)
                              : FitRectProportional(c.src, c.bounds, c.center);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(RectToolsTest, MovingCentringAndNormalizing) {
  TRect r{10, 10, 15, 17};
  // The rectangle keeps its 5 x 7 size while its top-left moves.
  MoveRectTo(-3, 4, r);
  EXPECT_EQ(r, (TRect{-3, 4, 2, 11}));
  CenterRectAt(r, 0, 0);  // 5 x 7: halves 2 and 3
  EXPECT_EQ(r, (TRect{-2, -3, 3, 4}));
  TRect inverted{0, 0, -5, -3};
  CenterRectAt(inverted, 0, 0);  // -5 div 2 = -2 (toward zero)
  EXPECT_EQ(inverted, (TRect{2, 1, -3, -2}));
  // Each coordinate pair is swapped when reversed, so Left <= Right and Top <= Bottom.
  EXPECT_EQ(NormalizeRectCorners({10, 0, 0, 5}), (TRect{0, 0, 10, 5}));
  EXPECT_EQ(NormalizeRectCorners({0, 9, 3, 1}), (TRect{0, 1, 3, 9}));
  EXPECT_TRUE(RectHasArea({0, 0, 1, 1}));
  EXPECT_FALSE(RectHasArea({0, 0, 1, 0}));
  EXPECT_FALSE(RectHasArea({5, 0, 4, 3}));
  EXPECT_EQ(RectWidth({-2147483647 - 1, 0, 2147483647, 0}), -1);  // wraps, no overflow trap
}

TEST(RectToolsTest, RelativeRectangles) {
  const TRect ref{100, 200, 300, 600};
  // Each edge becomes its offset from the reference's top-left over the reference's width 200 or
  // height 400: (150 - 100) / 200 = 0.25, (300 - 200) / 400 = 0.25, (350 - 100) / 200 = 1.25, (200
  // - 200) / 400 = 0. Values outside 0..1 and a bottom above the top pass through unchanged.
  const TDoubleRect rel = AbsoluteToRelativeRect({150, 300, 350, 200}, ref);
  EXPECT_EQ(rel, (TDoubleRect{0.25, 0.25, 1.25, 0}));
  EXPECT_EQ(RelativeToAbsoluteRect(rel, ref), (TRect{150, 300, 350, 200}));
  // 4 * 0.125 = 0.5 and 4 * 0.375 = 1.5: halves go to the even neighbour.
  EXPECT_EQ(RelativeToAbsoluteRect({0.125, 0.375, 0, 0}, {100, 200, 104, 204}), (TRect{100, 202, 100, 200}));
  // A reference of zero width, then of zero height, throws instead of dividing by zero.
  EXPECT_THROW(AbsoluteToRelativeRect({0, 0, 1, 1}, {5, 0, 5, 10}), Exception);
  EXPECT_THROW(AbsoluteToRelativeRect({0, 0, 1, 1}, {0, 5, 10, 5}), Exception);
  EXPECT_EQ(RectToDoubleRect({-1, 2, 3, 4}), (TDoubleRect{-1, 2, 3, 4}));
}

TEST(RectToolsTest, DoubleRectangles) {
  TDoubleRect d = DoubleBounds(1, 2, 3, 4);
  // DoubleBounds takes left, top, width and height, so width 3 and height 4 give right 4 and
  // bottom 6.
  EXPECT_EQ(d, DoubleRect(1, 2, 4, 6));
  EXPECT_EQ(OffsetDoubleRect(d, -1, 0.5), DoubleRect(0, 2.5, 3, 6.5));
  EXPECT_EQ(DoubleRectWidth(DoubleRect(5, 0, 2, 0)), 3);   // unsigned
  EXPECT_EQ(DoubleRectHeight(DoubleRect(0, 1, 0, -1)), 2);
  EXPECT_TRUE(IsDoubleRectZeroSize(DoubleRect(3, 3, 3, 3)));
  EXPECT_FALSE(IsDoubleRectZeroSize(DoubleRect(3, 3, 3, 3.5)));
  EXPECT_TRUE(IsDoubleRectEmpty(DoubleRect(0, 0, 0, 1)));
  EXPECT_TRUE(IsDoubleRectEmpty(DoubleRect(0, 0, 1, -1)));
  EXPECT_FALSE(IsDoubleRectEmpty(DoubleRect(0, 0, 0.1, 0.1)));
  // Halves round to the even neighbour: 0.5 to 0, 1.5 to 2, -2.5 to -2, while 2.49 goes to 2.
  EXPECT_EQ(DoubleRectToRect(DoubleRect(0.5, 1.5, -2.5, 2.49)), (TRect{0, 2, -2, 2}));
}

TEST(RectToolsTest, CoverDoubleRectProportional) {
  const TDoubleRect bounds = DoubleRect(0, 0, 100, 100);
  EXPECT_EQ(CoverDoubleRectProportional(DoubleRect(0, 0, 200, 100), bounds, true), DoubleRect(-50, 0, 150, 100));
  EXPECT_EQ(CoverDoubleRectProportional(DoubleRect(0, 0, 100, 300), bounds, false), DoubleRect(0, 0, 100, 300));
  // No rounding: 3 x 7 covering a square of 10.
  const TDoubleRect thin = CoverDoubleRectProportional(DoubleRect(0, 0, 3, 7), DoubleRect(0, 0, 10, 10), false);
  // 3 x 7 covering 10 x 10 scales by 10 / 3, so the height stays 70 / 3 instead of an integer.
  EXPECT_DOUBLE_EQ(thin.Bottom, 70.0 / 3);
  EXPECT_EQ(CoverDoubleRectProportional(DoubleRect(0, 0, 0, 5), bounds, true), bounds);  // empty source
  // Zero-size bounds give a tiny but non-zero size.
  const TDoubleRect tiny = CoverDoubleRectProportional(DoubleRect(0, 0, 2, 1), DoubleRect(4, 4, 4, 4), false);
  EXPECT_EQ(tiny, DoubleBounds(4, 4, 1e-10, 1e-10));
}

}  // namespace
}  // namespace ost
