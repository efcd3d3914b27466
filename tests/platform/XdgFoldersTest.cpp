/*
 * Tests that the XDG folder lookups read their environment variables and fall back to defaults
 * under the home folder or /etc/xdg when a variable is unset, empty or relative. They also check
 * that trailing slashes are dropped and that colon lists skip relative and empty entries.
 * TTempHome supplies the home whose paths the first checks compare against.
 */
#include "platform/XdgFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/TempHome.h"

namespace ost {
namespace {

TEST(XdgFoldersTest, VariablesAndDefaults) {
  test::TTempHome home;
  EXPECT_EQ(GetXdgConfigHome(), home.ConfigHome());
  EXPECT_EQ(GetXdgConfigDirs(), std::vector<std::string>{home.SystemConfig()});
  EXPECT_EQ(GetTempFolder(), home.Temp());

  struct Case {
    const char* value;  // nullptr: unset
    std::string configHome;
    std::vector<std::string> configDirs;
    const char* why;
  } cases[] = {
      {nullptr, home.Home() + "/.config", {"/etc/xdg"}, "unset: the defaults"},
      {"", home.Home() + "/.config", {"/etc/xdg"}, "empty counts as unset"},
      {"relative/dir", home.Home() + "/.config", {"/etc/xdg"}, "relative paths are ignored"},
      {"/abs/dir/", "/abs/dir", {"/abs/dir"}, "trailing slash dropped"},
  };
  for (const Case& c : cases) {
    if (c.value) {
      setenv("XDG_CONFIG_HOME", c.value, 1);
      setenv("XDG_CONFIG_DIRS", c.value, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("XDG_CONFIG_DIRS");
    }
    EXPECT_EQ(GetXdgConfigHome(), c.configHome) << c.why;
    EXPECT_EQ(GetXdgConfigDirs(), c.configDirs) << c.why;
  }
  // Of the four entries only "/a/" and "/b" are absolute; "rel", the empty entry and "c" are
  // dropped, and "/a/" loses its trailing slash.
  setenv("XDG_DATA_DIRS", "rel:/a/:/b::c", 1);
  EXPECT_EQ(GetXdgDataDirs(), (std::vector<std::string>{"/a", "/b"}));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(GetXdgDataHome(), home.Home() + "/.local/share");
}

}  // namespace
}  // namespace ost
