#include <gtest/gtest.h>

#include "../framework/ServicesFixture.h"
#include "SlideShowTestTools.h"
#include "slideshow/DummySlideShowObject.h"

namespace ost {
namespace {

class DummySlideShowObjectTest : public test::TServicesTest {};

TEST_F(DummySlideShowObjectTest, APlaceholderPlaysForItsDurationAndKeepsItsTitleOnOneLine) {
  TOwned<TDummySlideShowObject> dummy(New<TDummySlideShowObject>());
  dummy->SetDuration(5000);
  dummy->SetShowStartTime(10000);
  EXPECT_EQ(dummy->PlayAt(12000), 3000);
  EXPECT_EQ(dummy->GetState(), kPlayPlaying);
  EXPECT_EQ(dummy->GetName(), "Platzhalter");
  dummy->SetTitle("Pause");
  EXPECT_EQ(dummy->GetName(), "Pause");
  dummy->SetTitle("a\r\nb\r\n");
  EXPECT_EQ(dummy->GetTitle(), "a b ");
  EXPECT_EQ(dummy->GetObjectKind(), 7);
  EXPECT_EQ(dummy->GetTypeIndex(), 3);
  EXPECT_EQ(dummy->GetCapabilities(), 1u | 4 | 16 | 0x100000);
  EXPECT_EQ(dummy->GetDefaultText(), "Platzhalter-Titel");
  // One step at level 1, which succeeds.
  EXPECT_TRUE(dummy->InitializeNow(nullptr, nullptr));
  EXPECT_TRUE(dummy->IsInitialized());
  dummy->Reset();
  dummy->PrepareInitList(nullptr, 1);
  ASSERT_EQ(dummy->GetInitList()->Count(), 1);
  EXPECT_EQ(dummy->GetInitList()->First()->Id, 1);
  EXPECT_EQ(dummy->GetInitList()->First()->Level, 1);
}

}  // namespace
}  // namespace ost
