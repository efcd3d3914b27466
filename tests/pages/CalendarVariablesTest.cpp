/*
 * Tests how ReplaceGlobalVariables expands calendar and project placeholders, and when the
 * date-passed structure event fires. The fixture builds a project with one print page on top of
 * the render services. Expand gathers the given interfaces into a context list and returns the
 * text with its placeholders replaced. Each test first sets the page date, an element's date,
 * project settings or a chapter tree, then compares the expanded text. The last two tests drive
 * TStructureEventDatePassed, once directly through a stub renderer and once through a full
 * calendar render of the project.
 */
#include "pages/CalendarVariables.h"

#include <gtest/gtest.h>

#include "framework/DisplayText.h"
#include "framework/InterfaceFactoryInt.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/PageTemplateTools.h"
#include "pages/RenderTestTools.h"
#include "pages/VirtualProjectRenderer.h"
#include "slideshow/SlideShowObjectInt.h"

namespace ost {
namespace {

// The program's variable list with the project and calendar variables, as start-up leaves it.
class VariablesTest : public test::TRenderServicesTest {
 protected:
  // The base set-up runs before the project is built, and the project's first print page is kept
  // in page_ for the tests.
  void SetUp() override {
    TRenderServicesTest::SetUp();
    project_ = MakeOwned<TPrintWizardPageTemplateProject>();
    page_ = test::AddPrintPage(*project_, "", 1);
  }
  // The project is released before the base tear-down, the reverse of the set-up order.
  void TearDown() override {
    project_.reset();
    TRenderServicesTest::TearDown();
  }
  // Builds a fresh context list from the items in the order given and returns the substituted
  // text; nothing is kept between calls.
  static std::string Expand(const std::string& text, std::initializer_list<Ref<IInterface>> items) {
    const Ref<IInterfaceList> context = Make<TInterfaceList>();
    for (const Ref<IInterface>& item : items) context->Add(item);
    std::string result;
    ReplaceGlobalVariables(text, context, result);
    return result;
  }
  // Casts to the page template interface before wrapping, so the context holds that interface and
  // not the concrete class.
  Ref<IInterface> Page() { return Ref<IInterface>(static_cast<IPrintWizardPageTemplate*>(page_)); }
  Ref<IInterface> Project() { return Ref<IInterface>(static_cast<IPrintWizardProject*>(project_.get())); }
  // project_ owns the project; page_ points into it and is valid only until TearDown resets
  // project_.
  TOwned<TPrintWizardPageTemplateProject> project_;
  TPrintWizardPageTemplate* page_ = nullptr;
};

// Example: 2027-01-01 falls on a Friday, so it lies in the last ISO week of 2026, and 2026 has 53
// weeks because it starts on a Thursday. On 2024-03-05, %monat% gives the month without a leading
// zero and %tageimjahr% gives 366 for the leap year.
TEST_F(VariablesTest, DateVariablesOfThePageDate) {
  struct Case {
    int y, m, d;
    const char* text;
    const char* expected;
  } const cases[] = {
      {2024, 12, 31, "%kalendertag%", "366"},  // day of the year, not of the month
      {2025, 12, 31, "%calendarday%", "365"},
      {2009, 6, 15, "%kalenderjahrkurz%", "09"},
      {2026, 6, 15, "%calendaryearshort%/%kalenderjahr%", "26/2026"},
      {2009, 3, 1, "%wochenimjahr%", "53"},  // 1 January 2009 is a Thursday
      {2010, 3, 1, "%wochenimjahr%", "52"},
      {2026, 11, 1, "%weeksinyear%", "53"},  // 1 January 2026 is a Thursday
      {2020, 5, 1, "%wochenimjahr%", "53"},  // a leap year starting on a Wednesday
      {2026, 1, 1, "%KalenderWoche%", "1"},  // names in any letter case
      {2027, 1, 1, "%kalenderwoche%", "53"},  // still the last ISO week of 2026
      {2024, 3, 5, "%monat%.%tageimjahr%", "3.366"},
      {2010, 3, 1, "%kalenderdatum%", "2010-03-01"},
  };
  for (const Case& c : cases) {
    page_->CalendarDate = EncodeCalendarDay(c.y, c.m, c.d);
    // Only the page date changes between cases; the message names the placeholder and the date
    // that failed.
    EXPECT_EQ(Expand(c.text, {Page()}), c.expected) << c.text << " on " << FormatIsoDate(page_->CalendarDate);
  }
}

// With the element first in the context, %kalenderdatum% takes the element's 15 March, while the
// _seite and _page forms still read the page's 1 March.
TEST_F(VariablesTest, PageFormsTakeThePageDateOverTheElementsOwn) {
  page_->CalendarDate = EncodeCalendarDay(2010, 3, 1);
  auto* element = test::AddElementOf<test::TTestPictureElement>(*page_);
  element->SetCalendarDate(EncodeCalendarDay(2010, 3, 15));
  const Ref<IInterface> item = element->ObjectInterface();
  EXPECT_EQ(Expand("%kalenderdatum%", {item, Page()}), "2010-03-15");
  EXPECT_EQ(Expand("%kalenderdatum_seite%|%calendardate_page%", {item, Page()}), "2010-03-01|2010-03-01");
}

TEST_F(VariablesTest, NamesComeFromTheProjectOnly) {
  page_->CalendarDate = EncodeCalendarDay(2010, 3, 1);
  // Without the project the month name expands to nothing, which leaves the brackets empty.
  EXPECT_EQ(Expand("[%monatsname%]", {Page()}), "[]") << "no project in the context";
  EXPECT_EQ(Expand("%monatsname% %monatsnamekurz% %montag% %sundayshort%", {Page(), Project()}), "März Mär Montag So");
  // An entry "march=March" in the project's language names replaces the default German month name.
  project_->Settings().LanguageNames->Names.Add("march=March");
  EXPECT_EQ(Expand("%monthname%", {Page(), Project()}), "March");
}

// Page count 3 is the fixture's page plus the two added here; %seitennr% reads PageNumber, and the
// user variable Ort matches in any letter case.
TEST_F(VariablesTest, ProjectVariables) {
  project_->Settings().Author = "Anna";
  project_->Settings().StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
  project_->Settings().EndDate->Value->Date = EncodeCalendarDay(2026, 12, 31);
  TPageTemplateVariable* user = project_->Settings().Variables->Variables->AddNew(TPageTemplateStringVariable::StaticClass());
  user->Name = "Ort";
  user->SetContent("Berlin");
  test::AddPrintPage(*project_, "zwei", 2);
  test::AddPrintPage(*project_, "drei", 3);
  page_->PageNumber = 5;
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"%pagecount%", "3"},  // the count of pages, not the current index 0
      {"[%vorlagentitel%]", "[]"},
      {"%templateauthor%", "Anna"},
      {"%seitennr%", "5"},
      {"%ORT%/%ort%", "Berlin/Berlin"},
      {"%kalenderstartdatum% - %calendarenddate%", "2026-01-01 - 2026-12-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text, {Page(), Project()}), c.expected) << c.text;
}

// The outermost chapter with a non-empty name wins: once "Urlaub" loses its name, the inner "Tag
// 1" is used.
TEST_F(VariablesTest, ChapterNameIsTheOutermostNamedChapter) {
  const Ref<ITree> tree = Make<TInterfacedTree>();
  const Ref<ITreeItem> outer = test::AddChapter(tree->GetItems(), "Urlaub");
  const Ref<ITreeItem> inner = test::AddChapter(outer->GetChildren(), "Tag 1");
  const Ref<ITreeItem> picture = test::AddPictureObject(inner->GetChildren(), "a.jpg");
  EXPECT_EQ(Expand("%kapitelname%", {Ref<IInterface>(picture.get())}), "Urlaub");
  static_cast<test::TTestChapter*>(outer->GetSelf())->Name.clear();
  EXPECT_EQ(Expand("%chaptername%", {Ref<IInterface>(picture.get())}), "Tag 1");
}

// ---- the date-passed condition

class TStubCalendarRenderer : public Implements<TInterfacedObject, ICalendarProjectRenderer> {
  OST_CLASS(TStubCalendarRenderer, TInterfacedObject)

