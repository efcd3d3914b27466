// What the text, effect, motion and transparency frames decide, without a display: the values they
// read from a text object, the checks that keep bad values out, and how confirmed values reach the
// object with one undo step of its document (none when nothing changed or the values were refused);
// and loading an effect-pair file into a text object.
#include "slideshow/ui/TextPropertyFrameLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "../DocumentSetFixture.h"
#include "imaging/FakeGlyphSource.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"
#include "slideshow/ComplexVectorTextEffect.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/PathTextEffectPlugin.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/UndoList.h"
#include "support/TempHome.h"

namespace ost {
namespace {

// Each test gets a show holding one text object, with glyphs from a fake source so text lays out
// without real fonts.
class TextPropertyFrameLogicTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    show_ = MakeOwned<TSlideShow>();
    text_ = New<TTextSlideShowObject>();
    show_->Items()->AddObject(text_);
  }
  void TearDown() override {
    // The show goes before the glyph factory is cleared, so its objects are destroyed while the
    // fake factory is still set.
    show_.reset();
    SetTextGlyphSourceFactory(nullptr);
    TDocumentSetTest::TearDown();
  }
  // The undo list of the show that holds text_; detached objects have none.
  TSlideShowUndoList& Undo() { return *show_->GetUndoList(); }

  TOwned<TSlideShow> show_;
  // Points into show_'s items and is used only while show_ lives.
  TTextSlideShowObject* text_ = nullptr;
};

TEST_F(TextPropertyFrameLogicTest, ConfirmedValuesReachTheObjectAndOneUndoTakesThemBack) {
  // These are the values a new text object reads as.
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
  // Commit returns true only when it wrote something.
  ASSERT_TRUE(CommitTextObjectValues(*text_, edited));
  EXPECT_EQ(ReadTextObjectValues(*text_), edited);
  EXPECT_EQ(text_->GetFont().Name, "DejaVu Serif");
  EXPECT_EQ(text_->GetName(), "Sommer 2026");

  // All ten edited fields are recorded as one undo step, and one Undo restores every one of them.
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kTextUndoCaption);
  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(ReadTextObjectValues(*text_), before);
}

TEST_F(TextPropertyFrameLogicTest, UnchangedOrRefusedValuesWriteNothingAndRecordNothing) {
  const TTextObjectValues before = ReadTextObjectValues(*text_);
  // Values equal to the object's own write nothing and return false.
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
    // The text is changed so that the refusal comes from the spoiled field alone, not from there
    // being nothing to write.
    values.Text = "geändert";  // a change that would otherwise be written
    c.Spoil(values);
    // An empty string from a Check function means the values pass; any text is the reason for
    // refusing them.
    EXPECT_FALSE(CheckTextObjectValues(values).empty()) << c.What;
    EXPECT_FALSE(CommitTextObjectValues(*text_, values)) << c.What;
    EXPECT_EQ(ReadTextObjectValues(*text_), before) << c.What;
  }
  EXPECT_EQ(Undo().GetStepCount(), 0);

  // The edges themselves pass.
  TTextObjectValues edge = before;
  // Font size runs from 1 to kMaxTextFontSize and placement up to 4; with the refused cases and
  // the first test's edits, draw style runs up to 3 and alignment up to 2.
  edge.FontSize = 1;
  EXPECT_EQ(CheckTextObjectValues(edge), "");
  edge.FontSize = kMaxTextFontSize;
  edge.Placement = 4;
  EXPECT_EQ(CheckTextObjectValues(edge), "");
}

TEST_F(TextPropertyFrameLogicTest, StylesTheFrameDoesNotShowAreKept) {
  text_->SetFontStyle(fsBold | fsStrikeOut);
  TTextObjectValues values = ReadTextObjectValues(*text_);
  // Strikeout is not among the styles the frame reads, so the values show bold only.
  EXPECT_EQ(values.FontStyle, fsBold);
  values.FontStyle = fsItalic;
  ASSERT_TRUE(CommitTextObjectValues(*text_, values));
  // Commit replaces only the styles the frame shows: italic comes in for bold, and strikeout stays
  // set.
  EXPECT_EQ(text_->GetFontStyle(), fsItalic | fsStrikeOut);
}

