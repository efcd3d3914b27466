/*
 * Tests the autostart entries kept as .desktop files in the autostart folder under the config
 * home. Entries are written, found and removed by the program they launch, not by the arguments
 * they pass. The fixture makes the product information answer names_, so a new entry is named
 * "Norvik Plenwick.desktop" after the company and product. An existing entry that starts the same
 * program is rewritten in place instead of being duplicated. Entries that only mention the
 * program's path are left alone, and ShortPath resolves links and "..".
 */
#include "desktop/Autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/DesktopTestTools.h"
#include "platform/desktop/AutostartEntry.h"
#include "platform/desktop/ProductNames.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// The program's modules, their product information answering names_.
class AutostartTest : public test::TProgramModulesTest {
 protected:
  // The program file must really exist because entries are matched by resolved path, as the link
  // case shows. The space in "my apps" also exercises quoting.
  void SetUp() override {
    TProgramModulesTest::SetUp();
    ReplaceService<IApplicationInfo>(Make<test::TNamedProductInfo>(names_));
    program_ = home_.Root() + "/my apps/ost";
    fs::create_directories(home_.Root() + "/my apps");
    std::ofstream(program_) << "program";
    // Every part is quoted here, but the written Exec keeps quotes only where they are needed:
    // "-p/home/u/my list.qvs" stays quoted and -t/home/u/a.pwt loses its quotes.
    command_ = "\"" + program_ + "\" \"-p/home/u/my list.qvs\" \"-t/home/u/a.pwt\"";
  }
  std::string Folder() const { return home_.ConfigHome() + "/autostart/"; }
  std::string Read(const std::string& name) const {
    std::ifstream in(Folder() + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  TProductNames names_{"Norvik", "Plenwick", "Ostrevan", "Norvik/Ostrevan3/", {}};
  std::string program_;
  std::string command_;
};

TEST_F(AutostartTest, WrittenFoundAndRemoved) {
  EXPECT_FALSE(IsAutoRunSet(command_)) << "no autostart folder yet";
  WriteAutoRun(command_);
  EXPECT_TRUE(IsAutoRunSet(command_));
  EXPECT_EQ(Read("Norvik Plenwick.desktop"),
            "[Desktop Entry]\nType=Application\nName=Norvik Plenwick\nExec=\"" + program_ +
                "\" \"-p/home/u/my list.qvs\" -t/home/u/a.pwt\n");
  std::string name;
  // The switches differ from command_, but only the program path is compared.
  ASSERT_TRUE(FindAutoRunValue("\"" + program_ + "\" -a", name)) << "found by its program, whatever the switches";
  EXPECT_EQ(name, "Norvik Plenwick");

  RemoveAutoRun(command_);
  EXPECT_FALSE(IsAutoRunSet(command_));
  EXPECT_FALSE(fs::exists(Folder() + "Norvik Plenwick.desktop"));
}

// Only the Exec line of the older entry is replaced; its file name and Name=Alt stay, and no new
// entry appears.
TEST_F(AutostartTest, AnEntryOfAnEarlierVersionIsRewrittenUnderItsName) {
  fs::create_directories(Folder());
  std::ofstream(Folder() + "ostrevan-3.5.desktop") << "[Desktop Entry]\nType=Application\nName=Alt\n"
                                                      "Exec=\"" + program_ + "\" -pold.qvs\n";
  WriteAutoRun(command_);
  EXPECT_FALSE(fs::exists(Folder() + "Norvik Plenwick.desktop"));
  EXPECT_EQ(Read("ostrevan-3.5.desktop"), "[Desktop Entry]\nType=Application\nName=Alt\nExec=\"" + program_ +
                                              "\" \"-p/home/u/my list.qvs\" -t/home/u/a.pwt\n");
}

TEST_F(AutostartTest, OtherProgramsEntriesAreNeverTaken) {
  fs::create_directories(Folder());
  // Each holds this program's path, but as part of another program's path or as an argument.
  const std::string helper = "[Desktop Entry]\nExec=\"" + program_ + "-helper\"\n";
  const std::string wrapper = "[Desktop Entry]\nExec=/usr/bin/env \"" + program_ + "\"\n";
  const std::string upper = "[Desktop Entry]\nExec=\"" + home_.Root() + "/MY APPS/OST\"\n";
  std::ofstream(Folder() + "a-helper.desktop") << helper;
  std::ofstream(Folder() + "b-wrapper.desktop") << wrapper;
  std::ofstream(Folder() + "c-upper.desktop") << upper;
  EXPECT_FALSE(IsAutoRunSet(command_));
  WriteAutoRun(command_);
  RemoveAutoRun(command_);
  EXPECT_EQ(Read("a-helper.desktop"), helper);
  EXPECT_EQ(Read("b-wrapper.desktop"), wrapper);
  EXPECT_EQ(Read("c-upper.desktop"), upper);
  EXPECT_FALSE(fs::exists(Folder() + "Norvik Plenwick.desktop"));

  // A link to the program names the same file.
  fs::create_symlink(program_, home_.Root() + "/ost-link");
  std::ofstream(Folder() + "d-link.desktop") << "[Desktop Entry]\nExec=" + home_.Root() + "/ost-link -a\n";
  std::string name;
  ASSERT_TRUE(FindAutoRunValue(command_, name));
  // The name reported is the entry's file name without ".desktop".
  EXPECT_EQ(name, "d-link");
}

TEST_F(AutostartTest, ShortPathIsTheRealPath) {
  fs::create_symlink(home_.Root() + "/my apps", home_.Root() + "/apps");
  // The path through the link and ".." resolves to the canonical program path, while paths that do
  // not exist come back unchanged.
  EXPECT_EQ(ShortPath(home_.Root() + "/apps/../apps/ost"), fs::canonical(program_).string());
  EXPECT_EQ(ShortPath("/no/such/file"), "/no/such/file");
  EXPECT_EQ(ShortPath("plain"), "plain");
}

}  // namespace
}  // namespace ost
