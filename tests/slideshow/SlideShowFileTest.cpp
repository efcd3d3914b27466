#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "DocumentSetFixture.h"
#include "DocumentBytes.h"
#include "SlideShowTestTools.h"
#include "support/FileSizeLimit.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowFile.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/StreamConverter.h"
#include "imaging/effects/BitmapFXImp.h"
#include "slideshow/MergeSlideShowObject.h"
#include "slideshow/ParticleSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;

class SlideShowFileTest : public TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    saved_ = DocumentWriterInfo();
    DocumentWriterInfo() = {"7.1", "Bildkalender", "quill"};
  }
  void TearDown() override {
    DocumentWriterInfo() = saved_;
    TDocumentSetTest::TearDown();
  }

 private:
  TDocumentWriterInfo saved_;
};

TDocBytes Saved(TSlideShow& show) {
  TMemoryStream m;
  EXPECT_TRUE(show.SaveToStream(m));
  const auto* p = static_cast<const std::uint8_t*>(m.GetMemory());
  return TDocBytes(p, p + m.GetSize());
}

std::uint32_t Load(TSlideShow& show, const TDocBytes& bytes) {
  TMemoryStream m;
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  m.SetPosition(0);
  return show.LoadFromStream(m);
}

std::vector<std::int32_t> IDs(const TDocBytes& doc) {
  std::vector<std::int32_t> ids;
  for (const TTopChunk& c : TopChunks(doc)) ids.push_back(c.ID);
  return ids;
}

// The application chunk of the writer information set by the fixture.
TDocBytes ApplicationChunk() {
  TDocBytes b = S("7.1");
  Put(b, S("Bildkalender"));
  Put(b, S("quill"));
  b.push_back(0);
  return ChunkOf(1537, b);
}

// An extra-data chunk holding a nested stream with Chunks (format words of a 1281 document).
TDocBytes ExtraDataChunk(const std::vector<TDocBytes>& chunks) { return ChunkOf(1280, Document(1281, chunks)); }

TEST_F(SlideShowFileTest, AnEmptyDocumentWritesSetsListExtraDataAndApplication) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  const TDocBytes doc = Saved(*show);
  std::int32_t count = 0;
  const std::vector<TTopChunk> chunks = TopChunks(doc, &count);
  EXPECT_EQ(IDs(doc), (std::vector<std::int32_t>{1040, 1040, 1040, 1040, 1026, 1280, 1537}));
  EXPECT_EQ(count, 7);
  const char* names[] = {"TSlideShowProperties", "TMusicProperties", "TSlideShowInfoProperties",
                         "TWatermarkProperties"};
  for (int i = 0; i < 4; ++i) {
    const TDocBytes name = S(names[i]);
    EXPECT_TRUE(std::equal(name.begin(), name.end(), chunks[static_cast<std::size_t>(i)].Content.begin())) << names[i];
  }
  // The music set with its defaults and an empty playlist, from the stored layout.
  TDocBytes music = S("TMusicProperties");
  Put(music, Bytes("01 01 D0070000 01 FF000000 00 2C010000 28000000"));
  Put(music, Sub(I32(0)));
  music.push_back(0);
  EXPECT_EQ(chunks[1].Content, music);
  EXPECT_EQ(chunks[4].Content, I32(0));
  EXPECT_EQ(chunks[5].Content, Document(1281, {}));
  EXPECT_EQ(ChunkOf(1537, chunks[6].Content), ApplicationChunk());
  EXPECT_EQ(std::string(doc.begin(), doc.begin() + 4), "KWTZ");
}

TEST_F(SlideShowFileTest, AChapterIsFollowedByItsChildList) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* chapter = New<TTestChapter>();
  show->Items()->AddObject(chapter);
  chapter->CreateItems()->AddObject(New<TTestPlayable>());
  chapter->GetItems()->AddObject(New<TTestPlayable>());
  EXPECT_EQ(IDs(Saved(*show)),
            (std::vector<std::int32_t>{1040, 1040, 1040, 1040, 1026, 1025, 1026, 1025, 1025, 1280, 1537}));
}

