/*
 * Tests for the render list's items and the page copies they make. Adding an item to the list
 * gives it its position as Index, and each CreatePage call returns a new owned copy of the item's
 * template, numbered from that position. A calendar item puts its own date on the copied page and
 * each element item's date and render object on the copied element. A render context changes the
 * copy's highlight day and resolution without touching the project, and an item given an owned
 * template frees it.
 */
#include "pages/RenderPageTemplateList.h"

#include <gtest/gtest.h>

#include "imaging/effects/BitmapFXRegister.h"
#include "pages/PrintPageElementCalendarGrid.h"
#include "pages/RenderTestTools.h"

namespace ost {
namespace {

class RenderPageTemplateListTest : public test::TRenderServicesTest {};

// Index starts at -1 and Add sets it to the item's position; the copy's PageNumber is Index + 1,
// so the items at 0, 1, 2 give pages 1, 2, 3.
TEST_F(RenderPageTemplateListTest, AddingNumbersTheItemsAndTheirPages) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Seite", 1);
  TOwned<TRenderPageTemplateList> list(New<TRenderPageTemplateList>());
  for (int i = 0; i < 3; ++i) {
    auto* item = New<TRenderPageTemplateListItem>();
    EXPECT_EQ(item->Index, -1);
    // All three items share one template, so numbering must go onto each copy and not onto the
    // template.
    item->SetPageTemplate(page);
    list->Add(item);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list->Item(i)->Index, i);
    TOwned<TPageTemplate> copy = list->Item(i)->CreatePage();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->PageNumber, i + 1);
  }
  EXPECT_EQ(page->PageNumber, -1) << "the project's template is not touched";
}

// The page date (1 March) and the element dates (15 March) differ on purpose, so the test shows
// which date lands on the page and which on each element.
TEST_F(RenderPageTemplateListTest, CalendarPageCopiesCarryTheirObjectsAndDates) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Monat", 1);
  auto* picture = test::AddElementOf<test::TTestPictureElement>(*page);
  auto* grid = test::AddElementOf<test::TTestMonthGridElement>(*page);
  const Ref<ITree> pictures = test::MakePictureList(1);

  TOwned<TRenderPageTemplateList> list(New<TRenderPageTemplateList>());
  auto* item = New<TCalendarRenderPageTemplateListItem>();
  item->SetPageTemplate(page);
  item->Date = EncodeCalendarDay(2026, 3, 1);
  // Element items are added in the page's element order, which is why the copy's elements are
  // checked at positions 0 and 1.
  for (TPageElement* element : {static_cast<TPageElement*>(picture), static_cast<TPageElement*>(grid)}) {
    auto* elementItem = New<TCalendarRenderPageElementListItem>();
    elementItem->Element = element;
    elementItem->Date = EncodeCalendarDay(2026, 3, 15);
    // Only the picture gets a render object; the grid's item leaves it empty.
    if (element == picture) elementItem->RenderObject = pictures->GetItems()->GetItem(0);
    item->Elements().Add(elementItem);
  }
  list->Add(item);

  TOwned<TPageTemplate> copy = item->CreatePage();
  ASSERT_TRUE(copy);
  auto* printCopy = dynamic_cast<TPrintWizardPageTemplate*>(copy.get());
  ASSERT_NE(printCopy, nullptr);
  EXPECT_EQ(printCopy->CalendarDate, EncodeCalendarDay(2026, 3, 1));
  ASSERT_EQ(copy->Elements().GetCount(), 2);
  auto* pictureCopy = dynamic_cast<test::TTestPictureElement*>(copy->Elements().Element(0));
  auto* gridCopy = dynamic_cast<test::TTestMonthGridElement*>(copy->Elements().Element(1));
  ASSERT_TRUE(pictureCopy && gridCopy);
  EXPECT_NE(pictureCopy, picture) << "the page holds copies";
  EXPECT_EQ(pictureCopy->RenderObject.get(), pictures->GetItems()->GetItem(0).get());
  EXPECT_EQ(pictureCopy->GetCalendarDate(), EncodeCalendarDay(2026, 3, 15));
  EXPECT_EQ(gridCopy->GetCalendarDate(), EncodeCalendarDay(2026, 3, 15));
  // The render object goes onto the copy only; the template's picture stays empty.
  EXPECT_FALSE(picture->RenderObject) << "the template's element gets nothing";
  // The copies find the project as the template's elements do (its event trees, its file name).
  EXPECT_EQ(gridCopy->GetProject(), project.get());
  // Checking the grid too shows that copies and template elements find the same project.
  EXPECT_EQ(grid->GetProject(), project.get());
}

