/*
 * Tests the slide-show settings object: its defaults, how a quality preset picks resamplers, which
 * player and transition exclusions a new object takes from the registered plug-in classes, its
 * stored byte form, and picture size limiting. Expected stored forms are built as hex text from
 * small helpers (Word, StoredString, SubChunk) and then compared with what an object saves or fed
 * to its loader. Tests that need plug-ins hold a TRegisteredClasses for their scope, so each case
 * starts from a registry that holds only its own classes. Loading is checked to be all-or-nothing:
 * damaged input answers false and leaves the saved form as it was.
 */
#include "slideshow/SlideShowProperties.h"

#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "persistence/ExternalPlugins.h"
#include "slideshow/SlideShowPlayerBase.h"
#include "slideshow/StoredFormTools.h"
#include "slideshow/TransitionPlugin.h"

namespace ost {
namespace {

using test::H;
using test::Hex;
using test::LoadHex;
using test::SavedHex;

// A plain player class; the registry tests show that a player registered first is chosen unless a
// preferred one is also registered.
class TTestPlayer : public TBaseSlideShowPlayer {
  OST_CLASS(TTestPlayer, TBaseSlideShowPlayer)
};

// Also implements IPreferredSlideShowPlayer, which makes it the starting player even when a plain
// player was registered before it.
class TTestPreferredPlayer : public Implements<TBaseSlideShowPlayer, IPreferredSlideShowPlayer> {
  OST_CLASS(TTestPreferredPlayer, TBaseSlideShowPlayer)
};

// Keeps the base class's InRandomByDefault, so a new object does not list it among its exclusions.
class TTestTransition : public TTransitionPlugin {
  OST_CLASS(TTestTransition, TTransitionPlugin)
};

// Answers false from InRandomByDefault, which puts it among a new object's transition exclusions
// while it is registered.
class TTestTransitionOut : public TTransitionPlugin {
  OST_CLASS(TTestTransitionOut, TTransitionPlugin)

