/*
 * Tests the placeholder object TDummySlideShowObject. Its record ends with a title sub-chunk that
 * reads back along with the stored duration. It plays for its duration from its show start, keeps
 * its title on one line, and prepares a single initialization step.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "slideshow/DummySlideShowObject.h"

namespace ost {
namespace {

class DummySlideShowObjectTest : public test::TDocumentSetTest {};

// Reads a record at the current version, without a stream header.
TOwned<TSlideShowObject> ReadRecord(const std::string& hex) {
  TMemoryStream m;
  test::Fill(m, hex);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(kSlideShowVersion);
  return TOwned<TSlideShowObject>(ReadObjectFromStream(z));
}

TEST_F(DummySlideShowObjectTest, TheRecordEndsWithTheTitleAndReadsBack) {
  TOwned<TDummySlideShowObject> dummy(New<TDummySlideShowObject>());
  dummy->SetDuration(4000);
  dummy->SetTitle("Pause");
  const std::string record = test::WrittenHex([&](auto& z) {
    z.WriteString(dummy->ClassName());
    EXPECT_TRUE(dummy->WriteWithHeader(z));
  });
  // 0x12 = 18 bytes: 4 for the length word, 4 for the count, and 10 for five UTF-16 units.
  const std::string tail = test::H(
      "12000000"               // sub-chunk, 18 bytes
      " 05000000"              // 5 UTF-16 units
      " 5000 6100 7500 7300 6500");  // "Pause"
  ASSERT_GE(record.size(), tail.size());
  EXPECT_EQ(record.substr(record.size() - tail.size()), tail);
  TOwned<TSlideShowObject> read = ReadRecord(record);
  auto* back = dynamic_cast<TDummySlideShowObject*>(read.get());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetTitle(), "Pause");
  EXPECT_EQ(back->GetStoredDuration(), 4000);
  // A title sub-chunk cut short fails the record.
  EXPECT_FALSE(ReadRecord(record.substr(0, record.size() - 4)));
}

TEST_F(DummySlideShowObjectTest, APlaceholderPlaysForItsDurationAndKeepsItsTitleOnOneLine) {
  TOwned<TDummySlideShowObject> dummy(New<TDummySlideShowObject>());
  dummy->SetDuration(5000);
  dummy->SetShowStartTime(10000);
  // Playing at 12000, with a show start of 10000 and a duration of 5000, leaves 10000 + 5000 -
  // 12000 = 3000 ms.
  EXPECT_EQ(dummy->PlayAt(12000), 3000);
  EXPECT_EQ(dummy->GetState(), kPlayPlaying);
  EXPECT_EQ(dummy->GetName(), "Platzhalter");
  dummy->SetTitle("Pause");
  EXPECT_EQ(dummy->GetName(), "Pause");
  // Each CR LF pair becomes a single space, so "a\r\nb\r\n" turns into "a b ".
  dummy->SetTitle("a\r\nb\r\n");
  EXPECT_EQ(dummy->GetTitle(), "a b ");
  EXPECT_EQ(dummy->GetObjectKind(), 7);
  EXPECT_EQ(dummy->GetTypeIndex(), 3);
  EXPECT_EQ(dummy->GetCapabilities(), 1u | 4 | 16 | 0x100000);
  EXPECT_EQ(dummy->GetDefaultText(), "Platzhalter-Titel");
  // One step at level 1, which succeeds.
  EXPECT_TRUE(dummy->InitializeNow(nullptr, nullptr));
  EXPECT_TRUE(dummy->IsInitialized());
  // Reset comes before PrepareInitList at level 1, which yields one entry, Id 1 at level 1.
  dummy->Reset();
  dummy->PrepareInitList(nullptr, 1);
  ASSERT_EQ(dummy->GetInitList()->Count(), 1);
  EXPECT_EQ(dummy->GetInitList()->First()->Id, 1);
  EXPECT_EQ(dummy->GetInitList()->First()->Level, 1);
}

}  // namespace
}  // namespace ost
