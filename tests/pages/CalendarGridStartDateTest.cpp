// A calendar grid with its default range on a page of a project: the start is the element's date,
// the end the month end of "calendarelementstartdate", so the grid shows the month of its page and
// the next page starts on the first of the following month; without a grid in the context the
// variable is empty.
#include "pages/CalendarGridStartDate.h"

#include <gtest/gtest.h>

#include "framework/InterfaceFactoryInt.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarVariables.h"
#include "pages/PageTemplateTools.h"
#include "pages/PrintPageElementCalendarGrid.h"
#include "pages/RenderTestTools.h"

namespace ost {
namespace {

class CalendarGridStartDateTest : public test::TRenderServicesTest {
 protected:
  void SetUp() override {
    TRenderServicesTest::SetUp();
    project_ = MakeOwned<TPrintWizardPageTemplateProject>();
    page_ = test::AddPrintPage(*project_, "", 1);
  }
  void TearDown() override {
    project_.reset();
    TRenderServicesTest::TearDown();
  }
  TOwned<TPrintWizardPageTemplateProject> project_;
  TPrintWizardPageTemplate* page_ = nullptr;
};

TEST_F(CalendarGridStartDateTest, DefaultRangeIsTheMonthOfThePage) {
  auto* grid = New<TPrintPageElementCalendarGrid>();
  page_->Elements().Add(grid);
  struct TCase {
    TDateTime date;
    const char* start;
    const char* end;
    const char* next;
  };
  const TCase cases[] = {
      {EncodeCalendarDay(2026, 5, 1), "2026-05-01", "2026-05-31", "2026-06-01"},
      {EncodeCalendarDay(2026, 5, 13), "2026-05-13", "2026-05-31", "2026-06-01"},
      {EncodeCalendarDay(2024, 2, 1), "2024-02-01", "2024-02-29", "2024-03-01"},
      {EncodeCalendarDay(2026, 12, 1), "2026-12-01", "2026-12-31", "2027-01-01"},
  };
  for (const TCase& c : cases) {
    grid->SetCalendarDate(c.date);
    EXPECT_EQ(FormatIsoDate(grid->GetStartDate()), c.start);
    EXPECT_EQ(FormatIsoDate(grid->GetEndDate()), c.end);
    TDateTime next = 0;
    grid->GetNextDate(next);
    EXPECT_EQ(FormatIsoDate(next), c.next);
  }
  // The variable itself, with and without a grid in the context.
  const Ref<IInterfaceList> context = Make<TInterfaceList>();
  std::string text;
  ReplaceGlobalVariables("[%kalenderelementstartdatum%]", context, text);
  EXPECT_EQ(text, "[]");
  context->Add(grid->ObjectInterface());
  ReplaceGlobalVariables("[%CalendarElementStartDate%]", context, text);
  EXPECT_EQ(text, "[2026-12-01]");
}

}  // namespace
}  // namespace ost
