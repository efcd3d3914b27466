// What the text and effect frames decide, without a display: the values they read from a text
// object, the checks that keep bad values out, and how confirmed values reach the object with one
// undo step of its document (none when nothing changed or the values were refused).
#include "slideshow/ui/TextPropertyFrameLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../framework/ServicesFixture.h"
#include "imaging/FakeGlyphSource.h"
#include "slideshow/PathTextEffectPlugin.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/UndoList.h"

namespace ost {
namespace {

class TextPropertyFrameLogicTest : public test::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    RegisterPicSlideShowObjectClasses();
    show_ = MakeOwned<TSlideShow>();
    text_ = New<TTextSlideShowObject>();
    show_->Items()->AddObject(text_);
  }
  void TearDown() override {
    show_.reset();
    UnregisterPicSlideShowObjectClasses();
    SetTextGlyphSourceFactory(nullptr);
    TServicesTest::TearDown();
  }
  TSlideShowUndoList& Undo() { return *show_->GetUndoList(); }

  TOwned<TSlideShow> show_;
  TTextSlideShowObject* text_ = nullptr;
};

TEST_F(TextPropertyFrameLogicTest, ConfirmedValuesReachTheObjectAndOneUndoTakesThemBack) {
  const TTextObjectValues before = ReadTextObjectValues(*text_);
  EXPECT_EQ(before.Text, "Text");
  EXPECT_EQ(before.FontSize, 26);
  EXPECT_EQ(before.FontStyle, fsBold);
  EXPECT_EQ(before.Placement, 3);

  TTextObjectValues edited = before;
  edited.Text = "Sommer 2026";
  edited.FontName = "DejaVu Serif";
  edited.FontSize = 40;
  edited.FontStyle = fsItalic | fsUnderline;
  edited.TextColor = 0xFF112233;
  edited.OutlineColor = 0x80445566;
  edited.DrawStyle = 3;
  edited.Alignment = 2;
  edited.Placement = 2;
  edited.Antialiased = false;
  ASSERT_TRUE(CommitTextObjectValues(*text_, edited));
  EXPECT_EQ(ReadTextObjectValues(*text_), edited);
  EXPECT_EQ(text_->GetFont().Name, "DejaVu Serif");
  EXPECT_EQ(text_->GetName(), "Sommer 2026");

  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kTextUndoCaption);
  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(ReadTextObjectValues(*text_), before);
}

TEST_F(TextPropertyFrameLogicTest, UnchangedOrRefusedValuesWriteNothingAndRecordNothing) {
  const TTextObjectValues before = ReadTextObjectValues(*text_);
  EXPECT_FALSE(CommitTextObjectValues(*text_, before));
  EXPECT_EQ(Undo().GetStepCount(), 0);

  struct Case {
    const char* What;
    void (*Spoil)(TTextObjectValues&);
  };
  for (const Case& c : {
           Case{"no font", [](TTextObjectValues& v) { v.FontName.clear(); }},
           Case{"size 0", [](TTextObjectValues& v) { v.FontSize = 0; }},
           Case{"size above the largest", [](TTextObjectValues& v) { v.FontSize = kMaxTextFontSize + 1; }},
           Case{"draw style 4", [](TTextObjectValues& v) { v.DrawStyle = 4; }},
           Case{"alignment 3", [](TTextObjectValues& v) { v.Alignment = 3; }},
           Case{"placement 5", [](TTextObjectValues& v) { v.Placement = 5; }},
       }) {
    TTextObjectValues values = before;
    values.Text = "geändert";  // a change that would otherwise be written
    c.Spoil(values);
    EXPECT_FALSE(CheckTextObjectValues(values).empty()) << c.What;
    EXPECT_FALSE(CommitTextObjectValues(*text_, values)) << c.What;
    EXPECT_EQ(ReadTextObjectValues(*text_), before) << c.What;
  }
  EXPECT_EQ(Undo().GetStepCount(), 0);

  // The edges themselves pass.
  TTextObjectValues edge = before;
  edge.FontSize = 1;
  EXPECT_EQ(CheckTextObjectValues(edge), "");
  edge.FontSize = kMaxTextFontSize;
  edge.Placement = 4;
  EXPECT_EQ(CheckTextObjectValues(edge), "");
}

TEST_F(TextPropertyFrameLogicTest, StylesTheFrameDoesNotShowAreKept) {
  text_->SetFontStyle(fsBold | fsStrikeOut);
  TTextObjectValues values = ReadTextObjectValues(*text_);
  EXPECT_EQ(values.FontStyle, fsBold);
  values.FontStyle = fsItalic;
  ASSERT_TRUE(CommitTextObjectValues(*text_, values));
  EXPECT_EQ(text_->GetFontStyle(), fsItalic | fsStrikeOut);
}

TEST_F(TextPropertyFrameLogicTest, ADetachedObjectTakesTheValuesWithoutAnUndoStep) {
  TOwned<TTextSlideShowObject> lone = MakeOwned<TTextSlideShowObject>();
  TTextObjectValues values = ReadTextObjectValues(*lone);
  values.Text = "allein";
  EXPECT_TRUE(CommitTextObjectValues(*lone, values));
  EXPECT_EQ(lone->GetWideText(), "allein");
}

