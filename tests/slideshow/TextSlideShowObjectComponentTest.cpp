// The caption part of a composite object: its duration is its owner's, its free placement follows
// the owner's, its text variables see the owner, and the player's copy reports the owner's place.
#include "slideshow/TextSlideShowObjectComponent.h"

#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "imaging/FakeGlyphSource.h"

namespace ost {
namespace {

// A composite stand-in: a playable object with a text placement, owning its caption part.
class TTestCaptionedPicture : public Implements<test::TTestPlayable, ISlideShowTextAlignment> {
  OST_CLASS(TTestCaptionedPicture, test::TTestPlayable)

 public:
  // The placement is a plain field that the tests set directly. The alignment is ignored and
  // always reads 0.
  void SetPlacement(std::uint8_t value) override { Placement = value; }
  std::uint8_t GetPlacement() override { return Placement; }
  void SetAlignment(std::uint8_t) override {}
  std::uint8_t GetAlignment() override { return 0; }

  std::uint8_t Placement = kPlacementFree;
  // The picture owns its caption, so the caption ends with the picture.
  TOwned<TTextSlideShowObjectComponent> Caption;
};

// In the root list the plain object is at place 1 and the chapter at place 2. Inside the chapter
// the other object is at 1 and the picture at 2, which gives the picture the position "2.2" read
// by the variable test.
class TextSlideShowObjectComponentTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    show = MakeOwned<test::TTestShow>();
    // The root list: a plain object, then a chapter holding another object and the picture.
    show->GetRootList()->AddObject(New<test::TTestPlayable>());
    chapter = New<test::TTestChapter>();
    show->GetRootList()->AddObject(chapter);
    // CreateItems gives the chapter its list; the next line reaches that list through GetItems.
    chapter->CreateItems()->AddObject(New<test::TTestPlayable>());
    picture = New<TTestCaptionedPicture>();
    chapter->GetItems()->AddObject(picture);
    picture->SetDuration(6000);
    // The duration is set before the caption is made, so the caption's first duration read already
    // sees 6000.
    picture->Caption = TTextSlideShowObjectComponent::CreateWithOwner(picture);
    caption = picture->Caption.get();
  }
  void TearDown() override {
    show.reset();
    SetTextGlyphSourceFactory(nullptr);
    TDocumentSetTest::TearDown();
  }

  TOwned<test::TTestShow> show;
  test::TTestChapter* chapter = nullptr;
  TTestCaptionedPicture* picture = nullptr;
  TTextSlideShowObjectComponent* caption = nullptr;
};

TEST_F(TextSlideShowObjectComponentTest, TheCaptionTakesItsPicturesDurationAndNeverShortensIt) {
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->GetCompositeOwner(), picture);
  EXPECT_EQ(QueryAs<IObjectComponent>(caption)->GetCompositeOwner(), picture);
  EXPECT_EQ(caption->GetDuration(), 6000);
  // Setting the caption's duration changes the owner's only upward: 4000 leaves 6000, while 8000
  // raises both to 8000.
  caption->SetDuration(4000);
  EXPECT_EQ(picture->GetDuration(), 6000) << "a shorter caption leaves the picture";
  caption->SetDuration(8000);
  EXPECT_EQ(picture->GetDuration(), 8000) << "a longer caption lengthens it";
  EXPECT_EQ(caption->GetDuration(), 8000);

  // Without an owner the component keeps a duration of its own.
  TOwned<TTextSlideShowObjectComponent> loose = TTextSlideShowObjectComponent::CreateWithOwner(nullptr);
  // A component made without an owner stores and returns its own duration.
  loose->SetDuration(3000);
  EXPECT_EQ(loose->GetDuration(), 3000);
}

TEST_F(TextSlideShowObjectComponentTest, FreePlacementIsAllowedOnlyWhileTheOwnersPlacementIsFree) {
  struct TRow {
    const char* what;
    std::uint8_t ownerPlacement;
    bool allowed;
  } rows[] = {
      {"free", kPlacementFree, true},
      {"at the bottom", kPlacementBottom, false},
      {"below the picture", kPlacementBelowPicture, false},
  };
  for (const TRow& row : rows) {
    picture->Placement = row.ownerPlacement;
    // The flag starts at true in each row, so a false result comes from CheckFreePlacement.
    bool allowed = true;
    caption->CheckFreePlacement(allowed);
    EXPECT_EQ(allowed, row.allowed) << row.what;
  }
  // An owner without a text placement allows none.
  TOwned<test::TTestPlayable> plain = MakeOwned<test::TTestPlayable>();
  // The owner is a plain test playable, without the text-placement interface that the captioned
  // picture adds.
  TOwned<TTextSlideShowObjectComponent> other = TTextSlideShowObjectComponent::CreateWithOwner(plain.get());
  bool allowed = true;
  other->CheckFreePlacement(allowed);
  EXPECT_FALSE(allowed);

  EXPECT_TRUE(caption->IsFreePlacement());
  // The caption's own placement is its own setting; the owner's free placement above does not
  // decide it.
  caption->SetPlacement(kPlacementBottom);
  EXPECT_FALSE(caption->IsFreePlacement());
}