// An object in no show is still written, but there is no undo list to record a step in.
TEST_F(TextPropertyFrameLogicTest, ADetachedObjectTakesTheValuesWithoutAnUndoStep) {
  TOwned<TTextSlideShowObject> lone = MakeOwned<TTextSlideShowObject>();
  TTextObjectValues values = ReadTextObjectValues(*lone);
  values.Text = "allein";
  EXPECT_TRUE(CommitTextObjectValues(*lone, values));
  EXPECT_EQ(lone->GetWideText(), "allein");
}

TEST_F(TextPropertyFrameLogicTest, ZoomEffectValuesAreCheckedAtTheirEdges) {
  // Default-constructed zoom values pass the check.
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
  // Effect duration runs from 1 to kMaxTextEffectDuration.
  EXPECT_FALSE(CheckEffectDuration(0).empty());
  EXPECT_EQ(CheckEffectDuration(1), "");
  EXPECT_EQ(CheckEffectDuration(kMaxTextEffectDuration), "");
  // The upper and lower edges pass: overlap up to kMaxCharacterOverlap, move kind up to 12, pivot
  // up to 8, at least kMinPathPoints path points.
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
  // The path shape travels as a class name, and applying it sets the effect's registered class of
  // that name.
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
  // An effect that is not a simple zoom yields its own duration and the zoom defaults for every
  // other field.
  const TZoomEffectValues read = ReadZoomEffectValues(*random);
  EXPECT_EQ(read.Duration, random->GetDuration());
  EXPECT_EQ(read.CharacterOverlap, TZoomEffectValues{}.CharacterOverlap);
}

TEST_F(TextPropertyFrameLogicTest, AnEffectOfATextObjectChangesThroughTheObjectWithOneUndoStep) {
  // The default pair has an appearing effect only.
  text_->CreateDefaultTextEffect();
  ASSERT_TRUE(text_->GetTextEffect());
  const std::int32_t oldDuration = text_->GetTextEffect()->GetInEffect()->GetDuration();

  // The second argument picks the disappearing side (true) or the appearing one (false); an
  // unchanged effect or a missing side writes nothing.
  EXPECT_FALSE(CommitTextObjectEffect(*text_, false, [](TVectorTextEffect&) {})) << "nothing changed";
  EXPECT_FALSE(CommitTextObjectEffect(*text_, true, [](TVectorTextEffect& e) { e.SetDuration(10); }))
      << "the default pair has no disappearing effect";
  EXPECT_EQ(Undo().GetStepCount(), 0);

  // A change made through the callback is written and recorded as one step with the effect
  // caption.
  ASSERT_TRUE(CommitTextObjectEffect(*text_, false, [](TVectorTextEffect& e) { e.SetDuration(4321); }));
  EXPECT_EQ(text_->GetTextEffect()->GetInEffect()->GetDuration(), 4321);
  EXPECT_EQ(text_->GetTextEffect()->Name, "Alphablending") << "the rest of the pair stays";
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kTextEffectUndoCaption);
  ASSERT_TRUE(Undo().Undo(false));
  ASSERT_TRUE(text_->GetTextEffect());
  EXPECT_EQ(text_->GetTextEffect()->GetInEffect()->GetDuration(), oldDuration);

  TOwned<TTextSlideShowObject> plain = MakeOwned<TTextSlideShowObject>();
  // An object with no effect pair has nothing to edit.
  EXPECT_FALSE(CommitTextObjectEffect(*plain, false, [](TVectorTextEffect& e) { e.SetDuration(10); }));
}

