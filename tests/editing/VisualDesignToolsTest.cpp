/*
 * Tests the visual design helpers without drawing: key rectangles with size markers, removing keys
 * by a mask, grip names and labels, and hit testing of a turned frame.
 */
#include <gtest/gtest.h>

#include "editing/EditingTestTools.h"
#include "editing/VisualDesignTools.h"

namespace ost {
namespace {

TEST(VisualDesignTools, KeyRectsResolveSizeMarkers) {
  test::TEditingServices services;
  TOwned<TMovementPath> path(New<TMovementPath>());
  // Key 0 is 0.4 x 0.2, keys 1 and 2 use -1, key 3 has its own 0.1, and key 4 uses -2.
  const test::TKeySpec keys[] = {{0, 0.5, 0.5, 0.4, 0.2, 0},
                                 {1000, 0.2, 0.2, -1, -1, 0},
                                 {2000, 0.3, 0.3, -1, -1, 0},
                                 {3000, 0.6, 0.6, 0.1, 0.1, 0},
                                 {4000, 0.7, 0.7, -2, -2, 0}};
  for (const auto& k : keys) test::AddKey(*path, k);
  const struct {
    int index;
    bool resolve;
    TDoubleRect rect;
    const char* why;
  } cases[] = {
      {0, true, {0.3, 0.4, 0.7, 0.6}, "a size of its own"},
      {1, false, {0.2, 0.2, 0.2, 0.2}, "a marker unresolved is the point"},
      {1, true, {0.0, 0.1, 0.4, 0.3}, "-1: the previous key's size"},
      {2, true, {0.1, 0.2, 0.5, 0.4}, "-1 after -1: the size the run took"},
      {4, true, {0.5, 0.6, 0.9, 0.8}, "-2: the first key's size"},
  };
  // Rectangles are centred on the key. Key 0 at 0.5 gives 0.3 to 0.7 across and 0.4 to 0.6 down.
  // Key 4 takes that size around 0.7, giving 0.5 to 0.9.
  for (const auto& c : cases) {
    const TDoubleRect r = GetKeyRect(*path, c.index, c.resolve);
    EXPECT_NEAR(r.Left, c.rect.Left, 1e-12) << c.why;
    EXPECT_NEAR(r.Top, c.rect.Top, 1e-12) << c.why;
    EXPECT_NEAR(r.Right, c.rect.Right, 1e-12) << c.why;
    EXPECT_NEAR(r.Bottom, c.rect.Bottom, 1e-12) << c.why;
  }
  path->GetKey(0)->SetWidth(-1);  // a first key with a marker is a point, and so is what follows it
  const TDoubleRect r = GetKeyRect(*path, 1, true);
  // With nothing to inherit, key 1 has zero width, while key 3 keeps its own width of 0.1.
  EXPECT_EQ(r.Left, r.Right);
  double w, h;
  GetEffectiveSize(*path, 3, w, h);
  EXPECT_EQ(w, 0.1);
}

TEST(VisualDesignTools, RemovePathKeysKeepsOrderAndValues) {
  test::TEditingServices services;
  TOwned<TMovementPath> path(New<TMovementPath>());
  for (int i = 0; i < 4; ++i) {
    TTimeRect* key = path->AddKey();
    key->SetTime(i * 1000);
    key->SetEdgeType(i == 2 ? etHardEdge : etSmooth);
    key->FitMode = static_cast<std::uint8_t>(i);
  }
  path->FollowPath = true;
  // True marks a kept key, so the former key 2 moves to index 1 with its time, edge type and fit
  // mode; FollowPath is unchanged.
  RemovePathKeys(*path, {true, false, true, true});
  ASSERT_EQ(path->GetKeyCount(), 3);
  EXPECT_EQ(path->GetKey(1)->GetTime(), 2000);
  EXPECT_EQ(path->GetKey(1)->GetEdgeType(), etHardEdge);
  EXPECT_EQ(path->GetKey(1)->FitMode, 2);
  EXPECT_TRUE(path->FollowPath);
}

TEST(VisualDesignTools, GripImagesAndLabels) {
  const struct {
    std::uint8_t edge;
    bool selected, focused;
    const char* name;
  } images[] = {
      {etHardEdge, true, true, "EdgeFocused"},
      {etSmooth, true, false, "SmoothSelected"},
      {2, false, false, "Hermite"},
      {2, false, true, "Hermite"},
  };
  for (const auto& c : images) EXPECT_EQ(GetPointGripImageName(c.edge, c.selected, c.focused), c.name);

  const struct {
    double value;
    const char* label;
  } times[] = {{2500, "2.5 s"}, {0, "0.0 s"}, {1250, "1.3 s"}, {-50, "-0.1 s"}};
  // Milliseconds become seconds with one decimal: 1250 gives 1.3.
  for (const auto& c : times) EXPECT_EQ(FormatPointTimeLabel(c.value), c.label);

  const struct {
    double value;
    const char* label;
  } angles[] = {{450, "450\xC2\xB0 (1.3)"}, {-30, "-30\xC2\xB0"},          {0, ""},
                {360, "360\xC2\xB0 (1.0)"}, {-720, "-720\xC2\xB0 (-2.0)"}, {0.5, "1\xC2\xB0"}};
  // Angles are rounded to whole degrees, so 0.5 gives 1. From 360 in magnitude the turn count
  // follows in brackets, so 450 gives 1.3, and 0 gives an empty label.
  for (const auto& c : angles) EXPECT_EQ(FormatAngleLabel(c.value), c.label) << c.value;
}

TEST(VisualDesignTools, ShapesHitInsideTheirTurnedFrame) {
  // A 40 x 10 frame at (100, 100) turned by -90 degrees stands upright on screen.
  const TGripShape shape{{100, 100}, -90, {-20, -5, 20, 5}};
  TDoublePoint local;
  // After the -90 degree turn, the 40-wide local X runs vertically, so (100, 80) lies on the edge
  // at local X 20. (120, 100) falls outside the 10-wide extent.
  EXPECT_TRUE(shape.Hit({100, 80}, local));
  EXPECT_NEAR(local.X, 20, 1e-9);
  EXPECT_FALSE(shape.Hit({120, 100}, local));
  const TDoublePoint back = shape.ToView(shape.ToLocal({93, 117}));
  EXPECT_NEAR(back.X, 93, 1e-9);
  EXPECT_NEAR(back.Y, 117, 1e-9);
}

}  // namespace
}  // namespace ost
