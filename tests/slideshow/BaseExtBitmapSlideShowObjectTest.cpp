#include <gtest/gtest.h>

#include "../framework/ServicesFixture.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"

namespace ost {
namespace {

class BaseExtBitmapSlideShowObjectTest : public test::TServicesTest {};

void SetKey(TTimeRect* key, double time, double x, double y, double w, double h) {
  key->SetTime(time);
  key->SetX(x);
  key->SetY(y);
  key->SetWidth(w);
  key->SetHeight(h);
}

std::vector<double> Edges(const TDoubleRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

const TRect kArea{0, 0, 800, 600};

TEST_F(BaseExtBitmapSlideShowObjectTest, AStillFramePlacesThePictureAndPicksThePanZoomPart) {
  struct TCase {
    const char* why;
    std::uint8_t fitMode, alignment;
    std::int32_t w, h;
    TDoubleRect move, pan;  // relative rectangles of the single keys
    bool clip;
    TRect dest, source;
  };
  const TDoubleRect full{0, 0, 1, 1}, centreQuarter{0.25, 0.25, 0.75, 0.75}, leftHalf{0, 0, 0.5, 1};
  const TCase cases[] = {
      {"fit inside a centred half-size key", 0, 0, 400, 300, centreQuarter, full, false, {200, 150, 600, 450}, {0, 0, 400, 300}},
      {"fill shows the left half cropped to the frame, centred", 1, 0, 400, 300, centreQuarter, leftHalf, false,
       {200, 150, 600, 450}, {0, 75, 200, 225}},
      {"fill aligned top-left", 1, 1, 400, 300, centreQuarter, leftHalf, false, {200, 150, 600, 450}, {0, 0, 200, 150}},
      {"stretch shows exactly the pan-zoom part", 2, 0, 400, 300, full, leftHalf, false, {0, 0, 800, 600}, {0, 0, 200, 300}},
      {"fit widens a square picture's part; clipping cuts the frame instead", 0, 0, 400, 400, full, full, true,
       {100, 0, 700, 600}, {0, 0, 400, 400}},
  };
  for (const TCase& c : cases) {
    TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
    obj->SetFitMode(c.fitMode);
    obj->SetAlignment(c.alignment);
    obj->SetPositionRect(c.move);
    SetKey(obj->GetPanZoomPath().GetKey(0), 0, (c.pan.Left + c.pan.Right) / 2, (c.pan.Top + c.pan.Bottom) / 2,
           c.pan.Right - c.pan.Left, c.pan.Bottom - c.pan.Top);
    const TFrameGeometry f = obj->CalcFrameGeometry(0, kArea, c.w, c.h, true, c.clip, true);
    EXPECT_EQ(f.Dest, c.dest) << c.why;
    EXPECT_EQ(f.Source, c.source) << c.why;
    // One key on each path: the frame lies on whole pixels.
    EXPECT_EQ(Edges(f.DestD), Edges(RectToDoubleRect(c.dest))) << c.why;
  }
}

TEST_F(BaseExtBitmapSlideShowObjectTest, TheFittedPictureShiftsTowardItsAlignment) {
  // A square picture fitted into a 400 x 300 key is 300 x 300, leaving 50 pixels on either side.
  struct TCase {
    std::uint8_t alignment;
    TDoublePoint offset;
  };
  for (const TCase& c : {TCase{0, {0, 0}}, TCase{1, {-50, 0}}, TCase{4, {50, 0}}, TCase{5, {0, 0}}, TCase{8, {50, 0}},
                         TCase{9, {0, 0}}}) {
    TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
    obj->SetAlignment(c.alignment);
    obj->SetPositionRect(TDoubleRect{0.25, 0.25, 0.75, 0.75});
    const TFrameGeometry f = obj->CalcFrameGeometry(0, kArea, 400, 400, true, false, true);
    EXPECT_EQ(f.Dest, (TRect{250, 150, 550, 450})) << int(c.alignment);
    EXPECT_EQ(obj->GetAlignmentOffset(f), c.offset) << int(c.alignment);
  }
}

TEST_F(BaseExtBitmapSlideShowObjectTest, APanAndZoomPathIsPlannedFrameByFrame) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->SetFitMode(kFitStretch);
  SetKey(obj->GetPanZoomPath().AddKey(), 1000, 0.5, 0.5, 0.5, 0.5);  // zoom into the centre
  EXPECT_FALSE(obj->IsPositionStatic());
  EXPECT_FALSE(obj->IsStaticImage());

  struct TRow {
    double time;
    TDoubleRect source;
  };
  for (const TRow& r : {TRow{0, {0, 0, 400, 300}}, TRow{1000, {100, 75, 300, 225}}, TRow{2000, {100, 75, 300, 225}}}) {
    const TFrameGeometry f = obj->CalcFrameGeometry(r.time, kArea, 400, 300, true, false, true);
    EXPECT_EQ(Edges(f.SourceD), Edges(r.source)) << r.time;
    EXPECT_EQ(f.Dest, kArea) << r.time;
  }
  // Between the keys the part shrinks steadily about the centre.
  double lastWidth = 400;
  for (double t = 100; t < 1000; t += 100) {
    const TFrameGeometry f = obj->CalcFrameGeometry(t, kArea, 400, 300, true, false, true);
    const double width = f.SourceD.Right - f.SourceD.Left;
    EXPECT_LT(width, lastWidth) << t;
    EXPECT_GT(width, 200) << t;
    EXPECT_NEAR((f.SourceD.Left + f.SourceD.Right) / 2, 200, 1e-6) << t;
    lastWidth = width;
  }
}

TEST_F(BaseExtBitmapSlideShowObjectTest, TheRequiredSizeIsTheLargestMagnificationAnyFrameNeeds) {
  struct TCase {
    const char* why;
    std::vector<TDoubleRect> pan, move;  // keys 1 s apart
    std::int32_t duration;
    std::int32_t rw, rh;
  };
  const TDoubleRect full{0, 0, 1, 1};
  const TCase cases[] = {
      {"a still half-size frame", {full}, {{0.25, 0.25, 0.75, 0.75}}, 5000, 400, 300},
      {"a pan of half the picture doubles the frame's magnification", {{0, 0.25, 0.5, 0.75}, {0.5, 0.25, 1, 0.75}},
       {full}, 5000, 1600, 1200},
      {"a zoom to a quarter needs its closest frame", {full, {0.375, 0.375, 0.625, 0.625}}, {full}, 5000, 3200, 2400},
      {"both paths sizing without a duration keep the picture", {full, {0.25, 0.25, 0.75, 0.75}},
       {full, {0.25, 0.25, 0.75, 0.75}}, 0, 4000, 3000},
      {"a growing frame needs its largest size", {full}, {{0.25, 0.25, 0.75, 0.75}, full}, 5000, 800, 600},
  };
  for (const TCase& c : cases) {
    TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
    obj->SetFitMode(kFitStretch);
    obj->SetDuration(c.duration);
    obj->ClearPanZoomPath();
    obj->ClearMotionPath();
    double t = 0;
    for (const TDoubleRect& r : c.pan)
      SetKey(obj->GetPanZoomPath().AddKey(), (t += 1000) - 1000, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2,
             r.Right - r.Left, r.Bottom - r.Top);
    t = 0;
    for (const TDoubleRect& r : c.move)
      SetKey(obj->GetMotionPath().AddKey(), (t += 1000) - 1000, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2,
             r.Right - r.Left, r.Bottom - r.Top);
    std::int32_t rw = 0, rh = 0;
    TRect part;
    obj->CalcRequiredSize(kArea, 4000, 3000, rw, rh, part);
    EXPECT_EQ(rw, c.rw) << c.why;
    EXPECT_EQ(rh, c.rh) << c.why;
    EXPECT_EQ(part, (TRect{0, 0, 4000, 3000})) << c.why;
  }
}

TEST_F(BaseExtBitmapSlideShowObjectTest, AStillPanZoomPartIsTheOnlyPartPrepared) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  SetKey(obj->GetPanZoomPath().GetKey(0), 0, 0.25, 0.5, 0.5, 1);
  std::int32_t rw = 0, rh = 0;
  TRect part;
  obj->CalcRequiredSize(kArea, 4000, 3000, rw, rh, part);
  EXPECT_EQ(part, (TRect{0, 0, 2000, 3000}));
  EXPECT_TRUE(obj->IsStaticImage());
}

TEST_F(BaseExtBitmapSlideShowObjectTest, TheTransparencyCurveFadesWithinTheAlphaRange) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  EXPECT_EQ(obj->GetAlphaAt(500), 255);
  TTransparencyCurve* curve = obj->CreateTransparencyCurve();
  EXPECT_EQ(obj->CreateTransparencyCurve(), curve);
  TTimeInteger* a = curve->AddKey();
  a->SetTime(0);
  a->SetValue(0, -40);  // stored values may be anything
  TTimeInteger* b = curve->AddKey();
  b->SetTime(1000);
  b->SetValue(0, 400);
  EXPECT_EQ(obj->GetAlphaAt(0), 0);
  EXPECT_EQ(obj->GetAlphaAt(1000), 255);
  const std::uint8_t mid = obj->GetAlphaAt(500);
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 255);

  TOwned<TBaseExtBitmapSlideShowObject> copy = MakeOwned<TBaseExtBitmapSlideShowObject>();
  copy->AssignSettings(obj.get());
  ASSERT_NE(copy->GetTransparencyCurve(), nullptr);
  EXPECT_NE(copy->GetTransparencyCurve(), curve);
  EXPECT_EQ(copy->GetAlphaAt(1000), 255);
  obj->FreeTransparencyCurve();
  EXPECT_EQ(obj->GetTransparencyCurve(), nullptr);
}

}  // namespace
}  // namespace ost
