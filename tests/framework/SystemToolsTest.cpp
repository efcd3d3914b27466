/*
 * Tests the system tools that answer folders, registry values and the locale: folders come from
 * the XDG variables and the home folder, registry reads fall back to the caller's default, and
 * IsUSLocale reads LC_ALL and LANG. TTempHome gives each test a home folder of its own.
 */
#include "framework/SystemTools.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/TempHome.h"

namespace ost {
namespace {

TEST(SystemToolsTest, SpecialFoldersAreTheXdgFolders) {
  test::TTempHome home;
  EXPECT_EQ(GetTempDirectory(), home.Temp() + "/");
  EXPECT_EQ(GetAppDataDirectory(), home.DataHome() + "/");
  EXPECT_EQ(GetAppDataDir(), home.DataHome() + "/");
  // The first entry of XDG_DATA_DIRS serves as the common files folder and the second as the
  // Windows folder, each with a trailing "/".
  setenv("XDG_DATA_DIRS", "/opt/local/share:/usr/share", 1);
  EXPECT_EQ(GetCommonFilesDir(), "/opt/local/share/");
  EXPECT_EQ(GetWindowsFolder(), "/usr/share/");
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  // Without HOME the account's home folder is used; never a relative or empty folder with a "/".
  const std::string appData = GetAppDataDir();
  EXPECT_TRUE(appData.empty() || appData[0] == '/') << appData;
}

TEST(SystemToolsTest, RegistryReadsFallBackToTheDefault) {
  test::TTempHome home;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Norvik\\Ostrevan\\3.x", true));
    reg.WriteInteger("Skinning", 0);
    reg.WriteInteger("Big", -1);
    // Six bytes with a NUL after "8"; reading it back gives only "8".
    reg.WriteString("Text", std::string("8\0rest", 6));
    reg.WriteExpandString("Expand", "%HOME%");
  }
  const char* key = "\\Software\\Norvik\\Ostrevan\\3.x\\";
  EXPECT_FALSE(ReadRegistryBool(HKEY_CURRENT_USER, key, "Skinning", true));
  EXPECT_TRUE(ReadRegistryBool(HKEY_CURRENT_USER, key, "Missing", true));
  // A string value is not a DWORD, so the default comes back.
  EXPECT_TRUE(ReadRegistryBool(HKEY_CURRENT_USER, key, "Text", true));  // another type
  // -1 written as an integer reads back as 0xFFFFFFFF.
  EXPECT_EQ(ReadRegistryDWord(HKEY_CURRENT_USER, key, "Big", 7), 0xFFFFFFFFu);
  // A key without its leading backslash reaches the same value.
  EXPECT_EQ(ReadRegistryDWord(HKEY_CURRENT_USER, "Software\\Norvik\\Ostrevan\\3.x", "Big", 7), 0xFFFFFFFFu);
  EXPECT_EQ(ReadRegistryDWord(HKEY_CURRENT_USER, "\\Missing", "Big", 7), 7u);
  // Only the current-user root was written.
  EXPECT_EQ(ReadRegistryDWord(HKEY_LOCAL_MACHINE, key, "Big", 7), 7u);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Text", "1"), "8");
  // An expandable string comes back without expansion.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Expand", "1"), "%HOME%");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Big", "1"), "1");
  // Reading creates nothing.
  TRegistry reg;
  // The earlier read of "\Missing" did not create the key.
  EXPECT_FALSE(reg.KeyExists("\\Missing"));
  EXPECT_EQ(SkipLeadingBackslash("\\a\\b"), "a\\b");
  EXPECT_EQ(SkipRootBackslash("a"), "a");
}

// An empty LC_ALL counts as unset, so LANG decides; LC_ALL "en_us" counts as US in any case.
TEST(SystemToolsTest, IsUSLocale) {
  struct Case {
    const char* lcAll;
    const char* lang;
    bool us;
  } cases[] = {
      {nullptr, "en_US.UTF-8", true}, {nullptr, "de_DE.UTF-8", false}, {"en_us", "de_DE", true},
      {"de_DE@euro", "en_US", false}, {nullptr, "C", false},           {nullptr, nullptr, false},
      {"", "en_US", true},
  };
  const char* oldAll = getenv("LC_ALL");
  const char* oldLang = getenv("LANG");
  // Copied, because setenv and unsetenv can invalidate the pointers getenv returned.
  const std::string savedAll = oldAll ? oldAll : "", savedLang = oldLang ? oldLang : "";
  for (const Case& c : cases) {
    c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
    c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
    EXPECT_EQ(IsUSLocale(), c.us) << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
  }
  oldAll ? setenv("LC_ALL", savedAll.c_str(), 1) : unsetenv("LC_ALL");
  oldLang ? setenv("LANG", savedLang.c_str(), 1) : unsetenv("LANG");
}

}  // namespace
}  // namespace ost