TEST_F(RenderPageTemplateListTest, TheRenderContextSetsUpTheCopyAndLeavesTheProjectAlone) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Monat", 1);
  const double resolution = page->Settings().Resolution;
  // One grid allows highlighting and one forbids it, so the same context can be checked against
  // both.
  auto* allowed = New<TPrintPageElementCalendarGrid>();
  auto* forbidden = New<TPrintPageElementCalendarGrid>();
  forbidden->CalendarSettings().HighlightAllowed = false;
  // The stored day is kept here so the test can show later that rendering did not overwrite it.
  const TDateTime storedDay = allowed->CalendarSettings().HighlightDate;
  page->Elements().Add(allowed);
  // This picture sits between the grids but has no element item, so the copy has two elements
  // while the page keeps three.
  auto* unlisted = test::AddElementOf<test::TTestPictureElement>(*page);  // no item: not on the copy
  page->Elements().Add(forbidden);
  auto* item = New<TCalendarRenderPageTemplateListItem>();
  item->SetPageTemplate(page);
  for (TPageElement* element : {static_cast<TPageElement*>(allowed), static_cast<TPageElement*>(forbidden)}) {
    auto* elementItem = New<TCalendarRenderPageElementListItem>();
    elementItem->Element = element;
    item->Elements().Add(elementItem);
  }
  TOwned<TRenderPageTemplateList> list(New<TRenderPageTemplateList>());
  list->Add(item);
  ASSERT_NE(unlisted, nullptr);

  TRenderContext context;
  context.Today = EncodeCalendarDay(2026, 4, 5);
  context.Resolution = 150;
  // The context gives a day (5 April) and a resolution (150) that only the copy should take on.
  TOwned<TPageTemplate> copy = item->CreatePage(context);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->Elements().GetCount(), 2);
  auto* allowedCopy = dynamic_cast<TPrintPageElementCalendarGrid*>(copy->Elements().Element(0));
  auto* forbiddenCopy = dynamic_cast<TPrintPageElementCalendarGrid*>(copy->Elements().Element(1));
  ASSERT_TRUE(allowedCopy && forbiddenCopy);
  EXPECT_TRUE(allowedCopy->CalendarSettings().HighlightEnabled);
  // Today is read through *, so the context holds it as an optional value; when set, it becomes
  // the allowed grid's highlight date and turns the highlight on.
  EXPECT_EQ(allowedCopy->CalendarSettings().HighlightDate, *context.Today);
  EXPECT_FALSE(forbiddenCopy->CalendarSettings().HighlightAllowed);
  EXPECT_FALSE(forbiddenCopy->CalendarSettings().HighlightEnabled) << "the user forbade the highlight";
  EXPECT_EQ(dynamic_cast<TPrintWizardPageTemplate*>(copy.get())->Settings().Resolution, 150);

  // The project's own page and grids are as they were.
  EXPECT_FALSE(allowed->CalendarSettings().HighlightEnabled);
  EXPECT_EQ(allowed->CalendarSettings().HighlightDate, storedDay);
  EXPECT_EQ(page->Settings().Resolution, resolution);
  EXPECT_EQ(page->Elements().GetCount(), 3);

  // Without a day the copy keeps the stored highlight.
  TOwned<TPageTemplate> plain = item->CreatePage();
  // This copy is made with no context, so no day is given and the grid keeps its stored highlight
  // state, which is off.
  ASSERT_TRUE(plain);
  EXPECT_FALSE(dynamic_cast<TPrintPageElementCalendarGrid*>(plain->Elements().Element(0))->CalendarSettings().HighlightEnabled);
}

TEST_F(RenderPageTemplateListTest, AnItemFreesTheCopyItOwns) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Seite", 1);
  auto* item = New<TRenderPageTemplateListItem>();
  // The item is given a clone, not the project's page, so it owns that clone and PageTemplate
  // returns the clone.
  item->SetOwnedTemplate(TOwned<TPageTemplate>(page->Clone()));
  EXPECT_TRUE(item->OwnsTemplate());
  EXPECT_NE(item->PageTemplate(), page);
  item->Free();  // the leak checker sees a copy that is not freed
}

}  // namespace
}  // namespace ost
