// A calendar project of two plain pages ("Januar" in blue, "Februar" in green; no elements, so a
// rendered page is its background colour) over the program's modules, and dated page lists of it.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "desktop/DesktopTestTools.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/RenderPageTemplateList.h"

namespace ost::test {

inline constexpr TColor32 kJanuaryColor = 0xFF0000FF;
inline constexpr TColor32 kFebruaryColor = 0xFF00FF00;

class TPagesTest : public TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    project_ = MakeOwned<TPrintWizardPageTemplateProject>();
    TPrintWizardPageTemplate* january = project_->PrintPage(0);
    january->Properties()->Caption = "Januar";
    january->Settings().BackgroundColor = kJanuaryColor;
    auto* february = New<TPrintWizardPageTemplate>();
    project_->Pages().Add(february);
    february->SetID(project_->Pages().GetNextID());
    february->Properties()->Caption = "Februar";
    february->Settings().BackgroundColor = kFebruaryColor;
  }
  void TearDown() override {
    project_.reset();
    TProgramModulesTest::TearDown();
  }
  // Calendar page items of the named pages with their dates ("YYYY-MM-DD"), in order.
  TOwned<TRenderPageTemplateList> Pages(std::initializer_list<std::pair<const char*, const char*>> pages) {
    TOwned<TRenderPageTemplateList> list(New<TRenderPageTemplateList>());
    for (const auto& [caption, date] : pages) {
      auto* item = New<TCalendarRenderPageTemplateListItem>();
      item->SetPageTemplate(project_->Pages().FindByCaption(caption));
      EXPECT_TRUE(ParseIsoDate(date, item->Date)) << date;
      list->Add(item);
    }
    return list;
  }
  // The project's end date, a fixed day.
  void SetEndDate(const char* iso) {
    TCalendarDate& end = *project_->Settings().EndDate;
    end.ClearFunction();
    end.Value->Kind = kCalendarValueDate;
    EXPECT_TRUE(ParseIsoDate(iso, end.Value->Date)) << iso;
  }

  TOwned<TPrintWizardPageTemplateProject> project_;
};

}  // namespace ost::test
