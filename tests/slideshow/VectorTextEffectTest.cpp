// The vector-text effects: character windows, the character transform, the move kinds, the stored
// layouts, the path shapes, the random effect's settings, and the effect pairs with their files.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <set>

#include "DocumentSetFixture.h"
#include "../support/TempHome.h"
#include "DocumentBytes.h"
#include "imaging/FakeGlyphSource.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"
#include "slideshow/ComplexVectorTextEffect.h"
#include "slideshow/PathTextEffectPlugin.h"

namespace ost {
namespace {

using test::Bytes;
using test::I32;
using test::Put;
using test::S;
using test::Sub;
using test::TDocBytes;

// Copies the float's four bytes in host byte order, to build expected stream bytes.
TDocBytes F32(float v) {
  TDocBytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

class VectorTextEffectTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    // The seed source returns 7 every time, so effects that draw a seed are repeatable; TearDown
    // removes it again.
    SetTextEffectSeedSource([] { return 7u; });
    // Every font gets the fake glyph source, so text layout needs no real fonts.
    text = std::make_unique<TVectorTextExt>(
        [](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    text->GetFont().SetHeight(-10);
  }
  void TearDown() override {
    SetTextEffectSeedSource(nullptr);
    TDocumentSetTest::TearDown();
  }

  // A zoom effect prepared for Text in W x H, its start fixed at time 0.
  TOwned<TSimpleZoomVectorTextEffect> Prepared(const std::string& s, std::int32_t w = 400, std::int32_t h = 200) {
    // The text is laid out in the rectangle before Prepare reads it for the effect.
    text->SetText(s);
    text->DrawToRect({0, 0, static_cast<float>(w), static_cast<float>(h)}, nullptr, true);
    TOwned<TSimpleZoomVectorTextEffect> effect = MakeOwned<TSimpleZoomVectorTextEffect>();
    effect->Prepare({0, 0, w, h}, text.get());
    effect->Draw(nullptr, 0, 0, 0, true);
    return effect;
  }

  std::unique_ptr<TVectorTextExt> text;
};

template <class T>
TDocBytes Saved(T& effect) {
  TMemoryStream m;
  EXPECT_TRUE(effect.SaveToStream(m));
  // The stream's memory is copied so the bytes can be compared after the stream is gone.
  const auto* data = static_cast<const std::uint8_t*>(m.GetMemory());
  return TDocBytes(data, data + m.GetSize());
}

template <class T>
bool Load(T& effect, const TDocBytes& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // The stream is rewound after writing; without that, the load would start reading at the end.
  m.SetPosition(0);
  return effect.LoadFromStream(m);
}

TEST_F(VectorTextEffectTest, EachCharacterAnimatesInItsOwnWindow) {
  // Overlap 8, 2000 ms, 12 characters: one slot is 100 ms, a window 800 ms.
  TOwned<TSimpleZoomVectorTextEffect> effect = Prepared("ABCDEFGHIJKL");
  ASSERT_EQ(text->GetCharCount(), 12);
  struct TRow {
    std::int32_t time, index;
    bool appearing;
    bool visible;
    float progress;
    const char* why;
  } rows[] = {
      {0, 0, true, true, 1.0f, "character 0 starts at once, at the far end"},
      {400, 0, true, true, 0.5f, "half way through its window"},
      {800, 0, true, true, 0.0f, "its window has ended: at rest"},
      {1099, 11, true, false, 1.0f, "the last character has not started"},
      {1100, 11, true, true, 1.0f, "it starts at 1100"},
      {1500, 11, true, true, 0.5f, "and is half way at 1500"},
      {1900, 11, true, true, 0.0f, "and at rest from 1900 on"},
      {1099, 11, false, true, 0.0f, "disappearing: shown at rest before its window"},
      {1500, 11, false, true, 0.5f, "half gone"},
      {1900, 11, false, false, 1.0f, "gone after its window"},
  };
  for (const TRow& row : rows) {
    effect->Appearing = row.appearing ? 1 : 0;
    // Both outputs start at values the call must overwrite, so a row passes only if the call sets
    // them.
    bool visible = !row.visible;
    float progress = -1;
    // Character 0 runs from 0 to 800 ms, with progress falling from 1 to 0; character 11 runs from
    // 1100 to 1900 ms.
    effect->GetCharProgress(row.time, row.index, visible, progress);
    EXPECT_EQ(visible, row.visible) << row.why;
    EXPECT_NEAR(progress, row.progress, 1e-4) << row.why;
  }
  // A huge overlap animates every character together over the whole duration.
  effect->Appearing = 1;
  // Every window now spans nearly the whole 2000 ms and the starts lie within a few ms of each
  // other, so both ends are close to half way at 1000.
  effect->CharacterOverlap = 9999;
  for (std::int32_t i : {0, 11}) {
    bool visible = false;
    float progress = 0;
    effect->GetCharProgress(1000, i, visible, progress);
    EXPECT_TRUE(visible);
    EXPECT_NEAR(progress, 0.5f, 0.01f) << i;
  }
}

TEST_F(VectorTextEffectTest, TheShuffledOrderIsAPermutationGivenByItsSeed) {
  TOwned<TSimpleZoomVectorTextEffect> effect = Prepared("ABCDEFGHIJKL");
  effect->RandomOrder = 1;
  auto order = [&](std::int32_t seed) {
    effect->OrderSeed = seed;
    std::vector<std::int32_t> places;
    for (std::int32_t i = 0; i < 12; ++i) places.push_back(effect->GetOrderIndex(i, 12));
    return places;
  };
  const std::vector<std::int32_t> first = order(3);
  // Twelve distinct places with 11 the highest show each character a place of its own.
  EXPECT_EQ(std::set<std::int32_t>(first.begin(), first.end()).size(), 12u);
  EXPECT_EQ(*std::max_element(first.begin(), first.end()), 11);
  EXPECT_EQ(order(3), first) << "the same seed, the same order";
  EXPECT_NE(order(4), first);
}

TEST_F(VectorTextEffectTest, TheZoomGrowsOrShrinksTowardsRest) {
  TOwned<TSimpleZoomVectorTextEffect> effect = Prepared("A");
  struct TRow {
    float zoom, progress, scale;
  } rows[] = {
      {1.0f, 1.0f, 1.0f}, {1.0f, 0.3f, 1.0f},   // no zoom
      {0.5f, 1.0f, 0.5f}, {0.5f, 0.0f, 1.0f},   // from half size to full size
      {0.5f, 0.5f, 0.75f},                       //
      {5.0f, 1.0f, 5.0f}, {5.0f, 0.1f, 1.0f},   // never below full size while growing
      {5.0f, 0.5f, 2.5f},
  };
  for (const TRow& row : rows) {
    // Shrinking interpolates: zoom 0.5 at progress 0.5 gives 1 + (0.5 - 1) * 0.5 = 0.75; growing
    // multiplies with a floor of 1: 5 * 0.5 = 2.5, and 5 * 0.1 = 0.5 is raised to 1.
    effect->ZoomX = effect->ZoomY = row.zoom;
    TCharTransformInput in;
    in.Progress = row.progress;
    const TCharTransform t = effect->CalcCharTransform(in);
    EXPECT_FLOAT_EQ(t.ScaleX, row.scale) << row.zoom << " at " << row.progress;
    EXPECT_FLOAT_EQ(t.ScaleY, row.scale);
  }
  effect->Rotations = -2;
  TCharTransformInput in;
  in.Progress = 0.25f;
  // -2 turns over a quarter of the way: -2 * 360 * 0.25 = -180 degrees.
  EXPECT_FLOAT_EQ(effect->CalcCharTransform(in).Rotation, -180);
}

TEST_F(VectorTextEffectTest, BorderMovesSpreadTheCharactersAndKeepTheStoredPercentages) {
  TOwned<TSimpleZoomVectorTextEffect> effect = Prepared("ABCD", 400, 200);
  effect->Move = 1;
  effect->MoveKind = 5;
  effect->MoveXPercent = 30;
  effect->MoveYPercent = 40;
  // (400 + 200) * 2 / 4 = 300 pixels apart on the border, clockwise from the top-left corner.
  const TPoint expected[] = {{0, 0}, {300, 0}, {400, 200}, {100, 200}};
  for (std::int32_t i = 0; i < 4; ++i) {
    TCharTransformInput in;
    in.Progress = 1;
    in.Index = i;
    in.Count = 4;
    in.Width = 400;
    in.Height = 200;
    const TCharTransform t = effect->CalcCharTransform(in);
    EXPECT_FLOAT_EQ(t.OffsetX, static_cast<float>(expected[i].X)) << i;
    EXPECT_FLOAT_EQ(t.OffsetY, static_cast<float>(expected[i].Y)) << i;
  }
  TBitmap32 target;
  target.SetSize(400, 200);
  // Drawing with a border move must leave the stored percentages as they were, and they survive a
  // save and load.
  effect->Draw(&target, 500, 10, 10, false);
  EXPECT_EQ(effect->MoveXPercent, 30);
  EXPECT_EQ(effect->MoveYPercent, 40);
  TOwned<TSimpleZoomVectorTextEffect> read = MakeOwned<TSimpleZoomVectorTextEffect>();
  ASSERT_TRUE(Load(*read, Saved(*effect)));
  EXPECT_EQ(read->MoveXPercent, 30);
  EXPECT_EQ(read->MoveYPercent, 40);
}

TEST_F(VectorTextEffectTest, StraightMovesStartFromTheirEdge) {
  TOwned<TSimpleZoomVectorTextEffect> effect = Prepared("A");
  effect->Move = 1;
  TCharTransformInput in;
  in.Progress = 1;
  in.Width = 400;
  in.Height = 200;
  in.BlockX = 50;
  in.BlockY = 60;
  in.LineHeight = 20;
  in.TotalAdvance = 30;
  // o = -50, v = -60 - 10 = -70.
  struct TRow {
    std::uint8_t kind;
    float dx, dy;
  } rows[] = {
      {0, 0, -70},        {1, 0, 130},        {2, -80, 0},  {3, 350, 0},  {4, -50 + 120, -70 + 80},
      {6, -80, -70},      {7, 350, -70},      {8, -80, 130}, {9, 350, 130},
  };
  effect->MoveXPercent = 30;
  effect->MoveYPercent = 40;
  for (const TRow& row : rows) {
    effect->MoveKind = row.kind;
    const TCharTransform t = effect->CalcCharTransform(in);
    EXPECT_FLOAT_EQ(t.OffsetX, row.dx) << int(row.kind);
    EXPECT_FLOAT_EQ(t.OffsetY, row.dy) << int(row.kind);
  }
  // At progress 0 every kind leaves the character where it rests.
  in.Progress = 0;
  effect->MoveKind = 9;
  const TCharTransform rest = effect->CalcCharTransform(in);
  EXPECT_EQ(rest.OffsetX, 0);
  EXPECT_EQ(rest.OffsetY, 0);
}

TEST_F(VectorTextEffectTest, SettingsFromAHostileFileDrawWithinBounds) {
  TOwned<TSimpleZoomVectorTextEffect> effect = Prepared("ABC", 400, 200);
  effect->Move = 1;
  effect->MoveKind = 10;
  // The path point count is the largest int32 value.
  effect->PathPointCount = INT32_MAX;
  TBitmap32 target;
  target.SetSize(400, 200);
  effect->Draw(&target, 300, 0, 0, false);
  ASSERT_TRUE(effect->GetPath());
  // The path is capped at 1000 keys and still ends at the origin.
  EXPECT_LE(effect->GetPath()->GetKeyCount(), 1000);
  EXPECT_EQ(effect->GetPath()->GetKey(effect->GetPath()->GetKeyCount() - 1)->GetX(), 0);
  // An oscillation that is not a number leaves the character at rest.
  effect->Move = 0;
  effect->Oscillations[0] = {1, 1, std::numeric_limits<float>::quiet_NaN(), 0};
  TCharTransformInput in;
  in.Progress = 0.5f;
  const TCharTransform t = effect->CalcCharTransform(in);
  EXPECT_EQ(t.ScaleX, 1);
  EXPECT_EQ(t.OffsetX, 0);
  // Drawing with the NaN oscillation must also complete.
  effect->Draw(&target, 400, 0, 0, false);
}

TEST_F(VectorTextEffectTest, TheZoomEffectReadsItsThreeStoredLayouts) {
  TOwned<TSimpleZoomVectorTextEffect> effect = MakeOwned<TSimpleZoomVectorTextEffect>();
  // The current layout of a new effect, field by field.
  TDocBytes fields = I32(8);                  // character overlap
  Put(fields, F32(5));                        // zoom x
  Put(fields, F32(5));                        // zoom y
  Put(fields, Bytes("00"));                   // no move
  Put(fields, F32(0));                        // move x percent
  Put(fields, F32(0));                        // move y percent
  Put(fields, Bytes("04 00 00"));             // move kind 4, not relative, text order
  Put(fields, I32(5));                        // path points
  Put(fields, I32(0));                        // rotations
  Put(fields, S("TXPathTextEffectPlugin"));   // path shape
  Put(fields, Bytes("00 01"));                // pivot 0, fade
  // Four oscillations of 16 bytes each, all zero.
  Put(fields, TDocBytes(64, 0));              // four oscillations, off
  Put(fields, Bytes("00"));                   // does not turn with its direction
  TDocBytes current = I32(2000);
  Put(current, I32(-2));
  Put(current, Sub(fields));
  EXPECT_EQ(Saved(*effect), current);

  // Older: the fields up to Fade without a sub-chunk.
  TDocBytes older = I32(1500);
  // -1 marks the older layout: the fields follow directly, up to the fade, with no oscillations or
  // turn flag.
  Put(older, I32(-1));
  Put(older, I32(3));
  Put(older, F32(0.5f));
  Put(older, F32(2));
  Put(older, Bytes("01"));
  Put(older, F32(10));
  Put(older, F32(20));
  // The first byte, 0B, is move kind 11, read back below.
  Put(older, Bytes("0B 01 01"));
  Put(older, I32(7));
  Put(older, I32(-1));
  Put(older, S("TSpiralPathTextEffectPlugin"));
  Put(older, Bytes("04 00"));
  ASSERT_TRUE(Load(*effect, older));
  EXPECT_EQ(effect->GetDuration(), 1500);
  EXPECT_EQ(effect->CharacterOverlap, 3);
  EXPECT_EQ(effect->ZoomX, 0.5f);
  EXPECT_EQ(effect->ZoomY, 2.0f);
  EXPECT_EQ(effect->MoveKind, 11);
  EXPECT_EQ(effect->PathPointCount, 7);
  EXPECT_EQ(effect->Rotations, -1);
  EXPECT_EQ(effect->PathShape, TSpiralPathTextEffectPlugin::StaticClass());
  EXPECT_EQ(effect->Pivot, 4);
  EXPECT_EQ(effect->Fade, 0);

  // Oldest: the first value is the overlap, the zoom factors are 16.16 fixed point.
  TDocBytes oldest = I32(1000);
  // In the oldest layout the value in second place is itself the overlap, 12.
  Put(oldest, I32(12));
  // In 16.16 fixed point, 0x28000 is 2 * 65536 + 32768, which is 2.5.
  Put(oldest, I32(0x28000));  // 2.5
  Put(oldest, I32(0x10000));  // 1.0
  ASSERT_TRUE(Load(*effect, oldest));
  EXPECT_EQ(effect->CharacterOverlap, 12);
  EXPECT_EQ(effect->ZoomX, 2.5f);
  EXPECT_EQ(effect->ZoomY, 1.0f);

  // A current layout without the oscillations keeps them off; one with them reads them back.
  effect->Oscillations[2] = {1, 2.5f, 8, 0.5f};
  effect->TurnWithDirection = 1;
  TOwned<TSimpleZoomVectorTextEffect> read = MakeOwned<TSimpleZoomVectorTextEffect>();
  ASSERT_TRUE(Load(*read, Saved(*effect)));
  EXPECT_EQ(read->Oscillations[2], effect->Oscillations[2]);
  EXPECT_EQ(read->TurnWithDirection, 1);
  TDocBytes cut = Saved(*effect);
  // A stored effect cut short by 10 bytes is refused.
  cut.resize(cut.size() - 10);
  EXPECT_FALSE(Load(*read, cut));
}

TEST_F(VectorTextEffectTest, EveryPathShapeEndsAtTheTextBlock) {
  const std::int32_t w = 600, h = 300, x = 50, y = 40;
  struct TRow {
    TClass cls;
    const char* caption;
    std::int32_t keys;
    TPoint first;  // before the shift by the block's position
  } rows[] = {
      {TXPathTextEffectPlugin::StaticClass(), "X", 7, {-100, -50}},
      {TTrianglePathTextEffectPlugin::StaticClass(), "Dreieck", 6, {300, -150}},
      {TSchleifePathTextEffectPlugin::StaticClass(), "Schleife", 10, {-100, -50}},
      {TBorderPathTextEffectPlugin::StaticClass(), "Rahmen", 7, {100, -50}},
      {TWavePathTextEffectPlugin::StaticClass(), "Welle", 7, {-600, 37}},
      {TSpiralPathTextEffectPlugin::StaticClass(), "Spirale", 29, {60, 150}},
      {TWildSchleifeLeftPathTextEffectPlugin::StaticClass(), "Wilde Schleife (rechts)", 9, {1200, 600}},
      {TWildSchleifeRightPathTextEffectPlugin::StaticClass(), "Wilde Schleife (links)", 9, {-1200, 600}},
      {TLittleSpiralPathTextEffectPlugin::StaticClass(), "Kleine Spirale", 6, {0, 300}},
  };
  // The table must list every registered path shape.
  ASSERT_EQ(PathShapeClasses().size(), std::size(rows));
  for (const TRow& row : rows) {
    TOwned<TPathTextEffectPlugin> shape(static_cast<TPathTextEffectPlugin*>(row.cls->Create()));
    ASSERT_TRUE(shape) << row.caption;
    EXPECT_EQ(AsPluginClass(row.cls)->GetCaption(), row.caption);
    TOwned<TTextEffectPath> path = shape->CreatePath(w, h, x, y);
    ASSERT_EQ(path->GetKeyCount(), row.keys) << row.caption;
    const TTimeVector2Df* first = path->GetKey(0);
    EXPECT_EQ(first->GetTime(), 0) << row.caption;
    // Paths are placed relative to the text block: each first key is the shape's point minus the
    // block's position.
    EXPECT_EQ(first->GetX(), row.first.X - x) << row.caption;
    EXPECT_EQ(first->GetY(), row.first.Y - y) << row.caption;
    const TTimeVector2Df* last = path->GetKey(row.keys - 1);
    EXPECT_EQ(last->GetTime(), 1000) << row.caption;
    // Every shape runs from time 0 to 1000 and ends at the block itself.
    EXPECT_EQ(last->GetX(), 0) << row.caption;
    EXPECT_EQ(last->GetY(), 0) << row.caption;
  }
}

TEST_F(VectorTextEffectTest, TheRandomEffectIsRepeatableAndFliesShapesOnlyInLongShows) {
  TOwned<TRandomVectorTextEffect> effect = MakeOwned<TRandomVectorTextEffect>();
  EXPECT_EQ(effect->GetDuration(), 2000);
  auto settingsOf = [&](std::uint32_t seed) {
    TTextEffectRandom random(seed);
    effect->Randomize(random);
    // Only the inner effect's bytes are compared, since they hold the drawn settings.
    return Saved(effect->Inner());
  };
  EXPECT_EQ(settingsOf(42), settingsOf(42)) << "a seed gives the same settings";
  std::set<int> kinds;
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    settingsOf(seed);
    if (effect->Inner().Move) kinds.insert(effect->Inner().MoveKind);
    EXPECT_GE(effect->Inner().ZoomX, 1);
    EXPECT_LE(effect->Inner().ZoomX, 10);
  }
  // Below 10 seconds the move kinds drawn are twelve, none of them the path-shape kind 12.
  EXPECT_EQ(kinds.count(12), 0u) << "no path shape below 10 seconds";
  EXPECT_EQ(kinds.size(), 12u);
  effect->SetDuration(12000);
  // The duration is passed on to the inner effect, and kind 12 can then be drawn.
  EXPECT_EQ(effect->Inner().GetDuration(), 12000);
  kinds.clear();
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    settingsOf(seed);
    if (effect->Inner().Move) kinds.insert(effect->Inner().MoveKind);
  }
  EXPECT_EQ(kinds.count(12), 1u);
  // Prepare draws its seed from the seed source: the same source, the same settings.
  effect->Prepare({0, 0, 100, 100}, text.get());
  const TDocBytes once = Saved(effect->Inner());
  effect->Prepare({0, 0, 100, 100}, text.get());
  EXPECT_EQ(Saved(effect->Inner()), once);
  // Stored: its own duration, then the inner effect.
  TOwned<TRandomVectorTextEffect> read = MakeOwned<TRandomVectorTextEffect>();
  ASSERT_TRUE(Load(*read, Saved(*effect)));
  // A stored random effect holds its own duration and then the inner effect, and reads back to the
  // same bytes.
  EXPECT_EQ(Saved(*read), Saved(*effect));
}

TEST_F(VectorTextEffectTest, EachEffectNamesTheFrameThatEditsIt) {
  struct TRow {
    TClass cls;
    const char* frame;
  } rows[] = {
      {TVectorTextEffect::StaticClass(), "TVectorTexteffectPropertyFrame"},
      {TSimpleZoomVectorTextEffect::StaticClass(), "TExtZoomVectorTextEffectPropertyFrame"},
      {TRandomVectorTextEffect::StaticClass(), "TVectorTexteffectPropertyFrame"},
  };
  for (const TRow& row : rows) {
    TOwned<TVectorTextEffect> effect(static_cast<TVectorTextEffect*>(row.cls->Create()));
    ASSERT_TRUE(effect) << row.cls->ClassName();
    EXPECT_EQ(effect->GetFrameClass(), row.frame) << row.cls->ClassName();
  }
}

class EffectPairTest : public VectorTextEffectTest {
 protected:
  std::unique_ptr<TComplexVectorTextEffect> MakePair() {
    auto pair = std::make_unique<TComplexVectorTextEffect>();
    pair->Name = "Paar";
    TOwned<TSimpleZoomVectorTextEffect> in = MakeOwned<TSimpleZoomVectorTextEffect>();
    in->ZoomX = 3;
    // The in effect is a zoom with ZoomX 3 and the out effect is random, so both sides can be told
    // apart after a copy or load.
    pair->SetInEffect(TOwned<TVectorTextEffect>(std::move(in)));
    pair->SetOutEffect(TOwned<TVectorTextEffect>(MakeOwned<TRandomVectorTextEffect>()));
    return pair;
  }
  test::TTempHome home;
};

TEST_F(EffectPairTest, APairRoundTripsThroughStreamsAndFiles) {
  std::unique_ptr<TComplexVectorTextEffect> pair = MakePair();
  TComplexVectorTextEffect copy;
  // The copy keeps the name and builds its in effect as a zoom with the same ZoomX.
  copy.Assign(*pair);
  EXPECT_TRUE(copy.SameName(*pair));
  auto* in = dynamic_cast<TSimpleZoomVectorTextEffect*>(copy.GetInEffect());
  ASSERT_TRUE(in);
  EXPECT_EQ(in->ZoomX, 3);
  EXPECT_TRUE(dynamic_cast<TRandomVectorTextEffect*>(copy.GetOutEffect()));

  const std::string file = home.Temp() + "/Sanft.vte";
  ASSERT_TRUE(pair->SaveToFile(file));
  TComplexVectorTextEffect loaded;
  ASSERT_TRUE(loaded.LoadFromFile(file));
  // Loaded without a name, the pair takes the file's name without its extension.
  EXPECT_EQ(loaded.Name, "Sanft") << "named after the file";
  ASSERT_TRUE(loaded.GetInEffect());
  ASSERT_TRUE(loaded.LoadFromFile(file, "Eigener Name"));
  EXPECT_EQ(loaded.Name, "Eigener Name");

  // An effect of a class nobody registered is left out.
  UnregisterVectorTextEffectClasses();
  TComplexVectorTextEffect unknown;
  ASSERT_TRUE(unknown.LoadFromFile(file));
  EXPECT_EQ(unknown.GetInEffect(), nullptr);
  EXPECT_EQ(unknown.GetOutEffect(), nullptr);
  // Registered again so that later tests find the classes.
  RegisterVectorTextEffectClasses();
}

TEST_F(EffectPairTest, AFileOfAnotherFormatOrVersionOrDamagedLeavesThePairAsItWas) {
  std::unique_ptr<TComplexVectorTextEffect> source = MakePair();
  struct TRow {
    std::int32_t format, version;
    const char* why;
  } rows[] = {{1281, 256, "a document's format"}, {1286, 257, "a later version"}, {1286, 255, "an older one"}};
  for (const TRow& row : rows) {
    const std::string file = home.Temp() + "/other.vte";
    // The lambda writes the chunk under the row's header and its result decides whether the save
    // succeeded.
    ASSERT_TRUE(SaveZirpStreamFile(file, [&](TZirpStreamWinTypes& z) {
      z.SetFormatType(row.format);
      z.SetFormatVersion(row.version);
      z.BeginWriteChunk(kTextEffectPairChunkID);
      const bool ok = source->SaveToZirpStream(z);
      z.EndWriteChunk();
      return ok;
    }));
    std::unique_ptr<TComplexVectorTextEffect> pair = MakePair();
    pair->Name = "Bleibt";
    // A rejected file must leave the name and both effects untouched.
    EXPECT_FALSE(pair->LoadFromFile(file)) << row.why;
    EXPECT_EQ(pair->Name, "Bleibt") << row.why;
    EXPECT_TRUE(pair->GetInEffect()) << row.why;
  }
  // Cut inside the pair, and a file that does not exist.
  const std::string good = home.Temp() + "/good.vte";
  ASSERT_TRUE(source->SaveToFile(good));
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string damaged = home.Temp() + "/damaged.vte";
  // The last 20 bytes are cut away, so the file ends inside the pair.
  std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() - 20);
  for (const std::string& file : {damaged, home.Temp() + "/missing.vte"}) {
    std::unique_ptr<TComplexVectorTextEffect> pair = MakePair();
    pair->Name = "Bleibt";
    EXPECT_FALSE(pair->LoadFromFile(file)) << file;
    EXPECT_EQ(pair->Name, "Bleibt");
    EXPECT_TRUE(pair->GetOutEffect());
  }
}

}  // namespace
}  // namespace ost