// A show with a titled chapter holding a placeholder and a playable with two events, an empty chapter,
// and changed show settings and document information.
TOwned<TSlideShow> MakeFullShow() {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->ShowProperties()->SetDefaultObjectDuration(4000);
  show->InfoProperties()->Title = "Sommer";
  show->InfoProperties()->Author = "Erika";
  auto* chapter = New<TParallelSlideShowObject>();
  show->Items()->AddObject(chapter);
  chapter->SetTitle("Am Meer");
  auto* placeholder = New<TDummySlideShowObject>();
  chapter->CreateItems()->AddObject(placeholder);
  placeholder->SetTitle("Pause");
  placeholder->SetDuration(1500);
  auto* playable = New<TPlayableSlideShowObject>();
  chapter->GetItems()->AddObject(playable);
  playable->SetKeywords("Strand");
  playable->CreateEvents()->Add(New<TSlideShowObjectEventObjectStarted>());
  playable->GetEvents()->Add(New<TSlideShowObjectEventTimer>());
  auto* empty = New<TParallelSlideShowObject>();
  show->Items()->AddObject(empty);
  empty->CreateItems();
  return show;
}

// A music set of the stored layout: switches off and on, fade-out 3000, no loop, volume 200, following
// the show, object-sound fade 500 at volume 60, one item ("a.mp3", volume 128, in 1000, out 9000,
// fade-in 100, fade-out 200, gap 0, length 10000, delay 50, no envelope), own object lists.
TDocBytes StoredMusicSet() {
  TDocBytes music = S("TMusicProperties");
  Put(music, Bytes("00 01 B80B0000 00 C8000000 01 F4010000 3C000000"));
  TDocBytes item = S("a.mp3");
  Put(item, Bytes("80000000 E8030000 28230000 64000000 C8000000 00000000 10270000 32000000"));
  Put(item, Sub({}));
  Put(item, Sub({}));
  TDocBytes items = I32(1);
  Put(items, Sub(item));
  Put(music, Sub(items));
  music.push_back(1);
  return music;
}

// The document Written by this program with everything it keeps without reading added where it writes
// it: the marker, a music set, a watermark set, a set of a class nobody has, a chunk in the
// extra-data area and a top-level chunk of an unknown identifier.
TDocBytes WithKeptParts(const TDocBytes& written) {
  const std::vector<TTopChunk> own = TopChunks(written);
  TDocBytes music = StoredMusicSet();
  TDocBytes watermarks = S("TWatermarkProperties");
  Put(watermarks, Bytes("09000000 00 00000000"));
  TDocBytes unknownSet = S("TPluginSet");
  Put(unknownSet, Bytes("2A"));
  std::vector<TDocBytes> chunks = {ChunkOf(1028, {}),          ChunkOf(1040, own[0].Content), ChunkOf(1040, music),
                                   ChunkOf(1040, own[2].Content), ChunkOf(1040, watermarks),  ChunkOf(1040, unknownSet)};
  for (std::size_t i = 4; i + 2 < own.size(); ++i) chunks.push_back(ChunkOf(own[i].ID, own[i].Content));
  chunks.push_back(ExtraDataChunk({ChunkOf(77, Bytes("AABB"))}));
  chunks.push_back(ChunkOf(4242, Bytes("0102")));
  chunks.push_back(ChunkOf(1537, own.back().Content));
  return Document(1281, chunks);
}

