/*
 * Tests for TBaseExtBitmapSlideShowObject, the bitmap slide show object that also carries pan-zoom
 * and motion paths, a transparency curve, a transition and effect trees. Most tests build a fresh
 * object with MakeOwned, set keys through SetKey, and then check one result. The results checked
 * are the frame geometry, the alignment offset, the required size, the enabled word, the scaled or
 * painted bitmap, the staged init list, the value returned by PlayFrame, or the written and
 * re-read stream bytes. Shared helpers build solid bitmaps (Solid), read the enabled word through
 * GetAttribute (EnabledWord), cut out the extended part of a written record (ExtTail) and parse a
 * hex record back (ReadExt). The second namespace block adds a fill-only transition and
 * PlayedObject, a still picture starting at player time 1000, for the timing, fade and
 * transition-buffer tests.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXTestEffects.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/SlideShowProperties.h"

namespace ost {
namespace {

// Extended objects carry effect trees, which come from the interface factory.
class BaseExtBitmapSlideShowObjectTest : public test::TEffectsTestOn<test::TDocumentSetTest> {};

// Fills one key of a path or track. The tests pass the rectangle's centre and its width and
// height, not its corner, converting edges as (Left + Right) / 2 and Right - Left.
void SetKey(TTimeRect* key, double time, double x, double y, double w, double h) {
  key->SetTime(time);
  key->SetX(x);
  key->SetY(y);
  key->SetWidth(w);
  key->SetHeight(h);
}

// Flattens a double rectangle into a vector, so one EXPECT_EQ compares all four edges exactly and
// prints them all on failure.
std::vector<double> Edges(const TDoubleRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// The 800 x 600 output area shared by most geometry tests; relative key rectangles are scaled
// against it.
const TRect kArea{0, 0, 800, 600};

// Key centreQuarter puts the frame at 200..600 x 150..450. For fill, the left-half part is 200 x
// 300; cropped to the frame's 4:3 shape it becomes 200 x 150, centred at top (300 - 150) / 2 = 75,
// or at top 0 when aligned with 1. In the clipping case a 400 x 400 picture fitted to 800 x 600
// becomes 600 x 600 at 100..700, so the frame narrows while the source stays whole.
TEST_F(BaseExtBitmapSlideShowObjectTest, AStillFramePlacesThePictureAndPicksThePanZoomPart) {
  // fitMode follows the why strings: 0 fit, 1 fill, 2 stretch. move and pan hold edges; they are
  // turned into centre and size before being stored.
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
    // Overwrites the default first pan-zoom key at time 0 rather than adding one, so each path
    // keeps a single key and the frame is still.
    SetKey(obj->GetPanZoomPath().GetKey(0), 0, (c.pan.Left + c.pan.Right) / 2, (c.pan.Top + c.pan.Bottom) / 2,
           c.pan.Right - c.pan.Left, c.pan.Bottom - c.pan.Top);
    // The sixth argument carries the case's clip flag; the other flags stay the same in every
    // case.
    const TFrameGeometry f = obj->CalcFrameGeometry(0, kArea, c.w, c.h, true, c.clip, true);
    EXPECT_EQ(f.Dest, c.dest) << c.why;
    EXPECT_EQ(f.Source, c.source) << c.why;
    // One key on each path: the frame lies on whole pixels.
    EXPECT_EQ(Edges(f.DestD), Edges(RectToDoubleRect(c.dest))) << c.why;
  }
}

// The 400 x 300 key sits at 200..600 x 150..450, so the fitted 300 x 300 picture lands centred at
// 250..550. Dest stays centred for every alignment; only GetAlignmentOffset moves it. -50 brings
// the picture to the key's left edge at 200, and +50 brings it to the right edge at 600.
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

// A key of 144 x 81 pixels at (768, 27) of an area that starts at (10, 20), holding a square picture
// of 81 x 81: the 63 pixels left over do not halve into whole pixels. Placed on whole pixels, the
// picture still starts at the key's left edge, ends at its right edge, or leaves 31 or 32 pixels
// beside it in the middle; vertically it fills the key.
TEST_F(BaseExtBitmapSlideShowObjectTest, AFittedPictureMeetsTheKeysEdgeWhenTheRestIsOdd) {
  // The area is 960 x 540. The key's left is 10 + 0.8 * 960 = 778 and its width is 0.15 * 960 =
  // 144. Its top is 20 + 0.05 * 540 = 47 and its height is 81. The right-aligned picture starts at
  // 778 + 144 - 81 = 841; centred, it starts at 778 + 31.5, rounded either way.
  const TRect area{10, 20, 970, 560};
  struct TCase {
    std::uint8_t alignment;
    int lowest, highest;  // the picture's left edge after the offset lies between them
  };
  for (const TCase& c : {TCase{1, 778, 778}, TCase{2, 841, 841}, TCase{0, 809, 810}, TCase{5, 809, 810},
                         TCase{7, 778, 778}, TCase{8, 841, 841}}) {
    TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
    obj->SetAlignment(c.alignment);
    obj->SetPositionRect(TDoubleRect{0.8, 0.05, 0.95, 0.2});
    // Clipping is on, so Dest itself is the 81-pixel-wide picture, and the offset only moves it
    // inside the key.
    const TFrameGeometry f = obj->CalcFrameGeometry(0, area, 81, 81, true, true, true);
    const TDoublePoint offset = obj->GetAlignmentOffset(f);
    EXPECT_GE(f.Dest.Left + offset.X, c.lowest) << int(c.alignment);
    EXPECT_LE(f.Dest.Left + offset.X, c.highest) << int(c.alignment);
    EXPECT_EQ(f.Dest.Right - f.Dest.Left, 81) << int(c.alignment);
    EXPECT_EQ(f.Dest.Top + offset.Y, 47) << int(c.alignment);
  }
}

// The default first key shows the whole 400 x 300 picture. The added key at 1000 ms shows the
// centre half: centre (200, 150), size 200 x 150, that is 100..300 x 75..225. Stretch keeps Dest
// equal to the whole area at every time.
TEST_F(BaseExtBitmapSlideShowObjectTest, APanAndZoomPathIsPlannedFrameByFrame) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->SetFitMode(kFitStretch);
  SetKey(obj->GetPanZoomPath().AddKey(), 1000, 0.5, 0.5, 0.5, 0.5);  // zoom into the centre
  // A second pan-zoom key with a different part makes both the position and the image count as
  // changing.
  EXPECT_FALSE(obj->IsPositionStatic());
  EXPECT_FALSE(obj->IsStaticImage());

  struct TRow {
    double time;
    TDoubleRect source;
  };
  // At 2000 ms, past the last key, the part holds the last key's value instead of running on.
  for (const TRow& r : {TRow{0, {0, 0, 400, 300}}, TRow{1000, {100, 75, 300, 225}}, TRow{2000, {100, 75, 300, 225}}}) {
    const TFrameGeometry f = obj->CalcFrameGeometry(r.time, kArea, 400, 300, true, false, true);
    EXPECT_EQ(Edges(f.SourceD), Edges(r.source)) << r.time;
    EXPECT_EQ(f.Dest, kArea) << r.time;
  }
  // Between the keys the part shrinks steadily about the centre.
  double lastWidth = 400;
  // Samples lie strictly between the keys. The width must fall below the previous sample's width
  // and stay above the end width of 200, and the centre must stay at x = 200.
  for (double t = 100; t < 1000; t += 100) {
    const TFrameGeometry f = obj->CalcFrameGeometry(t, kArea, 400, 300, true, false, true);
    const double width = f.SourceD.Right - f.SourceD.Left;
    EXPECT_LT(width, lastWidth) << t;
    EXPECT_GT(width, 200) << t;
    EXPECT_NEAR((f.SourceD.Left + f.SourceD.Right) / 2, 200, 1e-6) << t;
    lastWidth = width;
  }
}

// The picture is 4000 x 3000 over an 800 x 600 area. A pan of half the picture over the full frame
// needs 800 / 0.5 = 1600 pixels of width. A zoom to a quarter needs 800 / 0.25 = 3200. A frame
// growing to the whole area needs 800 x 600. With duration 0 and both paths sized, the result is
// the picture's own 4000 x 3000.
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
    // Both paths are emptied first, so the keys added below are the only ones; the serialization
    // test shows that a cleared path writes no keys.
    obj->ClearPanZoomPath();
    obj->ClearMotionPath();
    double t = 0;
    // (t += 1000) - 1000 yields 0, 1000, 2000 as t advances, which places the keys 1 s apart
    // starting at zero.
    for (const TDoubleRect& r : c.pan)
      SetKey(obj->GetPanZoomPath().AddKey(), (t += 1000) - 1000, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2,
             r.Right - r.Left, r.Bottom - r.Top);
    t = 0;
    for (const TDoubleRect& r : c.move)
      SetKey(obj->GetMotionPath().AddKey(), (t += 1000) - 1000, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2,
             r.Right - r.Left, r.Bottom - r.Top);
    std::int32_t rw = 0, rh = 0;
    TRect part;
    // part is the region of the picture that must be kept. Every case here reaches the picture's
    // edges somewhere on the path, so it is always the whole picture.
    obj->CalcRequiredSize(kArea, 4000, 3000, rw, rh, part);
    EXPECT_EQ(rw, c.rw) << c.why;
    EXPECT_EQ(rh, c.rh) << c.why;
    EXPECT_EQ(part, (TRect{0, 0, 4000, 3000})) << c.why;
  }
}

// One key at centre 0.25 with width 0.5 shows the left half, so only 0..2000 of the 4000-pixel
// width is kept, and the object counts as a static image.
TEST_F(BaseExtBitmapSlideShowObjectTest, AStillPanZoomPartIsTheOnlyPartPrepared) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  SetKey(obj->GetPanZoomPath().GetKey(0), 0, 0.25, 0.5, 0.5, 1);
  std::int32_t rw = 0, rh = 0;
  TRect part;
  obj->CalcRequiredSize(kArea, 4000, 3000, rw, rh, part);
  EXPECT_EQ(part, (TRect{0, 0, 2000, 3000}));
  EXPECT_TRUE(obj->IsStaticImage());
}

// Without a curve the alpha is fully opaque. CreateTransparencyCurve returns the existing curve on
// a second call instead of making a new one.
TEST_F(BaseExtBitmapSlideShowObjectTest, TheTransparencyCurveFadesWithinTheAlphaRange) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  EXPECT_EQ(obj->GetAlphaAt(500), 255);
  TTransparencyCurve* curve = obj->CreateTransparencyCurve();
  EXPECT_EQ(obj->CreateTransparencyCurve(), curve);
  TTimeInteger* a = curve->AddKey();
  a->SetTime(0);
  // The stored values -40 and 400 come back from GetAlphaAt as 0 and 255. This shows that the
  // output is clamped into 0..255 while the keys keep any value.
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
  // AssignSettings gives the copy its own curve object (a different pointer) with the same keys.
  copy->AssignSettings(obj.get());
  ASSERT_NE(copy->GetTransparencyCurve(), nullptr);
  EXPECT_NE(copy->GetTransparencyCurve(), curve);
  EXPECT_EQ(copy->GetAlphaAt(1000), 255);
  obj->FreeTransparencyCurve();
  EXPECT_EQ(obj->GetTransparencyCurve(), nullptr);
}


// Makes a new bitmap of the given size cleared to one colour; the caller owns it.
std::unique_ptr<TBitmap32> Solid(int w, int h, TColor32 c) {
  auto b = std::make_unique<TBitmap32>(w, h);
  b->Clear(c);
  return b;
}

// The colour constants carry 0xFF in the high byte. The fade test reads bits 16..23 as the red
// channel and the low 16 bits as green and blue.
constexpr TColor32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Reads the 2-byte value of attribute 2. A non-zero return from GetAttribute fails the calling
// test but still returns the word.
std::uint16_t EnabledWord(TBaseExtBitmapSlideShowObject& obj) {
  std::uint16_t word = 0;
  std::int32_t type = 0;
  EXPECT_EQ(obj.GetAttribute(2, &word, 2, type), 0);
  return word;
}

// Each step changes one thing and checks which bits join the base 0x0001. A default transition
// gives 0x0004. A still pan-zoom part gives 0x0400. A curve with two keys at different times gives
// 0x0040. A second position key gives 0x0200. Effects in the tree give 0x0080.
TEST_F(BaseExtBitmapSlideShowObjectTest, TheEnabledWordTellsWhatTheObjectAnimates) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  // A new object: enabled, a random transition, the whole picture shown.
  EXPECT_EQ(EnabledWord(*obj), 0x0001 | 0x0004);
  ASSERT_NE(obj->GetTransition(), nullptr);
  EXPECT_EQ(obj->GetTransition()->ClassType(), TRandomTransitionPlugin::StaticClass());

  SetKey(obj->GetPanZoomPath().GetKey(0), 0, 0.25, 0.5, 0.5, 1);  // a still part
  EXPECT_EQ(EnabledWord(*obj), 0x0001 | 0x0004 | 0x0400);
  // Each reset undoes the previous step, so the next check sees only the newly added feature.
  obj->ResetPanZoomPath();
  TTransparencyCurve* curve = obj->CreateTransparencyCurve();
  curve->AddKey();
  EXPECT_EQ(EnabledWord(*obj), 0x0001 | 0x0004);  // one key does not fade
  curve->AddKey()->SetTime(1000);
  EXPECT_EQ(EnabledWord(*obj), 0x0001 | 0x0004 | 0x0040);
  obj->FreeTransparencyCurve();
  obj->PositionTrack().AddKey()->SetTime(1000);
  EXPECT_EQ(EnabledWord(*obj), 0x0001 | 0x0004 | 0x0200);
  obj->ResetPosition();
  obj->FreeTransition();
  // Adding effect items also switches the blend mode to 1, and turning the effect mode off drops
  // both that bit and the blend mode.
  AddShift(Ref<IInterface>(obj->GetEffectTree()).As<ITree>()->GetItems(), 3);
  EXPECT_EQ(EnabledWord(*obj), 0x0001 | 0x0080);
  EXPECT_EQ(obj->GetBlendMode(), 1);  // effects may leave transparent pixels
  obj->SetEffectMode(false);
  EXPECT_EQ(EnabledWord(*obj), 0x0001);
  EXPECT_EQ(obj->GetBlendMode(), 0);
  // The effect data answers for the object.
  const Ref<IBitmapFXData> data = QueryAs<IBitmapFXData>(obj->ObjectInterface());
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->GetEnabled());
}

// With prescale mode 0 and stretch, the tightest frame shows 2000 x 1500 of the 4000 x 3000
// picture over 800 x 600. Keeping that detail needs 4000 * 0.4 = 1600 by 1200, hence EffectScale
// 0.4.
TEST_F(BaseExtBitmapSlideShowObjectTest, ScalingKeepsOnlyThePixelsTheAnimationNeeds) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->SetPrescaleMode(0);
  obj->SetFitMode(kFitStretch);
  // A zoom into the centre half: the closest frame shows 200 x 150 pixels over 800 x 600.
  SetKey(obj->GetPanZoomPath().AddKey(), 1000, 0.5, 0.5, 0.5, 0.5);
  std::unique_ptr<TBitmap32> b = Solid(4000, 3000, kRed);
  ASSERT_TRUE(obj->ScaleForAnimation(kArea, 0, b, false));
  EXPECT_EQ(b->Width(), 1600);
  EXPECT_EQ(b->Height(), 1200);
  EXPECT_FLOAT_EQ(obj->PlayHelper()->EffectScale, 0.4f);
  // Never enlarged: a small picture keeps its size.
  std::unique_ptr<TBitmap32> small = Solid(100, 75, kRed);
  // Smaller than needed, the picture is left as is, and EffectScale still reads 0.4, the value
  // from the first call.
  ASSERT_TRUE(obj->ScaleForAnimation(kArea, 0, small, true));
  EXPECT_EQ(small->Width(), 100);
  EXPECT_FLOAT_EQ(obj->PlayHelper()->EffectScale, 0.4f);

  // A still object is prescaled at the area's size with its background around the picture.
  TOwned<TBaseExtBitmapSlideShowObject> still = MakeOwned<TBaseExtBitmapSlideShowObject>();
  still->SetPrescaleMode(1);
  still->SetBackgroundColor(kGreen);
  std::unique_ptr<TBitmap32> square = Solid(300, 300, kRed);
  ASSERT_TRUE(still->ScaleBitmap(kArea, 0, square, false, true));
  ASSERT_EQ(square->Width(), 800);
  ASSERT_EQ(square->Height(), 600);
  EXPECT_EQ(square->GetPixel(99, 300), kGreen);
  EXPECT_EQ(square->GetPixel(100, 300), kRed);
  EXPECT_EQ(square->GetPixel(699, 300), kRed);
  EXPECT_EQ(square->GetPixel(700, 300), kGreen);
  ASSERT_NE(still->PlayHelper(), nullptr);
  EXPECT_TRUE(still->PlayHelper()->Prescaled);
  // The helper records that the bitmap is already at output size and where the picture lies in it.
  EXPECT_EQ(still->PlayHelper()->PrescaledDest, (TRect{100, 0, 700, 600}));
}

TEST_F(BaseExtBitmapSlideShowObjectTest, PaintAtTimeDrawsTheFramesPartOfThePicture) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->SetFitMode(kFitStretch);
  obj->SetPrescaleMode(0);
  // Left half red, right half blue; the preview frame shows only the right half (while playing, a
  // still part has been cut out by the scaling before).
  std::unique_ptr<TBitmap32> b = Solid(20, 10, kRed);
  b->FillRectS(10, 0, 20, 10, kBlue);
  obj->SetBitmap(std::move(b));
  SetKey(obj->GetPanZoomPath().GetKey(0), 0, 0.75, 0.5, 0.5, 1);
  TBitmap32 target(40, 40);
  target.Clear(kGreen);
  ASSERT_TRUE(obj->PaintAtTime(target, TRect{0, 0, 40, 40}, 0, true, false, 255));
  EXPECT_EQ(target.GetPixel(0, 0), kBlue);
  EXPECT_EQ(target.GetPixel(39, 39), kBlue);

  // A turned key takes the affine path: the corners of the area stay free.
  obj->PositionTrack().GetKey(0)->SetAngle(30);
  obj->PositionTrack().GetKey(0)->SetWidth(0.5);
  obj->PositionTrack().GetKey(0)->SetHeight(0.5);
  target.Clear(kGreen);
  ASSERT_TRUE(obj->PaintAtTime(target, TRect{0, 0, 40, 40}, 0, true, false, 255));
  EXPECT_EQ(target.GetPixel(20, 20), kBlue);
  EXPECT_EQ(target.GetPixel(0, 0), kGreen);
}

// The object is added to a show so that PrepareInitList can read the show's properties. For a
// plain picture with the default random transition, the list holds, in order, the scale, the
// transition buffer, the transition preparation and the transition start steps.
TEST_F(BaseExtBitmapSlideShowObjectTest, TheStagedPreparationSizesThePictureAndPreparesTheTransition) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* obj = New<TBaseExtBitmapSlideShowObject>();
  show->GetRootList()->AddObject(obj);
  obj->SetPrescaleMode(0);
  obj->SetBitmap(Solid(1600, 1200, kRed));
  obj->PrepareInitList(nullptr, kInitAllLevels);
  std::vector<std::int32_t> steps;
  // Collects the step ids in list order, which is the order InitializeStep is expected to run
  // them.
  for (int i = 0; i < obj->GetInitList()->Count(); ++i) steps.push_back(obj->GetInitList()->GetItem(i).Id);
  EXPECT_EQ(steps, (std::vector<std::int32_t>{kInitStepScale, kInitStepTransitionBuffer, kInitStepPrepareTransition,
                                              kInitStepStartTransition}));
  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(800, 600);
  // Running the steps in list order against an 800 x 600 target shrinks the 1600 x 1200 picture to
  // exactly 800 x 600.
  for (std::int32_t step : steps) ASSERT_TRUE(obj->InitializeStep(target, nullptr, step)) << step;
  EXPECT_EQ(obj->Bitmap()->Width(), 800);
  EXPECT_EQ(obj->Bitmap()->Height(), 600);
  // A still picture of exactly its size needs no buffer, and the random transition, with no other
  // kind to pick, leaves the object without a transition.
  EXPECT_EQ(obj->TransitionBuffer(), nullptr);
  EXPECT_EQ(obj->GetTransition(), nullptr);
  std::uint8_t attribute[2] = {0, 0};
  std::int32_t valueType = 0;
  // The same attribute as EnabledWord, read byte by byte; bit 4 of the low byte is the transition
  // bit set on a new object.
  obj->GetAttribute(2, attribute, sizeof attribute, valueType);
  EXPECT_EQ(attribute[0] & 4, 0) << "no transition bit any more";

  // Effects add their steps; a show without transitions drops the transition when planning.
  AddShift(Ref<IInterface>(obj->GetOutputEffectTree()).As<ITree>()->GetItems(), 1);
  show->GetSlideShowProperties()->SetNoTransitions(true);
  obj->PrepareInitList(nullptr, kInitAllLevels);
  steps.clear();
  for (int i = 0; i < obj->GetInitList()->Count(); ++i) steps.push_back(obj->GetInitList()->GetItem(i).Id);
  EXPECT_EQ(steps, (std::vector<std::int32_t>{kInitStepScale, kInitStepOutputEffects, kInitStepCorrectScale,
                                              kInitStepTransitionBuffer}));
  EXPECT_EQ(obj->GetTransition(), nullptr);
}

// The record of Obj after the bitmap object's data.
std::string ExtTail(TBaseExtBitmapSlideShowObject& obj) {
  const std::string all = test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(obj.WriteToStream(z)); });
  TOwned<TBaseBitmapSlideShowObject> plain = MakeOwned<TBaseBitmapSlideShowObject>();
  plain->AssignSettings(&obj);
  const std::string base = test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(plain->WriteToStream(z)); });
  return all.substr(base.size());
}

// Loads hex bytes into a memory stream read without a header, sets the current slide show format
// type and version, and reads with a property header of version 2.
bool ReadExt(TBaseExtBitmapSlideShowObject& obj, const std::string& hex) {
  TMemoryStream m;
  test::Fill(m, hex);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(kSlideShowVersion);
  TPropertyHeader header;
  header.Version = 2;
  return obj.ReadFromStream(z, header);
}

// Each sub-chunk length counts its own 4 bytes. Motion: 4 + 4 + 4 + 1 = 13 (0x0D). Transition: 48
// (0x30) = 4 for the length, 4 + 26 for the string's length word and bytes, 1 ignored byte, 4 for
// the duration, and the 9-byte own-list sub-chunk nested inside it. Transparency: 4 + 4 = 8.
TEST_F(BaseExtBitmapSlideShowObjectTest, TheMotionTransitionFadeAndEffectsRoundTripInFourSubChunks) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->ClearPanZoomPath();
  obj->ClearMotionPath();
  obj->PositionTrack().FollowPath = true;
  obj->GetTransition()->SetDuration(1500);
  obj->CreateTransparencyCurve();
  obj->SetEffectMode(false);
  const std::string tail = ExtTail(*obj);
  const std::string head = test::H(
      "0D000000"        // motion sub-chunk length, itself included
      " 00000000"       // pan-zoom path: no keys
      " 00000000"       // movement path: no keys
      " 01"             // follow-path flag
      "30000000"        // transition sub-chunk
      " 1A000000 EFBBBF 5452616E646F6D5472616E736974696F6E506C7567696E"  // "TRandomTransitionPlugin"
      " 00 DC050000"    // ignored byte, duration 1500 ms
      " 09000000 00 00000000"  // own-list sub-chunk: mode 0, no classes
      "08000000"        // transparency sub-chunk
      " 00000000");     // a curve without keys
  ASSERT_GE(tail.size(), head.size());
  EXPECT_EQ(tail.substr(0, head.size()), head);
  // SetEffectMode(false) above makes the record's final byte zero.
  EXPECT_EQ(tail.substr(tail.size() - 2), "00");  // the effect data's Enabled byte

  // A full object reads back as written.
  TOwned<TBaseExtBitmapSlideShowObject> full = MakeOwned<TBaseExtBitmapSlideShowObject>();
  // Each added key joins the default key that a new object's paths start with, so both paths read
  // back with two keys.
  SetKey(full->GetPanZoomPath().AddKey(), 2000, 0.5, 0.5, 0.5, 0.5);
  SetKey(full->GetMotionPath().AddKey(), 1000, 0.25, 0.25, 0.5, 0.5);
  TTransparencyCurve* curve = full->CreateTransparencyCurve();
  curve->AddKey()->SetValue(0, 0);
  curve->AddKey()->SetTime(800);
  AddShift(Ref<IInterface>(full->GetEffectTree()).As<ITree>()->GetItems(), 7);
  const std::string all = test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(full->WriteToStream(z)); });
  TOwned<TBaseExtBitmapSlideShowObject> copy = MakeOwned<TBaseExtBitmapSlideShowObject>();
  // The copy starts without a transition, so a transition afterwards can only come from the
  // record; its duration 2000 is whatever full wrote, since full never set one.
  copy->FreeTransition();
  ASSERT_TRUE(ReadExt(*copy, all));
  EXPECT_EQ(copy->GetPanZoomPath().GetKeyCount(), 2);
  EXPECT_EQ(copy->GetMotionPath().GetKeyCount(), 2);
  EXPECT_EQ(copy->GetMotionPath().GetKey(1)->GetX(), 0.25);
  ASSERT_NE(copy->GetTransparencyCurve(), nullptr);
  EXPECT_EQ(copy->GetTransparencyCurve()->GetKeyCount(), 2);
  ASSERT_NE(copy->GetTransition(), nullptr);
  EXPECT_EQ(copy->GetTransition()->GetDuration(), 2000);
  EXPECT_EQ(EnabledWord(*copy), EnabledWord(*full));
  // Writing the read-back copy must give the same hex as the original, byte for byte.
  EXPECT_EQ(test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(copy->WriteToStream(z)); }), all);

  // Cut anywhere, the record is refused without reading past its bytes.
  for (std::size_t cut = 2; cut < all.size(); cut += 38) {
    TOwned<TBaseExtBitmapSlideShowObject> partial = MakeOwned<TBaseExtBitmapSlideShowObject>();
    EXPECT_FALSE(ReadExt(*partial, all.substr(0, all.size() - cut))) << cut;
  }
}

TEST_F(BaseExtBitmapSlideShowObjectTest, TheOldLayoutTurnsALegacyPathIntoMovementKeys) {
  // The object's fields in the older layout, which come before the length-prefixed chunks.
  const std::string base = test::H(
      "01 E8030000 00000000 00000000 03000000 EFBBBF 00000000 05000000 01"  // object, playable, visible
      " 01 00 0000000000000000 0000000000000000 000000000000E03F 000000000000E03F 00 01 000000FF 00");
  // A legacy path of three keys, written as today's tracks write it.
  TOwned<TPositionTrack> legacy = MakeOwned<TPositionTrack>();
  // Keys at 0, 1000 and 2000 ms with centres x 0.2, 0.5 and 0.8, written with the current track
  // format and wrapped in a chunk below.
  for (int i = 0; i < 3; ++i) SetKey(legacy->AddKey(), i * 1000, 0.2 + 0.3 * i, 0.5, 0.1, 0.1);
  const std::string legacyHex = test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(legacy->SaveToStream(z)); });
  // Prefixes content with its length in little-endian hex, counting the 4 length bytes. For
  // example, "00000000" holds 4 bytes, so the length is 8 and the chunk is "0800000000000000".
  const auto chunk = [](const std::string& content) {
    const std::uint32_t length = static_cast<std::uint32_t>(content.size() / 2 + 4);
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", length & 0xFF, (length >> 8) & 0xFF, (length >> 16) & 0xFF,
                  length >> 24);
    return std::string(buf) + content;
  };
  // The chunks follow in this order: transparency, pan-zoom, movement, legacy path and transition.
  // Only the legacy chunk has content.
  const std::string old = base + chunk("00000000")  // no transparency curve
                          + chunk("00000000")       // no pan-zoom path
                          + chunk("00000000")       // no movement path
                          + chunk("03000000" + legacyHex) + chunk("00000000");  // the legacy path, no transition
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  TMemoryStream m;
  test::Fill(m, old);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  // Format version 774 selects the older layout that ReadFromOldStream expects.
  z.SetFormatVersion(774);
  ASSERT_TRUE(obj->ReadFromOldStream(z));
  // The stream position must land exactly at its end, so every chunk is consumed and nothing is
  // read past the record.
  EXPECT_EQ(m.GetPosition(), m.GetSize());
  TPositionTrack& motion = obj->GetMotionPath();
  ASSERT_EQ(motion.GetKeyCount(), 3);
  // The legacy keys become movement keys. The first key takes its width from the start rectangle
  // written in the object fields, not the legacy key's 0.1.
  EXPECT_EQ(motion.GetKey(0)->GetWidth(), 0.5);  // the start rectangle's size
  EXPECT_EQ(motion.GetKey(1)->GetWidth(), -1);   // the size of the key before
  EXPECT_EQ(motion.GetKey(2)->GetHeight(), -1);
  EXPECT_NEAR(motion.GetKey(2)->GetX(), 0.8, 1e-6);
  EXPECT_EQ(obj->GetTransition(), nullptr);
  // The movement changes size between keys: the object is no longer prescaled.
  EXPECT_EQ(obj->GetPrescaleMode(), 0);
}

// The two objects compare equal although only obj's transition duration was changed. They compare
// unequal once other has no transition at all.
TEST_F(BaseExtBitmapSlideShowObjectTest, TheExtendedPropertiesCarryTheTransition) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->GetTransition()->SetDuration(700);
  TOwned<TBaseExtBitmapSlideShowObject> other = MakeOwned<TBaseExtBitmapSlideShowObject>();
  const Ref<IComparableProperty> compare = obj->GetProperties().As<IComparableProperty>();
  EXPECT_TRUE(compare->Compare(Ref<IInterface>(other->ObjectInterface())));
  other->FreeTransition();
  EXPECT_FALSE(compare->Compare(Ref<IInterface>(other->ObjectInterface())));

  // The properties are saved from obj and loaded into other, which carries obj's 700 ms transition
  // across.
  const std::string hex = test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(obj->GetProperties()->SaveToZirpStream(z)); });
  TMemoryStream m;
  test::Fill(m, hex);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatVersion(kSlideShowVersion);
  ASSERT_TRUE(other->GetProperties()->LoadFromZirpStream(z));
  ASSERT_NE(other->GetTransition(), nullptr);
  EXPECT_EQ(other->GetTransition()->GetDuration(), 700);

  // Without a transition the sub-chunk stays empty and reads back as none.
  other->FreeTransition();
  const std::string empty = test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(other->GetProperties()->SaveToZirpStream(z)); });
  // With no transition, the final 4 bytes are a sub-chunk length of 4, which covers only the
  // length itself.
  EXPECT_EQ(empty.substr(empty.size() - 8), "04000000");
  TMemoryStream e;
  test::Fill(e, empty);
  TZirpStreamWinTypes ze(&e, zmNoHeader);
  // Loading the empty sub-chunk into obj keeps obj's existing transition.
  ASSERT_TRUE(obj->GetProperties()->LoadFromZirpStream(ze));
  EXPECT_NE(obj->GetTransition(), nullptr);  // nothing stored, nothing replaced
}

// AssignSettings gives the copy a transition object of its own with the same duration, and copies
// the effect tree so the copy reports effects.
TEST_F(BaseExtBitmapSlideShowObjectTest, AssignSettingsCopiesTheTransitionAndTheEffects) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->GetTransition()->SetDuration(900);
  AddShift(Ref<IInterface>(obj->GetEffectTree()).As<ITree>()->GetItems(), 5);
  TOwned<TBaseExtBitmapSlideShowObject> copy = MakeOwned<TBaseExtBitmapSlideShowObject>();
  copy->AssignSettings(obj.get());
  ASSERT_NE(copy->GetTransition(), nullptr);
  EXPECT_NE(copy->GetTransition(), obj->GetTransition());
  EXPECT_EQ(copy->GetTransition()->GetDuration(), 900);
  EXPECT_TRUE(copy->HasEffects());
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// A transition that fills its destination with one colour until it ends.
class TFillTransition : public TTransitionPlugin {
  OST_CLASS(TFillTransition, TTransitionPlugin)

 public:
  // Ignores the source and progress arguments. It fills dest of the target with one fixed colour
  // the tests look for, reports all of dest as updated, and always succeeds.
  bool DrawFrame(TBitmap32& target, TBitmap32&, const TRect&, const TRect& dest, std::int32_t, std::uint8_t,
                 TRect& update) override {
    target.FillRect(dest.Left, dest.Top, dest.Right, dest.Bottom, 0xFFFFFF00);
    update = dest;
    return true;
  }
};

// A still 200 x 100 picture filling an 800 x 400 output, drawn through the frame geometry.
TOwned<TBaseExtBitmapSlideShowObject> PlayedObject(TColor32 color) {
  // No prescaling and no transition. The object shows for 5000 ms starting at player time 1000, so
  // it is on screen from 1000 to 6000.
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->SetPrescaleMode(0);
  obj->FreeTransition();
  obj->SetDuration(5000);
  obj->SetShowStartTime(1000);
  obj->SetBitmap(Solid(200, 100, color));
  return obj;
}

// PlayFrame returns the milliseconds until the frame next changes, or -1 when every frame differs.
// Key times are relative to the show start of 1000. At player time 2500, nothing animating gives
// 6000 - 2500 = 3500. Two equal movement keys at 0 and 3000 give a wait until player time 4000,
// that is 2000 at 2000. Past the last key at 4500, the answer is the rest of the duration, 1500.
TEST_F(BaseExtBitmapSlideShowObjectTest, PlayAnswersTheTimeUntilTheFrameNextChanges) {
  struct TCase {
    const char* why;
    std::function<void(TBaseExtBitmapSlideShowObject&)> set;
    std::int32_t playerTime;
    std::int32_t answer;
  };
  // Returns a setter that places key 0 full-size at the centre and a second key at 3000 ms at x2;
  // x2 = 0.5 makes the keys equal.
  const auto twoKeys = [](double x2) {
    return [x2](TBaseExtBitmapSlideShowObject& o) {
      SetKey(o.PositionTrack().GetKey(0), 0, 0.5, 0.5, 1, 1);
      SetKey(o.PositionTrack().AddKey(), 3000, x2, 0.5, 1, 1);
    };
  };
  // Returns a setter that gives the object a curve going from one value at 0 ms to another at 2000
  // ms.
  const auto curve = [](std::int32_t from, std::int32_t to) {
    return [from, to](TBaseExtBitmapSlideShowObject& o) {
      TTransparencyCurve* c = o.CreateTransparencyCurve();
      TTimeInteger* a = c->AddKey();
      a->SetTime(0);
      a->SetValue(0, from);
      TTimeInteger* b = c->AddKey();
      b->SetTime(2000);
      b->SetValue(0, to);
    };
  };
  const TCase cases[] = {
      {"nothing animates: the rest of the duration", [](TBaseExtBitmapSlideShowObject&) {}, 1000, 5000},
      {"nothing animates, later", [](TBaseExtBitmapSlideShowObject&) {}, 2500, 3500},
      {"two equal movement keys: until the second key", twoKeys(0.5), 2000, 2000},
      {"a moving path: every frame", twoKeys(0.7), 2000, -1},
      {"past the last key of a moving path", twoKeys(0.7), 4500, 1500},
      {"a fade: every frame", curve(0, 255), 1500, -1},
      {"a still curve: until its second key", curve(255, 255), 1500, 1500},
      {"after the fade", curve(0, 255), 4000, 2000},
  };
  for (const TCase& c : cases) {
    TOwned<TBaseExtBitmapSlideShowObject> obj = PlayedObject(kRed);
    c.set(*obj);
    TBitmap32 back;
    back.SetSize(800, 400);
    EXPECT_EQ(obj->PlayFrame(back, nullptr, c.playerTime, false), c.answer) << c.why;
    EXPECT_EQ(obj->GetState(), kPlayPlaying) << c.why;
  }
}

TEST_F(BaseExtBitmapSlideShowObjectTest, TheTransparencyCurveFadesThePlayedFrame) {
  struct TCase {
    std::int32_t opacity;  // -1: no curve
    std::uint32_t red;
  };
  // Each case draws over a black background at 1500. With no curve, or a curve of one key, the red
  // channel at the centre should equal the opacity within 1, and green and blue stay zero.
  for (const TCase& c : {TCase{-1, 255}, TCase{255, 255}, TCase{128, 128}, TCase{0, 0}}) {
    TOwned<TBaseExtBitmapSlideShowObject> obj = PlayedObject(kRed);
    if (c.opacity >= 0) {
      TTimeInteger* key = obj->CreateTransparencyCurve()->AddKey();
      key->SetTime(0);
      key->SetValue(0, c.opacity);
    }
    TBitmap32 back;
    back.SetSize(800, 400);
    back.Clear(0xFF000000);
    obj->PlayFrame(back, nullptr, 1500, false);
    const TColor32 p = back.GetPixel(400, 200);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), static_cast<int>(c.red), 1) << c.opacity;
    EXPECT_EQ(p & 0xFFFF, 0u) << c.opacity;
    // A drawn frame must leave update rectangles for the player to copy out.
    ASSERT_TRUE(obj->GetUpdateRects()) << c.opacity;
    EXPECT_GT(obj->GetUpdateRects()->Count(), 0) << c.opacity;
  }
}

// A 1000 ms transition starting with the object at 1000 is still running at 1500, so it returns -1
// and draws the fill. Because the object stays visible, front gets the same frame as back. At 2500
// the transition has ended: the plain picture is drawn, and the wait is 6000 - 2500 = 3500.
TEST_F(BaseExtBitmapSlideShowObjectTest, ARunningTransitionDrawsEveryFrameUntilItEnds) {
  TOwned<TBaseExtBitmapSlideShowObject> obj = PlayedObject(kRed);
  auto* transition = New<TFillTransition>();
  transition->SetDuration(1000);
  obj->SetTransition(transition);
  TBitmap32 back, front;
  back.SetSize(800, 400);
  front.SetSize(800, 400);
  front.Clear(0xFF000000);
  obj->SetStayVisible(true);
  EXPECT_EQ(obj->PlayFrame(back, &front, 1500, true), -1) << "a transition changes every frame";
  EXPECT_EQ(back.GetPixel(400, 200), 0xFFFFFF00u);
  EXPECT_EQ(front.GetPixel(400, 200), 0xFFFFFF00u) << "an object that stays visible draws its last frame twice";
  EXPECT_EQ(obj->PlayFrame(back, nullptr, 2500, false), 3500) << "the transition has ended";
  EXPECT_EQ(back.GetPixel(400, 200), kRed);
}

// A buffer is made only when the picture moves or zooms while a transition plays. Its width is the
// 200-pixel picture in prescale mode 0 and the 800-pixel output in mode 1. After preparation, the
// transition draws from the buffer if one was needed and from the bitmap otherwise.
TEST_F(BaseExtBitmapSlideShowObjectTest, OnlyATransitionThatCannotDrawThePictureDirectlyGetsABuffer) {
  struct TCase {
    const char* why;
    std::uint8_t prescaleMode;
    bool transition, moves, prescaledHelper;
    bool needs;
    int bufferWidth;  // 0: none made
  };
  const TCase cases[] = {
      {"no transition", 0, false, true, false, false, 0},
      {"a still picture of its exact size draws directly", 0, true, false, false, false, 0},
      {"a zooming picture goes through a buffer of the picture's size", 0, true, true, false, true, 200},
      {"a picture prescaled to the output draws directly", 1, true, false, true, false, 0},
      {"a prescaled-style picture that zooms gets a buffer of the output's size", 1, true, true, false, true, 800},
  };
  for (const TCase& c : cases) {
    TOwned<TBaseExtBitmapSlideShowObject> obj = PlayedObject(kRed);
    obj->SetPrescaleMode(c.prescaleMode);
    if (c.transition) obj->SetTransition(New<TFillTransition>());
    if (c.moves) {
      SetKey(obj->PositionTrack().GetKey(0), 0, 0.5, 0.5, 1, 1);
      SetKey(obj->PositionTrack().AddKey(), 3000, 0.6, 0.5, 0.8, 0.8);
    }
    // The helper's Prescaled flag is set by hand, standing for a picture that was already scaled
    // to the output.
    obj->CreatePlayHelper()->Prescaled = c.prescaledHelper;
    EXPECT_EQ(obj->NeedsTransitionBuffer(), c.needs) << c.why;
    Ref<IBitmap32> target = Make<TBitmap32Imp>();
    target->SetSize(800, 400);
    ASSERT_TRUE(obj->InitializeStep(target, nullptr, kInitStepTransitionBuffer)) << c.why;
    EXPECT_EQ(obj->TransitionBuffer() ? obj->TransitionBuffer()->Width() : 0, c.bufferWidth) << c.why;
    ASSERT_TRUE(obj->InitializeStep(target, nullptr, kInitStepPrepareTransition)) << c.why;
    if (c.transition) {
      ASSERT_NE(obj->GetTransition(), nullptr) << c.why;
      EXPECT_EQ(obj->GetTransition()->GetTarget(), c.needs ? obj->TransitionBuffer() : obj->Bitmap()) << c.why;
    }
  }
}

// Each key selects a 200 x 100 part, the same size as the output, so the pan moves 200 pixels over
// 5000 ms with no scaling. Times such as 1333 and 2777 fall on fractional offsets, where a
// filtering copy would blend neighbouring columns.
TEST_F(BaseExtBitmapSlideShowObjectTest, PanningWithoutZoomCopiesPixelsOneToOne) {
  // A 400 x 100 picture of one-pixel columns alternating in colour, panned across an output the
  // size of half of it: every output pixel is one of the two colours, never a mix.
  TOwned<TBaseExtBitmapSlideShowObject> obj = PlayedObject(kRed);
  auto stripes = std::make_unique<TBitmap32>();
  stripes->SetSize(400, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) stripes->SetPixel(x, y, x % 2 ? kBlue : kRed);
  obj->SetBitmap(std::move(stripes));
  obj->SetFitMode(kFitStretch);
  SetKey(obj->GetPanZoomPath().GetKey(0), 0, 0.25, 0.5, 0.5, 1);
  SetKey(obj->GetPanZoomPath().AddKey(), 5000, 0.75, 0.5, 0.5, 1);
  TBitmap32 back;
  back.SetSize(200, 100);
  for (std::int32_t time : {1000, 1333, 2777, 4100}) {
    back.Clear(0xFF000000);
    EXPECT_EQ(obj->PlayFrame(back, nullptr, time, false), -1);
    int mixed = 0;
    for (int x = 0; x < 200; ++x) {
      const TColor32 p = back.GetPixel(x, 50);
      if (p != kRed && p != kBlue) ++mixed;
    }
    EXPECT_EQ(mixed, 0) << time;
  }
}

}  // namespace
}  // namespace ost
