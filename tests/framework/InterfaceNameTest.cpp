/*
 * Checks where interface names come from when no substitute reader is set: ReadInterfaceInfo and
 * GetInterfaceName read the default value and DeclaringUnit of a key named by the GUID text in the
 * user hive of a temporary home. When the key is missing or the hive file cannot be parsed,
 * GetInterfaceName falls back to the GUID text, and a lookup creates no key.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/InterfaceFactoryInt.h"
#include "platform/Registry.h"
#include "support/TempHome.h"

namespace ost {
namespace {

// Without a substitute reader the interface names come from the user's settings store.
TEST(InterfaceNameTest, NamesComeFromTheUserHive) {
  test::TTempHome home;
  // Clearing the reader makes the lookups below go to the hive written in the block that follows.
  SetInterfaceRegistryReader(nullptr);
  const TGUID named("{33333333-0000-0000-0000-000000000001}");
  const TGUID unnamed("{33333333-0000-0000-0000-000000000002}");
  {
    TRegistry reg;
    // The second argument lets OpenKey create the key, which the test needs before it writes.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Norvik\\InterfaceRegistry\\Interfaces\\" + named.ToString(), true));
    reg.WriteString("", "INamed");
    reg.WriteString("DeclaringUnit", "NamedInt");
  }
  TInterfaceInfo info;
  ASSERT_TRUE(ReadInterfaceInfo(named, info));
  EXPECT_EQ(info.Name, "INamed");
  EXPECT_EQ(info.DeclaringUnit, "NamedInt");
  EXPECT_EQ(GetInterfaceName(named), "INamed");
  EXPECT_FALSE(ReadInterfaceInfo(unnamed, info));
  EXPECT_EQ(GetInterfaceName(unnamed), unnamed.ToString());
  // Looking a name up creates nothing.
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\Software\\Norvik\\InterfaceRegistry\\Interfaces\\" + unnamed.ToString()));
}

TEST(InterfaceNameTest, ADamagedHiveGivesTheGuidText) {
  test::TTempHome home;
  SetInterfaceRegistryReader(nullptr);
  const std::string hive = GetHiveFileName(HKEY_CURRENT_USER);
  std::filesystem::create_directories(std::filesystem::path(hive).parent_path());
  // The hive file is replaced by text that is no hive, so reading it must fail without throwing.
  std::ofstream(hive) << "garbage\n";
  const TGUID iid("{33333333-0000-0000-0000-000000000003}");
  EXPECT_EQ(GetInterfaceName(iid), iid.ToString());
}

}  // namespace
}  // namespace ost
