// Tool-window placements in the settings store, below the program's key.
#include <gtest/gtest.h>

#include "editing/EditingTestTools.h"
#include "editing/FormPlacement.h"
#include "editing/KeyOnlyApplicationInfo.h"
#include "platform/Registry.h"
#include "support/TempHome.h"

namespace ost {
namespace {

// Services are registered and the placement reset first, since the store lives under the temporary
// home; the key is looked up again on each call, so these checks can change its answer partway
// through.
TEST(FormPlacement, StoredBelowTheProgramsKeyAndCheckedOnReading) {
  test::TTempHome home;
  test::TEditingServices services;
  TFormPlacement placement;
  // Before any IApplicationInfo is registered the key is empty, so the write below stores nothing
  // and the read finds nothing.
  EXPECT_EQ(GetFormStorageKey(), "") << "without the program's information nothing is stored";
  WriteFormPlacement("Form", {1, 2, 3, 4});
  EXPECT_FALSE(ReadFormPlacement("Form", placement));

  RegisterSingletonInterface<IApplicationInfo>(Make<test::TKeyOnlyInfo>().As<IInterface>());
  // The info's registry key, with its trailing backslash, followed directly by "FormStorage".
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
    // Written straight into the form's subkey so that the next read meets a stored width of zero.
    registry.WriteInteger("Width", 0);  // no window
    registry.CloseKey();
  }
  // Zeroed so the failed read can be seen to leave the fields as they were.
  placement = {};
  EXPECT_FALSE(ReadFormPlacement("Form", placement));
  EXPECT_EQ(placement.Width, 0) << "left untouched";
}

}  // namespace
}  // namespace ost