TEST_F(TextPropertyFrameLogicTest, OscillationsRoundTripThroughTheEffectAndItsStoredForm) {
  TOwned<TSimpleZoomVectorTextEffect> effect = MakeOwned<TSimpleZoomVectorTextEffect>();
  TZoomEffectValues values = ReadZoomEffectValues(*effect);
  // Kind 1 means an oscillation is on; a new effect has none on.
  for (const TTextOscillation& o : values.Oscillations) EXPECT_NE(o.Kind, 1) << "all off by default";
  values.Oscillations[0] = {1, 2.5f, 0.25f, 0.5f};
  values.Oscillations[2] = {1, 0.5f, -12, 3};
  // Slot 3 carries a stored kind other than 1, so it counts as off but is written back unchanged.
  values.Oscillations[3] = {7, 1, 2, 3};  // a stored kind other than 1: off, and kept as it is
  ApplyZoomEffectValues(values, *effect);
  EXPECT_EQ(effect->Oscillations[2], (TTextOscillation{1, 0.5f, -12, 3}));
  EXPECT_EQ(ReadZoomEffectValues(*effect), values);

  // What the frame wrote is what the stored layout keeps.
  TMemoryStream stream;
  // Saving and loading keeps every oscillation, the kind 7 slot included.
  ASSERT_TRUE(effect->SaveToStream(stream));
  stream.SetPosition(0);
  TOwned<TSimpleZoomVectorTextEffect> loaded = MakeOwned<TSimpleZoomVectorTextEffect>();
  ASSERT_TRUE(loaded->LoadFromStream(stream));
  EXPECT_EQ(ReadZoomEffectValues(*loaded), values);

  // NaN, infinity and twice the largest amplitude are refused, and in slot 3 even though that slot
  // is off.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    kMaxOscillationAmplitude * 2}) {
    TZoomEffectValues spoiled = values;
    spoiled.Oscillations[1].Amplitude = bad;
    EXPECT_FALSE(CheckZoomEffectValues(spoiled).empty()) << bad;
    spoiled = values;
    spoiled.Oscillations[3].Frequency = bad;
    EXPECT_FALSE(CheckZoomEffectValues(spoiled).empty()) << bad;
  }
  EXPECT_EQ(CheckZoomEffectValues(values), "");
}

TEST_F(TextPropertyFrameLogicTest, MotionSettingsReachTheObjectWithOneUndoStep) {
  const TTextMotionValues before = ReadTextMotionValues(*text_);
  // A new text object's motion values: path mode 0, transform mode 1, one key.
  EXPECT_EQ(before.PathMode, 0);
  EXPECT_EQ(before.PathTransformMode, 1);
  EXPECT_EQ(before.KeyCount, 1);
  EXPECT_FALSE(CommitTextMotionValues(*text_, before)) << "nothing changed";
  TTextMotionValues bad = before;
  // Both fields out of range; the check refuses them and nothing is recorded.
  bad.PathMode = 4;
  bad.PathTransformMode = 9;
  EXPECT_FALSE(CheckTextMotionValues(bad).empty());
  EXPECT_FALSE(CommitTextMotionValues(*text_, bad));
  EXPECT_EQ(Undo().GetStepCount(), 0);

  TTextMotionValues edited = before;
  edited.PathMode = 1;
  edited.PathTransformMode = 0;
  ASSERT_TRUE(CommitTextMotionValues(*text_, edited));
  EXPECT_EQ(text_->GetPathMode(), 1);
  EXPECT_EQ(text_->GetPathTransformMode(), 0);
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kTextMotionUndoCaption);
  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(ReadTextMotionValues(*text_), before);
}

