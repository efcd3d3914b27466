/*
 * Checks TLanguageProperties: its defaults (German, ask at start), its stream layout byte for byte
 * and a round trip through it, that a load cut short fails and keeps the defaults, and that the
 * module lists one object in the program's property list under the basic settings category and
 * takes it out again when finalized.
 */
#include "desktop/LanguagePropertiesUnit.h"

#include <gtest/gtest.h>

#include "desktop/DesktopTestTools.h"
#include "persistence/PropertiesList.h"
#include "persistence/ZirpTestTools.h"
#include "platform/Streams.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

class LanguagePropertiesTest : public test::TProgramModulesTest {};

TEST_F(LanguagePropertiesTest, LayoutRoundTripAndDamagedData) {
  TOwned<TLanguageProperties> settings(New<TLanguageProperties>());
  EXPECT_EQ(settings->LanguageID, kLanguageGerman);
  EXPECT_TRUE(settings->AskAtStart);
  settings->LanguageID = 0x0409;
  settings->AskAtStart = false;
  TMemoryStream memory;
  ASSERT_TRUE(settings->SaveToStream(memory, 0, 0));
  // The 9 in the header counts the header's own 4 bytes, the 4 bytes of LanguageID and the 1 byte
  // of the flag; the ID is written little-endian, so 0x0409 shows as 09 04 00 00.
  EXPECT_EQ(Hex(memory), H("09000000"    // sub-chunk without identifier, 9 bytes with its header
                           "09040000"    // LanguageID 0x0409
                           "00"));       // AskAtStart False

  TOwned<TLanguageProperties> copy(New<TLanguageProperties>());
  memory.SetPosition(0);
  ASSERT_TRUE(copy->LoadFromStream(memory, 0, 0));
  EXPECT_EQ(copy->LanguageID, 0x0409);
  EXPECT_FALSE(copy->AskAtStart);

  TMemoryStream cut;  // the data end before AskAtStart
  // Eight bytes keep the header and LanguageID but drop the flag byte; the failed load must leave
  // both fields at their defaults rather than keep the ID it had already read.
  cut.WriteBuffer(static_cast<const std::uint8_t*>(memory.GetMemory()), 8);
  cut.SetPosition(0);
  TOwned<TLanguageProperties> damaged(New<TLanguageProperties>());
  EXPECT_FALSE(damaged->LoadFromStream(cut, 0, 0));
  EXPECT_EQ(damaged->LanguageID, kLanguageGerman);
  EXPECT_TRUE(damaged->AskAtStart);
}

TEST_F(LanguagePropertiesTest, TheModuleListsOneObjectAndTakesItOutAgain) {
  TLanguageProperties* listed = GetLanguageProperties();
  ASSERT_NE(listed, nullptr);
  TPropertiesListItem* item = GetProgramProperties()->FindItem(TLanguageProperties::StaticClass());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Properties, listed);
  EXPECT_EQ(item->Category, SBasicSettingsCategory);
  // After finalizing, both the getter and a lookup in the property list give null.
  FinalizeLanguagePropertiesModule();
  EXPECT_EQ(GetLanguageProperties(), nullptr);
  EXPECT_EQ(GetProgramProperties()->FindItem(TLanguageProperties::StaticClass()), nullptr);
}

}  // namespace
}  // namespace ost
