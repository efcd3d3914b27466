/*
 * Tests how the project renderers turn a structure tree of page, loop, event, jump and jump-mark
 * nodes, walked over a list of picture objects, into a numbered list of rendered pages.
 * FormatPageLayout writes each page as one tab-separated line: its number, its page caption, a
 * first and a last date, then the picture files it took. The fixture builds a project with four
 * pages. Layout runs a fresh calendar renderer over that project and a generated picture list, and
 * can hand the renderer back so that a test can read its cap flag and step count. The plain
 * renderer is tested on its own for events limited to an object branch and for objects that are
 * not pictures.
 */
#include "pages/VirtualProjectRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pages/PageLayoutTools.h"
#include "pages/RenderTestTools.h"

namespace ost {
namespace {

using test::AddEventNode;
using test::AddJumpMarkNode;
using test::AddJumpNode;
using test::AddLoopNode;
using test::AddPageNode;
using test::Children;
using Lines = std::vector<std::string>;

// Page IDs of the fixture project.
enum : std::int32_t { kPicture = 1, kMonth = 2, kThumb = 3, kEmpty = 4 };

// Each test gets its own project, built in SetUp and released in TearDown before the base
// fixture's teardown.
class VirtualProjectRendererTest : public test::TRenderServicesTest {
 protected:
  void SetUp() override {
    TRenderServicesTest::SetUp();
    project_ = MakeOwned<TPrintWizardPageTemplateProject>();
    // A page with one picture element, so each of its pages takes one picture.
    test::AddElementOf<test::TTestPictureElement>(*test::AddPrintPage(*project_, "Bild", kPicture));
    TPrintWizardPageTemplate* month = test::AddPrintPage(*project_, "Monat", kMonth);
    test::AddElementOf<test::TTestPictureElement>(*month);
    test::AddElementOf<test::TTestMonthGridElement>(*month);
    // The "#THUMB" in this caption is what makes the layout leave the page out.
    test::AddElementOf<test::TTestPictureElement>(*test::AddPrintPage(*project_, "Vorschau #THUMB", kThumb));
    // This page has no elements and so takes no picture.
    test::AddPrintPage(*project_, "Leer", kEmpty);
    // Fixes the start date so that every dated line in the expected output is known in advance.
    project_->Settings().StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
  }
  void TearDown() override {
    project_.reset();
    TRenderServicesTest::TearDown();
  }
  Ref<ITreeItemList> Root() { return project_->Structure().GetItems(); }
  // The calendar renderer's layout over Pictures pictures.
  Lines Layout(int pictures, bool wrapAround, Ref<TSlideShowVirtualProjectRenderer>* used = nullptr) {
    // A new renderer for each call, so WrapAround and the picture list never carry over between
    // cases; the pictures are named p1.jpg, p2.jpg and so on, as the expected lines show.
    Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
    renderer->WrapAround = wrapAround;
    renderer->SetProject(project_.get());
    renderer->ObjectTree = test::MakePictureList(pictures);
    TOwned<TRenderPageTemplateList> list = renderer->Execute();
    if (used) *used = renderer;
    return FormatPageLayout(*list);
  }
  TOwned<TPrintWizardPageTemplateProject> project_;
};

TEST_F(VirtualProjectRendererTest, LayoutsOfTinyStructures) {
  // One row per case: the structure it builds, the number of pictures, whether wrap-around is on,
  // and the lines expected.
  struct Case {
    const char* what;
    std::function<void(const Ref<ITreeItemList>& root)> build;
    int pictures;
    bool wrapAround;
    Lines expected;
  } const cases[] = {
      {"an empty structure gives no pages", [](const Ref<ITreeItemList>&) {}, 3, true, {}},
      {"an empty picture list gives pages without pictures",
       [](const Ref<ITreeItemList>& root) { AddPageNode(root, kPicture); },
       0,
       true,
       {"1\tBild\t2026-01-01\t2026-01-01"}},
      {"wrap-around reuses the pictures from the first",
       [](const Ref<ITreeItemList>& root) {
         // Three pages over two pictures: the third page wraps back to p1.
         for (int i = 0; i < 3; ++i) AddPageNode(root, kPicture);
       },
       2,
       true,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg", "2\tBild\t2026-01-01\t2026-01-01\tp2.jpg",
        "3\tBild\t2026-01-01\t2026-01-01\tp1.jpg"}},
      {"without wrap-around the page after the last picture gets none",
       [](const Ref<ITreeItemList>& root) {
         // The third page still appears, only without a picture.
         for (int i = 0; i < 3; ++i) AddPageNode(root, kPicture);
       },
       2,
       false,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg", "2\tBild\t2026-01-01\t2026-01-01\tp2.jpg",
        "3\tBild\t2026-01-01\t2026-01-01"}},
      {"a page whose caption holds #thumb in any case is left out",
       [](const Ref<ITreeItemList>& root) {
         // Three pictures but only two pages come out, and the second picture page takes p2, so
         // the left-out page used no picture.
         AddPageNode(root, kPicture);
         AddPageNode(root, kThumb);
         AddPageNode(root, kPicture);
       },
       3,
       true,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg", "2\tBild\t2026-01-01\t2026-01-01\tp2.jpg"}},
      {"a page node naming no page gives no page",
       [](const Ref<ITreeItemList>& root) {
         // ID 99 is not in the project, so no page is made and no picture is used; the next page
         // still gets p1.
         AddPageNode(root, 99);
         AddPageNode(root, kPicture);
       },
       1,
       true,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg"}},
      {"a list-end loop without wrap-around ends after the last picture",
       [](const Ref<ITreeItemList>& root) {
         // The loop repeats its page until the list's end, so three pictures give three pages.
         AddPageNode(Children(AddLoopNode(root, MakeOwned<TStructureEventOnListEnd>())), kPicture);
       },
       3,
       false,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg", "2\tBild\t2026-01-01\t2026-01-01\tp2.jpg",
        "3\tBild\t2026-01-01\t2026-01-01\tp3.jpg"}},
      {"a loop without condition in mode 0 skips its body",
       [](const Ref<ITreeItemList>& root) {
         // Mode 0 without a condition skips the body, so the empty page never appears and
         // numbering starts at the picture page.
         AddPageNode(Children(AddLoopNode(root, nullptr)), kEmpty);
         AddPageNode(root, kPicture);
       },
       2,
       true,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg"}},
      {"pages under a fired event are numbered on in list order",
       [](const Ref<ITreeItemList>& root) {
         const Ref<ITreeItem> page = AddPageNode(root, kPicture);
         // The event fires at the list's end after the only picture, so its empty page follows as
         // page 2.
         AddPageNode(Children(AddEventNode(Children(page), MakeOwned<TStructureEventOnListEnd>())), kEmpty);
       },
       1,
       false,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg", "2\tLeer\t2026-01-01\t2026-01-01"}},
      {"a jump to the list's start takes the first picture again",
       [](const Ref<ITreeItemList>& root) {
         AddPageNode(root, kPicture);
         // After the jump the walk starts again at the first picture.
         AddJumpNode(root, MakeOwned<TStructureJumpToListBegin>());
         AddPageNode(root, kPicture);
       },
       3,
       true,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg", "2\tBild\t2026-01-01\t2026-01-01\tp1.jpg"}},
      {"a jump to a mark (any letter case) goes back to the mark's picture; an unknown mark stays",
       [](const Ref<ITreeItemList>& root) {
         AddPageNode(root, kPicture);
         AddJumpMarkNode(root, "Anfang");
         AddPageNode(root, kPicture);
         // Trace: page 1 takes p1, the mark is set where p2 comes next, page 2 takes p2, the jump
         // to the differently cased name makes page 3 take p2 again, the unknown mark leaves the
         // walk where it is, and page 4 takes p3.
         TOwned<TStructureJumpToJumpMark> toMark = MakeOwned<TStructureJumpToJumpMark>();
         toMark->Settings().MarkName = "ANFANG";
         AddJumpNode(root, std::move(toMark));
         AddPageNode(root, kPicture);
         TOwned<TStructureJumpToJumpMark> unknown = MakeOwned<TStructureJumpToJumpMark>();
         unknown->Settings().MarkName = "nirgends";
         AddJumpNode(root, std::move(unknown));
         AddPageNode(root, kPicture);
       },
       5,
       true,
       {"1\tBild\t2026-01-01\t2026-01-01\tp1.jpg", "2\tBild\t2026-01-01\t2026-01-01\tp2.jpg",
        "3\tBild\t2026-01-01\t2026-01-01\tp2.jpg", "4\tBild\t2026-01-01\t2026-01-01\tp3.jpg"}},
  };
  for (const Case& c : cases) {
    // Cleared so that each case starts from an empty structure.
    Root()->Clear();
    c.build(Root());
    EXPECT_EQ(Layout(c.pictures, c.wrapAround), c.expected) << c.what;
  }
}

TEST_F(VirtualProjectRendererTest, TwelveMonthPagesAreDatedOnTheFirstOfEachMonth) {
  // Twelve month pages over twelve pictures.
  for (int i = 0; i < 12; ++i) AddPageNode(Root(), kMonth);
  const Lines lines = Layout(12, true);
  ASSERT_EQ(lines.size(), 12u);
  // The last day of each month; February has 28 because the fixture's start year is not a leap
  // year.
  const char* const lastDays[] = {"31", "28", "31", "30", "31", "30", "31", "31", "30", "31", "30", "31"};
  for (int m = 1; m <= 12; ++m) {
    // The month number is padded to two digits to match the date format.
    const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    // Page m is dated from the first to the last day of month m and takes picture pm.
    EXPECT_EQ(lines[m - 1], std::to_string(m) + "\tMonat\t2026-" + mm + "-01\t2026-" + mm + "-" + lastDays[m - 1] +
                                "\tp" + std::to_string(m) + ".jpg");
  }
}

TEST_F(VirtualProjectRendererTest, ListEndLoopWithWrapAroundStopsAtTheResultCap) {
  // S = 2 nodes, O = 3 pictures: the walk stops once the result holds more than 100 x 6 items.
  AddPageNode(Children(AddLoopNode(Root(), MakeOwned<TStructureEventOnListEnd>())), kPicture);
  Ref<TSlideShowVirtualProjectRenderer> renderer;
  const Lines lines = Layout(3, true, &renderer);
  // The walk stops on the first item past 600, which gives 601 lines.
  ASSERT_EQ(lines.size(), 601u);
  EXPECT_TRUE(renderer->LastWalkCapped);
  // Page n takes picture ((n - 1) mod 3) + 1; for page 601 that is (600 mod 3) + 1 = 1, hence p1.
  EXPECT_EQ(lines[600], "601\tBild\t2026-01-01\t2026-01-01\tp1.jpg") << "the pictures went round 200 times";
}

TEST_F(VirtualProjectRendererTest, LoopThatNeverEndsWithoutPagesStopsAtTheStepCap) {
  // Mode 3: the condition has no effect; the body makes no pages. S = 2, O = 0: 1000 x 3 steps.
  AddJumpMarkNode(Children(AddLoopNode(Root(), nullptr, 3)), "immer");
  Ref<TSlideShowVirtualProjectRenderer> renderer;
  EXPECT_TRUE(Layout(0, true, &renderer).empty());
  EXPECT_TRUE(renderer->LastWalkCapped);
  // One step past the cap of 3000.
  EXPECT_EQ(renderer->LastStepCount, 3001);
}

TEST_F(VirtualProjectRendererTest, WrapAroundOverAListWithoutPicturesEnds) {
  // Objects that name no picture file are skipped; going round once without finding one ends.
  AddPageNode(Root(), kPicture);
  AddPageNode(Root(), kPicture);
  Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
  renderer->SetProject(project_.get());
  renderer->ObjectTree = Make<TInterfacedTree>();
  // Neither object names a picture file, so both pages come out without pictures, and the walk
  // still ends.
  test::AddPictureObject(renderer->ObjectTree->GetItems(), "musik.mp3");
  test::AddPictureObject(renderer->ObjectTree->GetItems(), "film.avi");
  TOwned<TRenderPageTemplateList> list = renderer->Execute();
  EXPECT_EQ(FormatPageLayout(*list), (Lines{"1\tBild\t2026-01-01\t2026-01-01", "2\tBild\t2026-01-01\t2026-01-01"}));
}

TEST_F(VirtualProjectRendererTest, BlankPagesKeepPagesOnTheirSideOnlyWhenAsked) {
  // The picture page wants an odd position, but as built it stands at position 2, behind the empty
  // page.
  project_->Pages().FindByID(kPicture)->Properties()->PagePosition = 2;  // wants an odd position
  AddPageNode(Root(), kEmpty);
  AddPageNode(Root(), kPicture);
  // Option 0 keeps the pages as built; option 1 inserts a blank page.
  for (std::uint8_t option : {0, 1}) {
    Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
    renderer->SetProject(project_.get());
    renderer->BlankPageOption = option;
    renderer->ObjectTree = test::MakePictureList(1);
    TOwned<TRenderPageTemplateList> list = renderer->Execute();
    // With the blank page inserted, the picture page moves from position 2 to 3, which makes three
    // pages.
    ASSERT_EQ(list->GetCount(), option ? 3 : 2) << int(option);
    if (option) {
      EXPECT_TRUE(list->Item(1)->OwnsTemplate()) << "the blank page is a copy of its own";
      EXPECT_EQ(list->Item(1)->PageTemplate()->Elements().GetCount(), 0);
      // The moved page still refers to the project's own template, not to a copy.
      EXPECT_EQ(list->Item(2)->PageTemplate(), project_->Pages().FindByID(kPicture));
    }
  }
}

// Fires when the walk stands on a chapter.
class TTestEventOnChapter : public TStructureEvent {
  OST_CLASS(TTestEventOnChapter, TStructureEvent)

 public:
  // Fires for any current object that answers IChapter; the other arguments are ignored.
  bool IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>&, std::uint8_t&, bool,
                   const Ref<IInterfaceList>&, const Ref<IInterface>&) override {
    return currentObject && QueryAs<IChapter>(currentObject.get());
  }
};

TEST_F(VirtualProjectRendererTest, AFiredEventLimitsThePicturesToItsObjectsBranch) {
  // The event fires on the chapter: its pages take the chapter's pictures, and the slot after the
  // last of them gets none, though the list goes on with p4.
  RegisterClass(TTestEventOnChapter::StaticClass());
  // A page with four picture elements, so it has room for four pictures.
  TPrintWizardPageTemplate* four = test::AddPrintPage(*project_, "Vier", 5);
  for (int i = 0; i < 4; ++i) test::AddElementOf<test::TTestPictureElement>(*four);
  AddPageNode(Root(), kEmpty);
  // The event node sits under the second empty page's node.
  AddPageNode(Children(AddEventNode(Children(AddPageNode(Root(), kEmpty)), MakeOwned<TTestEventOnChapter>())), 5);
  Ref<TVirtualProjectRenderer> renderer = Make<TVirtualProjectRenderer>();
  renderer->SetProject(project_.get());
  renderer->ObjectTree = Make<TInterfacedTree>();
  const Ref<ITreeItem> chapter = test::AddChapter(renderer->ObjectTree->GetItems(), "Urlaub");
  // Three pictures inside the chapter and one after it at the top level.
  for (const char* file : {"c1.jpg", "c2.jpg", "c3.jpg"}) test::AddPictureObject(chapter->GetChildren(), file);
  test::AddPictureObject(renderer->ObjectTree->GetItems(), "p4.jpg");
  TOwned<TRenderPageTemplateList> list = renderer->Execute();
  // The fourth slot stays empty, and p4 is never used.
  EXPECT_EQ(FormatPageLayout(*list),
            (Lines{"1\tLeer\t-\t-", "2\tVier\t-\t-\tc1.jpg\tc2.jpg\tc3.jpg"}))
      << "the event's nodes take the place of the page node that holds it";
  UnRegisterClass(TTestEventOnChapter::StaticClass());
}

TEST_F(VirtualProjectRendererTest, ThePlainRendererAcceptsAnyObjectAndDatesNothing) {
  AddPageNode(Root(), kPicture);
  Ref<TVirtualProjectRenderer> renderer = Make<TVirtualProjectRenderer>();
  renderer->SetProject(project_.get());
  renderer->ObjectTree = Make<TInterfacedTree>();
  // An object that the calendar renderer skipped in an earlier test; the plain renderer takes it,
  // and its lines carry "-" for both dates.
  test::AddPictureObject(renderer->ObjectTree->GetItems(), "musik.mp3");
  TOwned<TRenderPageTemplateList> list = renderer->Execute();
  EXPECT_EQ(FormatPageLayout(*list), (Lines{"1\tBild\t-\t-\tmusik.mp3"}));
}

}  // namespace
}  // namespace ost
