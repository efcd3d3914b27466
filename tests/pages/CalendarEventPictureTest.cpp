// The event's picture: its size taken once from the file, and the one file it reports and renames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pages/PagesTestTools.h"
#include "pages/CalendarEvent.h"
#include "persistence/FileAccessTools.h"
#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// Each test gets a new TCalendarEventProperties. TearDown releases it before the base fixture's
// TearDown, so the event is gone before the services it was created under are shut down.
class CalendarEventPictureTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
    event_.reset(New<TCalendarEventProperties>());
  }
  void TearDown() override {
    event_.reset();
    TPagesServicesTest::TearDown();
  }
  TOwned<TCalendarEventProperties> event_;
};

// SetPictureFile reads the picture size from the file itself. The 24-bit test bitmap must yield 19
// by 13.
TEST_F(CalendarEventPictureTest, SizeFromTheFileOnlyWhenTheFileExists) {
  const std::string picture = std::string(OST_TEST_DATA_DIR) + "/codecs/bmp24.bmp";
  event_->SetPictureFile(picture);
  EXPECT_EQ(event_->PictureFile, picture);
  EXPECT_EQ(event_->PictureWidth, 19);
  EXPECT_EQ(event_->PictureHeight, 13);

  // A path to a file that does not exist is rejected, and the file name and size stay as they
  // were.
  event_->SetPictureFile(std::string(OST_TEST_DATA_DIR) + "/codecs/missing.bmp");
  EXPECT_EQ(event_->PictureFile, picture) << "a missing file changes nothing";
  EXPECT_EQ(event_->PictureWidth, 19);

  const fs::path broken = fs::temp_directory_path() / "calendar-event-broken.bmp";
  // The file exists and starts like a bitmap but cannot be decoded. The path is taken, but the
  // size falls back to 0 by 0.
  std::ofstream(broken, std::ios::binary) << "BM no picture";
  event_->SetPictureFile(broken.string());
  EXPECT_EQ(event_->PictureFile, broken.string());
  EXPECT_EQ(event_->PictureWidth, 0) << "a file that does not decode has no size";
  EXPECT_EQ(event_->PictureHeight, 0);
  // The temporary file is removed so that later runs start without it.
  fs::remove(broken);
}

TEST_F(CalendarEventPictureTest, ReportsAndRenamesItsOneFile) {
  event_->PictureFile = "/bilder/a.png";
  // The event's file references are reached through its object interface, and the event reports
  // exactly one file, its PictureFile.
  const Ref<IFileReferences> refs = QueryAs<IFileReferences>(event_->ObjectInterface());
  ASSERT_TRUE(refs);
  EXPECT_EQ(refs->GetFileCount(), 1);
  // The file names come back as text with one CRLF-terminated line per file.
  EXPECT_EQ(refs->GetFileNames()->GetText(), "/bilder/a.png\r\n");
  // A rename applies only when the old name matches PictureFile exactly.
  refs->ReplaceFileName("/bilder/b.png", "/neu/b.png");
  EXPECT_EQ(event_->PictureFile, "/bilder/a.png") << "another file's rename leaves it";
  refs->ReplaceFileName("/bilder/a.png", "/neu/a.png");
  EXPECT_EQ(refs->GetStoredFileName(), "/neu/a.png");
}

}  // namespace
}  // namespace ost