TEST_F(TextSlideShowObjectComponentTest, CaptionVariablesSeeThePictureAndThePlayersCopyReportsThePicturesPlace) {
  const Ref<TTreeItemPathVariable> position = Make<TTreeItemPathVariable>();
  auto contains = [](const Ref<IInterfaceList>& list, TObject* obj) {
    return list->IndexOf(Ref<IInterface>(obj->ObjectInterface())) >= 0;
  };
  // The context holds the picture and the show but not the caption itself. The position variable
  // therefore reads the picture's place, 2.2.
  const Ref<IInterfaceList> context = caption->GetVariableContext();
  EXPECT_TRUE(contains(context, picture));
  EXPECT_TRUE(contains(context, show.get()));
  EXPECT_FALSE(contains(context, caption));
  EXPECT_EQ(position->GetValue("position", context), "2.2") << "the picture's own place";

  // The class argument makes the player subclass. Its context carries a position provider whose
  // item is the chapter, so the same variable reads "2".
  TOwned<TTextSlideShowObjectComponent> copy =
      TTextSlideShowObjectComponent::CreateWithOwner(picture, TTextSlideShowObjectPlayerComponent::StaticClass());
  ASSERT_TRUE(dynamic_cast<TTextSlideShowObjectPlayerComponent*>(copy.get()));
  const Ref<IInterfaceList> played = copy->GetVariableContext();
  Ref<IPositionProvider> provider;
  ASSERT_TRUE(TVariable::FindContextInterface(played, provider));
  EXPECT_EQ(provider->GetPositionItem().get(), QueryAs<ITreeItem>(chapter).get());
  EXPECT_EQ(position->GetValue("position", played), "2") << "the place of the picture's parent";
  EXPECT_TRUE(contains(played, picture));

  // A provider without a source leaves the context's own item.
  const Ref<IInterfaceList> unplaced = Make<TInterfaceList>();
  // The provider is built with a null source. The variable passes over it and reads the picture's
  // own 2.2 from the next entry.
  unplaced->Add(Ref<IInterface>(static_cast<IPositionProvider*>(Make<TTextObjectPlayerComponentPositionProvider>(nullptr).get())));
  unplaced->Add(Ref<IInterface>(picture->ObjectInterface()));
  EXPECT_EQ(position->GetValue("position", unplaced), "2.2");
}

TEST_F(TextSlideShowObjectComponentTest, MakingCopyingAndStoringByClassName) {
  // Giving a class that is not a component makes nothing.
  EXPECT_FALSE(TTextSlideShowObjectComponent::CreateWithOwner(picture, TTextSlideShowObject::StaticClass()))
      << "a plain text object is no component";
  TOwned<TTextSlideShowObjectComponent> other = TTextSlideShowObjectComponent::CreateWithOwner(nullptr);
  caption->SetWideText("Strand");
  // AssignSettings carries over the owner as well as the text, so a loose component takes the
  // caption's picture.
  other->AssignSettings(caption);
  EXPECT_EQ(other->GetOwnerObject(), picture);
  EXPECT_EQ(other->GetWideText(), "Strand");

  // Known by name while the document set runs, and no longer once it ended.
  EXPECT_EQ(GetClass("TTextSlideShowObjectComponent"), TTextSlideShowObjectComponent::StaticClass());
  other.reset();
  // The caption and every other object of the show are released before the Documents module is
  // finalized.
  show.reset();
  FinalizeProgramModules(TProgramModules::Documents);
  EXPECT_EQ(GetClass("TTextSlideShowObjectComponent"), nullptr);
  // The module is started again so that the fixture's TearDown runs on a live document set.
  InitProgramModules(TProgramModules::Documents);  // for the fixture's end
}

}  // namespace
}  // namespace ost
