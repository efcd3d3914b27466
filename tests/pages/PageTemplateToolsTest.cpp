/*
 * Checks the tools that expand %name% placeholders from a variable list, directly or through the
 * program-wide list service, along with building interface lists, choosing a resampler and finding
 * a template's files. The file tests use a temporary home with a project folder, an extra folder,
 * the user's and the system's presets and a file outside all of them. They check which copy wins
 * when a name exists in several places and which names are refused.
 */
#include "pages/PageTemplateTools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/ExternalPluginManager.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/VariableImp.h"
#include "pages/PageSetFixture.h"
#include "support/TempHome.h"

namespace ost {
namespace {

// A variable with fixed names and a fixed value; without a value it cannot give one.
class TFixedVariable : public TVariable {
  OST_CLASS(TFixedVariable, TVariable)

 public:
  TFixedVariable(std::vector<std::string> names, std::string value, bool hasValue = true)
      : names_(std::move(names)), value_(std::move(value)), hasValue_(hasValue) {}
  // Each stored name is offered, so one variable answers to several names, as Monat and Month do;
  // the context list is not looked at.
  Ref<IStringList> GetNames(const Ref<IInterfaceList>&) override {
    Ref<IStringList> list(Make<TInterfacedStringList>());
    for (const std::string& name : names_) list->Add(name);
    return list;
  }
  // The requested name is not looked at; a variable made with hasValue false reports failure and
  // an empty value.
  bool TryGetValue(const std::string&, const Ref<IInterfaceList>&, std::string& value) override {
    value = hasValue_ ? value_ : "";
    return hasValue_;
  }