TEST_F(TextPropertyFrameLogicTest, ResettingTheMotionPathLeavesItsOneDefaultKey) {
  TPositionTrack& path = text_->GetMotionPath();
  // Adding a key at 3000 ms gives the path two keys.
  TTimeRect* key = path.AddKey();
  key->SetTime(3000);
  key->SetX(0.9);
  key->SetY(0.1);
  text_->SetPathMode(1);
  TTextMotionValues values = ReadTextMotionValues(*text_);
  EXPECT_EQ(values.KeyCount, 2);
  // ResetPath makes the commit count as a change even with every other value equal.
  values.ResetPath = true;
  ASSERT_TRUE(CommitTextMotionValues(*text_, values));
  ASSERT_EQ(path.GetKeyCount(), 1);
  // The one key left is at time 0 with X and width 0.5.
  EXPECT_EQ(path.GetKey(0)->GetTime(), 0);
  EXPECT_EQ(path.GetKey(0)->GetX(), 0.5);
  EXPECT_EQ(path.GetKey(0)->GetWidth(), 0.5);
  EXPECT_EQ(text_->GetPathMode(), 1) << "the mode is not part of the reset";
  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(text_->GetMotionPath().GetKeyCount(), 2);
}

TEST_F(TextPropertyFrameLogicTest, ATransparencyCurveIsWrittenSortedAndTakenBackByOneUndo) {
  // A new object reads as the default values: no animation and no keys.
  EXPECT_EQ(ReadTransparencyValues(*text_), TTransparencyValues{}) << "a new object has no curve";
  TTransparencyValues values;
  values.Animated = true;
  // Each key is (time, alpha, hard edge) and the keys are given out of time order.
  values.Keys = {{2000, 0, true}, {0, 255, false}, {500.5, 128, false}};
  ASSERT_EQ(CheckTransparencyValues(values), "");
  ASSERT_TRUE(CommitTransparencyValues(*text_, values));
  TTransparencyCurve* curve = text_->GetTransparencyCurve();
  ASSERT_TRUE(curve);
  ASSERT_EQ(curve->GetKeyCount(), 3);
  // The curve holds them sorted by time: 0, 500.5, 2000.
  EXPECT_EQ(curve->GetKey(0)->GetTime(), 0);
  EXPECT_EQ(curve->GetKey(0)->GetValue(0), 255);
  EXPECT_EQ(curve->GetKey(1)->GetTime(), 500.5);
  EXPECT_EQ(curve->GetKey(2)->GetValue(0), 0);
  // The hard edge flag of the key at 2000 becomes etHardEdge.
  EXPECT_EQ(curve->GetKey(2)->GetEdgeType(), etHardEdge);
  EXPECT_EQ(curve->GetIntegerAt(0), 255);
  EXPECT_EQ(curve->GetIntegerAt(2000), 0);
  const TTransparencyValues read = ReadTransparencyValues(*text_);
  EXPECT_EQ(read.Keys.front(), (TTransparencyKey{0, 255, false}));
  // Comparison ignores key order, so committing the same keys again writes nothing and records no
  // second step.
  EXPECT_FALSE(CommitTransparencyValues(*text_, values)) << "the same keys in another order change nothing";
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kTransparencyUndoCaption);

  // Switched off, the curve goes; the undo brings it back.
  ASSERT_TRUE(CommitTransparencyValues(*text_, TTransparencyValues{}));
  EXPECT_EQ(text_->GetTransparencyCurve(), nullptr);
  ASSERT_TRUE(Undo().Undo(false));
  ASSERT_TRUE(text_->GetTransparencyCurve());
  EXPECT_EQ(text_->GetTransparencyCurve()->GetKeyCount(), 3);
  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(text_->GetTransparencyCurve(), nullptr);
}