TEST_F(SlideShowFileTest, AFullDocumentIsWrittenBackByteForByte) {
  TOwned<TSlideShow> source = MakeFullShow();
  const TDocBytes written = Saved(*source);
  EXPECT_EQ(IDs(written), (std::vector<std::int32_t>{1040, 1040, 1040, 1040, 1026, 1025, 1026, 1025, 1025, 1025,
                                                     1026, 1280, 1537}));
  const TDocBytes input = WithKeptParts(written);

  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  EXPECT_EQ(Load(*show, input), kShowReadDocument | kShowReadMarker);
  ASSERT_EQ(show->GetObjectCount(), 4);
  auto* chapter = dynamic_cast<TParallelSlideShowObject*>(show->Items()->Item(0));
  ASSERT_TRUE(chapter);
  EXPECT_EQ(chapter->GetTitle(), "Am Meer");
  auto* placeholder = dynamic_cast<TDummySlideShowObject*>(chapter->GetItems()->Item(0));
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->GetTitle(), "Pause");
  auto* playable = static_cast<TPlayableSlideShowObject*>(chapter->GetItems()->Item(1));
  ASSERT_TRUE(playable->GetEvents());
  EXPECT_EQ(playable->GetEvents()->GetCount(), 2);
  EXPECT_TRUE(show->Items()->Item(1)->GetChildObjectList());
  EXPECT_EQ(show->ShowProperties()->GetDefaultObjectDuration(), 4000);
  EXPECT_EQ(show->InfoProperties()->Title, "Sommer");
  TMusicProperties* music = show->MusicProperties();
  EXPECT_FALSE(music->MusicOn);
  EXPECT_EQ(music->EndFadeOut, 3000);
  EXPECT_EQ(music->MusicVolume, 200);
  EXPECT_TRUE(music->FollowShow);
  EXPECT_TRUE(music->OwnObjectLists);
  ASSERT_EQ(music->PlayList()->Count(), 1);
  EXPECT_EQ(music->PlayList()->Item(0)->OutPoint, 9000);
  EXPECT_EQ(music->PlayList()->Item(0)->DelayBefore, 50);
  EXPECT_EQ(show->ExtraData.GetCount(), 1);
  EXPECT_EQ(show->UnknownChunks.GetCount(), 1);
  EXPECT_EQ(show->UnknownPropertySets.GetCount(), 1);

  const TDocBytes rewritten = Saved(*show);
  EXPECT_EQ(Hex(rewritten.data(), rewritten.size()), Hex(input.data(), input.size()));
  TOwned<TSlideShow> again = MakeOwned<TSlideShow>();
  Load(*again, rewritten);
  EXPECT_EQ(Saved(*again), rewritten);
}

// A list holding a watermark, a collage of two pictures and a particle object, made from the classes.
TEST_F(SlideShowFileTest, AListWithWatermarkCollageAndParticlesSavesLoadsAndSavesTheSameBytes) {
  TOwned<TSlideShow> source = MakeOwned<TSlideShow>();
  source->WatermarkProperties()->Add("logo.png")->Corner = kCornerBottomLeft;
  source->WatermarkProperties()->WatermarksOn = true;
  auto* collage = New<TMergeSlideShowObject>();
  source->Items()->AddObject(collage);
  collage->SetTitle("Urlaub");
  for (const char* name : {"a.jpg", "b.jpg"}) {
    auto* picture = New<TExtPicSlideShowObject>();
    picture->SetFileName(name);
    collage->CreateItems()->AddObject(picture);
  }
  auto* particles = New<TParticleSlideShowObject>();
  source->Items()->AddObject(particles);
  particles->AddFileName("flocke.png");
  particles->SetClipToArea(true);
  const TDocBytes written = Saved(*source);

  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  EXPECT_EQ(Load(*show, written), kShowReadDocument);
  EXPECT_EQ(show->GetObjectCount(), 4);
  EXPECT_EQ(show->WatermarkProperties()->GetCount(), 1);
  EXPECT_EQ(Saved(*show), written);
}

// The same tree of a chapter holding three playables, written in the object layout of each version.
TDocBytes TreeOfVersion(std::int32_t version) {
  const TPlayableData chapter{8000, -1, 500, "Kapitel"};
  const TPlayableData child{2000, -1, 0, ""};
  std::vector<TDocBytes> chunks = {ListHead(2)};
  if (version < 1024) {
    chunks.push_back(OldRecord(version, "TTestChapter", 1, chapter));
    chunks.push_back(ListHead(3));
    for (std::uint8_t id : {2, 2, 3}) chunks.push_back(OldRecord(version, "TTestPlayable", id, child));
    chunks.push_back(OldRecord(version, "TTestPlayable", 4, {1000, -1, 250, ""}, false));
  } else {
    chunks.push_back(CurrentRecord("TTestChapter", 0, 1, chapter));
    chunks.push_back(ListHead(3));
    for (std::uint8_t id : {2, 2, 3}) chunks.push_back(CurrentRecord("TTestPlayable", 0, id, child));
    chunks.push_back(CurrentRecord("TTestPlayable", 0, 4, {1000, -1, 250, ""}, false));
  }
  return Document(version, chunks);
}

