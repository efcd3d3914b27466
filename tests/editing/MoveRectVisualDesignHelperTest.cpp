// The rectangle editor: its numeric size setters as the manual entry uses them, and its frame as a host
// paints it.
#include <gtest/gtest.h>

#include <limits>

#include "editing/EditingTestTools.h"
#include "editing/MoveRectVisualDesignHelper.h"
#include "editing/VisualDesignTools.h"
#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

TEST(MoveRectSizeSetters, RelativeChangesSkipMarkersAndNoSizeReachesZero) {
  test::TEditingServices services;
  TOwned<TMovementPath> path(New<TMovementPath>());
  test::AddKey(*path, {0, 0.5, 0.5, 0.4, 0.3, 0});
  test::AddKey(*path, {1000, 0.5, 0.5, -1, -1, 0});
  test::AddKey(*path, {2000, 0.5, 0.5, -2, -2, 0});
  test::AddKey(*path, {3000, 0.5, 0.5, 0.2, 0.2, 0});
  TOwned<TMoveRectVisualDesignHelper> editor(New<TMoveRectVisualDesignHelper>());
  editor->SetPath(path.get());
  const std::int32_t all[] = {0, 1, 2, 3};
  editor->SetSelection(all);

  editor->SetPointWidth(true, 0.1);
  editor->SetPointHeight(true, -0.25);
  const double expected[][2] = {{0.5, 0.05}, {-1, -1}, {-2, -2}, {0.3, 1e-10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(path->GetKey(i)->GetWidth(), expected[i][0], 1e-12) << i;
    EXPECT_NEAR(path->GetKey(i)->GetHeight(), expected[i][1], 1e-12) << i;
    if (path->GetKey(i)->GetWidth() >= 0) {
      EXPECT_GT(path->GetKey(i)->GetHeight(), 0) << i;
    }
  }

  editor->SetPointWidth(false, 0);  // an absolute size of 0 is no rectangle either
  EXPECT_GT(path->GetKey(0)->GetWidth(), 0);
  EXPECT_GT(path->GetKey(3)->GetWidth(), 0);
  editor->SetPointWidth(false, kSizeOfPreviousKey);  // the marker itself still goes to later keys
  EXPECT_EQ(path->GetKey(3)->GetWidth(), kSizeOfPreviousKey);
  EXPECT_GT(path->GetKey(0)->GetWidth(), 0);
}

TEST(MoveRectDuration, FactorsThatWouldLoseTheTimesAreRefused) {
  test::TEditingServices services;
  TOwned<TMovementPath> path(New<TMovementPath>());
  test::AddKey(*path, {0, 0.5, 0.5, 0.4, 0.3, 0});
  test::AddKey(*path, {1000, 0.5, 0.5, 0.4, 0.3, 0});
  TOwned<TMoveRectVisualDesignHelper> editor(New<TMoveRectVisualDesignHelper>());
  editor->SetPath(path.get());
  // What a dialog over a path without duration would compute: 1000 / 0, 0 / 0, 0.
  for (const float factor : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.0f,
                             -2.0f}) {
    editor->ScalePathDuration(factor);
    EXPECT_EQ(path->GetKey(1)->GetTime(), 1000) << factor;
  }
  editor->ScalePathDuration(1.5f);
  EXPECT_EQ(path->GetKey(1)->GetTime(), 1500);
}

// A host's frame with a margin: a rectangle that fills the content has its corner grips drawn whole,
// their outer halves in the margin, and the content lies at the margin's offset.
TEST(MoveRectPainting, TheMarginShowsTheGripsOnTheContentsEdgesWhole) {
  test::TEditingServices services;
  TOwned<TMovementPath> path(New<TMovementPath>());
  test::AddKey(*path, {0, 0.5, 0.5, 1, 1, 0});
  TOwned<TMoveRectVisualDesignHelper> editor(New<TMoveRectVisualDesignHelper>());
  editor->SetPath(path.get());
  constexpr TColor32 kBackground = 0xFF404040, kMargin = 0xFF303030;
  TVisualDesignView view;
  view.Bitmap = NewBitmap32();
  const Ref<IBitmap32> content = NewBitmap32();
  PaintDesignView(*editor, view, content, 200, 100, 16, kBackground, kMargin);
  ASSERT_EQ(view.Bitmap->GetWidth(), 232);
  ASSERT_EQ(view.Bitmap->GetHeight(), 132);
  EXPECT_EQ(view.ContentRect, (TRect{16, 16, 216, 116}));
  EXPECT_EQ(view.Bitmap->GetPixel(116, 66), kBackground) << "the content at the margin's offset";
  EXPECT_EQ(view.Bitmap->GetPixel(2, 2), kMargin);
  // Each corner's grip reaches out of the content into the margin.
  for (const TPoint corner : {TPoint{16, 16}, TPoint{215, 16}, TPoint{16, 115}, TPoint{215, 115}}) {
    int outside = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const int x = corner.X + dx, y = corner.Y + dy;
        const bool inContent = x >= 16 && x < 216 && y >= 16 && y < 116;
        if (!inContent && view.Bitmap->GetPixel(x, y) != kMargin) ++outside;
      }
    EXPECT_GE(outside, 10) << corner.X << "," << corner.Y;
  }
}

}  // namespace
}  // namespace ost
