/*
 * Tests the page template list and its pages, using a test element type: how IDs are given and
 * captions found, how settings and elements load from data shorter than what is written now,
 * cloning, scaled copies of part of a page, moving and copying element lists, and how save
 * failures are reported. Pages are made through AddPage into the fixture's own list.
 */
#include <gtest/gtest.h>

#include "pages/PageTemplate.h"
#include "pages/PagesTestTools.h"
#include "pages/PageTestElements.h"

namespace ost {
namespace {

using test::Bytes;
using test::TTestElement;

class PageTemplateTest : public test::TPagesServicesTest {
 protected:
  test::TRegisteredTestElements registered_;
  // The list is owned here and list binds to it, so list_ must stay declared first or the
  // reference would be taken before the pointer is set.
  TOwned<TPageTemplateList> list_{New<TPageTemplateList>()};
  TPageTemplateList& list = *list_;

  // An empty caption leaves the page to be named by the ID that the list gives it.
  TPageTemplate* AddPage(const std::string& caption = "") {
    auto* page = New<TPageTemplate>();
    page->Properties()->Caption = caption;
    list.Add(page);
    return page;
  }
  void TearDown() override {
    list.Clear();
    test::TPagesServicesTest::TearDown();
  }
};

TEST_F(PageTemplateTest, ListGivesNewIDsAndFindsByCaption) {
  EXPECT_EQ(AddPage()->GetID(), 1);
  EXPECT_EQ(AddPage()->GetID(), 2);
  // IDs are not reused: once ID 1 is deleted the next page gets 3, and FindByID(2) finds the one
  // left at index 0. Unnamed pages get their name from their ID, and FindByCaption ignores case
  // for both kinds of name.
  list.Delete(0);
  TPageTemplate* third = AddPage();
  EXPECT_EQ(third->GetID(), 3);
  EXPECT_EQ(GetPageTemplateCaption(*third), "Seite ID: 3");
  EXPECT_EQ(list.FindByCaption("SEITE id: 3"), third);
  TPageTemplate* named = AddPage("Januar");
  EXPECT_EQ(list.FindByCaption("januar"), named);
  EXPECT_EQ(list.FindByCaption("Februar"), nullptr);
  EXPECT_EQ(list.FindByID(2), list.Page(0));
  EXPECT_EQ(list.FindByID(7), nullptr);
}

TEST_F(PageTemplateTest, ShortStoredDataKeepsDefaults) {
  // Settings without the reserved byte; an element without its trailing ID.
  TPageTemplateProperties settings;
  // Stored in order: Height 297, a second int 210, a string, an int 4 and one byte that becomes
  // PagePosition 1; the reserved byte is missing.
  Bytes stored;
  test::PutInt(stored, 297);
  test::PutInt(stored, 210);
  test::PutString(stored, "x");
  test::PutInt(stored, 4);
  stored.push_back(1);
  // Preset to a value a load would not give, so any overwrite shows.
  settings.Reserved = 9;
  test::ReadBytes(test::SubChunk(stored), [&](IZirpStream& z) {
    EXPECT_TRUE(settings.LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_EQ(settings.Height, 297);
  EXPECT_EQ(settings.PagePosition, 1);
  EXPECT_EQ(settings.Reserved, 9) << "an absent reserved byte is not read";

  const TOwned<TTestElement> source(New<TTestElement>());
  source->Settings().Text = "t";
  Bytes element = test::WrittenBytes([&](IZirpStream& z) { source->SaveToZirpStream(static_cast<TZirpStream&>(z)); });
  // Drop the 16 ID bytes and correct the sub-chunk's length word.
  element.resize(element.size() - 16);
  element[0] = static_cast<std::uint8_t>(element.size());
  const TOwned<TTestElement> target(New<TTestElement>());
  // The ID drawn when the element was made; a load without ID bytes must still succeed and keep
  // it.
  const TGUID drawn = target->ID();
  test::ReadBytes(element, [&](IZirpStream& z) { EXPECT_TRUE(target->LoadFromZirpStream(static_cast<TZirpStream&>(z))); });
  EXPECT_EQ(target->Settings().Text, "t");
  EXPECT_EQ(target->ID(), drawn);
}

TEST_F(PageTemplateTest, ClonesCarryIDsAndAssignIgnoresOtherKinds) {
  const TOwned<TTestElement> element(New<TTestElement>());
  element->Settings().Text = "t";
  // A clone has its source's class, settings and ID; Assign from something that is not a page
  // element leaves it unchanged.
  const TOwned<TPageElement> copy(element->Clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ClassType(), TTestElement::StaticClass());
  EXPECT_EQ(static_cast<TTestElement*>(copy.get())->Settings().Text, "t");
  EXPECT_EQ(copy->ID(), element->ID());
  TPageTemplateProperties notAnElement;
  copy->Assign(&notAnElement);
  EXPECT_EQ(static_cast<TTestElement*>(copy.get())->Settings().Text, "t");
}

TEST_F(PageTemplateTest, ScaledCopyMakesTheRegionThePage) {
  TPageTemplate* page = AddPage("A4");
  page->SetSize(210, 297);
  test::AddTestElement(page->Elements(), "a", {0.1, 0.2, 0.3, 0.4});
  // Region (0,0)-(0.5,0.5) of a 210 by 297 page gives 105 by 148, and each bound is taken relative
  // to the region, so 0.1 becomes 0.2 and 0.4 becomes 0.8.
  const TOwned<TPageTemplate> copy(page->CreateScaledCopy({0, 0, 0.5, 0.5}));
  EXPECT_EQ(copy->GetWidth(), 105);
  EXPECT_EQ(copy->GetHeight(), 148) << "148.5 rounds to the even neighbour";
  ASSERT_EQ(copy->Elements().GetCount(), 1);
  const TDoubleRect b = static_cast<TTestElement*>(copy->Elements().Element(0))->GetBounds();
  EXPECT_DOUBLE_EQ(b.Left, 0.2);
  EXPECT_DOUBLE_EQ(b.Top, 0.4);
  EXPECT_DOUBLE_EQ(b.Right, 0.6);
  EXPECT_DOUBLE_EQ(b.Bottom, 0.8);
  EXPECT_EQ(copy->Properties()->Caption, "A4");
  // An empty region leaves the elements' bounds finite.
  const TOwned<TPageTemplate> empty(page->CreateScaledCopy({0.5, 0.5, 0.5, 0.5}));
  // With a region of zero size the bounds come back as in the source.
  EXPECT_EQ(static_cast<TTestElement*>(empty->Elements().Element(0))->GetBounds(), (TDoubleRect{0.1, 0.2, 0.3, 0.4}));
}

TEST_F(PageTemplateTest, InsertListMovesWithinTheListAndCopiesFromOthers) {
  TPageTemplate* page = AddPage();
  TPageElementList& elements = page->Elements();
  for (const char* t : {"a", "b", "c", "d"}) test::AddTestElement(elements, t);
  const auto texts = [](TPageElementList& l) {
    std::string s;
    for (int i = 0; i < l.GetCount(); ++i) s += static_cast<TTestElement*>(l.Element(i))->Settings().Text;
    return s;
  };
  // Moving the whole list to position 3 keeps the order: every moved element before 3 lowers it.
  EXPECT_TRUE(elements.InsertList(elements, 3, false));
  EXPECT_EQ(texts(elements), "abcd");
  TPageTemplate* other = AddPage();
  test::AddTestElement(other->Elements(), "x");
  test::AddTestElement(other->Elements(), "y");
  // The third argument chooses copying: x and y are copied in at index 1, right after a.
  EXPECT_TRUE(elements.InsertList(other->Elements(), 1, true));
  EXPECT_EQ(texts(elements), "axybcd");
  EXPECT_EQ(texts(other->Elements()), "xy") << "copies leave the source alone";
  // Index -1 appends, and a move empties the source and gives the moved y, now at index 7, its new
  // list as owner.
  EXPECT_TRUE(elements.InsertList(other->Elements(), -1, false));
  EXPECT_EQ(texts(elements), "axybcdxy");
  EXPECT_EQ(other->Elements().GetCount(), 0);
  EXPECT_EQ(elements.Element(7)->GetOwner().get(), static_cast<IInterface*>(elements.GetSelf()->ObjectInterface()))
      << "moved elements belong to their new list";
}

TEST_F(PageTemplateTest, SavingReportsFailedPagesAndElements) {
  TPageTemplate* page = AddPage("a");
  auto* element = test::AddTestElement(page->Elements(), "e");
  AddPage("b");
  const auto save = [&] {
    bool ok = false;
    test::WrittenBytes([&](IZirpStream& z) { ok = list.SaveItems(static_cast<TZirpStream&>(z)); });
    return ok;
  };
  EXPECT_TRUE(save());
  // One failing element on the first page makes SaveItems report failure for the whole list.
  element->FailSave = true;
  EXPECT_FALSE(save());
}

}  // namespace
}  // namespace ost