TEST_F(TextPropertyFrameLogicTest, RefusedTransparencyValuesLeaveTheCurveAlone) {
  TTransparencyValues good;
  good.Animated = true;
  good.Keys = {{0, 255, false}, {1000, 0, false}};
  ASSERT_TRUE(CommitTransparencyValues(*text_, good));
  const TTransparencyValues before = ReadTransparencyValues(*text_);
  struct Case {
    const char* What;
    void (*Spoil)(TTransparencyValues&);
  };
  for (const Case& c : {
           Case{"a curve without keys would hide the object", [](TTransparencyValues& v) { v.Keys.clear(); }},
           Case{"two keys at one time", [](TTransparencyValues& v) { v.Keys[1].Time = 0; }},
           Case{"a time before the start", [](TTransparencyValues& v) { v.Keys[0].Time = -1; }},
           Case{"a time that is no number", [](TTransparencyValues& v) { v.Keys[1].Time = std::nan(""); }},
           Case{"a time beyond a day", [](TTransparencyValues& v) { v.Keys[1].Time = kMaxTransparencyKeyTime + 1.0; }},
           Case{"alpha 256", [](TTransparencyValues& v) { v.Keys[0].Alpha = 256; }},
           Case{"alpha -1", [](TTransparencyValues& v) { v.Keys[1].Alpha = -1; }},
       }) {
    TTransparencyValues values = before;
    // The extra key at 5000 ms is a change, so each refusal comes from the spoiled key alone.
    values.Keys.push_back({5000, 10, false});  // a change that would otherwise be written
    c.Spoil(values);
    EXPECT_FALSE(CheckTransparencyValues(values).empty()) << c.What;
    EXPECT_FALSE(CommitTransparencyValues(*text_, values)) << c.What;
    EXPECT_EQ(ReadTransparencyValues(*text_), before) << c.What;
  }
  // The refused commits added nothing to the one step of the good commit.
  EXPECT_EQ(Undo().GetStepCount(), 1);

  // Stored keys beyond what the frame accepts (a damaged document) show as refused values, never
  // as quietly changed ones.
  TTransparencyCurve* curve = text_->GetTransparencyCurve();
  // An alpha of 1e300 reads as 256 and NaN as -1, values just outside 0 to 255, so the check
  // refuses them.
  curve->GetKey(0)->SetValue(0, 1e300);
  curve->GetKey(1)->SetValue(0, std::nan(""));
  curve->AddKey()->SetTime(std::nan(""));
  const TTransparencyValues damaged = ReadTransparencyValues(*text_);
  ASSERT_EQ(damaged.Keys.size(), 3u);
  EXPECT_EQ(damaged.Keys[0].Alpha, 256);
  EXPECT_EQ(damaged.Keys[1].Alpha, -1);
  EXPECT_TRUE(std::isnan(damaged.Keys[2].Time)) << "sorts last";
  EXPECT_FALSE(CheckTransparencyValues(damaged).empty());

  // The transparency page reaches the object through its transparency property.
  EXPECT_EQ(TransparencyPropertyObject(text_->GetTransparencyProperty()), text_);
  // A null property gives a null object.
  EXPECT_EQ(TransparencyPropertyObject(nullptr), nullptr);

  // An object without a transparency takes nothing.
  TOwned<TDummySlideShowObject> plain = MakeOwned<TDummySlideShowObject>();
  EXPECT_EQ(ReadTransparencyValues(*plain), TTransparencyValues{});
  // Without a transparency curve the object reads the default values and refuses a commit.
  EXPECT_FALSE(CommitTransparencyValues(*plain, good));
}