 public:
  // Answers whatever Date the test last set and offers no project object.
  TDateTime GetCurrentDate() override { return Date; }
  TObject* GetProjectObject() override { return nullptr; }
  TDateTime Date = 0;
};

// The event fires only when the renderer's date lies strictly after the event date; the event's
// own day (31 December) does not fire, and valid comes back as 1 in every case.
TEST_F(VariablesTest, DatePassedFiresOnlyAfterItsDay) {
  TOwned<TStructureEventDatePassed> event = MakeOwned<TStructureEventDatePassed>();
  event->Settings().EventDate->Value->Date = EncodeCalendarDay(2010, 12, 31);
  const Ref<TStubCalendarRenderer> renderer = Make<TStubCalendarRenderer>();
  struct Case {
    int y, m, d;
    bool fires;
  } const cases[] = {{2010, 12, 1, false}, {2010, 12, 31, false}, {2011, 1, 1, true}};
  for (const Case& c : cases) {
    renderer->Date = EncodeCalendarDay(c.y, c.m, c.d);
    std::uint8_t valid = 0;
    EXPECT_EQ(event->IsTriggered(nullptr, nullptr, valid, false, nullptr, Ref<IInterface>(static_cast<ICalendarProjectRenderer*>(renderer.get()))), c.fires)
        << FormatIsoDate(renderer->Date);
    EXPECT_EQ(valid, 1);
  }
  // Given as the renderer's own date, the event date never lies before it.
  event->Settings().EventDate->Value->Kind = kCalendarValueDateVariable;
  // The event date now comes from %kalenderdatum%, which expands to the renderer's own date, so
  // the day can never have passed.
  event->Settings().EventDate->Value->DateVariable = "%kalenderdatum%";
  std::uint8_t valid = 0;
  EXPECT_FALSE(event->IsTriggered(nullptr, nullptr, valid, false, nullptr, Ref<IInterface>(static_cast<ICalendarProjectRenderer*>(renderer.get()))));
}

// The project starts on 1 January, and the loop repeats page 2 until the event dated 30 June has
// passed. That yields six month pages, and the sixth (index 5) is dated 1 June.
TEST_F(VariablesTest, DatePassedLoopEndsAtTheFirstPageAfterItsDate) {
  TPrintWizardPageTemplate* month = test::AddPrintPage(*project_, "Monat", 2);
  test::AddElementOf<test::TTestPictureElement>(*month);
  test::AddElementOf<test::TTestMonthGridElement>(*month);
  project_->Settings().StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
  TOwned<TStructureEventDatePassed> passed = MakeOwned<TStructureEventDatePassed>();
  passed->Settings().EventDate->Value->Date = EncodeCalendarDay(2026, 6, 30);
  test::AddPageNode(test::Children(test::AddLoopNode(project_->Structure().GetItems(), std::move(passed))), 2);
  Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
  renderer->SetProject(project_.get());
  // Three pictures are supplied for the picture element of each rendered page.
  renderer->ObjectTree = test::MakePictureList(3);
  TOwned<TRenderPageTemplateList> list = renderer->Execute();
  ASSERT_EQ(list->GetCount(), 6) << "January to June; the loop ends on reaching 1 July";
  EXPECT_EQ(dynamic_cast<TCalendarRenderPageTemplateListItem*>(list->Item(5))->Date, EncodeCalendarDay(2026, 6, 1));
}

}  // namespace
}  // namespace ost
