// Tool-window placements in the settings store, below the program's key.
#include <gtest/gtest.h>

#include "editing/EditingTestTools.h"
#include "editing/FormPlacement.h"
#include "framework/ApplicationInfoInt.h"
#include "platform/Registry.h"
#include "support/TempHome.h"

namespace ost {
namespace {

// Answers only the settings key.
class TKeyOnlyInfo : public Implements<TInterfacedObject, IApplicationInfo> {
  OST_CLASS(TKeyOnlyInfo, TInterfacedObject)
 public:
  std::string GetCompanyName() override { return {}; }
  std::string GetProductName() override { return {}; }
  std::string GetCopyright() override { return {}; }
  std::string GetHomepageURL() override { return {}; }
  std::string GetHomepageHost() override { return {}; }
  std::string GetMajorVersion() override { return {}; }
  std::string GetShortVersion() override { return {}; }
  std::string GetReleaseSuffix() override { return {}; }
  std::string GetVersion() override { return {}; }
  std::string GetRegistryKey() override { return "\\Software\\Test\\Program\\1.x\\"; }
  std::string GetDataSubFolder() override { return {}; }
  std::string GetHelpFileName() override { return {}; }
  std::string GetLogoFileName() override { return {}; }
  std::string GetInternalName() override { return {}; }
  std::string GetSupportEMail() override { return {}; }
  std::string GetPluginFolder() override { return {}; }
};

TEST(FormPlacement, StoredBelowTheProgramsKeyAndCheckedOnReading) {
  test::TTempHome home;
  test::TEditingServices services;
  TFormPlacement placement;
  EXPECT_EQ(GetFormStorageKey(), "") << "without the program's information nothing is stored";
  WriteFormPlacement("Form", {1, 2, 3, 4});
  EXPECT_FALSE(ReadFormPlacement("Form", placement));

  RegisterSingletonInterface<IApplicationInfo>(Make<TKeyOnlyInfo>().As<IInterface>());
  EXPECT_EQ(GetFormStorageKey(), "\\Software\\Test\\Program\\1.x\\FormStorage");
  EXPECT_FALSE(ReadFormPlacement("Form", placement));
  WriteFormPlacement("Form", {-20, 30, 318, 333});
  ASSERT_TRUE(ReadFormPlacement("Form", placement));
  EXPECT_EQ(placement.Left, -20);
  EXPECT_EQ(placement.Top, 30);
  EXPECT_EQ(placement.Width, 318);
  EXPECT_EQ(placement.Height, 333);

  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(GetFormStorageKey() + "\\Form", false));
    registry.WriteInteger("Width", 0);  // no window
    registry.CloseKey();
  }
  placement = {};
  EXPECT_FALSE(ReadFormPlacement("Form", placement));
  EXPECT_EQ(placement.Width, 0) << "left untouched";
}

}  // namespace
}  // namespace ost