 private:
  std::vector<std::string> names_;
  std::string value_;
  bool hasValue_;
};

// Covers a value holding a percent, two names for one variable, a self-reference, a nested
// placeholder, a mutually referring pair, a non-ASCII name and a variable without a value.
Ref<IVariableList> SampleVariables() {
  Ref<IVariableList> list = Make<TVariableList>();
  list->Add(Make<TFixedVariable>(std::vector<std::string>{"Pct"}, "50%"));
  list->Add(Make<TFixedVariable>(std::vector<std::string>{"Monat", "Month"}, "Mai"));
  list->Add(Make<TFixedVariable>(std::vector<std::string>{"Self"}, "x%Self%y"));
  list->Add(Make<TFixedVariable>(std::vector<std::string>{"Outer"}, "<%Month%>"));
  list->Add(Make<TFixedVariable>(std::vector<std::string>{"Ping"}, "p%Pong%"));
  list->Add(Make<TFixedVariable>(std::vector<std::string>{"Pong"}, "q%Ping%"));
  list->Add(Make<TFixedVariable>(std::vector<std::string>{"Größe"}, "XL"));
  list->Add(Make<TFixedVariable>(std::vector<std::string>{"Leer"}, "", false));
  return list;
}

struct TReplaceCase {
  const char* what;
  const char* text;
  bool recursive;
  const char* expected;
};

// Traces: in %Pct%Month% the scan goes on after %Pct%'s closing percent, so Month% stays as
// written. Recursive %Self% expands its x%Self%y once more, giving xx%Self%yy. %Ping% gives
// p%Pong%, then q%Ping%, then p%Pong%, which is left unexpanded. GRÖSSE spelled with SS finds no
// match.
const TReplaceCase kReplaceCases[] = {
    {"%% is one literal percent", "100%%", false, "100%"},
    {"%% around a name makes no placeholder", "%%Month%%", false, "%Month%"},
    {"names match without regard to case", "%Month% %MONTH% %monat%", false, "Mai Mai Mai"},
    {"case folding beyond ASCII", "%GRÖSSE% %größe%", false, "%GRÖSSE% XL"},
    {"an unknown name stays, the rest is expanded", "%Nobody% im %Month%", false, "%Nobody% im Mai"},
    {"a variable without a value stays", "%Leer%-%Month%", false, "%Leer%-Mai"},
    {"a lone percent stays literal", "50% von %Month%", false, "50% von Mai"},
    {"a value's percent never joins the text after it", "%Pct%Month%", false, "50%Month%"},
    {"without recursion a value is taken as it is", "%Outer%", false, "<%Month%>"},
    {"with recursion a value's placeholders are expanded", "%Outer%", true, "<Mai>"},
    {"a self-referring variable expands once and stops", "%Self%", true, "xx%Self%yy"},
    {"two variables referring to each other stop", "%Ping%", true, "pqp%Pong%"},
    {"an empty text", "", true, ""},
};

TEST(ReplaceVariablesTest, ExpandsPlaceholders) {
  const Ref<IVariableList> variables = SampleVariables();
  for (const TReplaceCase& c : kReplaceCases) {
    // Preset so that a result that is never overwritten fails visibly.
    std::string result = "stale";
    ReplaceVariables(variables, c.text, nullptr, c.recursive, result);
    EXPECT_EQ(result, c.expected) << c.what;
  }
}

TEST(ReplaceVariablesTest, WithoutListTheTextStaysAsItIs) {
  std::string result;
  // Without a list not even %% becomes a single percent.
  ReplaceVariables(nullptr, "100%% %Month%", nullptr, true, result);
  EXPECT_EQ(result, "100%% %Month%");
}

class GlobalVariablesTest : public test::TPagesServicesTest {};

TEST_F(GlobalVariablesTest, TheProgramWideListExpandsAndWithoutOneNothingIsGiven) {
  std::string result = "stale";
  // With the list installed, %Outer% expands through %Month% and %% becomes one percent. Once the
  // list is removed, the same call empties result rather than keeping the earlier text.
  ReplaceService<IVariableList>(SampleVariables());
  ReplaceGlobalVariables("%Outer% 100%%", nullptr, result);
  EXPECT_EQ(result, "<Mai> 100%") << "the program-wide list expands recursively";
  RemoveService<IVariableList>();
  ReplaceGlobalVariables("%Month%", nullptr, result);
  EXPECT_EQ(result, "") << "no list registered";
}

TEST(CreateInterfaceListTest, KeepsTheAssignedItemsInOrder) {
  Ref<IInterface> a = Make<TInterfaceList>(), b = Make<TInterfaceList>();
  Ref<IInterfaceList> list;
  // Null entries are dropped: four given items make a list of a and b in their order.
  CreateInterfaceList({a, nullptr, b, nullptr}, list);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_TRUE(SameObject(list->Get(0), a));
  EXPECT_TRUE(SameObject(list->Get(1), b));
}

// Only the sizes count: equal sizes at other positions and an enlargement give 6, a source one
// pixel larger either way gives 5, and draft gives 0 even then.
TEST(ChooseResamplerTest, PicksByScaleAndDraft) {
  struct {
    const char* what;
    TRect source, dest;
    bool draft;
    int expected;
  } const cases[] = {
      {"equal sizes", {0, 0, 100, 50}, {10, 10, 110, 60}, false, 6},
      {"one pixel wider source", {0, 0, 101, 50}, {0, 0, 100, 50}, false, 5},
      {"one pixel taller source", {0, 0, 100, 51}, {0, 0, 100, 50}, false, 5},
      {"enlarged", {0, 0, 10, 10}, {0, 0, 100, 100}, false, 6},
      {"draft always nearest", {0, 0, 101, 50}, {0, 0, 100, 50}, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseResampler(c.source, c.dest, c.draft), c.expected) << c.what;
}

// A project folder, the user's and the system's presets, and files outside all of them.
class ResolveTemplateFileNameTest : public testing::Test {
 protected:
  // pic.jpg lies beside the project and in the user's presets, and both.png lies in two system
  // folders, so the search order decides which copy wins. secret.txt lies outside every searched
  // folder.
  void SetUp() override {
    project_ = home_.Root() + "/proj/";
    extra_ = home_.Root() + "/extra/";
    std::string userData;
    GetUserDataDir(false, userData);
    user_ = userData + "Presets/";
    system_ = home_.SystemData() + "/" + kUserDataSubFolder + "Presets/Ostrevan/";
    Touch(project_ + "calendar.pwt");
    Touch(project_ + "pic.jpg");
    Touch(project_ + "sub/inner.jpg");
    Touch(extra_ + "only-extra.png");
    Touch(user_ + "pic.jpg");
    Touch(user_ + "user.png");
    Touch(user_ + "Effects/fx.bfx");
    Touch(system_ + "Images/Border/border.png");
    Touch(system_ + "Images/Effects/both.png");
    Touch(system_ + "Effects/both.png");
    Touch(home_.Root() + "/secret.txt");
  }
  static void Touch(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    std::ofstream(name) << "x";
  }
  // The project file's folder is searched first, then the extra folder.
  std::string Resolve(const std::string& name) {
    std::string result = "stale";
    ResolveTemplateFileName(name, project_ + "calendar.pwt", extra_, result);
    return result;
  }

  test::TTempHome home_;
  std::string project_, extra_, user_, system_;
};

// Foreign absolute names are cut to their bare name and searched again. A local absolute name
// gives nothing even inside the project: its bare name inner.jpg lies in no searched folder
// itself. Backslashes count as delimiters.
TEST_F(ResolveTemplateFileNameTest, FindsFilesInTheSearchOrder) {
  struct {
    const char* what;
    std::string name, expected;
  } const cases[] = {
      {"a package entry is returned unchanged", "|Presets/pic.jpg", "|Presets/pic.jpg"},
      {"next to the project before the presets", "pic.jpg", project_ + "pic.jpg"},
      {"a sub-folder of the project folder", "sub/inner.jpg", project_ + "sub/inner.jpg"},
      {"a Windows sub-folder name", "sub\\inner.jpg", project_ + "sub/inner.jpg"},
      {"the extra folder", "only-extra.png", extra_ + "only-extra.png"},
      {"the system's presets images", "border.png", system_ + "Images/Border/border.png"},
      {"the images folder before the effects folder", "both.png", system_ + "Images/Effects/both.png"},
      {"the user's presets", "user.png", user_ + "user.png"},
      {"the user's effects", "fx.bfx", user_ + "Effects/fx.bfx"},
      {"a foreign machine's absolute name by its bare name", "C:\\Users\\Anna\\Bilder\\pic.jpg", project_ + "pic.jpg"},
      {"a foreign network name by its bare name", "\\\\server\\share\\user.png", user_ + "user.png"},
      {"a local absolute name by its bare name", project_ + "sub/inner.jpg", ""},
      {"a local absolute name outside every folder", home_.Root() + "/secret.txt", ""},
      {"no climbing out of the project folder", "../secret.txt", ""},
      {"no climbing out with Windows delimiters", "sub\\..\\..\\secret.txt", ""},
      {"a missing file", "missing.jpg", ""},
      {"an empty name", "", ""},
      {"a folder is not a file", "sub", ""},
      {"a name of only ..", "..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.name), c.expected) << c.what;
}

// A climbing name still finds its bare name pic.jpg beside the project. Without a project file or
// extra folder, the user's presets are still reached.
TEST_F(ResolveTemplateFileNameTest, ClimbingNamesStillFindTheirBareNameInside) {
  EXPECT_EQ(Resolve("../elsewhere/pic.jpg"), project_ + "pic.jpg");
  std::string result;
  ResolveTemplateFileName("user.png", "", result);
  EXPECT_EQ(result, user_ + "user.png") << "without a project folder the presets are searched";
}

TEST_F(ResolveTemplateFileNameTest, SearchFoldersListOnlyExistingProductFolders) {
  // The order is the project folder, three system image folders, the system presets, the user's
  // presets, and then the system's and the user's effects. The empty extra folder adds no entry.
  const std::vector<std::string> folders = GetTemplateSearchFolders(project_ + "calendar.pwt", "");
  const std::vector<std::string> expected = {
      project_,
      system_ + "Images/Effects/",
      system_ + "Images/Border/",
      system_ + "Images/Background/",
      system_,
      user_,
      system_ + "Effects/",
      user_ + "Effects/",
  };
  EXPECT_EQ(folders, expected);
}

}  // namespace
}  // namespace ost
