#include "pages/RenderPageTemplateList.h"

#include <gtest/gtest.h>

#include "pages/RenderTestTools.h"

namespace ost {
namespace {

class RenderPageTemplateListTest : public test::TRenderServicesTest {};

TEST_F(RenderPageTemplateListTest, AddingNumbersTheItemsAndTheirPages) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Seite", 1);
  TOwned<TRenderPageTemplateList> list(New<TRenderPageTemplateList>());
  for (int i = 0; i < 3; ++i) {
    auto* item = New<TRenderPageTemplateListItem>();
    EXPECT_EQ(item->Index, -1);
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
  for (TPageElement* element : {static_cast<TPageElement*>(picture), static_cast<TPageElement*>(grid)}) {
    auto* elementItem = New<TCalendarRenderPageElementListItem>();
    elementItem->Element = element;
    elementItem->Date = EncodeCalendarDay(2026, 3, 15);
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
  EXPECT_FALSE(picture->RenderObject) << "the template's element gets nothing";
  // The copies find the project (its month names and event trees) as the template's elements do.
  EXPECT_EQ(FindOwningProject(copy.get()), project.get());
  EXPECT_EQ(gridCopy->GetProject(), project.get());
}

TEST_F(RenderPageTemplateListTest, AnItemFreesTheCopyItOwns) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project, "Seite", 1);
  auto* item = New<TRenderPageTemplateListItem>();
  item->SetOwnedTemplate(TOwned<TPageTemplate>(page->Clone()));
  EXPECT_TRUE(item->OwnsTemplate());
  EXPECT_NE(item->PageTemplate(), page);
  item->Free();  // the leak checker sees a copy that is not freed
}

}  // namespace
}  // namespace ost