TEST_F(TextPropertyFrameLogicTest, ZoomEffectValuesAreCheckedAtTheirEdges) {
  const TZoomEffectValues good;
  EXPECT_EQ(CheckZoomEffectValues(good), "");
  struct Case {
    const char* What;
    void (*Spoil)(TZoomEffectValues&);
  };
  for (const Case& c : {
           Case{"duration 0", [](TZoomEffectValues& v) { v.Duration = 0; }},
           Case{"duration above an hour", [](TZoomEffectValues& v) { v.Duration = kMaxTextEffectDuration + 1; }},
           Case{"overlap 0", [](TZoomEffectValues& v) { v.CharacterOverlap = 0; }},
           Case{"overlap above 9999", [](TZoomEffectValues& v) { v.CharacterOverlap = 10000; }},
           Case{"zoom 0", [](TZoomEffectValues& v) { v.ZoomX = 0; }},
           Case{"zoom not a number", [](TZoomEffectValues& v) { v.ZoomY = std::numeric_limits<float>::quiet_NaN(); }},
           Case{"move kind 13", [](TZoomEffectValues& v) { v.MoveKind = 13; }},
           Case{"start beyond 100 %", [](TZoomEffectValues& v) { v.MoveXPercent = 100.5f; }},
           Case{"one path point", [](TZoomEffectValues& v) { v.PathPointCount = 1; }},
           Case{"too many turns", [](TZoomEffectValues& v) { v.Rotations = -(kMaxRotations + 1); }},
           Case{"pivot 9", [](TZoomEffectValues& v) { v.Pivot = 9; }},
       }) {
    TZoomEffectValues values = good;
    c.Spoil(values);
    EXPECT_FALSE(CheckZoomEffectValues(values).empty()) << c.What;
  }
  EXPECT_FALSE(CheckEffectDuration(0).empty());
  EXPECT_EQ(CheckEffectDuration(1), "");
  EXPECT_EQ(CheckEffectDuration(kMaxTextEffectDuration), "");
  TZoomEffectValues edges = good;
  edges.CharacterOverlap = kMaxCharacterOverlap;
  edges.ZoomX = kMinZoom;
  edges.MoveKind = 12;
  edges.PathPointCount = kMinPathPoints;
  edges.Pivot = 8;
  EXPECT_EQ(CheckZoomEffectValues(edges), "");
}

TEST_F(TextPropertyFrameLogicTest, ZoomEffectValuesRoundTripThroughAnEffect) {
  TOwned<TSimpleZoomVectorTextEffect> effect = MakeOwned<TSimpleZoomVectorTextEffect>();
  TZoomEffectValues values;
  values.Duration = 3500;
  values.ZoomX = 0.5f;
  values.ZoomY = 2;
  values.CharacterOverlap = 12;
  values.Fade = false;
  values.RandomOrder = true;
  values.Move = true;
  values.MoveKind = 12;
  values.Relative = true;
  values.MoveXPercent = 25;
  values.MoveYPercent = 75;
  values.PathPointCount = 9;
  values.PathShape = TSpiralPathTextEffectPlugin::StaticClass()->ClassName();
  values.Rotations = -3;
  values.Pivot = 7;
  values.TurnWithDirection = true;
  ApplyZoomEffectValues(values, *effect);
  EXPECT_EQ(ReadZoomEffectValues(*effect), values);
  EXPECT_EQ(effect->PathShape, TSpiralPathTextEffectPlugin::StaticClass());

  // A shape nobody registered keeps the one the effect has.
  values.PathShape = "TNoSuchPathTextEffectPlugin";
  ApplyZoomEffectValues(values, *effect);
  EXPECT_EQ(effect->PathShape, TSpiralPathTextEffectPlugin::StaticClass());

  // Any other effect gives its duration and the zoom defaults.
  TOwned<TRandomVectorTextEffect> random = MakeOwned<TRandomVectorTextEffect>();
  const TZoomEffectValues read = ReadZoomEffectValues(*random);
  EXPECT_EQ(read.Duration, random->GetDuration());
  EXPECT_EQ(read.CharacterOverlap, TZoomEffectValues{}.CharacterOverlap);
}

TEST_F(TextPropertyFrameLogicTest, AnEffectOfATextObjectChangesThroughTheObjectWithOneUndoStep) {
  text_->CreateDefaultTextEffect();
  ASSERT_TRUE(text_->GetTextEffect());
  const std::int32_t oldDuration = text_->GetTextEffect()->GetInEffect()->GetDuration();

  EXPECT_FALSE(CommitTextObjectEffect(*text_, false, [](TVectorTextEffect&) {})) << "nothing changed";
  EXPECT_FALSE(CommitTextObjectEffect(*text_, true, [](TVectorTextEffect& e) { e.SetDuration(10); }))
      << "the default pair has no disappearing effect";
  EXPECT_EQ(Undo().GetStepCount(), 0);

  ASSERT_TRUE(CommitTextObjectEffect(*text_, false, [](TVectorTextEffect& e) { e.SetDuration(4321); }));
  EXPECT_EQ(text_->GetTextEffect()->GetInEffect()->GetDuration(), 4321);
  EXPECT_EQ(text_->GetTextEffect()->Name, "Alphablending") << "the rest of the pair stays";
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kTextEffectUndoCaption);
  ASSERT_TRUE(Undo().Undo(false));
  ASSERT_TRUE(text_->GetTextEffect());
  EXPECT_EQ(text_->GetTextEffect()->GetInEffect()->GetDuration(), oldDuration);

  TOwned<TTextSlideShowObject> plain = MakeOwned<TTextSlideShowObject>();
  EXPECT_FALSE(CommitTextObjectEffect(*plain, false, [](TVectorTextEffect& e) { e.SetDuration(10); }));
}

}  // namespace
}  // namespace ost
