/*
 * Checks transition kinds, their list and TRandomTransitionPlugin with two test kinds, TTestWipe
 * and TTestFade, which TRegistered registers for the length of a test. A list built from the
 * registry holds one object per registered class. TRandomTransitionPlugin's Prepare picks one
 * registered class other than its own and passes duration, quality, target, parameters, clip and
 * rendering to it. Given no candidate, it behaves as the base transition. Writing and reading a
 * random transition keeps its own class list, and a list being read steps over the data of kinds
 * its registry lacks.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "persistence/ExternalPlugins.h"
#include "slideshow/TransitionPlugin.h"

namespace ost {
namespace {

class TransitionPluginTest : public test::TDocumentSetTest {};

// A kind that remembers what its holder passed on to it.
class TTestWipe : public TTransitionPlugin {
  OST_CLASS(TTestWipe, TTransitionPlugin)

 public:
  static std::vector<std::string> GetNameList() { return {"Links", "Rechts"}; }
  void Start() override { ++Started; }
  bool Render(std::int32_t position) override {
    Rendered.push_back(position);
    return TTransitionPlugin::Render(position);
  }
  int Started = 0;
  std::vector<std::int32_t> Rendered;
};

class TTestFade : public TTransitionPlugin {
  OST_CLASS(TTestFade, TTransitionPlugin)

 public:
  // Shares "Rechts" with TTestWipe; the random kind's name list holds it once.
  static std::vector<std::string> GetNameList() { return {"Rechts", "Weich"}; }
};

// The program's registry holding Classes while it lives.
struct TRegistered {
  // Each class goes into both the class registry and the external plugin list. The destructor
  // finalizes the module again, so the next test starts with no plugins registered.
  explicit TRegistered(const std::vector<TClass>& classes) {
    InitExternalPluginsModule();
    for (TClass cls : classes) {
      RegisterClass(cls);
      GetExternalPluginClasses()->RegisterPlugin(cls);
    }
  }
  ~TRegistered() { FinalizeExternalPluginsModule(); }
};

std::vector<TClass> All() {
  return {TRandomTransitionPlugin::StaticClass(), TTestWipe::StaticClass(), TTestFade::StaticClass()};
}

// Gives "nil" for a missing pick, so missed picks compare as names with the rest.
std::string ClassOf(TTransitionPlugin* t) { return t ? t->ClassName() : "nil"; }

TEST_F(TransitionPluginTest, PickRandomNeverTakesItsOwnClassAndFollowsTheLists) {
  TRegistered registered(All());
  TTransitionPluginList list(GetExternalPluginClasses());
  // One object for each of the three registered classes, the random kind included.
  ASSERT_EQ(list.GetCount(), 3);
  const TClass random = TRandomTransitionPlugin::StaticClass();
  const std::vector<TClass> empty;
  const std::vector<TClass> wipe{TTestWipe::StaticClass()};
  struct Case {
    const char* What;
    const std::vector<TClass>* List;
    bool OwnList;
    std::vector<std::string> Possible;
  };
  for (const Case& c : {
           // OwnList true makes List the only candidates, and false makes it exclusions. The
           // random class is never a candidate.
           Case{"own list empty", &empty, true, {"nil"}},
           Case{"own list missing", nullptr, true, {"nil"}},
           Case{"own list", &wipe, true, {"TTestWipe"}},
           Case{"exclusions", &wipe, false, {"TTestFade"}},
           Case{"no exclusions", &empty, false, {"TTestWipe", "TTestFade"}},
           Case{"no exclusion list", nullptr, false, {"TTestWipe", "TTestFade"}},
       }) {
    std::vector<std::string> picked;
    // Every draw, so that each candidate shows up.
    for (std::int32_t draw = 0; draw < 4; ++draw) {
      // The random source ignores the count it is given and answers the draw number.
      const std::string name = ClassOf(list.PickRandom(random, c.List, c.OwnList, [&](std::int32_t) { return draw; }));
      if (std::find(picked.begin(), picked.end(), name) == picked.end()) picked.push_back(name);
    }
    std::sort(picked.begin(), picked.end());
    std::vector<std::string> expected = c.Possible;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(picked, expected) << c.What;
  }
  // Item 1 is the wipe, in registration order; KeepOnly hands it out and empties the list.
  TOwned<TTransitionPlugin> kept = list.KeepOnly(list.GetItem(1));
  EXPECT_EQ(ClassOf(kept.get()), "TTestWipe");
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(TransitionPluginTest, RandomTransitionPassesTheWorkOnToItsChoice) {
  TRegistered registered(All());
  TOwned<TRandomTransitionPlugin> random = MakeOwned<TRandomTransitionPlugin>();
  random->SetDuration(3000);
  // Always the last candidate: with the fade excluded and the random kind never chosen, only the
  // wipe is left.
  random->Random = [](std::int32_t count) { return count - 1; };
  const std::vector<TClass> exclusions{TTestFade::StaticClass()};
  random->Exclusions = &exclusions;
  TBitmap32 target;
  target.SetSize(100, 50);
  const TRect dest{10, 10, 90, 40};
  // Preparing creates the choice and starts it once with this duration, quality and target.
  ASSERT_TRUE(random->Prepare(dest, &target, true));
  auto* wipe = dynamic_cast<TTestWipe*>(random->GetChosen());
  ASSERT_NE(wipe, nullptr);
  EXPECT_EQ(wipe->Started, 1);
  EXPECT_EQ(wipe->GetDuration(), 3000);
  EXPECT_TRUE(wipe->GetQuality());
  EXPECT_EQ(wipe->GetTarget(), &target);
  EXPECT_EQ(random->GetDestRect(), dest);

  // The parameter block has at least 64 entries; the first and index 63 are marked so that a
  // passed-on copy can be told from an empty one.
  TTransitionParameters block{};
  block[0] = 7;
  block[63] = 9;
  random->SetParameters(block);
  EXPECT_TRUE(random->SetClipRect({0, 0, 50, 50}));
  ASSERT_TRUE(random->Render(500));
  EXPECT_EQ(wipe->Rendered, std::vector<std::int32_t>{500});
  EXPECT_EQ(wipe->GetParameters(), block);
  EXPECT_TRUE(wipe->GetClipped());
  // With duration 3000, the transition is finished only at 3001, after its end.
  EXPECT_FALSE(random->IsFinishedAt(3000));
  EXPECT_TRUE(random->IsFinishedAt(3001));

  // A new preparation frees the old choice and chooses again.
  random->OwnListMode = 1;
  // Own-list mode with OwnClasses empty leaves no candidate, yet the destination rectangle is
  // still kept.
  ASSERT_TRUE(random->Prepare(dest, &target, false));
  EXPECT_EQ(random->GetChosen(), nullptr) << "own-list mode with an empty own list";
  EXPECT_EQ(random->GetDestRect(), dest);
}

TEST_F(TransitionPluginTest, WithOnlyItselfTheRandomTransitionBehavesAsTheBase) {
  TRegistered registered({TRandomTransitionPlugin::StaticClass()});
  TOwned<TRandomTransitionPlugin> random = MakeOwned<TRandomTransitionPlugin>();
  TBitmap32 target;
  target.SetSize(20, 20);
  // No class but its own is registered, so nothing is chosen and the base behaviour answers.
  ASSERT_TRUE(random->Prepare({1, 2, 3, 4}, &target, false));
  EXPECT_EQ(random->GetChosen(), nullptr);
  EXPECT_EQ(random->GetFrameRect(), (TRect{1, 2, 3, 4}));
  EXPECT_TRUE(random->Render(100));
  EXPECT_EQ(random->GetPosition(), 100);
  // The holder's 2000 ms default: finished only after its end.
  EXPECT_FALSE(random->IsFinishedAt(2000));
  EXPECT_TRUE(random->IsFinishedAt(2001));
  // The clip answers false when it covers the 20x20 target whole, and true when, 19.5 wide, it
  // leaves part out.
  EXPECT_FALSE(random->SetClipRect({0, 0, 20, 20})) << "the whole target";
  EXPECT_TRUE(random->SetClipRect({0, 0, 19.5f, 20})) << "part of it";
}

TEST_F(TransitionPluginTest, ClassFunctionsAndNames) {
  TRegistered registered(All());
  // A kind without a property frame answers an empty name.
  EXPECT_EQ(TTransitionPlugin::PropertyFrameClassNameOf(TRandomTransitionPlugin::StaticClass()),
            "TRandomTransitionPropertyFrame");
  EXPECT_EQ(TTransitionPlugin::PropertyFrameClassNameOf(TTestWipe::StaticClass()), "");
  EXPECT_EQ(TRandomTransitionPlugin::GetNameList(), (std::vector<std::string>{"Links", "Rechts", "Weich"}));
  EXPECT_EQ(AsPluginClass(TRandomTransitionPlugin::StaticClass())->GetCaption(), "Zufällige Überblendung");
}

TEST_F(TransitionPluginTest, StreamsKeepTheirKindsAndSkipStrangers) {
  TRegistered registered(All());
  // An own class list naming a class nobody registered reads back with an empty entry.
  TOwned<TRandomTransitionPlugin> random = MakeOwned<TRandomTransitionPlugin>();
  // The null entry stands for the unregistered class.
  random->OwnListMode = 1;
  random->OwnClasses = {TTestWipe::StaticClass(), nullptr};
  TMemoryStream m;
  {
    // Each stream wrapper lives in its own block, so it is gone before the memory stream is
    // rewound.
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(kSlideShowVersion);
    ASSERT_TRUE(random->WriteToStream(z));
  }
  m.SetPosition(0);
  TOwned<TRandomTransitionPlugin> back = MakeOwned<TRandomTransitionPlugin>();
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(kSlideShowVersion);
    ASSERT_TRUE(back->ReadFromStream(z));
  }
  EXPECT_EQ(back->OwnListMode, 1);
  EXPECT_EQ(back->OwnClasses, random->OwnClasses);

  // A list reads what its own classes stored and steps over the rest.
  TTransitionPluginList list(GetExternalPluginClasses());
  // Items 1 and 2 are the wipe and the fade, so each stored duration shows whose data was read.
  list.GetItem(1)->SetDuration(1234);
  list.GetItem(2)->SetDuration(4321);
  TMemoryStream stored;
  {
    TZirpStreamWinTypes z(&stored, zmNoHeader);
    z.SetFormatVersion(kSlideShowVersion);
    ASSERT_TRUE(list.WriteToStream(z));
  }
  // This registry knows only the fade, so the reader keeps one item with 4321 and steps over the
  // random and wipe data.
  TOwned<TPlugins> fewer = MakeOwned<TPlugins>();
  fewer->RegisterPlugin(TTestFade::StaticClass());
  TTransitionPluginList reader(fewer.get());
  stored.SetPosition(0);
  {
    TZirpStreamWinTypes z(&stored, zmNoHeader);
    z.SetFormatVersion(kSlideShowVersion);
    ASSERT_TRUE(reader.ReadFromStream(z));
  }
  ASSERT_EQ(reader.GetCount(), 1);
  EXPECT_EQ(reader.GetItem(0)->GetDuration(), 4321);
  // Cut short: False, never a crash.
  stored.SetSize(stored.GetSize() - 3);
  stored.SetPosition(0);
  // The stored data lost its last 3 bytes, so the read runs out partway.
  TTransitionPluginList cut(fewer.get());
  TZirpStreamWinTypes z(&stored, zmNoHeader);
  z.SetFormatVersion(kSlideShowVersion);
  EXPECT_FALSE(cut.ReadFromStream(z));
}

}  // namespace
}  // namespace ost
