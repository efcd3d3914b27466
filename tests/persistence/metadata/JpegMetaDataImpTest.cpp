/*
 * Tests the JPEG containers for EXIF, IPTC and comment segments, and the creator that adds them to
 * a TMetaData. The data is read from files in a temporary folder, then stored to and loaded from a
 * headerless Zirp stream over a memory stream. The fixture gives each test a temporary home, the
 * memory stream and the stream over it, so a test can save, Rewind and load again. Owner wraps a
 * file name as the owner through which TMetaData finds its file. The tests check the fixture
 * against exiftool's reading, the byte layout of a stored container, how setters decide the load
 * state, and which files and segments the creator accepts.
 */
#include "persistence/metadata/JpegMetaDataImp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "persistence/metadata/MetaDataModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpTestTools.h"
#include "persistence/metadata/ExifTestTools.h"
#include "persistence/metadata/JpegSegments.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "persistence/metadata/MetaDataTestKinds.h"
#include "support/TempHome.h"

namespace ost {
namespace {

using test::ContainerObject;
using test::H;
using test::Hex;
using test::TFileOwner;

class JpegMetaDataTest : public test::TLayerSetTest<kMetaDataModule> {
 protected:
  // A copy of the fixture, or a file of the given bytes, in the temporary folder.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    // The ofstream is a temporary, so it is closed and its bytes flushed before the path is
    // returned. A file of the same name is overwritten, which lets a test replace a file's
    // content.
    const std::string path = home.Temp() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string CopyFixture(const std::string& name) { return WriteFile(name, test::ReadTestFile(test::MetadataFixture())); }
  Ref<IInterface> Owner(const std::string& fileName) {
    // The cast picks the IFileReferences base of TFileOwner before the conversion to IInterface.
    return Ref<IInterface>(static_cast<IFileReferences*>(New<TFileOwner>(fileName)));
  }
  // Without this, a load would start reading where the last save ended.
  void Rewind() { stream.Seek(0); }
  // The containers of Meta that the JPEG creator makes, in order.
  static std::vector<Ref<IInterface>> JpegContainers(TMetaData& meta) {
    std::vector<Ref<IInterface>> found;
    const Ref<IInterfaceList> containers = meta.GetContainers();
    // Filters by the object behind each entry, so the order that GetContainers gives is kept.
    for (int i = 0; i < containers->GetCount(); ++i)
      if (ContainerObject<TJpegSegmentContainer>(containers->Get(i))) found.push_back(containers->Get(i));
    return found;
  }

