/*
 * Drives the point editors without a display. A fixture template puts one editor over one path in
 * a 1000 x 1000 view, records every change notification and single-point report, and feeds the
 * editor mouse presses, moves and releases built with ViewAt. Each test calls Load first, which
 * fills and sets the path and clears the recorded changes. It then acts through the editor or the
 * mouse helpers and reads the keys back through the path. The tests cover adding, deleting and
 * timing keys, click selection and hit testing, rectangle grips, cursors, drags with snapping and
 * cancelling, size markers, painting, the fixed-point and pan editors, and the path line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "editing/EditingTestTools.h"
#include "editing/MovePanVisualDesignHelper.h"
#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

using test::ViewAt;

// Positions convert as pixel = value x 1000, so a key at 0.3 sits at pixel 300 and a 4-pixel gap
// is 0.004.
constexpr int kSize = 1000;  // view and content are 1000 x 1000 pixels: 0.001 relative units per pixel

using test::TKeySpec;

// Editors over one path in a 1000 x 1000 view, with mouse helpers.
template <class TEditor>
class EditorFixture : public testing::Test {
 protected:
  // Declared first, so it is constructed before and destroyed after the path and the editor. The
  // editor, declared after the path, is destroyed before it.
  test::TEditingServices services;
  TOwned<TMovementPath> path{New<TMovementPath>()};
  TOwned<TEditor> editor{New<TEditor>()};
  // Copies of each change's data, kept in the order the notifier sent them.
  std::vector<TVisualDesignChange> changes;
  int singlePoints = 0;
  // Null unless a test sets it. Press and Move put it into the view, Release does not.
  const TRaster* viewRaster = nullptr;  // the view's grid the mouse helpers pass

  void SetUp() override {
    editor->SetViewSize(kSize, kSize);
    // Both hooks bind member functions of this fixture, which lives as long as the editor it owns.
    editor->GetChangeNotifier()->AddListener(0, TChangeNotifyEvent::Of<&EditorFixture::Changed>(this));
    editor->SetOnSinglePoint(TVisualDesignSinglePointEvent::template Of<&EditorFixture::SinglePoint>(this));
  }
  void Changed(const Ref<IInterface>&, void* param, std::int32_t) {
    // param is read as a TVisualDesignChange and copied. The copy's Mouse is cleared so stored
    // entries keep no pointer from the notification.
    changes.push_back(*static_cast<TVisualDesignChange*>(param));
    changes.back().Mouse = nullptr;
  }
  void SinglePoint(const Ref<IVisualDesignHelper>&, IInterface*) { ++singlePoints; }

  void Load(std::initializer_list<TKeySpec> keys) {
    for (const TKeySpec& k : keys) test::AddKey(*path, k);
    editor->SetPath(path.get());
    // Changes are cleared after SetPath, so a test sees only what its own actions notify.
    changes.clear();
  }
  TTimeRect& Key(int i) { return *path->GetKey(i); }

  bool Press(int x, int y, TShiftState shift = 0) {
    // The left button is always added to shift, so a move given ssRight carries both buttons.
    TVisualDesignView view = ViewAt(x, y, shift | ssLeft, kSize, kSize);
    view.Raster = viewRaster;
    // Returns what MouseDown reports, which MovePanTest reads as handled.
    return editor->MouseDown(view);
  }
  void Move(int x, int y, TShiftState shift = 0) {
    TVisualDesignView view = ViewAt(x, y, shift | ssLeft, kSize, kSize);
    view.Raster = viewRaster;
    editor->MouseMove(view);
  }
  void Release(int x, int y, TShiftState shift = 0) {
    TVisualDesignView view = ViewAt(x, y, shift | ssLeft, kSize, kSize);
    editor->MouseUp(view);
  }
  void Drag(int x0, int y0, int x1, int y1, TShiftState shift = 0) {
    // The press carries no modifiers: only the two moves and the release get shift. The midpoint
    // uses integer division, so a drag from 700 to 800 passes 750.
    Press(x0, y0);
    Move((x0 + x1) / 2, (y0 + y1) / 2, shift);
    Move(x1, y1, shift);
    Release(x1, y1, shift);
  }
  std::uint8_t KindAt(int x, int y) {
    TVisualDesignView view = ViewAt(x, y, 0, kSize, kSize);
    std::uint8_t kind = 0;
    // kind starts at 0 and keeps whatever the editor writes for the point under (x, y).
    editor->FindPointAndGripKindAt(view, x, y, kind);
    return kind;
  }
};

using MovePathTest = EditorFixture<TMoveableVisualDesignHelper>;
using MoveRectTest = EditorFixture<TMoveRectVisualDesignHelper>;

// ---- adding and deleting

TEST_F(MovePathTest, AddPointPlacesAndTimesTheNewKey) {
  Load({});
  // On an empty path the first key gets time 0 and the view's centre, (0.5, 0.5). It also produces
  // one significant vdcPoints change with Detail 2.
  editor->AddPoint();
  ASSERT_EQ(path->GetKeyCount(), 1);
  EXPECT_EQ(Key(0).GetTime(), 0) << "the first key starts the path";
  EXPECT_EQ(Key(0).GetX(), 0.5);
  EXPECT_EQ(Key(0).GetY(), 0.5);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Kind, vdcPoints);
  EXPECT_EQ(changes[0].Detail, 2);
  EXPECT_TRUE(changes[0].Significant);

  editor->AddPoint();  // after the last, focused key: 2000 ms later, 0.1 beyond
  ASSERT_EQ(path->GetKeyCount(), 2);
  EXPECT_EQ(Key(1).GetTime(), 2000);
  EXPECT_DOUBLE_EQ(Key(1).GetX(), 0.6);
  EXPECT_EQ(editor->GetFocusedIndex(), 1);
}

TEST_F(MovePathTest, AddPointAfterAnInnerKeyShiftsTheLaterKeys) {
  Load({{0, 0.1, 0.1, 0, 0, 0}, {1000, 0.5, 0.1, 0, 0, 0}, {3000, 0.9, 0.1, 0, 0, 0}});
  const std::int32_t first[] = {0};
  editor->SetSelection(first);
  // Inserting after key 0 at time 0 puts the new key at 2000 and moves both later keys 2000 ms on:
  // 1000 to 3000 and 3000 to 5000.
  editor->AddPoint();
  ASSERT_EQ(path->GetKeyCount(), 4);
  const double times[] = {0, 2000, 3000, 5000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Key(i).GetTime(), times[i]) << i;
  // The new key alone is selected and focused, and it has angle 0.
  EXPECT_EQ(editor->GetFocusedIndex(), 1);
  EXPECT_EQ(editor->GetSelection(), std::vector<std::int32_t>{1});
  EXPECT_EQ(Key(1).GetAngle(), 0);
}

TEST_F(MovePathTest, NextPointGoesAtLeastATenthBeyondTheLast) {
  const struct {
    TKeySpec p0, p1;
    double x, y;
    const char* why;
  } cases[] = {
      {{0, 0.1, 0.1, 0, 0, 0}, {1000, 0.5, 0.1, 0, 0, 0}, 0.62, 0.1, "C = 0.1, 0.2 are too near, 0.3 gives 0.12"},
      {{0, 0.4, 0.4, 0, 0, 0}, {1000, 0.4, 0.4, 0, 0, 0}, 0.4, 0.4, "two keys on one place: 101 steps, same place"},
  };
  // In case one the last step runs 0.4 along x. Tenths of it, 0.04 and 0.08, fall short of 0.1
  // while 0.12 reaches it, so the new key lands at 0.5 + 0.12 = 0.62. Case two has no step at all,
  // so the new key stays on the shared place.
  for (const auto& c : cases) {
    path->DeleteAllKeys();
    // Each case detaches the cleared path from the editor before Load sets it again.
    editor->SetPath(nullptr);
    Load({c.p0, c.p1});
    editor->AddPoint();
    ASSERT_EQ(path->GetKeyCount(), 3) << c.why;
    EXPECT_NEAR(Key(2).GetX(), c.x, 1e-9) << c.why;
    EXPECT_NEAR(Key(2).GetY(), c.y, 1e-9) << c.why;
  }
}

TEST_F(MovePathTest, DeletingStopsAtTheMinimumAndReportsTheSinglePoint) {
  Load({{0, 0.1, 0.1, 0, 0, 0}, {1000, 0.5, 0.1, 0, 0, 0}, {2000, 0.9, 0.1, 0, 0, 0}});
  // Deleting everything stops once one key is left, reports the single point once and sends a
  // change with Detail 2.
  editor->SelectAll();
  editor->DeleteSelectedPoints();
  ASSERT_EQ(path->GetKeyCount(), 1);
  EXPECT_EQ(Key(0).GetX(), 0.1);  // deleted from the highest index down
  EXPECT_EQ(singlePoints, 1);
  EXPECT_EQ(editor->GetFocusedIndex(), 0);
  EXPECT_EQ(changes.back().Detail, 2);
}

TEST_F(MovePathTest, DeletingFocusesTheNextKey) {
  Load({{0, 0.1, 0.1, 0, 0, 0}, {1000, 0.2, 0.1, 0, 0, 0}, {2000, 0.3, 0.1, 0, 0, 0}, {3000, 0.4, 0.1, 0, 0, 0}});
  const std::int32_t middle[] = {1, 2};
  editor->SetSelection(middle);
  // Deleting keys 1 and 2 of four focuses the key that followed them, now at index 1 with x 0.4.
  editor->DeleteSelectedPoints();
  ASSERT_EQ(path->GetKeyCount(), 2);
  EXPECT_EQ(editor->GetFocusedIndex(), 1);
  EXPECT_EQ(Key(1).GetX(), 0.4);
  const std::int32_t last[] = {1};
  editor->SetSelection(last);
  editor->DeleteSelectedPoints();  // no key after it: the nearest below
  EXPECT_EQ(editor->GetFocusedIndex(), 0);
}

TEST_F(MoveRectTest, DeletingKeepsTheLookOfAKeyThatTookItsPredecessorsSize) {
  Load({{0, 0.3, 0.3, 0.2, 0.1, 0}, {1000, 0.5, 0.5, 0.4, 0.3, 0}, {2000, 0.7, 0.7, -1, -1, 0}});
  const std::int32_t second[] = {1};
  editor->SetSelection(second);
  // Key 2's -1 sizes took key 1's 0.4 x 0.3. With key 1 gone, those values are written into key 2
  // rather than it now taking key 0's 0.2 x 0.1.
  editor->DeleteSelectedPoints();
  ASSERT_EQ(path->GetKeyCount(), 2);
  EXPECT_DOUBLE_EQ(Key(1).GetWidth(), 0.4);
  EXPECT_DOUBLE_EQ(Key(1).GetHeight(), 0.3);
}

TEST_F(MoveRectTest, AddPointWithInheritedSizesCarriesTheMarker) {
  editor->SizeInherited = true;
  Load({{0, 0.3, 0.3, 0.2, 0.1, 30}});
  // With SizeInherited the new key's width is the size-of-previous marker, and the first key's
  // 30-degree angle is not copied.
  editor->AddPoint();
  ASSERT_EQ(path->GetKeyCount(), 2);
  EXPECT_EQ(Key(1).GetWidth(), kSizeOfPreviousKey);
  EXPECT_EQ(Key(1).GetAngle(), 0);
}

// ---- selection by mouse

TEST_F(MovePathTest, ClicksSelectFocusAndRange) {
  Load({{0, 0.1, 0.5, 0, 0, 0}, {1000, 0.3, 0.5, 0, 0, 0}, {2000, 0.5, 0.5, 0, 0, 0}, {3000, 0.7, 0.5, 0, 0, 0}});
  auto click = [&](int index, TShiftState shift) {
    // Key i sits at pixel x = 100 + 200 i on row 500, so index 3 is at 700. Each click presses and
    // releases there with the same modifiers.
    const int x = 100 + 200 * index;
    Press(x, 500, shift);
    Release(x, 500, shift);
    return editor->GetSelection();
  };
  using V = std::vector<std::int32_t>;
  EXPECT_EQ(click(0, 0), V{0});
  // The shift-click spans from the plain click's key 0 to key 2.
  EXPECT_EQ(click(2, ssShift), (V{0, 1, 2}));
  EXPECT_EQ(click(3, ssShift), V{3}) << "a Shift-click after a range starts a new range";
  EXPECT_EQ(click(1, ssCtrl), (V{1, 3})) << "Ctrl adds";
  EXPECT_EQ(click(3, ssCtrl | ssShift), (V{1, 2, 3})) << "Shift with Ctrl adds the range from the anchor";
  EXPECT_EQ(editor->GetFocusedIndex(), 3);
  EXPECT_EQ(click(1, ssCtrl), (V{2, 3})) << "Ctrl on a selected point removes it";
  EXPECT_EQ(editor->GetFocusedIndex(), 3) << "the focus stays on another point";
  EXPECT_EQ(click(3, ssCtrl), V{2});
  EXPECT_EQ(editor->GetFocusedIndex(), -1) << "the focused point was removed";
  Press(900, 900);  // nothing hit: the selection goes
  Release(900, 900);
  EXPECT_TRUE(editor->GetSelection().empty());
}

TEST_F(MovePathTest, HitTestPrefersFocusedAndLaterPoints) {
  // Points 4 pixels apart: their 12-pixel grips overlap.
  Load({{0, 0.500, 0.5, 0, 0, 0}, {1000, 0.504, 0.5, 0, 0, 0}});
  // The probe at 502 is 2 pixels from each point, inside both grips, so the priority rules decide.
  // At 520 it is 16 pixels from the nearer point and hits nothing.
  TVisualDesignView view = ViewAt(502, 500, 0, kSize, kSize);
  EXPECT_EQ(editor->FindPointAt(view, 502, 500), 1) << "the focused last point";
  const std::int32_t first[] = {0};
  editor->SetSelection(first);
  EXPECT_EQ(editor->FindPointAt(view, 502, 500), 0) << "now the first is focused and selected";
  editor->PrioritizeSelection = false;
  EXPECT_EQ(editor->FindPointAt(view, 502, 500), 1) << "a tie goes to the later item";
  EXPECT_EQ(editor->FindPointAt(view, 520, 500), -1);
}

// ---- timing

TEST_F(MovePathTest, ShiftingTimesKeepsTheOrder) {
  Load({{0, 0.1, 0.1, 0, 0, 0}, {1000, 0.5, 0.1, 0, 0, 0}, {2000, 0.9, 0.1, 0, 0, 0}});
  const std::int32_t second[] = {1};
  editor->SetSelection(second);
  // A relative -1000 would put key 1 at 0, the time of key 0, so nothing changes.
  editor->MoveFocusedPointTime(true, -1000);  // onto its predecessor: refused
  EXPECT_EQ(Key(1).GetTime(), 1000);
  // Absolute 1500 is a shift of +500, so key 2 moves from 2000 to 2500.
  editor->MoveFocusedPointTime(false, 1500);  // absolute: later keys move along
  EXPECT_EQ(Key(1).GetTime(), 1500);
  EXPECT_EQ(Key(2).GetTime(), 2500);
  editor->ShiftPointTimes(0, -1);  // below 0: refused
  EXPECT_EQ(Key(0).GetTime(), 0);
}

// ---- rectangles: grips, cursors, drags

TEST_F(MoveRectTest, GripKindsAtPositions) {
  Load({{0, 0.5, 0.5, 0.4, 0.2, 0}});  // 300..700 x 400..600 pixels
  const struct {
    int x, y;
    std::uint8_t kind;
    const char* why;
  } cases[] = {
      {300, 500, gkLeft, "left edge"},
      {700, 500, gkRight, "right edge"},
      {500, 400, gkTop, "top edge"},
      {500, 600, gkBottom, "bottom edge"},
      {300, 400, gkTopLeft, "top-left"},
      {700, 600, gkBottomRight, "bottom-right"},
      {700, 400, gkTopRight, "top-right"},
      {300, 600, gkBottomLeft, "bottom-left"},
      {500, 375, gkRotate, "25 px above"},
      {450, 450, gkMove, "inside the frame"},
      {500, 500, gkMove, "the point grip"},
      {707, 500, gkRight, "the hit area is 4 px larger"},
      {709, 500, gkNone, "beyond the hit area"},
      {100, 100, gkNone, "outside"},
  };
  // Edges are at x 300 and 700 and at y 400 and 600. The rotation grip sits 25 pixels above the
  // top edge, at y 375.
  for (const auto& c : cases) EXPECT_EQ(KindAt(c.x, c.y), c.kind) << c.why;
}

TEST_F(MoveRectTest, CursorsTurnWithTheRectangle) {
  Load({{0, 0.5, 0.5, 0.4, 0.2, 90}});
  // Shown turned by -90 degrees: the right edge's grip is above the centre.
  TVisualDesignView right = ViewAt(500, 300, 0, kSize, kSize);
  // At 90 degrees the 0.4 width runs vertically, so the right edge's grip is 200 pixels above the
  // centre, at (500, 300), and takes the north-south cursor.
  EXPECT_EQ(KindAt(500, 300), gkRight);
  EXPECT_EQ(editor->GetCursorAt(right), crSizeNS);
  Key(0).SetAngle(0);
  // The angle was changed on the key directly, so the items are rebuilt before the cursors are
  // read again.
  editor->RebuildItems();
  TVisualDesignView unturned = ViewAt(700, 500, 0, kSize, kSize);
  EXPECT_EQ(editor->GetCursorAt(unturned), crSizeWE);
  TVisualDesignView corner = ViewAt(700, 400, 0, kSize, kSize);
  EXPECT_EQ(editor->GetCursorAt(corner), crSizeNESW);
  TVisualDesignView nothing = ViewAt(10, 10, 0, kSize, kSize);
  EXPECT_EQ(editor->GetCursorAt(nothing), crDefault);
}

TEST_F(MoveRectTest, ResizeDrags) {
  const struct {
    int x0, y0, x1, y1;
    TShiftState shift;
    double x, y, w, h;
    const char* why;
  } cases[] = {
      {700, 500, 800, 500, ssCtrl, 0.55, 0.5, 0.5, 0.2, "right edge 10 % right: width +0.1, centre +0.05"},
      {700, 500, 800, 500, ssCtrl | ssAlt, 0.5, 0.5, 0.6, 0.2, "with Alt about the centre: width +0.2"},
      {700, 500, 200, 500, ssCtrl, 0.25, 0.5, 0.1, 0.2, "past the fixed left edge: flips over it"},
      {300, 400, 250, 350, ssCtrl, 0.475, 0.475, 0.45, 0.25, "top-left corner, the bottom-right stays"},
      {700, 600, 800, 600, ssCtrl | ssShift, 0.55, 0.525, 0.5, 0.25, "Shift keeps the aspect"},
  };
  // Every row holds Ctrl, which the snapping tests show turns snapping off, so the results follow
  // the mouse. In the top-left row the left edge goes to 0.25 and the top to 0.35, with the right
  // at 0.7 and the bottom at 0.6. That gives 0.45 x 0.25 centred at (0.475, 0.475).
  for (const auto& c : cases) {
    path->DeleteAllKeys();
    editor->SetPath(nullptr);
    Load({{0, 0.5, 0.5, 0.4, 0.2, 0}});
    // In the Shift row the right edge goes to 0.8 with the left at 0.3, a width of 0.5. The 2:1
    // aspect makes the height 0.25 with the top kept at 0.4, so the centre ends at (0.55, 0.525).
    Drag(c.x0, c.y0, c.x1, c.y1, c.shift);
    EXPECT_NEAR(Key(0).GetX(), c.x, 1e-6) << c.why;
    EXPECT_NEAR(Key(0).GetY(), c.y, 1e-6) << c.why;
    EXPECT_NEAR(Key(0).GetWidth(), c.w, 1e-6) << c.why;
    EXPECT_NEAR(Key(0).GetHeight(), c.h, 1e-6) << c.why;
  }
}

TEST_F(MoveRectTest, TurnedRectangleResizesAlongItsOwnAxis) {
  Load({{0, 0.5, 0.5, 0.4, 0.2, 90}});
  // Pulling the turned right edge 100 pixels up adds 0.1 to the width. The centre moves half of
  // that, 0.05, up in view terms, leaving x at 0.5.
  Drag(500, 300, 500, 200, ssCtrl);  // the right edge's grip, pulled outwards
  EXPECT_NEAR(Key(0).GetWidth(), 0.5, 1e-6);
  EXPECT_NEAR(Key(0).GetX(), 0.5, 1e-6);
  EXPECT_NEAR(Key(0).GetY(), 0.45, 1e-6);
}

TEST_F(MoveRectTest, RightButtonCancelsAndRestoresThePath) {
  Load({{0, 0.5, 0.5, 0.4, 0.2, 0}});
  Press(700, 500);
  Move(800, 500, ssCtrl);
  EXPECT_NEAR(Key(0).GetWidth(), 0.5, 1e-6);
  // A move with the right button down ends the drag and puts back the width and centre from before
  // the press.
  Move(850, 500, ssRight);
  EXPECT_NEAR(Key(0).GetWidth(), 0.4, 1e-6);
  EXPECT_NEAR(Key(0).GetX(), 0.5, 1e-6);
}

TEST_F(MoveRectTest, RotationAccumulatesAndSnaps) {
  Load({{0, 0.5, 0.5, 0.4, 0.2, 0}});
  // Almost once around the centre from the rotation grip (radius 125 pixels), without snapping; the
  // angle keeps growing across the resets of the reference every 90 degrees.
  Press(500, 375);
  for (int step = 1; step <= 71; ++step) {
    const double a = step * 5 * std::numbers::pi / 180;
    Move(static_cast<int>(std::lround(500 - 125 * std::sin(a))), static_cast<int>(std::lround(500 - 125 * std::cos(a))),
         ssCtrl);
  }
  EXPECT_NEAR(Key(0).GetAngle(), 355, 1);
  Release(500, 375, ssCtrl);

  // Counter-clockwise on screen by 44 degrees: with snapping it ends at 45.
  path->DeleteAllKeys();
  editor->SetPath(nullptr);
  Load({{0, 0.5, 0.5, 0.4, 0.2, 0}});
  const double a = 44 * std::numbers::pi / 180;
  Press(500, 375);
  // Without Ctrl the 44-degree turn snaps to 45, and the last change carries the vdcAngle flag.
  Move(static_cast<int>(std::lround(500 - 125 * std::sin(a))), static_cast<int>(std::lround(500 - 125 * std::cos(a))));
  EXPECT_DOUBLE_EQ(Key(0).GetAngle(), 45);
  ASSERT_FALSE(changes.empty());
  EXPECT_TRUE(changes.back().Kind & vdcAngle);
}

TEST_F(MoveRectTest, MovesSnapToTheKeysThatStayPut) {
  const struct {
    TShiftState shift;
    double x;
    const char* why;
  } cases[] = {
      {0, 0.7, "the centre lands 0.005 from the other key's X and snaps"},
      {ssCtrl, 0.695, "Ctrl: no snapping"},
  };
  for (const auto& c : cases) {
    path->DeleteAllKeys();
    editor->SetPath(nullptr);
    Load({{0, 0.3, 0.3, 0.1, 0.1, 0}, {1000, 0.7, 0.7, 0.1, 0.1, 0}});
    const std::int32_t first[] = {0};
    editor->SetSelection(first);
    editor->RebuildItems();
    // Dragging key 0 from 300 to 695 moves its centre from 0.3 to 0.695, which is 0.005 from key
    // 1's x of 0.7. Key 1 itself must not move in either case.
    Drag(300, 300, 695, 300, c.shift);
    EXPECT_NEAR(Key(0).GetX(), c.x, 1e-6) << c.why;
    EXPECT_NEAR(Key(1).GetX(), 0.7, 1e-12) << c.why;
  }
}

TEST_F(MoveRectTest, ResizeSnapsTheCaughtGripOntoTheViewGrid) {
  TOwned<TRaster> grid(New<TRaster>());
  grid->Divisions = 5;
  // Five divisions over the 1000-pixel view.
  grid->Build(kSize, kSize, false, false);  // lines at 0.2, 0.4, 0.6, 0.8
  viewRaster = grid.get();
  const struct {
    TShiftState shift;
    double right;
    const char* why;
  } cases[] = {
      {0, 0.8, "caught 2 px right of the grip's centre, released near 0.8: the edge lands on 0.8"},
      {ssCtrl, 0.795, "Ctrl: the edge follows the mouse"},
  };
  for (const auto& c : cases) {
    path->DeleteAllKeys();
    editor->SetPath(nullptr);
    Load({{0, 0.5, 0.5, 0.4, 0.2, 0}});
    // The press lands 2 pixels right of the right-edge grip at 700. Releasing at 797 puts the
    // grip's centre at 795, that is 0.795, which snaps to the 0.8 line while the left edge stays
    // at 0.3.
    Drag(702, 500, 797, 500, c.shift);
    EXPECT_NEAR(Key(0).GetRight(), c.right, 1e-6) << c.why;
    EXPECT_NEAR(Key(0).GetLeft(), 0.3, 1e-6) << c.why;
  }
}

TEST_F(MoveRectTest, PointChangingCanRefuse) {
  Load({{0, 0.5, 0.5, 0.4, 0.2, 0}});
  struct TRefuser {
    void Changing(const Ref<IItemVisualDesignHelper>& sender, TTimeRect*, bool& allow, std::uint16_t kind,
                  const TTimeRect&) {
      EXPECT_TRUE(sender);
      EXPECT_TRUE(kind & vdcPosition);
      // The handler sets allow to false for this position change, so the drag leaves the centre at
      // 0.5.
      allow = false;
    }
  } refuser;
  editor->SetOnPointChanging(TVisualDesignPointChangingEvent::Of<&TRefuser::Changing>(&refuser));
  Drag(450, 450, 600, 450, ssCtrl);
  EXPECT_EQ(Key(0).GetX(), 0.5);
}

// ---- size markers and setters

TEST_F(MoveRectTest, WidthMarkersAreNeverWrittenIntoTheFirstKey) {
  Load({{0, 0.3, 0.3, 0.2, 0.1, 0}, {1000, 0.5, 0.5, 0.4, 0.3, 0}, {2000, 0.7, 0.7, 0.3, 0.3, 0}});
  editor->SelectAll();
  const std::int32_t all[] = {0, 1, 2};
  editor->SetSelection(all);
  // The marker is written only into keys 1 and 2. Key 0 has no predecessor and keeps 0.2.
  editor->SetPointWidth(false, -1);
  EXPECT_EQ(Key(0).GetWidth(), 0.2);
  EXPECT_EQ(Key(1).GetWidth(), -1);
  EXPECT_EQ(Key(2).GetWidth(), -1);
  EXPECT_EQ(changes.back().Kind, vdcPosition | vdcSize);

  // Key 1 resolves to key 0's size and key 2 to key 1's resolved one. Key 2's height, 0.3 before,
  // therefore also becomes key 0's 0.1.
  editor->UseCustomSize();  // the markers resolve to the first key's size, in a chain
  EXPECT_DOUBLE_EQ(Key(1).GetWidth(), 0.2);
  EXPECT_DOUBLE_EQ(Key(2).GetWidth(), 0.2);
  EXPECT_NEAR(Key(2).GetHeight(), 0.1, 1e-12);
}

TEST_F(MoveRectTest, KeyWithMarkerSizeHasNoSizeGrips) {
  Load({{0, 0.3, 0.3, 0.2, 0.2, 0}, {1000, 0.7, 0.7, -1, -1, 0}});
  // The second key is focused: its frame takes the first key's 0.2 x 0.2 but offers no size grip.
  EXPECT_EQ(KindAt(805, 700), gkNone);
  EXPECT_EQ(KindAt(650, 650), gkMove);
  // The rotation grip remains, 25 pixels above the frame's top at 600.
  EXPECT_EQ(KindAt(700, 575), gkRotate);
  EXPECT_EQ(KindAt(400, 300), gkRight) << "the first key keeps its grips";
}

TEST_F(MoveRectTest, CentreAndEdgeSetters) {
  Load({{0, 0.5, 0.5, 0.4, 0.2, 0}});
  // Relative, so 0.5 + 0.1 = 0.6, and the change names only the position.
  editor->SetPointCenterX(true, 0.1);
  EXPECT_NEAR(Key(0).GetX(), 0.6, 1e-12);
  EXPECT_EQ(changes.back().Kind, vdcPosition);
  editor->SetPointLeft(false, 0.2);  // the right edge (0.8) stays
  EXPECT_NEAR(Key(0).GetWidth(), 0.6, 1e-12);
  EXPECT_NEAR(Key(0).GetRight(), 0.8, 1e-12);
  editor->ClearPointSelection();
  editor->SetPointCenterY(false, 0.9);  // no focused point: nothing
  EXPECT_EQ(Key(0).GetY(), 0.5);
}

TEST_F(MoveRectTest, ContentRectIsTheFirstKeysStoredRectangle) {
  Load({});
  TVisualDesignView view = ViewAt(0, 0, 0, 800, 600);
  TRect rect{1, 1, 1, 1};
  // With no keys the rect is written as empty, overwriting the 1s.
  editor->GetContentRect(view, rect);
  EXPECT_EQ(rect, TRect{});
  Load({{0, 0.5, 0.5, 0.5, 0.5, 0}});
  // An 800 x 600 view and a 0.5 x 0.5 rectangle centred at 0.5 give x 200..600 and y 150..450.
  editor->GetContentRect(view, rect);
  EXPECT_EQ(rect, (TRect{200, 150, 600, 450}));
}

TEST_F(MoveRectTest, PaintsPointImagesGripsAndTheFirstFrame) {
  editor->SetViewSize(100, 100);
  const Ref<IBaseImageList> images = GetService<IBaseImageList>();
  for (const auto& [name, color] :
       {std::pair{"EdgeFocused", Color32(255, 0, 0)}, std::pair{"Smooth", Color32(0, 0, 255)}}) {
    // Images are looked up by name in the image service. Each is 13 x 13 in a single colour, so a
    // pixel shows which one was drawn.
    images->Add(test::SolidBitmap(13, 13, color).As<IInterface>(), name);
  }
  Load({{0, 0.2, 0.2, 0.2, 0.2, 0}, {1000, 0.6, 0.6, 0.2, 0.2, 0}});
  Key(1).SetEdgeType(etHardEdge);
  TVisualDesignView view = ViewAt(0, 0, 0, 100, 100);
  view.ContentLayer = test::SolidBitmap(100, 100, 0);

  // Layer 1 holds the point images and grips. Key 1 at (60, 60) draws its image over 53..65, so
  // (60, 55) is red, and key 0 at (20, 20) gives blue at (20, 15).
  editor->PaintOverlay(view, 1);
  const Ref<IBitmap32>& layer = view.ContentLayer;
  // Images from 7 pixels up and left of the point; the size grips of the small frames overlap them.
  EXPECT_EQ(layer->GetPixel(60, 55), Color32(255, 0, 0)) << "the focused hard-edged point";
  EXPECT_EQ(layer->GetPixel(20, 15), Color32(0, 0, 255)) << "the unselected smooth point";
  EXPECT_EQ(layer->GetPixel(65, 44), 0u) << "between the grips above the image";
  EXPECT_EQ(layer->GetPixel(48, 68), Color32(255, 255, 255)) << "the bottom-left size grip of the focused key";

  layer->Clear(0);
  editor->PaintOverlay(view, 2);
  // Key 0's frame spans 10..30 pixels, so (20, 10) lies on its top edge.
  EXPECT_NE(layer->GetPixel(20, 10), 0u) << "the first key's frame";
  EXPECT_EQ(layer->GetPixel(60, 55), 0u) << "no points in layer 2";
}

TEST_F(MoveRectTest, LockIconMarksKeysThatTakeTheirSizeElsewhere) {
  editor->SetViewSize(100, 100);
  GetService<IBaseImageList>()->Add(test::SolidBitmap(26, 33, Color32(0, 255, 0)).As<IInterface>(),
                                    "MoveRectEditorLock");
  Load({{0, 0.2, 0.2, 0.2, 0.2, 0}, {1000, 0.6, 0.6, -1, -1, 0}});
  TVisualDesignView view = ViewAt(0, 0, 0, 100, 100);
  view.ContentLayer = test::SolidBitmap(100, 100, 0);
  // Key 1's resolved rectangle is key 0's 0.2 x 0.2 placed at 0.6, that is 50..70 pixels, so its
  // lock image starts at (52, 52).
  editor->PaintOverlay(view, 1);
  EXPECT_EQ(view.ContentLayer->GetPixel(52, 52), Color32(0, 255, 0)) << "at the resolved rectangle's corner + 2";
  EXPECT_EQ(view.ContentLayer->GetPixel(51, 75), 0u);
  EXPECT_EQ(view.ContentLayer->GetPixel(25, 38), 0u) << "a key with its own size gets none";
}

// ---- the fixed-point editor

TEST(CantAddPointsEditor, AddRequestsAndDeleteKeeps) {
  test::TEditingServices services;
  TOwned<TMovementPath> path(New<TMovementPath>());
  for (int i = 0; i < 2; ++i) path->AddKey()->SetTime(i * 1000);
  TOwned<TCantAddPointsMoveRectVisualDesignHelper> editor(New<TCantAddPointsMoveRectVisualDesignHelper>());
  // Before any path is set, the focused index already reads 0.
  EXPECT_EQ(editor->GetFocusedIndex(), 0);
  editor->SetPath(path.get());
  struct TCounter {
    int requests = 0;
    void Request(const Ref<IItemVisualDesignHelper>& sender) {
      EXPECT_TRUE(sender);
      ++requests;
    }
  } counter;
  editor->SetOnAddPointRequest(TItemVisualDesignNotifyEvent::Of<&TCounter::Request>(&counter));
  // AddPoint only raises the request. SelectAll followed by a delete leaves both keys in place,
  // and key 0 stays focused.
  editor->AddPoint();
  editor->SelectAll();
  editor->DeleteSelectedPoints();
  EXPECT_EQ(counter.requests, 1);
  EXPECT_EQ(path->GetKeyCount(), 2);
  EXPECT_EQ(editor->GetFocusedPoint(), path->GetKey(0));
  EXPECT_FALSE(editor->CanAddPoints());
  EXPECT_FALSE(editor->CanDeletePoints());
}

// ---- pan and zoom

class MovePanTest : public EditorFixture<TMovePanVisualDesignHelper> {};

TEST_F(MovePanTest, SwitchingModesChangesThePathOnce) {
  TOwned<TMovementPath> pan(New<TMovementPath>());
  pan->AddKey()->SetX(0.5);
  // The editor shows the first path until pan mode switches it to the second.
  editor->SetPaths(path.get(), pan.get());
  struct TCounter {
    int changes = 0;
    void Change(const Ref<IVisualDesignHelper>&, std::int32_t) { ++changes; }
  } counter;
  editor->SetOnChange(TVisualDesignChangeEvent::Of<&TCounter::Change>(&counter));
  editor->SetPanMode(true);
  // Switching to the mode that is already on changes nothing, so only one change is counted.
  editor->SetPanMode(true);
  EXPECT_EQ(counter.changes, 1);
  EXPECT_EQ(editor->GetPath(), pan.get());
  EXPECT_EQ(editor->GetFocusedIndex(), 0);
  EXPECT_TRUE(editor->IsPanZoomView());
  EXPECT_FALSE(editor->CanRotate());
  EXPECT_TRUE(Press(5, 5)) << "a press in pan mode beside every grip is handled";
  Release(5, 5);
  editor->SetPanMode(false);
  EXPECT_EQ(editor->GetPath(), path.get());
}

TEST_F(MovePanTest, VeilCoversWhatNoSelectedRectangleShows) {
  TOwned<TMovementPath> pan(New<TMovementPath>());
  const TKeySpec keys[] = {{0, 0.3, 0.3, 0.2, 0.2, 0}, {1000, 0.4, 0.4, 0.2, 0.2, 0}, {2000, 0.8, 0.8, 0.1, 0.1, 0}};
  for (const TKeySpec& k : keys) test::AddKey(*pan, k);
  editor->SetPaths(path.get(), pan.get());
  editor->SetPanMode(true);
  Ref<IBitmap32> picture = test::SolidBitmap(100, 100, 0);
  TVisualDesignView view = ViewAt(0, 0, 0, 100, 100);
  view.Bitmap = picture;
  // The veil is painted into view.Bitmap, which is cleared to black before each paint, so any
  // non-black pixel counts as veiled.
  auto veiled = [&](int x, int y) { return picture->GetPixel(x, y) != Color32(0, 0, 0); };

  editor->ClearSelection();
  picture->Clear(Color32(0, 0, 0));
  editor->PaintOverlay(view, 1);
  EXPECT_TRUE(veiled(0, 0) && veiled(30, 30) && veiled(99, 99)) << "no key selected: all veiled";

  const std::int32_t two[] = {0, 1};
  // Keys 0 and 1 cover 20..40 and 30..50 pixels in the 100-pixel view. Key 2 covers 75..85 but is
  // not selected.
  editor->SetSelection(two);
  picture->Clear(Color32(0, 0, 0));
  editor->PaintOverlay(view, 1);
  EXPECT_FALSE(veiled(25, 25)) << "inside the first rectangle";
  EXPECT_FALSE(veiled(45, 45)) << "inside the second, overlapping one";
  EXPECT_TRUE(veiled(45, 22)) << "in neither";
  EXPECT_TRUE(veiled(80, 80)) << "the unselected key's rectangle is veiled";
  picture->Clear(Color32(0, 0, 0));
  editor->PaintOverlay(view, 0);
  EXPECT_FALSE(veiled(0, 0)) << "layer 0 gets nothing";
}

// ---- the movement path line

TEST_F(MovePathTest, PathLineNeedsTwoTimes) {
  const struct {
    std::initializer_list<TKeySpec> keys;
    bool drawn;
    const char* why;
  } cases[] = {
      {{{0, 0.2, 0.5, 0, 0, 0}}, false, "one key"},
      {{{1000, 0.2, 0.5, 0, 0, 0}, {1000, 0.8, 0.5, 0, 0, 0}}, false, "keys sharing one time"},
      {{{0, 0.2, 0.5, 0, 0, 0}, {1000, 0.8, 0.5, 0, 0, 0}}, true, "two times"},
  };
  for (const auto& c : cases) {
    path->DeleteAllKeys();
    editor->SetPath(nullptr);
    Load(c.keys);
    Ref<IBitmap32> layer = test::SolidBitmap(100, 100, 0);
    TVisualDesignView view = ViewAt(0, 0, 0, 100, 100);
    editor->PaintMovementPath(view, layer, {0, 0});
    bool any = false;
    // Every key sits at y 0.5, so row 50 is scanned for any painted pixel. A single key or keys
    // sharing one time must leave it empty.
    for (int x = 0; x < 100; ++x) any = any || layer->GetPixel(x, 50) != 0;
    EXPECT_EQ(any, c.drawn) << c.why;
  }
}

}  // namespace
}  // namespace ost