TEST_F(SlideShowFileTest, EveryVersionGateReadsItsLayout) {
  TTestClasses classes;
  struct TCase {
    std::int32_t version;
    std::uint32_t flags;
    bool storedGUIDs;
    std::vector<std::int32_t> childTracks;
  };
  const TCase cases[] = {
      {770, 1, false, {0, 1, 2}},  {772, 1, false, {0, 1, 2}},  {773, 1, false, {0, 1, 2}},
      {775, 1, false, {0, 1, 2}},  {776, 1, false, {0, 1, 2}},  {777, 1, true, {0, 1, 2}},
      {1024, 1, true, {0, 0, 0}},  {1281, 1, true, {0, 0, 0}},  {1300, 1 | 4, true, {0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.version);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_EQ(Load(*show, TreeOfVersion(c.version)), c.flags);
    EXPECT_EQ(show->FormatVersion, c.version);
    ASSERT_EQ(show->Items()->GetCount(), 2);
    auto* chapter = static_cast<TTestPlayable*>(show->Items()->Item(0));
    auto* last = static_cast<TTestPlayable*>(show->Items()->Item(1));
    EXPECT_EQ(chapter->GetStoredDuration(), 8000);
    EXPECT_EQ(chapter->GetKeywords(), "Kapitel");
    EXPECT_EQ(last->GetEnabled(), false);
    // Top-level objects of every version up to the one written lose their offset.
    EXPECT_EQ(chapter->GetOffset(), c.version <= 1281 ? 0 : 500);
    TSlideShowObjectList* children = chapter->GetChildObjectList();
    ASSERT_TRUE(children);
    ASSERT_EQ(children->GetCount(), 3);
    std::vector<std::int32_t> tracks;
    for (int i = 0; i < 3; ++i) tracks.push_back(children->Item(i)->GetTrack());
    EXPECT_EQ(tracks, c.childTracks);
    std::vector<TSlideShowObject*> all;
    show->CollectObjects(all);
    std::unordered_set<TGUID> guids;
    for (TSlideShowObject* obj : all) guids.insert(obj->GetItemGUID());
    EXPECT_EQ(guids.size(), all.size()) << "GUIDs are unique after loading";
    if (c.storedGUIDs) {
      EXPECT_EQ(chapter->GetItemGUID().D4[7], 1);
      EXPECT_EQ(children->Item(0)->GetItemGUID().D4[7], 2);
      // A new GUID may end in the same byte by chance: the whole GUID is compared.
      EXPECT_NE(children->Item(1)->GetItemGUID(), children->Item(0)->GetItemGUID())
          << "the later holder of a repeated GUID gets a new one";
      EXPECT_EQ(children->Item(2)->GetItemGUID().D4[7], 3);
    }
    // Written again it is a document of the current version with the same tree.
    TOwned<TSlideShow> again = MakeOwned<TSlideShow>();
    ASSERT_EQ(Load(*again, Saved(*show)), kShowReadDocument);
    EXPECT_EQ(again->GetObjectCount(), 5);
    EXPECT_EQ(again->Items()->Item(0)->GetChildObjectList()->Item(2)->GetTrack(), c.childTracks[2]);
  }
}

// What cannot be read is reported and the rest stays. A file shorter than its header records was cut
// short, and is said to be so (with the first object it lost), whatever the read met where its bytes
// end; other damage keeps its own reason.
TEST_F(SlideShowFileTest, WhatCannotBeReadIsReportedAndTheRestStays) {
  TTestClasses classes;
  const TDocBytes three = Document(1281, {ListHead(3), CurrentRecord("TTestPlayable", 0, 1, {}),
                                          CurrentRecord("TNobodyKnows", 0, 2, {}), CurrentRecord("TTestPlayable", 0, 3, {})});
  // A truncated last record: its chunk header reaches past the end.
  const TDocBytes truncated(three.begin(), three.end() - 1);
  // Cut in a chunk after the list: every object is there.
  const TDocBytes whole = Document(1281, {ListHead(1), CurrentRecord("TTestPlayable", 0, 1, {}), ChunkOf(99, Bytes("0102030405"))});
  const TDocBytes cutAfterTheList(whole.begin(), whole.end() - 2);
  TDocBytes countTooHigh = three;
  countTooHigh[16] = 9;  // the header counts chunks that are not there
  TDocBytes brokenHeader = Document(1281, {ListHead(1), CurrentRecord("TTestPlayable", 0, 1, {}), ChunkOf(99, {})});
  std::memcpy(brokenHeader.data() + brokenHeader.size() - 12, "XXXX", 4);
  const std::string cut = "Datei unvollständig";
  struct TCase {
    const char* what;
    TDocBytes bytes;
    std::uint32_t flags;
    int objects;
    std::string problem;  // "": not cut short
  };
  const TCase cases[] = {
      {"an unknown class is skipped", three, kShowReadDocument | kShowReadFailedObject, 2, ""},
      {"a truncated record", truncated, kShowReadFailedObject, 1,
       "das Objekt 2 (gezählt ab 0) kann nicht gelesen werden: " + cut},
      {"cut after the list", cutAfterTheList, kShowReadFailedObject, 1, cut},
      {"a chunk count beyond the chunks", countTooHigh, kShowReadFailedObject, 2, ""},
      {"a damaged chunk header after the list", brokenHeader, kShowReadFailedObject, 1, ""},
      {"too old", Document(700, {ListHead(1), CurrentRecord("TTestPlayable", 0, 1, {})}), kShowReadTooOld, 0, ""},
      {"another format type", Document(1281, {ListHead(0)}, 1287), 0, 0, ""},
      {"no chunked stream", Bytes("00010203"), 0, 0, ""},
      {"nothing", {}, 0, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    const std::uint32_t flags = Load(*show, c.bytes);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(show->GetObjectCount(), c.objects);
    const std::string problem = show->WholeDocumentProblem(flags);
    if (c.problem.empty()) {
      EXPECT_EQ(problem.find(cut), std::string::npos) << problem;
    } else {
      EXPECT_EQ(problem, c.problem);
    }
  }
}

TEST_F(SlideShowFileTest, ASetThatFailsToReadKeepsWhatItHeld) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->InfoProperties()->Title = "Alt";
  // The class name, then a string whose count reaches past the chunk.
  TDocBytes set = S("TSlideShowInfoProperties");
  Put(set, I32(1000));
  EXPECT_EQ(Load(*show, Document(1281, {ChunkOf(1040, set), ListHead(0)})), kShowReadDocument);
  EXPECT_EQ(show->InfoProperties()->Title, "Alt");
}

TEST_F(SlideShowFileTest, SavingReplacesTheFileOnlyWhenEverythingWasWritten) {
  TTestClasses classes;
  const fs::path dir = fs::temp_directory_path() / ("ssdoc-" + CreateGUID().ToString());
  fs::create_directories(dir);
  const std::string name = (dir / "liste.qvs").string();
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->Items()->AddObject(New<TTestPlayable>());
  EXPECT_TRUE(show->SaveToFile(name));
  EXPECT_EQ(show->GetFileName(), "");
  TOwned<TSlideShow> loaded = MakeOwned<TSlideShow>();
  EXPECT_EQ(loaded->LoadFromFile(name), kShowReadDocument);
  EXPECT_EQ(loaded->GetObjectCount(), 1);

  EXPECT_FALSE(show->SaveToFile((dir / "fehlt" / "liste.qvs").string()));
  EXPECT_FALSE(show->SaveToFile(dir.string()));
  EXPECT_EQ(loaded->LoadFromFile((dir / "fehlt.qvs").string()), 0u);
  // A write cut short (a file-size limit stands for a full disk) says the system's reason and keeps
  // the file as it was.
  for (int i = 0; i < 50; ++i) show->Items()->AddObject(New<TTestPlayable>());
  {
    const test::TFileSizeLimit limit(fs::file_size(name) + 100);
    std::string why;
    EXPECT_FALSE(show->SaveToFile(name, why));
    EXPECT_EQ(why, std::strerror(EFBIG));
  }
  TOwned<TSlideShow> kept = MakeOwned<TSlideShow>();
  EXPECT_EQ(kept->LoadFromFile(name), kShowReadDocument);
  EXPECT_EQ(kept->GetObjectCount(), 1);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"liste.qvs"});
  fs::remove_all(dir);
}

