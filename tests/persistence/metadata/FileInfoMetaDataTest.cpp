/*
 * Tests the text forms of TFileInfoRecord for attributes, size, date, time and picture size. Tests
 * TFileInfoMetaDataContainer too: it fills such a record from a file, shows it as five display
 * tags and stores it in a Zirp stream. It also takes a picture size reported later, including from
 * another thread under the container's lock. The container tests run in the metadata module's
 * layer set and write their files into a temporary home.
 */
#include "persistence/metadata/FileInfoMetaData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include "persistence/metadata/MetaDataModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpTestTools.h"
#include "support/TempHome.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

TEST(FileInfoRecordTest, AttributeTextsShowReadOnlyHiddenAndArchiveOnly) {
  struct Case {
    std::uint8_t attributes;
    const char* text;
  };
  // Only read-only, hidden and archive are named, in that order and joined by ", ". The system,
  // volume-label, directory and any bits add no words.
  const Case cases[] = {
      {0, ""},
      {kFileAttrReadOnly | kFileAttrArchive, "Schreibgeschützt, Archiv"},
      {kFileAttrHidden, "Versteckt"},
      {kFileAttrReadOnly | kFileAttrHidden | kFileAttrArchive | kFileAttrAny, "Schreibgeschützt, Versteckt, Archiv"},
      {kFileAttrSystem | kFileAttrVolumeLabel | kFileAttrDirectory | kFileAttrAny, ""},
  };
  for (const Case& c : cases) {
    TFileInfoRecord info;
    info.Attributes = c.attributes;
    EXPECT_EQ(info.AttributeText(), c.text) << int(c.attributes);
  }
}

TEST(FileInfoRecordTest, SizesAreWholeBytesInDigitGroups) {
  struct Case {
    double size;
    const char* text;
  };
  // The size is rounded half to even (2.5 gives 2, 3.5 gives 4), grouped with dots, and NaN shows
  // as 0.
  const Case cases[] = {
      {0, "0 Byte"},
      {999, "999 Byte"},
      {1000, "1.000 Byte"},
      {12345678, "12.345.678 Byte"},
      {2.5, "2 Byte"},  // halves go to the even neighbour
      {3.5, "4 Byte"},
      {std::numeric_limits<double>::quiet_NaN(), "0 Byte"},
  };
  for (const Case& c : cases) {
    TFileInfoRecord info;
    info.Size = c.size;
    EXPECT_EQ(info.SizeText(), c.text) << c.size;
  }
}

TEST(FileInfoRecordTest, DateAndTimeTexts) {
  struct Case {
    const char* why;
    TDateTime value;
    const char* date;
    const char* time;
  };
  // The fraction of a day gives the time: 0.4309027777777778 × 86400 = 37230 s = 10:20:30. The
  // range runs from -693593 (01.01.0001) to 2958465 (31.12.9999), and a value outside it or
  // infinite gives empty texts.
  const Case cases[] = {
      {"2024-05-01 10:20:30", 45413 + 0.4309027777777778, "01.05.2024", "10:20:30"},
      {"the first day", -693593, "01.01.0001", "00:00:00"},
      {"the last second", 2958465 + 86399.0 / 86400, "31.12.9999", "23:59:59"},
      {"before the first day", -693594, "", ""},
      {"no number", std::numeric_limits<double>::infinity(), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TFileInfoRecord info;
    info.CreationTime = c.value;
    EXPECT_EQ(info.DateText(), c.date);
    EXPECT_EQ(info.TimeText(), c.time);
  }
}

TEST(FileInfoRecordTest, ANewRecordHasTodayAndNoPictureSize) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  std::strftime(today, sizeof today, "%d.%m.%Y", &local);
  TFileInfoRecord info;
  // If midnight passed between the first clock reading and the record's creation, the expected
  // date is taken again.
  if (info.DateText() != today) {  // midnight passed in between
    std::time_t later = std::time(nullptr);
    localtime_r(&later, &local);
    std::strftime(today, sizeof today, "%d.%m.%Y", &local);
  }
  EXPECT_EQ(info.DateText(), today);
  // A new record holds today's date with no time part.
  EXPECT_EQ(info.TimeText(), "00:00:00");
  EXPECT_EQ(info.PictureSizeText(), "nicht verfügbar");
  EXPECT_EQ(info.Width, -1);
  EXPECT_EQ(info.Height, -1);
}

