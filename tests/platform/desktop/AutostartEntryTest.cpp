/*
 * Tests the desktop-entry helpers against a temporary home. MakeExecValue and ParseExecValue are
 * checked as a pair, so every written Exec text must also parse back. Entries are then written,
 * rewritten, read and removed in the autostart folder. Foreign files planted beside ours check two
 * things: a rewrite changes only the Exec line of the first group, and reading skips an
 * unparseable entry and a file without the .desktop ending.
 */
#include "platform/desktop/AutostartEntry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/TempHome.h"

namespace ost {
namespace {

using TArgs = std::vector<std::string>;

TEST(AutostartEntryTest, ExecQuotingFollowsTheDesktopEntryRules) {
  const struct {
    TArgs Arguments;
    const char* Exec;  // as it stands in the file
  } cases[] = {
      {{"/usr/bin/ost", "-a"}, "/usr/bin/ost -a"},
      {{"/opt/my prog/ost", "-p/home/u/my list.qvs"}, R"("/opt/my prog/ost" "-p/home/u/my list.qvs")"},
      {{"/a/it's", R"(-t/b/"x".pwt)"}, R"("/a/it's" "-t/b/\\"x\\".pwt")"},
      // "$" and "`" and "\" carry a backslash inside quotes, which the value's escaping doubles.
      {{"/a/$HOME `x` \\y"}, R"("/a/\\$HOME \\`x\\` \\\\y")"},
      {{"/a/100%", "%u"}, "/a/100%% %%u"},
      {{""}, R"("")"},
  };
  // Each vector must give exactly the listed Exec text and that text must parse. A lone empty
  // argument is written as "" and must parse, but what it parses to is not compared. A literal
  // percent is doubled: "100%" and "%u" become "100%%" and "%%u", so neither is read as a field
  // code.
  for (const auto& c : cases) {
    EXPECT_EQ(MakeExecValue(c.Arguments), c.Exec);
    TArgs back;
    ASSERT_TRUE(ParseExecValue(c.Exec, back)) << c.Exec;
    if (c.Arguments != TArgs{""}) {
      EXPECT_EQ(back, c.Arguments) << c.Exec;
    }
  }
}

TEST(AutostartEntryTest, ReadsOtherProgramsEntries) {
  const struct {
    const char* Exec;
    bool Parses;
    TArgs Arguments;
  } cases[] = {
      {"env FOO=1 /usr/bin/x %U", true, {"env", "FOO=1", "/usr/bin/x"}},  // field codes stand for nothing
      {R"(/usr/bin/x --name="a b")", false, {}},                          // a quote inside a word
      {R"("/usr/bin/x)", false, {}},                                      // an open quote
      {R"("/usr/bin/\q")", false, {}},                                    // an unknown escape in quotes
      {R"(\s/usr/bin/x  -a)", true, {"/usr/bin/x", "-a"}},
  };
  // Rejected Exec texts yield false and their output vector is not checked. In the last case the
  // leading \s is an escaped blank, and the double blank before -a separates just two words.
  for (const auto& c : cases) {
    TArgs arguments;
    EXPECT_EQ(ParseExecValue(c.Exec, arguments), c.Parses) << c.Exec;
    if (c.Parses) {
      EXPECT_EQ(arguments, c.Arguments) << c.Exec;
    }
  }
  // A leading blank becomes \s, the backslash is doubled and the newline becomes \n: "
  // a\b<newline>" turns into \sa\\b\n.
  EXPECT_EQ(EscapeEntryValue(" a\\b\n"), "\\sa\\\\b\\n");
}

TEST(AutostartEntryTest, WritesRewritesOnlyExecAndRemoves) {
  test::TTempHome home;
  const std::string folder = home.ConfigHome() + "/autostart/";
  EXPECT_EQ(GetAutostartFolder(), folder);
  EXPECT_TRUE(ReadAutostartEntries().empty()) << "no folder yet";

  std::string error;
  ASSERT_TRUE(WriteAutostartEntry("Norvik Plenwick", "Norvik Plenwick", {"/opt/o st/ost", "-a"}, error)) << error;
  std::ifstream in(folder + "Norvik Plenwick.desktop");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nName=Norvik Plenwick\nExec=\"/opt/o st/ost\" -a\n");

  // This foreign entry has a spaced "Exec = " key and a second group with its own Exec. The
  // rewrite must normalise only the first group's line to "Exec=". It must keep Name=Other
  // although "ignored" is passed, and leave the action's Exec untouched.
  std::ofstream(folder + "other.desktop") << "[Desktop Entry]\nName=Other\n"
                                             "X-GNOME-Autostart-enabled=false\nExec = /usr/bin/other\n"
                                             "[Desktop Action New]\nExec=/usr/bin/other --new\n";
  std::ofstream(folder + "broken.desktop") << "[Desktop Entry]\nExec=\"open\n";
  std::ofstream(folder + "notes.txt") << "[Desktop Entry]\nExec=/usr/bin/notes\n";
  ASSERT_TRUE(WriteAutostartEntry("other", "ignored", {"/usr/bin/other", "-x"}, error)) << error;
  std::ifstream again(folder + "other.desktop");
  const std::string rewritten{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()};
  EXPECT_EQ(rewritten, "[Desktop Entry]\nName=Other\nX-GNOME-Autostart-enabled=false\nExec=/usr/bin/other -x\n"
                       "[Desktop Action New]\nExec=/usr/bin/other --new\n");

  const std::vector<TAutostartEntry> entries = ReadAutostartEntries();
  ASSERT_EQ(entries.size(), 2u) << "the broken entry and the text file are no entries";
  EXPECT_EQ(entries[0].Name, "Norvik Plenwick");
  EXPECT_EQ(entries[0].Exec, (TArgs{"/opt/o st/ost", "-a"}));
  EXPECT_EQ(entries[1].Name, "other");
  EXPECT_EQ(entries[1].Exec, (TArgs{"/usr/bin/other", "-x"}));

  EXPECT_TRUE(RemoveAutostartEntry("other"));
  EXPECT_FALSE(std::filesystem::exists(folder + "other.desktop"));
  // Removing an entry that is already gone still reports true.
  EXPECT_TRUE(RemoveAutostartEntry("other")) << "nothing left to delete";
  // A name containing "../" is refused, so nothing is written outside the folder.
  EXPECT_FALSE(WriteAutostartEntry("../escape", "x", {"/x"}, error));
}

}  // namespace
}  // namespace ost
