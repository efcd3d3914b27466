// pwttool dump lists a project's user variables one line each, whatever their texts hold: a text
// variable's line breaks, quotes and backslashes are escaped, so the listing's lines are the
// variables and each quoted text reads back as it is stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pages/CalendarEventTools.h"
#include "pages/PageSetFixture.h"
#include "pages/PageTemplateVariables.h"
#include "pages/PrintWizardPageTemplate.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

class PwtToolVariablesDumpTest : public test::TPagesServicesTest {
 protected:
  test::TTempHome home;
};

TEST_F(PwtToolVariablesDumpTest, EveryVariableKeepsToItsLine) {
  const fs::path dir = home.Temp();
  {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    TPageTemplateVariableList& list = *project->Settings().Variables->Variables;
    auto* note = static_cast<TPageTemplateTextVariable*>(list.AddNew(TPageTemplateTextVariable::StaticClass()));
    note->Name = "Notiz";
    note->Lines.SetText("Zeile 1\r\nZeile 2\r\n");
    auto* said = static_cast<TPageTemplateStringVariable*>(list.AddNew(TPageTemplateStringVariable::StaticClass()));
    said->Name = "Gruß";
    said->Caption = "Er sagt \"hallo\"";
    said->Content = "C:\\Bilder\\ \"x\"\ty";
    auto* day = static_cast<TPageTemplateCalendarDateVariable*>(list.AddNew(TPageTemplateCalendarDateVariable::StaticClass()));
    day->Name = "Tag";
    day->CalendarDate->Value->Kind = kCalendarValueDateVariable;
    day->CalendarDate->Value->DateVariable = "%Datum%\r\n";
    ASSERT_TRUE(project->SaveToFileDefault((dir / "k.pwt").string()));
  }
  const test::TToolRun run = test::RunTool(dir, std::string(OST_PWTTOOL) + " dump k.pwt");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::size_t at = run.Out.find("variables\n");
  ASSERT_NE(at, std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.substr(at),
            "variables\n"
            "  TPageTemplateTextVariable \"Notiz\" \"\" \"Zeile 1\\x0D\\x0AZeile 2\\x0D\\x0A\"\n"
            "  TPageTemplateStringVariable \"Gruß\" \"Er sagt \\\"hallo\\\"\" \"C:\\\\Bilder\\\\ \\\"x\\\"\\x09y\"\n"
            "  TPageTemplateCalendarDateVariable \"Tag\" \"\" kind 5 \"%Datum%\\x0D\\x0A\" function -\n");
}

}  // namespace
}  // namespace ost