class EffectFileLogicTest : public TextPropertyFrameLogicTest {
 protected:
  // A pair file of Format and Version holding Pair in one pair chunk.
  std::string WritePairFile(const std::string& name, const TComplexVectorTextEffect& pair,
                            std::int32_t format = kVectorTextEffectFormat,
                            std::int32_t version = kVectorTextEffectVersion) {
    // Files go into the temporary home set up for this fixture.
    const std::string file = home_.Temp() + "/" + name;
    EXPECT_TRUE(SaveZirpStreamFile(file, [&](TZirpStreamWinTypes& z) {
      // Format and version default to the effect-pair file's own; tests pass other numbers to get
      // files it refuses.
      z.SetFormatType(format);
      z.SetFormatVersion(version);
      z.BeginWriteChunk(kTextEffectPairChunkID);
      // The pair is saved inside one chunk, and the callback returns whether saving succeeded.
      const bool ok = pair.SaveToZirpStream(z);
      z.EndWriteChunk();
      return ok;
    }));
    return file;
  }
  // A pair with only an appearing simple zoom effect whose horizontal zoom is the given value.
  static std::unique_ptr<TComplexVectorTextEffect> ZoomPair(float zoom) {
    auto pair = std::make_unique<TComplexVectorTextEffect>();
    pair->Name = "im Speicher";
    TOwned<TSimpleZoomVectorTextEffect> in = MakeOwned<TSimpleZoomVectorTextEffect>();
    in->ZoomX = zoom;
    pair->SetInEffect(TOwned<TVectorTextEffect>(std::move(in)));
    return pair;
  }
  // Returns -1 when the object has no pair or its appearing effect is not a simple zoom.
  static float InZoom(TTextSlideShowObject& obj) {
    const TComplexVectorTextEffect* pair = obj.GetTextEffect();
    auto* in = pair ? dynamic_cast<TSimpleZoomVectorTextEffect*>(pair->GetInEffect()) : nullptr;
    return in ? in->ZoomX : -1;
  }
  test::TTempHome home_;
};