  test::TTempHome home;
  TMemoryStream memory;
  // With zmNoHeader the memory holds only what the containers write, which is why
  // StoredFormOfAContainer can compare it byte for byte, starting with a load-state byte.
  TZirpStream stream{&memory, zmNoHeader};
};

TEST_F(JpegMetaDataTest, FixtureAnswersItsTagsThroughTheMetadata) {
  // The metadata reads the copy in the temporary folder, found through the owner, and never the
  // fixture itself.
  const Ref<IInterface> owner = Owner(CopyFixture("urlaub.jpg"));
  TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
  // Values from exiftool's reading of the fixture (tests/data/persistence/metadata/README.md).
  const struct {
    const char* list;
    const char* tag;
    const char* value;
  } rows[] = {
      {"Exif - Aufbereitet", "Kamera", "Testwerk (TW-100 Zoom)"},
      {"Exif - Aufbereitet", "Aufnahmedatum", "17.05.2024 14:32:08"},
      {"Exif - Aufbereitet", "Orientierung", "Hochformat (Uhrzeigersinn)"},
      {"Exif - Aufbereitet", "Belichtungszeit", "1/60 (ISO 200)"},
      {"Exif - Aufbereitet", "Blitz", "Ja"},
      {"Exif", "Model", "TW-100 Zoom"},
      {"Exif", "DateTimeOriginal", "2024:05:17 14:32:08"},
      {"Exif", "Orientation", "Clockwise 90°"},
      {"IPTC", "City", "Kühlungsborn"},
      {"IPTC", "Keywords", "Meer"},
      {"IPTC", "By Line", "Erika Muster"},  // tag names compare without blanks and case
      {"JPEG", "Kommentar", "Urlaub am Meer"},
  };
  for (const auto& row : rows) {
    // Each row must give the same text through both calls, so for these tags the display value
    // equals the stored value.
    EXPECT_EQ(meta->GetTagValue(row.list, row.tag), row.value) << row.list << " " << row.tag;
    EXPECT_EQ(meta->GetDisplayTagValue(row.list, row.tag), row.value) << row.list << " " << row.tag;
  }
  // The display value of the thumbnail is the embedded JPEG, which exiftool took from this file.
  EXPECT_EQ(meta->GetDisplayTagValue("Exif", "Thumbnail"),
            test::ReadTestFile(std::string(OST_TEST_DATA_DIR) + "/codecs/jpeg_grey.jpg"));
  EXPECT_EQ(meta->GetTagValue("exif", "Model"), "");  // list names compare exactly

  // The JPEG creator's three, in their order, beside the file-information container every file gets.
  const std::vector<Ref<IInterface>> jpeg = JpegContainers(*meta);
  ASSERT_EQ(jpeg.size(), 3u);
  EXPECT_TRUE(ContainerObject<TExifMetaDataContainer>(jpeg[0]));
  EXPECT_TRUE(ContainerObject<TIPTCMetaDataContainer>(jpeg[1]));
  EXPECT_TRUE(ContainerObject<TJPEGCommentMetaDataContainer>(jpeg[2]));
  EXPECT_EQ(meta->GetContainers()->GetCount(), 4);
  // Caption of a raw tag: its description.
  const Ref<IInterfaceList> lists = jpeg[0].As<IMetaDataContainer>()->GetTagLists();
  // The EXIF container has two tag lists; the second is the raw "Exif" list, whose tags have a
  // description as their caption.
  ASSERT_EQ(lists->GetCount(), 2);
  const Ref<IInterfaceList> exifList = lists->Get(1).As<IInterfaceList>();
  EXPECT_EQ(lists->Get(1).As<IMetaDataTagList>()->GetName(), "Exif");
  EXPECT_EQ(exifList->Get(0).As<IMetaDataTag>()->GetCaption(), "Image input equipment manufacturer");
}

TEST_F(JpegMetaDataTest, StoredContainersAnswerAfterTheFileLostItsMetadata) {
  const std::string file = CopyFixture("reise.jpg");
  const Ref<IInterface> owner = Owner(file);
  TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
  ASSERT_TRUE(meta->SaveToZirpStream(stream, false));
  // A marker after the saved data: reading it back after LoadFromZirpStream proves that the load
  // consumed exactly what the save wrote.
  stream.WriteInteger(0x600D);
  // The file is saved again without metadata.
  WriteFile("reise.jpg", test::ReadTestFile(std::string(OST_TEST_DATA_DIR) + "/codecs/jpeg_baseline.jpg"));
  Rewind();
  TOwned<TMetaData> loaded = MakeOwned<TMetaData>(owner.get());
  ASSERT_TRUE(loaded->LoadFromZirpStream(stream));
  EXPECT_EQ(stream.ReadInteger(), 0x600D);
  ASSERT_EQ(JpegContainers(*loaded).size(), 3u);
  EXPECT_EQ(loaded->GetTagValue("Exif", "Make"), "Testwerk");
  EXPECT_EQ(loaded->GetTagValue("IPTC", "ObjectName"), "Ostsee");
  EXPECT_EQ(loaded->GetTagValue("JPEG", "Kommentar"), "Urlaub am Meer");
  // The thumbnail is part of what is stored, since the file no longer holds one.
  EXPECT_EQ(loaded->GetDisplayTagValue("Exif", "Thumbnail").size(), 491u);
}

TEST_F(JpegMetaDataTest, StoredFormOfAContainer) {
  const Ref<TJPEGCommentMetaDataContainer> comment = Make<TJPEGCommentMetaDataContainer>();
  // The first two bytes are the comment's length word, which SetCommentData drops, so only "abc"
  // is kept.
  comment->SetCommentData(test::RawBytes("\x00\x05" "abc"));
  ASSERT_TRUE(comment->SaveToZirpStream(stream));
  const Ref<TIPTCMetaDataContainer> failed = Make<TIPTCMetaDataContainer>();
  // Empty data sets the state to failed, and that state is stored as its byte alone.
  failed->SetIPTCData("");
  ASSERT_TRUE(failed->SaveToZirpStream(stream));
  // The sub-chunk length adds up as 4 (its own word) + 4 (the string length) + 3 (the text) = 11,
  // each integer little-endian.
  EXPECT_EQ(Hex(memory), H("01"            // load state 1
                           "0B 00 00 00"   // sub-chunk of 11 bytes, its length word included
                           "03 00 00 00"   // byte string of 3 bytes
                           "61 62 63"      // "abc"
                           "02"));         // load state 2: no sub-chunk
  Rewind();
  const Ref<TJPEGCommentMetaDataContainer> back = Make<TJPEGCommentMetaDataContainer>();
  ASSERT_TRUE(back->LoadFromZirpStream(stream));
  EXPECT_EQ(back->GetCommentData(), "abc");
  EXPECT_EQ(back->GetLoadState(), kMetaDataLoaded);
  const Ref<TIPTCMetaDataContainer> backFailed = Make<TIPTCMetaDataContainer>();
  // Loading the failed container also succeeds: state byte 2 restores kMetaDataLoadFailed and no
  // sub-chunk is read.
  ASSERT_TRUE(backFailed->LoadFromZirpStream(stream));
  EXPECT_EQ(backFailed->GetLoadState(), kMetaDataLoadFailed);
  // Both loads together end at the last written byte, so neither read into the other's record.
  EXPECT_EQ(stream.GetPosition(), memory.GetSize());

  // The sub-chunk claims 11 bytes, but the string inside gives a length of 7F FF FF FF, far past
  // both the sub-chunk and the stream's 12 bytes. The load must fail rather than read on.
  test::Fill(memory, "01 0B 00 00 00 FF FF FF 7F 61 62 63");  // a byte string longer than its sub-chunk
  EXPECT_FALSE(Make<TExifMetaDataContainer>()->LoadFromZirpStream(stream));
}

TEST_F(JpegMetaDataTest, CommentDataLosesItsLengthWordAndAFinalZero) {
  const struct {
    std::string data;
    std::string stored;
    std::uint8_t state;
  } rows[] = {
      {test::RawBytes("\x00\x07" "Text\0"), "Text", kMetaDataLoaded},
      {test::RawBytes("\x00\x06" "Text"), "Text", kMetaDataLoaded},
      {test::RawBytes("\x00\x07" "Te\0t\0"), test::RawBytes("Te\0t"), kMetaDataLoaded},  // only the last 0
      {test::RawBytes("\x00\x03"), "", kMetaDataLoaded},
      {"A", "A", kMetaDataLoaded},                  // too short for a length word
      {test::RawBytes("\0"), "", kMetaDataLoaded},  // a lone 0 is the final 0
      {"", "", kMetaDataLoadFailed},
  };
  // The length word is cut off without being checked against the rest: "\x00\x03" claims one byte
  // but none follows, and the row still loads as "". Only a single trailing zero goes as well.
  for (const auto& row : rows) {
    const Ref<TJPEGCommentMetaDataContainer> c = Make<TJPEGCommentMetaDataContainer>();
    c->SetCommentData(row.data);
    EXPECT_EQ(c->GetCommentData(), row.stored) << Hex(reinterpret_cast<const std::uint8_t*>(row.data.data()), row.data.size());
    // Only empty data fails; anything else, even a bare length word or one byte, counts as loaded.
    EXPECT_EQ(c->GetLoadState(), row.state);
  }
  // The comment is read as UTF-8 when it is, else as ANSI.
  const Ref<TJPEGCommentMetaDataContainer> c = Make<TJPEGCommentMetaDataContainer>();
  // 0xF6 alone is no valid UTF-8, so the text is read as ANSI, while C3 B6 in the next call is
  // valid UTF-8 for the same letter.
  c->SetCommentData(test::RawBytes("\x00\x06" "K\xF6ln"));
  EXPECT_EQ(c->GetTagValue("JPEG", "Kommentar"), "Köln");
  c->SetCommentData(test::RawBytes("\x00\x07" "K\xC3\xB6ln"));
  EXPECT_EQ(c->GetTagValue("JPEG", "Kommentar"), "Köln");
}

TEST_F(JpegMetaDataTest, SettersDecideTheLoadStateAndNewDataIsParsedAgain) {
  const test::TTiffWriter w(false);
  const Ref<TExifMetaDataContainer> exif = Make<TExifMetaDataContainer>();
  // Empty data marks the load as failed and leaves HasData false.
  exif->SetExifData("");
  EXPECT_EQ(exif->GetLoadState(), kMetaDataLoadFailed);
  EXPECT_FALSE(exif->HasData());
  // Tag 0x0110 is the one the raw "Exif" list answers as Model, as the next checks show.
  const std::string first = test::ExifSegment(w.Block({w.Ascii(0x0110, "Eins")}, {}));
  exif->SetExifData(first);
  EXPECT_EQ(exif->GetLoadState(), kMetaDataLoaded);
  EXPECT_EQ(exif->GetExifData(), first);
  EXPECT_EQ(exif->GetTagValue("Exif", "Model"), "Eins");
  // New data is parsed again, and the tags of the old data are gone: Model now answers "Zwei".
  exif->SetExifData(test::ExifSegment(w.Block({w.Ascii(0x0110, "Zwei")}, {})));
  EXPECT_EQ(exif->GetTagValue("Exif", "Model"), "Zwei");
  // Data that is no EXIF block: loaded, but no lists and no values.
  exif->SetExifData("kein EXIF");
  EXPECT_TRUE(exif->HasData());
  EXPECT_EQ(exif->GetTagLists()->GetCount(), 0);
  EXPECT_EQ(exif->GetDisplayTagValue("Exif", "DateTimeOriginal"), "");

  const Ref<TIPTCMetaDataContainer> iptc = Make<TIPTCMetaDataContainer>();
  // IPTC data that is not empty counts as loaded even when, like this one byte, it holds no
  // dataset.
  iptc->SetIPTCData("x");
  EXPECT_EQ(iptc->GetLoadState(), kMetaDataLoaded);
  EXPECT_EQ(iptc->GetIPTCData(), "x");
  iptc->SetIPTCData("");
  EXPECT_EQ(iptc->GetLoadState(), kMetaDataLoadFailed);
}

TEST_F(JpegMetaDataTest, CaptureDateDisplayFallsBackToTheChangeDate) {
  const test::TTiffWriter w(true);
  const struct {
    const char* why;
    std::vector<test::TTestEntry> exifIfd;
    const char* changeDate;
    const char* display;
  } rows[] = {
      {"capture date present: its stored value", {w.Ascii(0x9003, "2024:05:17 14:32:08")}, "2024:05:18 09:00:00",
       "2024:05:17 14:32:08"},
      {"no capture date: the change date", {}, "2024:05:18 09:00:00", "2024:05:18 09:00:00"},
      {"no capture date, change date invalid", {}, "2024:13:18 09:00:00", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const Ref<TExifMetaDataContainer> exif = Make<TExifMetaDataContainer>();
    // The change date 0x0132 goes into Block's first list and the row's exifIfd entries into the
    // second, so only the first row has a capture date 0x9003.
    exif->SetExifData(test::ExifSegment(w.Block({w.Ascii(0x0132, row.changeDate)}, row.exifIfd)));
    // Without 0x9003 the display falls back to the change date. Month 13 makes that date invalid,
    // so the display is empty, while the raw DateTime below still shows the stored text.
    EXPECT_EQ(exif->GetDisplayTagValue("Exif", "DateTimeOriginal"), row.display);
    EXPECT_EQ(exif->GetDisplayTagValue("Exif", "DateTime"), row.changeDate);  // other tags: stored value
  }
}

TEST_F(JpegMetaDataTest, CreatorAcceptsJpegExtensionsInAnyCase) {
  const Ref<TJPEGMetaDataCreator> creator = Make<TJPEGMetaDataCreator>();
  const struct {
    const char* name;
    bool accepted;
  } rows[] = {{"urlaub.jpg", true},    {"URLAUB.JPEG", true}, {"a/b.Jpe", true},  {"pkg|bilder/c.jpg", true},
              {"urlaub.png", false},   {"jpg", false},        {"a.jpg.txt", false}, {"a.jpg/b", false},
              {"a.jpgx", false},       {"", false}};
  // A name is accepted when it ends in a dot followed by jpg, jpeg or jpe, in any case. A bare
  // "jpg", a further extension, a longer extension or a path that goes on after "a.jpg" are
  // refused.
  for (const auto& row : rows) EXPECT_EQ(creator->AcceptsFile(row.name), row.accepted) << row.name;
  // The creator identifies itself by the EXIF container's GUID, which is the kind CreateContainer
  // makes.
  EXPECT_EQ(creator->GetGUID(), kExifMetaDataContainerGUID);
  EXPECT_TRUE(ContainerObject<TExifMetaDataContainer>(creator->CreateContainer()));
  // As its own creator it makes new JPEG creators.
  const Ref<IMetaDataCreator> made = creator->CreateInstance().As<IMetaDataCreator>();
  ASSERT_TRUE(made);
  // CreateInstance returns a new object, not the creator itself.
  EXPECT_NE(made.get(), static_cast<IMetaDataCreator*>(creator.get()));
  EXPECT_TRUE(made->AcceptsFile("neu.jpg"));
}

TEST_F(JpegMetaDataTest, CreatorAddsAContainerOnlyForSegmentsWithData) {
  const std::string fixture = test::ReadTestFile(test::MetadataFixture());
  TJpegMetaSegments s;
  // The fixture's segments, each with its length word, so a marker in front makes a complete
  // segment again.
  ASSERT_TRUE(ReadJpegMetaSegments(fixture, s));
  const std::string soi = "\xFF\xD8", eoi = "\xFF\xD9";
  const auto withMarker = [](const char* marker, const std::string& segment) { return marker + segment; };
  const struct {
    const char* why;
    std::string file;
    int containers;
  } rows[] = {
      {"EXIF alone", soi + withMarker("\xFF\xE1", s.Exif) + eoi, 1},
      {"IPTC and comment", soi + withMarker("\xFF\xED", s.Iptc) + withMarker("\xFF\xFE", s.Comment) + eoi, 2},
      {"an empty comment segment", soi + test::RawBytes("\xFF\xFE\x00\x02") + eoi, 0},
      {"no JPEG", "GIF89a", 0},
  };
  const Ref<TJPEGMetaDataCreator> creator = Make<TJPEGMetaDataCreator>();
  // These files have no scan, only an end marker. An empty comment segment (length word 2, no
  // payload) and a file that is not a JPEG add no container.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const Ref<IInterfaceList> list = Make<TInterfaceList>();
    // Every row writes the same path, overwriting the previous row's file.
    creator->AddContainers(WriteFile("teil.jpg", row.file), list);
    EXPECT_EQ(list->GetCount(), row.containers);
  }
  const Ref<IInterfaceList> list = Make<TInterfaceList>();
  // A file that does not exist adds no container.
  creator->AddContainers(home.Temp() + "/fehlt.jpg", list);
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(JpegMetaDataTest, ContainersLoadTheirOwnSegmentFromTheFile) {
  const std::string file = CopyFixture("eigen.jpg");
  const Ref<TExifMetaDataContainer> exif = Make<TExifMetaDataContainer>();
  // Each container finds its own segment in the whole file, without a creator.
  EXPECT_TRUE(exif->LoadFromFile(file));
  EXPECT_EQ(exif->GetTagValue("Exif", "Make"), "Testwerk");
  const Ref<TIPTCMetaDataContainer> iptc = Make<TIPTCMetaDataContainer>();
  EXPECT_TRUE(iptc->LoadFromFile(file));
  EXPECT_EQ(iptc->GetTagValue("IPTC", "City"), "Kühlungsborn");
  const Ref<TJPEGCommentMetaDataContainer> comment = Make<TJPEGCommentMetaDataContainer>();
  EXPECT_TRUE(comment->LoadFromFile(file));
  EXPECT_EQ(comment->GetCommentData(), "Urlaub am Meer");

  // A file without a comment leaves the comment container as it was.
  const std::string plain = WriteFile("ohne.jpg", test::ReadTestFile(std::string(OST_TEST_DATA_DIR) + "/codecs/jpeg_baseline.jpg"));
  // A file without a comment segment still loads with success and keeps the comment already held,
  // whereas the EXIF container reports failure and marks itself failed.
  EXPECT_TRUE(comment->LoadFromFile(plain));
  EXPECT_EQ(comment->GetCommentData(), "Urlaub am Meer");
  EXPECT_FALSE(exif->LoadFromFile(plain));
  EXPECT_EQ(exif->GetLoadState(), kMetaDataLoadFailed);
  EXPECT_FALSE(iptc->LoadFromFile(home.Temp() + "/fehlt.jpg"));
}

}  // namespace
}  // namespace ost