class FileInfoContainerTest : public test::TLayerSetTest<kMetaDataModule> {
 protected:
  std::string WriteFile(const std::string& name, std::size_t size) {
    const std::string path = home.Temp() + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path;
  }
  // Reads one display text from the file-info tag list.
  std::string Value(TFileInfoMetaDataContainer& c, const char* tag) { return c.GetDisplayTagValue(SFileInfoList, tag); }

  test::TTempHome home;
};

TEST_F(FileInfoContainerTest, AFileShowsItsDateAttributesAndSize) {
  // The leading dot and mode 0444 are what the container reports as hidden and read-only, and no
  // archive text is expected.
  const std::string file = WriteFile(".versteckt.jpg", 1234567);
  ::chmod(file.c_str(), 0444);
  const Ref<TFileInfoMetaDataContainer> c = Make<TFileInfoMetaDataContainer>();
  ASSERT_TRUE(c->LoadFromFile(file));
  EXPECT_TRUE(c->HasData());
  EXPECT_EQ(Value(*c, SFileInfoAttributes), "Schreibgeschützt, Versteckt");
  EXPECT_EQ(Value(*c, SFileInfoSize), "1.234.567 Byte");
  EXPECT_EQ(Value(*c, SFileInfoCreationDate), TFileInfoRecord().DateText());  // made today
  // Only the hh:mm:ss shape is checked, since the creation time depends on when the test runs.
  EXPECT_EQ(Value(*c, SFileInfoCreationTime).size(), 8u);
  EXPECT_EQ(Value(*c, SFileInfoPictureSize), "nicht verfügbar");
  // There is one tag list of five tags, from the creation date to the original picture size.
  ASSERT_EQ(c->GetTagLists()->GetCount(), 1);
  const Ref<IInterfaceList> tags = c->GetTagLists()->Get(0).As<IInterfaceList>();
  ASSERT_EQ(tags->GetCount(), 5);
  EXPECT_EQ(tags->Get(0).As<IMetaDataTag>()->GetName(), "Erstellungsdatum");
  EXPECT_EQ(tags->Get(4).As<IMetaDataTag>()->GetName(), "Originalgröße");
}

TEST_F(FileInfoContainerTest, AMissingFileFailsAndShowsNothing) {
  const Ref<TFileInfoMetaDataContainer> c = Make<TFileInfoMetaDataContainer>();
  // A missing file gives the failed state and no tag lists.
  EXPECT_FALSE(c->LoadFromFile(home.Temp() + "/fehlt.jpg"));
  EXPECT_EQ(c->GetLoadState(), kMetaDataLoadFailed);
  EXPECT_FALSE(c->HasData());
  EXPECT_EQ(c->GetTagLists()->GetCount(), 0);
}

TEST_F(FileInfoContainerTest, ThePictureSizeShowsOnceReportedEvenAfterAnEarlierLookup) {
  const Ref<TFileInfoMetaDataContainer> c = Make<TFileInfoMetaDataContainer>();
  ASSERT_TRUE(c->LoadFromFile(WriteFile("bild.jpg", 10)));
  // This lookup happens before any size is set, and the later one must still show the size
  // reported afterwards.
  EXPECT_EQ(Value(*c, SFileInfoPictureSize), "nicht verfügbar");
  const Ref<IImageSizeInfo> size = c.As<IImageSizeInfo>();
  ASSERT_TRUE(size);
  size->SetWidth(640);
  size->SetHeight(480);
  size->SetHasSize(true);
  EXPECT_EQ(size->GetWidth(), 640);
  EXPECT_EQ(size->GetHeight(), 480);
  EXPECT_EQ(Value(*c, SFileInfoPictureSize), "640 x 480");
}