TEST_F(EffectFileLogicTest, APairFileReachesTheObjectWithOneUndoStep) {
  const std::string file = WritePairFile("Sanft.vte", *ZoomPair(3));
  std::string message = "alt";
  ASSERT_TRUE(LoadTextObjectEffectFile(*text_, file, message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(InZoom(*text_), 3);
  // The pair is renamed after the file name without its extension: "Sanft.vte" gives "Sanft".
  EXPECT_EQ(text_->GetTextEffect()->Name, "Sanft") << "named after the file";
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kTextEffectUndoCaption);

  // Loading the pair the object already holds succeeds but records no step.
  EXPECT_TRUE(LoadTextObjectEffectFile(*text_, file, message)) << "the pair the object holds";
  EXPECT_EQ(Undo().GetStepCount(), 1) << "records nothing";

  ASSERT_TRUE(Undo().Undo(false));
  // Undoing the load returns the object to having no effect pair.
  EXPECT_EQ(text_->GetTextEffect(), nullptr);
}

TEST_F(EffectFileLogicTest, AFileThatIsNoUsablePairFileLeavesTheObjectAndSaysSo) {
  // The default pair's appearing effect reads as zoom 1 through InZoom, which each refused case
  // must leave alone.
  text_->CreateDefaultTextEffect();
  const std::string good = WritePairFile("good.vte", *ZoomPair(4));
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string cut = home_.Temp() + "/cut.vte";
  // The last 20 bytes are dropped to make a cut-short file.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 20);
  TComplexVectorTextEffect empty;
  struct Case {
    const char* What;
    std::string File;
  } cases[] = {
      {"a document's format", WritePairFile("doc.vte", *ZoomPair(5), 1281)},
      {"a later version", WritePairFile("later.vte", *ZoomPair(5), kVectorTextEffectFormat, 257)},
      {"an older version", WritePairFile("older.vte", *ZoomPair(5), kVectorTextEffectFormat, 255)},
      {"a pair without effects", WritePairFile("empty.vte", empty)},
      {"a file cut short", cut},
      {"a missing file", home_.Temp() + "/missing.vte"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_FALSE(LoadTextObjectEffectFile(*text_, c.File, message)) << c.What;
    // Each refusal message contains the file's path.
    EXPECT_NE(message.find(c.File), std::string::npos) << c.What << ": " << message;
    ASSERT_TRUE(text_->GetTextEffect()) << c.What;
    EXPECT_EQ(text_->GetTextEffect()->Name, "Alphablending") << c.What;
    EXPECT_EQ(InZoom(*text_), 1) << c.What;
  }
  EXPECT_EQ(Undo().GetStepCount(), 0);
}

// An object kind the editor window knows nothing of: its pages are the supported pages that name a
// frame, in the order it lists them, a frame shared by two pages once.
class TPagedObject : public TDummySlideShowObject {
 public:
  // Four page ids: the first three name frames and the fourth has none.
  static constexpr TGUID kFirst{"{5E1F0C11-9A33-4C0B-8E5D-3F2A6B7C8D01}"};
  static constexpr TGUID kSecond{"{5E1F0C11-9A33-4C0B-8E5D-3F2A6B7C8D02}"};
  static constexpr TGUID kAlsoFirst{"{5E1F0C11-9A33-4C0B-8E5D-3F2A6B7C8D03}"};
  static constexpr TGUID kWithoutFrame{"{5E1F0C11-9A33-4C0B-8E5D-3F2A6B7C8D04}"};
  Ref<IGUIDList> GetSupportedProperties() override {
    Ref<IGUIDList> list = TDummySlideShowObject::GetSupportedProperties();
    // The pages are appended after the base object's own, in this order.
    for (const TGUID& page : {kSecond, kWithoutFrame, kFirst, kAlsoFirst}) list->Add(page);
    return list;
  }
  std::string GetPageFrameClassName(const TGUID& page) override {
    if (page == kFirst || page == kAlsoFirst) return "TFirstFrame";
    if (page == kSecond) return "TSecondFrame";
    return TDummySlideShowObject::GetPageFrameClassName(page);
  }
};

// The pages an editor window shows for an object, in page order, each with the object its frame
// edits (a picture object's parts are met through the editor window under a display): a text
// object's pages and those of its pair's effects (the default pair has an appearing effect only); an
// object without any has none; a kind of its own the pages it answers. (Pictures and sounds:
// MediaPropertyFrameLogicTest.)
TEST_F(TextPropertyFrameLogicTest, PropertyPagesNameTheirFramesAndTheObjectEdited) {
  // A text object's own pages come first, in this order.
  const std::vector<std::string> textPages = {"TTextSlideShowObjectPropertyFrame", "TTextMotionPropertyFrame",
                                              "TSlideShowObjectTransparencyPropertyFrame"};
  TOwned<TDummySlideShowObject> plain = MakeOwned<TDummySlideShowObject>();
  TOwned<TPagedObject> paged = MakeOwned<TPagedObject>();
  TOwned<TTextSlideShowObject> animated = MakeOwned<TTextSlideShowObject>();
  animated->CreateDefaultTextEffect();
  ASSERT_TRUE(animated->GetTextEffect() && animated->GetTextEffect()->GetInEffect());
  std::vector<std::string> animatedPages = textPages;
  // The appearing effect's frame follows the object's pages.
  animatedPages.push_back(animated->GetTextEffect()->GetInEffect()->GetFrameClass());
  const struct {
    TSlideShowObject* Object;
    TSlideShowObject* Edited;
    std::vector<std::string> Frames;
    // EffectSides is -1 for a page of the object and 0 for the appearing effect's page.
    std::vector<int> EffectSides;
  } cases[] = {{text_, text_, textPages, {-1, -1, -1}},
               {animated.get(), animated.get(), animatedPages, {-1, -1, -1, 0}},
               {plain.get(), nullptr, {}, {}},
               {paged.get(), paged.get(), {"TSecondFrame", "TFirstFrame"}, {-1, -1}}};
  for (const auto& c : cases) {
    // Each page gives its frame class, the side of the effect pair it edits and the object its
    // frame edits.
    const std::vector<TPropertyPageFrame> pages = PropertyPageFramesOf(*c.Object);
    std::vector<std::string> frames;
    std::vector<int> sides;
    for (const TPropertyPageFrame& page : pages) {
      frames.push_back(page.FrameClassName);
      sides.push_back(page.EffectSide);
      EXPECT_EQ(page.Object, c.Edited) << c.Object->ClassName() << " " << page.FrameClassName;
    }
    EXPECT_EQ(frames, c.Frames) << c.Object->ClassName();
    EXPECT_EQ(sides, c.EffectSides) << c.Object->ClassName();
  }
}

}  // namespace
}  // namespace ost