// A converter for what another writer stored in documents of version 1280: records of the class
// "TFremdesObjekt" become playables, and the information set is taken over with a title of its own.
class TTestConverter : public TSlideShowStreamConverter {
  OST_CLASS(TTestConverter, TSlideShowStreamConverter)

 public:
  bool Accepts(const std::string& className, std::int32_t formatType, std::int32_t formatVersion,
               std::int32_t targetType, std::int32_t targetVersion) override {
    return formatType == 1281 && formatVersion == 1280 && targetType == 1281 && targetVersion == 1281 &&
           (className == "TFremdesObjekt" || className == "TSlideShowInfoProperties");
  }
  TSlideShowObject* ReadObject(IZirpStream& stream, const std::string&) override {
    TSlideShowObject* obj = New<TTestPlayable>();
    if (obj->ReadObjectData(stream)) return obj;
    FreeSlideShowObject(obj);
    return nullptr;
  }
  bool ReadPropertySet(TZirpStream&, const std::string&, TPropertiesList& sets) override {
    auto* info = dynamic_cast<TSlideShowInfoProperties*>(sets.FindPropertiesByClassName("TSlideShowInfoProperties"));
    if (info) info->Title = "umgesetzt";
    return info != nullptr;
  }
};

TEST_F(SlideShowFileTest, RegisteredConvertersReadWhatTheyAcceptBeforeTheClassesAre) {
  TTestClasses classes;
  const auto document = [](std::int32_t version) {
    TDocBytes set = S("TSlideShowInfoProperties");
    Put(set, I32(1000));  // nothing this program could read
    return Document(version, {ChunkOf(1040, set), ListHead(2), CurrentRecord("TFremdesObjekt", 0, 1, {}),
                              CurrentRecord("TTestPlayable", 0, 2, {})});
  };
  struct TCase {
    const char* what;
    bool registered;
    std::int32_t version;
    std::uint32_t flags;
    int objects;
    const char* title;
  } cases[] = {
      {"without a converter the record is unknown", false, 1280, kShowReadDocument | kShowReadFailedObject, 1, "Alt"},
      {"the converter reads both", true, 1280, kShowReadDocument, 2, "umgesetzt"},
      {"a version it does not accept", true, 1281, kShowReadDocument | kShowReadFailedObject, 1, "Alt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.registered) RegisterStreamConverterClass(TTestConverter::StaticClass());
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->InfoProperties()->Title = "Alt";
    EXPECT_EQ(Load(*show, document(c.version)), c.flags);
    EXPECT_EQ(show->GetObjectCount(), c.objects);
    EXPECT_EQ(show->InfoProperties()->Title, c.title);
    UnregisterStreamConverterClass(TTestConverter::StaticClass());
  }
  EXPECT_EQ(SlideShowStreamConverters().GetCount(), 0);
}

// An object that keeps an orientation and counts the times it is asked to store the current one.
class TTestOrientedPlayable : public Implements<TTestPlayable, IStoredOrientation> {
  OST_CLASS(TTestOrientedPlayable, TTestPlayable)

 public:
  void StoreCurrentOrientation() override { ++Stored; }
  int Stored = 0;
};

TEST_F(SlideShowFileTest, DocumentsBelow1280LetTheirPicturesStoreTheCurrentOrientation) {
  TTestClasses classes;
  RegisterSlideShowObjectClass(TTestOrientedPlayable::StaticClass());
  for (const std::int32_t version : {1024, 1279, 1280, 1281}) {
    SCOPED_TRACE(version);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    const TDocBytes doc = Document(version, {ListHead(2), CurrentRecord("TTestOrientedPlayable", 0, 1, {}),
                                             CurrentRecord("TTestPlayable", 0, 2, {})});
    ASSERT_EQ(Load(*show, doc), kShowReadDocument);
    ASSERT_EQ(show->GetObjectCount(), 2);
    EXPECT_EQ(static_cast<TTestOrientedPlayable*>(show->Items()->Item(0))->Stored, version < 1280 ? 1 : 0);
  }
  UnregisterSlideShowObjectClass(TTestOrientedPlayable::StaticClass());
}

}  // namespace
}  // namespace ost