TEST_F(FileInfoContainerTest, StoredRecordLayoutRoundTripAndShortRecord) {
  const Ref<TFileInfoMetaDataContainer> c = Make<TFileInfoMetaDataContainer>();
  c->SetLoadState(kMetaDataLoaded);
  c->Info().CreationTime = 2.0;
  c->Info().Attributes = kFileAttrReadOnly;
  c->Info().Size = 1.0;
  c->SetWidth(3);
  c->SetHeight(4);
  c->SetHasSize(true);
  TMemoryStream memory;
  TZirpStream stream(&memory, zmNoHeader);
  ASSERT_TRUE(c->SaveToZirpStream(stream));
  // Each length word counts itself: the record is 4 + 8 + 1 + 8 + 1 + 4 + 4 = 30 bytes, and the
  // data sub-chunk is 4 + 30 = 34.
  EXPECT_EQ(Hex(memory), H("01"                        // load state 1
                           "22 00 00 00"               // data sub-chunk, 34 bytes
                           "1E 00 00 00"               //   record sub-chunk, 30 bytes
                           "00 00 00 00 00 00 00 40"   //     creation time 2.0
                           "01"                        //     attributes: read-only
                           "00 00 00 00 00 00 F0 3F"   //     size 1.0
                           "01"                        //     has size
                           "03 00 00 00 04 00 00 00"));//     width 3, height 4
  stream.Seek(0);
  const Ref<TFileInfoMetaDataContainer> back = Make<TFileInfoMetaDataContainer>();
  ASSERT_TRUE(back->LoadFromZirpStream(stream));
  EXPECT_EQ(back->GetLoadState(), kMetaDataLoaded);
  EXPECT_EQ(Value(*back, SFileInfoPictureSize), "3 x 4");
  EXPECT_EQ(Value(*back, SFileInfoCreationDate), "01.01.1900");
  EXPECT_EQ(Value(*back, SFileInfoAttributes), "Schreibgeschützt");

  // An older record that ends after the size.
  test::Fill(memory, "01 19 00 00 00 15 00 00 00 00 00 00 00 00 00 00 40 01 00 00 00 00 00 00 F0 3F");
  const Ref<TFileInfoMetaDataContainer> old = Make<TFileInfoMetaDataContainer>();
  ASSERT_TRUE(old->LoadFromZirpStream(stream));
  EXPECT_FALSE(old->GetHasSize());
  EXPECT_EQ(old->GetWidth(), -1);
  EXPECT_EQ(Value(*old, SFileInfoSize), "1 Byte");
  EXPECT_EQ(Value(*old, SFileInfoPictureSize), "nicht verfügbar");

  // A failed container stores its state alone and comes back failed.
  memory.SetSize(0);
  stream.Seek(0);
  const Ref<TFileInfoMetaDataContainer> failed = Make<TFileInfoMetaDataContainer>();
  failed->SetLoadState(kMetaDataLoadFailed);
  ASSERT_TRUE(failed->SaveToZirpStream(stream));
  // The failed state 2 is stored with no data sub-chunk after it.
  EXPECT_EQ(Hex(memory), H("02"));
  stream.Seek(0);
  // Reusing back shows that a load replaces the earlier loaded state with the failed one.
  ASSERT_TRUE(back->LoadFromZirpStream(stream));
  EXPECT_EQ(back->GetLoadState(), kMetaDataLoadFailed);
}

// A loading thread reports the picture size under the container's lock while the main thread reads
// the texts; every text read is one of the two whole states.
TEST_F(FileInfoContainerTest, ThePictureSizeIsReportedFromAnotherThread) {
  const Ref<TFileInfoMetaDataContainer> c = Make<TFileInfoMetaDataContainer>();
  ASSERT_TRUE(c->LoadFromFile(WriteFile("faden.jpg", 1)));
  // The thread holds its own Ref to the container. Each pass sets width, height and the has-size
  // flag inside one Lock/Unlock pair, so a reader sees either no size or 800 x 600, never a mix.
  std::thread loader([container = Ref<IInterface>(static_cast<IImageSizeInfo*>(c.get()))] {
    const Ref<IThreadSafeMetaDataContainer> lock = container.As<IThreadSafeMetaDataContainer>();
    const Ref<IImageSizeInfo> size = container.As<IImageSizeInfo>();
    for (int i = 0; i < 200; ++i) {
      lock->Lock();
      size->SetWidth(800);
      size->SetHeight(600);
      size->SetHasSize(i % 2 == 0);
      lock->Unlock();
    }
  });
  // These reads run while the loader thread is still changing the size.
  for (int i = 0; i < 200; ++i) {
    const std::string text = Value(*c, SFileInfoPictureSize);
    EXPECT_TRUE(text == "nicht verfügbar" || text == "800 x 600") << text;
  }
  // The loader thread is joined before the test ends and c is released.
  loader.join();
}

}  // namespace
}  // namespace ost