 public:
  static bool InRandomByDefault() { return false; }
};

// The program's plug-in class registry for the life of the scope, holding Classes in that order.
class TRegisteredClasses {
 public:
  // Registration order matters: among plain players, the first one registered becomes the starting
  // player.
  explicit TRegisteredClasses(const std::vector<TClass>& classes) {
    InitExternalPluginsModule();
    for (TClass cls : classes) GetExternalPluginClasses()->RegisterPlugin(cls);
  }
  // Finalizing at scope end empties the registry, so the next case, and any test after this one,
  // sees none of these classes.
  ~TRegisteredClasses() { FinalizeExternalPluginsModule(); }
  // Copying is deleted so that the module is finalized exactly once per registration.
  TRegisteredClasses(const TRegisteredClasses&) = delete;
  TRegisteredClasses& operator=(const TRegisteredClasses&) = delete;
};

// The plug-in module asks the factory's services.
using SlideShowPropertiesTest = test::TDocumentSetTest;

// A 32-bit word as stored: little-endian.
std::string Word(std::size_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  return Hex(reinterpret_cast<const std::uint8_t*>(&word), 4);
}

// A string as the stream stores it: byte count (mark included), the UTF-8 mark, the bytes.
std::string StoredString(const std::string& text) {
  // Worked example: "TTestPlayer" has 11 bytes, so the count word holds 14, followed by the 3 mark
  // bytes and the 11 letters; an empty string stores a count of 3 and the mark alone.
  return Word(text.size() + 3) + "EFBBBF" + Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A sub-chunk without identifier around Content (hex): its length word counts itself.
std::string SubChunk(const std::string& content) { return Word(4 + content.size() / 2) + content; }

using TOwnedShowProperties = TOwned<TSlideShowProperties>;
TOwnedShowProperties NewProperties() { return TOwnedShowProperties(New<TSlideShowProperties>()); }

// The stored form of a new object.
const std::string kDefaultsHex = H(
    // sub-chunk of 21 bytes: duration 5000, preset 1, custom draw 1, prepare 2, end action 0,
    // end option 1, aspect width 4, aspect height 3
    "15000000 88130000 01 01 02 00 01 04000000 03000000"
    // spare option 0
    "05000000 00"
    // no transitions 0, no exclusions
    "09000000 00 00000000"
    // no player: the empty string
    "0B000000 03000000 EFBBBF");

TEST_F(SlideShowPropertiesTest, NewObjectHasTheDefaultsAndTheirStoredBytes) {
  const TOwnedShowProperties p = NewProperties();
  EXPECT_EQ(p->GetDefaultObjectDuration(), 5000);
  EXPECT_EQ(p->GetQualityPreset(), 1);
  EXPECT_EQ(p->GetPrepareResampler(), 2);
  EXPECT_EQ(p->GetEndAction(), 0);
  EXPECT_TRUE(p->GetEndOption());
  EXPECT_FALSE(p->GetNoTransitions());
  EXPECT_EQ(p->GetAspectWidth(), 4);
  EXPECT_EQ(p->GetAspectHeight(), 3);
  EXPECT_EQ(p->GetSizeLimitFactor(), 4.0f);
  EXPECT_EQ(p->GetSizeLimitMode(), 0);
  EXPECT_EQ(p->GetSpareOption(), 0);
  EXPECT_TRUE(p->GetTransitionExclusions().empty());
  EXPECT_EQ(p->GetShowPlayerClass(), nullptr);
  EXPECT_EQ(p->GetPlayerClassName(), "");
  // The custom resamplers show under a custom preset.
  p->SetQualityPreset(5);
  EXPECT_EQ(p->GetDrawResampler(), 1);
  EXPECT_EQ(p->GetAnimationResampler(), 0);
  p->SetQualityPreset(1);
  EXPECT_EQ(SavedHex(*p), kDefaultsHex);
}

TEST_F(SlideShowPropertiesTest, QualityPresetsGiveTheirResamplers) {
  struct TCase {
    std::uint8_t preset;
    std::uint8_t draw, motion, animation;
    bool kernel;
    const char* resamplerClass;
    const char* kernelClass;
  };
  // Custom drawing resampler 4 and custom animation resampler 3 throughout: only presets from 5 on
  // take them.
  const TCase cases[] = {
      {0, 6, 6, 6, true, "TKernelResampler", "TLanczosKernel"},
      {1, 6, 0, 0, true, "TKernelResampler", "TLanczosKernel"},
      {2, 1, 0, 0, true, "TKernelResampler", "TLinearKernel"},
      {3, 0, 0, 0, false, "TLinearResampler", ""},
      {4, 6, 1, 0, true, "TKernelResampler", "TLanczosKernel"},
      {5, 4, 0, 3, false, "TLinearResampler", ""},
      {7, 4, 0, 3, false, "TLinearResampler", ""},
      {255, 4, 0, 3, false, "TLinearResampler", ""},
  };
  const TOwnedShowProperties p = NewProperties();
  p->SetDrawResampler(4);
  p->SetAnimationResampler(3);
  // The prepare resampler is set to 5 and checked under each preset: no preset overrides it.
  p->SetPrepareResampler(5);
  for (const TCase& c : cases) {
    p->SetQualityPreset(c.preset);
    SCOPED_TRACE(testing::Message() << "preset " << int{c.preset});
    EXPECT_EQ(p->GetDrawResampler(), c.draw);
    EXPECT_EQ(p->GetMotionResampler(), c.motion);
    EXPECT_EQ(p->GetAnimationResampler(), c.animation);
    EXPECT_EQ(p->GetPrepareResampler(), 5);
    EXPECT_EQ(p->UsesKernelResampler(), c.kernel);
    EXPECT_EQ(p->GetResamplerClassName(), c.resamplerClass);
    EXPECT_EQ(p->GetKernelClassName(), c.kernelClass);
  }
}

TEST_F(SlideShowPropertiesTest, OtherCodeReachesTheSettingsThroughTheInterface) {
  const TOwnedShowProperties p = NewProperties();
  // Values written through the interface show up in the direct getters, so both reach the same
  // object's state.
  const Ref<ISlideShowProperties> settings = QueryAs<ISlideShowProperties>(p->ObjectInterface());
  ASSERT_TRUE(settings);
  settings->SetDefaultObjectDuration(1200);
  settings->SetEndOption(false);
  EXPECT_EQ(p->GetDefaultObjectDuration(), 1200);
  EXPECT_FALSE(p->GetEndOption());
}

TEST_F(SlideShowPropertiesTest, EditorFramesAreNamedOneALine) {
  const TOwnedShowProperties p = NewProperties();
  // Names are separated by CRLF, with no separator after the last one.
  EXPECT_EQ(p->GetEditorFrameClassNames(),
            "TSlideShowPropertiesMainEditorFrame\r\nTfraSlideShowCoursePropertiesEditor\r\n"
            "TSlideShowPropertiesSlideShowEndFrame\r\nTSlideShowPropertiesTransitionFrame");
}

TEST_F(SlideShowPropertiesTest, RegisteredPlayersAndTransitionsGiveTheStartingPlayerAndExclusions) {
  struct TCase {
    const char* what;
    std::vector<TClass> registered;
    TClass player;
    std::vector<TClass> excluded;
  };
  // The third case registers a transition that leaves random choice, a player, and the transition
  // base class itself; only the first becomes an exclusion. The fourth shows that preference beats
  // registration order.
  const TCase cases[] = {
      {"nothing registered", {}, nullptr, {}},
      {"transitions in random choice by default", {TTestTransition::StaticClass()}, nullptr, {}},
      {"the first player",
       {TTestTransitionOut::StaticClass(), TTestPlayer::StaticClass(), TTransitionPlugin::StaticClass()},
       TTestPlayer::StaticClass(),
       {TTestTransitionOut::StaticClass()}},
      {"a preferred player before an earlier plain one",
       {TTestPlayer::StaticClass(), TTestPreferredPlayer::StaticClass()},
       TTestPreferredPlayer::StaticClass(),
       {}},
  };
  {
    // Before any registry exists, a new object has no player.
    const TOwnedShowProperties p = NewProperties();
    EXPECT_EQ(p->GetShowPlayerClass(), nullptr) << "outside the plug-in module's life";
  }
  for (const TCase& c : cases) {
    // The registry is built anew for each case and finalized at the end of the iteration, before
    // the next case registers its classes.
    const TRegisteredClasses registered(c.registered);
    const TOwnedShowProperties p = NewProperties();
    // The class-wide choice and a new object's player agree, so a new object takes its player from
    // the registry when it is made.
    EXPECT_EQ(TSlideShowProperties::GetPlayerClass(), c.player) << c.what;
    EXPECT_EQ(p->GetShowPlayerClass(), c.player) << c.what;
    EXPECT_EQ(p->GetTransitionExclusions(), c.excluded) << c.what;
  }
}

// The stored form with every streamed field away from its default.
std::string ChangedHex() {
  // Each length word counts itself: 34 is 4 for the length, 1 for the flag, 4 for the count and 25
  // for the stored name (4 count, 3 mark, 18 letters); 22 is 4 for the length and 18 for the
  // stored player name (4, 3 and 11).
  return H(
      // sub-chunk of 21 bytes: duration 7000, preset 7, custom draw 4, prepare 5, end action 2,
      // end option 0, aspect 16:9
      "15000000 581B0000 07 04 05 02 00 10000000 09000000"
      // spare option 3
      "05000000 03"
      // 34 bytes: no transitions 1, one exclusion
      "22000000 01 01000000" +
      StoredString("TTestTransitionOut") +
      // 22 bytes: the player's name
      "16000000" + StoredString("TTestPlayer"));
}

// Moves every streamed field away from its default and also changes three fields that are not
// stored, so the tests can tell what the stored form carries.
void Change(TSlideShowProperties& p) {
  p.SetDefaultObjectDuration(7000);
  p.SetQualityPreset(7);
  p.SetDrawResampler(4);
  p.SetPrepareResampler(5);
  p.SetEndAction(2);
  p.SetEndOption(false);
  p.SetAspectWidth(16);
  p.SetAspectHeight(9);
  p.SetSpareOption(3);
  p.SetNoTransitions(true);
  p.SetTransitionExclusions({TTestTransitionOut::StaticClass()});
  p.SetShowPlayerClass(TTestPlayer::StaticClass());
  // Not stored:
  p.SetAnimationResampler(6);
  p.SetSizeLimitFactor(2.5f);
  p.SetSizeLimitMode(1);
}

TEST_F(SlideShowPropertiesTest, StoredFieldsHaveTheirBytesAndReadBackButThePrepareResamplerStaysTheReadersOwn) {
  const TRegisteredClasses registered({TTestPreferredPlayer::StaticClass(), TTestPlayer::StaticClass(),
                                TTestTransitionOut::StaticClass()});
  const TOwnedShowProperties source = NewProperties();
  Change(*source);
  // Asserted, because every later check reads these same bytes back.
  ASSERT_EQ(SavedHex(*source), ChangedHex());

  const TOwnedShowProperties read = NewProperties();
  // The reader starts with prepare 3 and no exclusions: prepare still being 3 after the load shows
  // the stored 5 is skipped, and the exclusion found afterwards can only have come from the
  // stream.
  read->SetPrepareResampler(3);
  read->SetTransitionExclusions({});
  ASSERT_TRUE(LoadHex(*read, ChangedHex()));
  EXPECT_EQ(read->GetDefaultObjectDuration(), 7000);
  EXPECT_EQ(read->GetDrawResampler(), 4);
  EXPECT_EQ(read->GetEndAction(), 2);
  EXPECT_FALSE(read->GetEndOption());
  EXPECT_EQ(read->GetSpareOption(), 3);
  EXPECT_TRUE(read->GetNoTransitions());
  EXPECT_EQ(read->GetTransitionExclusions(), std::vector<TClass>{TTestTransitionOut::StaticClass()});
  EXPECT_EQ(read->GetShowPlayerClass(), TTestPlayer::StaticClass());
  EXPECT_EQ(read->GetPrepareResampler(), 3) << "the stored 5 is not read";
  EXPECT_EQ(read->GetAnimationResampler(), 0) << "not stored";
  EXPECT_EQ(read->GetSizeLimitMode(), 0) << "not stored";

  // A copy goes through the stored form: what is not stored or not read starts as in a new object.
  const TOwnedProperties copy = source->Clone();
  // Clone answers the general properties type; the cast checks that the copy really is a
  // slide-show settings object.
  auto* clone = dynamic_cast<TSlideShowProperties*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetPrepareResampler(), 2);
  EXPECT_EQ(clone->GetAnimationResampler(), 0);
  EXPECT_EQ(clone->GetSizeLimitFactor(), 4.0f);
  EXPECT_EQ(clone->GetSizeLimitMode(), 0);
  // The source stores prepare 5 while the clone keeps its default 2, so the source is lowered to
  // match before the two saved forms are compared.
  source->SetPrepareResampler(2);
  source->SetAnimationResampler(0);
  EXPECT_EQ(SavedHex(*clone), SavedHex(*source));
}

TEST_F(SlideShowPropertiesTest, StoredNamesWithoutTheirClassesFallBack) {
  const TRegisteredClasses registered({TTestPlayer::StaticClass(), TTestPreferredPlayer::StaticClass(),
                                TTestTransitionOut::StaticClass(), TTestTransition::StaticClass()});
  struct TCase {
    const char* what;
    std::vector<std::string> exclusions;
    std::string player;
    std::vector<TClass> excluded;
    TClass playerClass;
  };
  const TCase cases[] = {
      {"registered names", {"TTestTransition", "TTestTransitionOut"}, "TTestPlayer",
       {TTestTransition::StaticClass(), TTestTransitionOut::StaticClass()}, TTestPlayer::StaticClass()},
      {"names compare without case", {"ttesttransition"}, "TTESTPLAYER", {TTestTransition::StaticClass()},
       TTestPlayer::StaticClass()},
      {"an unknown exclusion is no class here", {"TNoSuchTransition", "TTestTransitionOut", ""}, "TTestPlayer",
       {TTestTransitionOut::StaticClass()}, TTestPlayer::StaticClass()},
      {"no player name gives the preferred player", {}, "", {}, TTestPreferredPlayer::StaticClass()},
      {"an unknown player gives the preferred player", {}, "TNoSuchPlayer", {}, TTestPreferredPlayer::StaticClass()},
      {"a class that plays nothing is no player", {}, "TTestTransition", {}, TTestPreferredPlayer::StaticClass()},
  };
  for (const TCase& c : cases) {
    std::string names;
    for (const std::string& name : c.exclusions) names += StoredString(name);
    // The first two sub-chunks are the default form's bytes; the exclusion sub-chunk carries flag
    // 1, the case's name count and the names, and the player name gets a sub-chunk of its own.
    const std::string hex = H("15000000 88130000 01 01 02 00 01 04000000 03000000 05000000 00") +
                            SubChunk(H("01") + Word(c.exclusions.size()) + names) +
                            SubChunk(StoredString(c.player));

    const TOwnedShowProperties p = NewProperties();
    ASSERT_TRUE(LoadHex(*p, hex)) << c.what;
    // Unknown and empty names leave the class list, while the registered ones are found whatever
    // their case.
    EXPECT_EQ(p->GetTransitionExclusions(), c.excluded) << c.what;
    EXPECT_EQ(p->GetShowPlayerClass(), c.playerClass) << c.what;
  }
}

TEST_F(SlideShowPropertiesTest, ExclusionsOfTransitionsNotInstalledHereSurviveALoadAndSave) {
  const TRegisteredClasses registered({TTestPlayer::StaticClass(), TTestTransitionOut::StaticClass()});
  // Builds a form with the default leading sub-chunks, the given exclusion names and a registered
  // player, so only the exclusions vary between loads.
  const auto stored = [](const std::vector<std::string>& exclusions) {
    std::string names;
    for (const std::string& name : exclusions) names += StoredString(name);
    return H("15000000 88130000 01 01 02 00 01 04000000 03000000 05000000 00") +
           SubChunk(H("01") + Word(exclusions.size()) + names) + SubChunk(StoredString("TTestPlayer"));
  };
  const TOwnedShowProperties p = NewProperties();
  // Two of the three names belong to no class registered here; the load still succeeds.
  ASSERT_TRUE(LoadHex(*p, stored({"TFremdeBlende", "TTestTransitionOut", "TNochEine"})));
  EXPECT_EQ(p->GetTransitionExclusions(), std::vector<TClass>{TTestTransitionOut::StaticClass()});
  // Known classes first, then the names kept aside, in their stored order.
  EXPECT_EQ(SavedHex(*p), stored({"TTestTransitionOut", "TFremdeBlende", "TNochEine"}));
  // A load replaces them as it replaces the known ones.
  ASSERT_TRUE(LoadHex(*p, stored({})));
  // An empty exclusion list in the stream also clears the names kept aside, so they are gone from
  // the saved form too.
  EXPECT_EQ(SavedHex(*p), stored({}));
}

TEST_F(SlideShowPropertiesTest, DamagedStoredFormsAnswerFalseAndChangeNothing) {
  const TRegisteredClasses registered({TTestPlayer::StaticClass(), TTestTransitionOut::StaticClass()});
  const std::string full = ChangedHex();
  struct TCase {
    const char* what;
    std::string hex;
  };
  // Every case must make the load answer false; the hand-made cases damage a length or a count,
  // and the loop below adds each truncation of a good form.
  std::vector<TCase> cases = {
      {"sub-chunk too short for its fields, the next sub-chunk following",
       H("11000000 88130000 01 01 02 00 01 04000000 05000000 00 09000000 00 00000000 0B000000 03000000 EFBBBF")},
      {"empty spare sub-chunk", H("15000000 88130000 01 01 02 00 01 04000000 03000000 04000000"
                                  "09000000 00 00000000 0B000000 03000000 EFBBBF")},
      {"huge exclusion count", H("15000000 88130000 01 01 02 00 01 04000000 03000000 05000000 00"
                                 "09000000 00 FFFFFF7F 0B000000 03000000 EFBBBF")},
      {"negative exclusion count", H("15000000 88130000 01 01 02 00 01 04000000 03000000 05000000 00"
                                     "09000000 00 FFFFFFFF 0B000000 03000000 EFBBBF")},
      // the name's length reaches into the player's sub-chunk
      {"name past its sub-chunk", H("15000000 88130000 01 01 02 00 01 04000000 03000000 05000000 00"
                                    "0D000000 00 01000000 09000000 0B000000 03000000 EFBBBF")},
      {"player sub-chunk longer than the stream", H("15000000 88130000 01 01 02 00 01 04000000 03000000"
                                                    "05000000 00 09000000 00 00000000 FFFFFF00 03000000 EFBBBF")},
      {"player name longer than its sub-chunk", H("15000000 88130000 01 01 02 00 01 04000000 03000000"
                                                  "05000000 00 09000000 00 00000000 08000000 FFFF0000 EFBBBF")},
  };
  // Every proper prefix of a good stored form.
  for (std::size_t n = 0; n < full.size(); n += 2) cases.push_back({"truncated", full.substr(0, n)});

  // A stored count is not a loop bound: the loader asks the stream for no more reads than it has
  // bytes (a loop over a count of 2^31 names at the stream's end would ask once per name).
  class TCountingStream : public TMemoryStream {
   public:
    // Counts every read call, whatever its size, so a loop that reads once per stored entry shows
    // up in Reads.
    std::int32_t Read(void* buffer, std::int32_t count) override {
      ++Reads;
      return TMemoryStream::Read(buffer, count);
    }
    std::int64_t Reads = 0;
  };
  const TOwnedShowProperties p = NewProperties();
  // Taken once: since no case may change the object, the same saved form serves as the baseline
  // for all of them.
  const std::string before = SavedHex(*p);
  for (const TCase& c : cases) {
    TCountingStream m;
    test::Fill(m, c.hex);
    {
      // The reader lives in its own scope, inside the life of m, which is declared first.
      TZirpStreamWinTypes z(&m, zmNoHeader);
      EXPECT_FALSE(p->LoadFromZirpStream(z)) << c.what << " " << c.hex;
    }
    // Bounded by the stream's byte count plus 8; with a count of 0x7FFFFFFF names the loop would
    // go far past that bound.
    EXPECT_LE(m.Reads, static_cast<std::int64_t>(c.hex.size() / 2) + 8) << c.what;
    // A failed load must leave every field as it was, not just part of them.
    EXPECT_EQ(SavedHex(*p), before) << c.what << " " << c.hex;
  }
}

TEST_F(SlideShowPropertiesTest, LimitPictureSizeKeepsPreparedPicturesNearTheTarget) {
  struct TCase {
    const char* what;
    std::uint8_t mode;
    float factor;
    std::int32_t targetWidth, targetHeight, width, height;
    std::int32_t expectedWidth, expectedHeight;
  };
  // In modes 0 and 1, a picture no larger in area than the target stays, even where the factor
  // would shrink it: 480 x 1000 equals 800 x 600 in area. Mode 0 with a target above the limit
  // gives the target's own sides, not a scaled picture. Sides clamp to 1: target 100 x 100 with
  // factor 1 gives f = sqrt(10000 / 1000000) = 0.1, so 200000 x 5 becomes 20000 x 0.5, which is
  // raised to 1. With factor 0.001, the limit 0.01 rounds to 0, so nothing changes.
  const TCase cases[] = {
      // f = sqrt(4194304 / 12000000) = 0.5912
      {"mode 0 shrinks to the absolute limit", 0, 4, 800, 600, 4000, 3000, 2364, 1773},
      {"mode 0 with a target above the limit takes the target", 0, 4, 3000, 2000, 8000, 6000, 3000, 2000},
      {"mode 0 leaves a picture below the limit", 0, 4, 800, 600, 1600, 1200, 1600, 1200},
      {"equal area stays in mode 0", 0, 4, 800, 600, 600, 800, 600, 800},
      {"equal area stays in mode 1", 1, 0.5f, 800, 600, 480, 1000, 480, 1000},
      {"smaller picture stays in mode 7", 7, 4, 800, 600, 10, 10, 10, 10},
      // f = sqrt(round(4 * 480000) / 12000000) = 0.4
      {"mode 1 shrinks to the target times the factor squared", 1, 2, 800, 600, 4000, 3000, 1600, 1200},
      {"mode 1 with factor 0 changes nothing", 1, 0, 800, 600, 4000, 3000, 4000, 3000},
      {"mode 1 with a large factor changes nothing", 1, 10, 800, 600, 4000, 3000, 4000, 3000},
      {"other modes change nothing", 2, 4, 800, 600, 40000, 30000, 40000, 30000},
      // f = 0.1: the height would be 0
      {"sides stay at least 1", 1, 1, 100, 100, 200000, 5, 20000, 1},
      {"mode 1 with a limit that rounds to nothing changes nothing", 1, 0.001f, 100, 100, 100000, 10, 100000, 10},
      {"mode 0 for a target without size", 0, 4, 0, 0, 4096, 2048, 2896, 1448},
      {"mode 1 for a target without size", 1, 4, 0, 600, 4096, 2048, 4096, 2048},
      {"an empty picture stays", 0, 4, 800, 600, 0, 5000, 0, 5000},
      {"a target with a negative side", 0, 4, -800, -600, 4000, 3000, 4000, 3000},
      // 60000 x 60000 overflows 32 bits as an area; f = 2048 / 60000
      {"large pictures", 0, 4, 800, 600, 60000, 60000, 2048, 2048},
  };
  // One object serves every case; mode and factor are set anew each time, so nothing carries over
  // between cases.
  const TOwnedShowProperties p = NewProperties();
  for (const TCase& c : cases) {
    p->SetSizeLimitMode(c.mode);
    p->SetSizeLimitFactor(c.factor);
    std::int32_t width = c.width, height = c.height;
    p->LimitPictureSize(c.targetWidth, c.targetHeight, width, height);
    EXPECT_EQ(width, c.expectedWidth) << c.what;
    EXPECT_EQ(height, c.expectedHeight) << c.what;
  }
}

}  // namespace
}  // namespace ost
