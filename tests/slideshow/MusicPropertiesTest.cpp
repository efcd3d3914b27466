/*
 * Tests for the slide show's music settings: reading hand-built stored bytes of each document
 * version, saving and reloading to identical bytes, adding the end fade-out of active music to the
 * show's duration, and resolving playlist file references against the document's folder. Documents
 * are built with the DocumentBytes helpers and passed through an in-memory stream; Saved and Load
 * convert between a show and those bytes.
 */
#include "slideshow/MusicProperties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DocumentBytes.h"
#include "DocumentSetFixture.h"
#include "platform/Streams.h"
#include "slideshow/SlideShow.h"
#include "support/TempHome.h"

namespace ost {
namespace {

using test::Bytes;
using test::ChunkOf;
using test::Document;
using test::I32;
using test::ListHead;
using test::Put;
using test::S;
using test::Sub;
using test::TDocBytes;

class MusicPropertiesTest : public test::TDocumentSetTest {
 protected:
  // Copies the whole saved stream into a byte vector so two saves can be compared with EXPECT_EQ.
  static TDocBytes Saved(TSlideShow& show) {
    TMemoryStream memory;
    EXPECT_TRUE(show.SaveToStream(memory));
    TDocBytes doc(static_cast<std::size_t>(memory.GetSize()));
    std::memcpy(doc.data(), memory.GetMemory(), doc.size());
    return doc;
  }
  // Returns LoadFromStream's flags, which callers test for kShowReadDocument. The position is
  // reset to 0 because writing leaves it at the end.
  static std::uint32_t Load(TSlideShow& show, const TDocBytes& doc) {
    TMemoryStream memory;
    memory.WriteBuffer(doc.data(), static_cast<std::int32_t>(doc.size()));
    memory.SetPosition(0);
    return show.LoadFromStream(memory);
  }
};

// The music set as each document version stores it: the music volume in one byte up to 771, the
// item's volume in one byte up to 771, its delay and envelope sub-chunks above 771, and the last
// switch (own object lists) only in sets that have it.
TEST_F(MusicPropertiesTest, StoredLayoutsOfEachVersionLoad) {
  struct Case {
    const char* what;
    std::int32_t version;
    bool byteVolumes;
    bool itemExtras;
    bool ownLists;
  };
  const Case cases[] = {
      {"version 771", 771, true, false, true},
      {"version 772", 772, false, true, true},
      {"version 1281", 1281, false, true, true},
      {"version 1281 before the last switch existed", 1281, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the set's chunk by hand. It holds the class name and fixed setting bytes, then the
    // music volume as one byte or a 32-bit integer by version. More fixed bytes follow, then the
    // item list as a count and one sub-chunk per item.
    TDocBytes set = S("TMusicProperties");
    Put(set, Bytes("01 00 E8030000 00"));
    if (c.byteVolumes)
      set.push_back(200);
    else
      Put(set, I32(200));
    Put(set, Bytes("01 64000000 1E000000"));
    TDocBytes item = S("/musik/a.ogg");
    if (c.byteVolumes)
      item.push_back(128);
    else
      Put(item, I32(128));
    // The item's fixed integers after its volume, from which the expected FadeOut, GapAfter and
    // Length below come.
    Put(item, Bytes("00000000 00000000 00000000 F4010000 D0070000 FEFFFFFF"));
    if (c.itemExtras) {
      Put(item, I32(750));
      // Two empty sub-chunks stand where the longer layout keeps the item's extra sub-chunks, so
      // Envelope() stays null below.
      Put(item, Sub({}));
      Put(item, Sub({}));
    }
    TDocBytes items = I32(1);
    Put(items, Sub(item));
    Put(set, Sub(items));
    // The trailing byte is the OwnObjectLists switch; without it the set must still load and
    // report false.
    if (c.ownLists) set.push_back(1);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    // The document holds chunk 1040 with this set and an empty list head; the load must report the
    // document as read.
    ASSERT_TRUE(Load(*show, Document(c.version, {ChunkOf(1040, set), ListHead(0)})) & kShowReadDocument);
    TMusicProperties* music = show->MusicProperties();
    EXPECT_TRUE(music->MusicOn);
    EXPECT_FALSE(music->MusicAllowed);
    EXPECT_EQ(music->EndFadeOut, 1000);
    EXPECT_FALSE(music->Loop);
    EXPECT_EQ(music->MusicVolume, 200);
    EXPECT_TRUE(music->FollowShow);
    EXPECT_EQ(music->ObjectSoundFade, 100);
    EXPECT_EQ(music->ObjectSoundMusicVolume, 30);
    EXPECT_EQ(music->OwnObjectLists, c.ownLists);
    ASSERT_EQ(music->PlayList()->Count(), 1);
    const TMusicPlayListItem* read = music->PlayList()->Item(0);
    EXPECT_EQ(read->FileName, "/musik/a.ogg");
    EXPECT_EQ(read->Volume, 128);
    EXPECT_EQ(read->FadeOut, 500);
    EXPECT_EQ(read->GapAfter, 2000);
    EXPECT_EQ(read->Length, -2);
    // DelayBefore exists only in the longer layout, so at 771 it reads as 0.
    EXPECT_EQ(read->DelayBefore, c.itemExtras ? 750 : 0);
    EXPECT_EQ(read->Envelope(), nullptr);
  }
}

// A show with a changed volume, an envelope key and a known length is saved, loaded and saved
// again; the second save must match the first byte for byte.
TEST_F(MusicPropertiesTest, AListSavedLoadedAndSavedAgainIsTheSameBytes) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TMusicProperties* music = show->MusicProperties();
  music->Loop = false;
  music->MusicVolume = 180;
  music->OwnObjectLists = true;
  TMusicPlayListItem* a = music->PlayList()->Add("eins.mp3");
  a->InPoint = 500;
  a->DelayBefore = 100;
  a->CreateEnvelope();
  TTimeInteger* key = a->Envelope()->AddKey();
  key->SetTime(2000);
  key->SetValue(0, 64);
  music->PlayList()->Add("/musik/zwei.flac")->Length = 61000;
  const TDocBytes first = Saved(*show);

  TOwned<TSlideShow> back = MakeOwned<TSlideShow>();
  ASSERT_TRUE(Load(*back, first) & kShowReadDocument);
  ASSERT_EQ(back->MusicProperties()->PlayList()->Count(), 2);
  const TMusicPlayListItem* readA = back->MusicProperties()->PlayList()->Item(0);
  ASSERT_NE(readA->Envelope(), nullptr);
  EXPECT_EQ(readA->Envelope()->GetIntegerAt(2000), 64);
  EXPECT_EQ(back->MusicProperties()->PlayList()->Item(1)->Length, 61000);
  EXPECT_EQ(Saved(*back), first);

  // A set that cannot be read (cut short) leaves the document's set as it was.
  TDocBytes cut = S("TMusicProperties");
  // A set cut short after its first bytes: the load must keep the show's existing music settings,
  // so MusicOn stays true and the added item remains.
  Put(cut, Bytes("00 00 E8030000"));
  TOwned<TSlideShow> damaged = MakeOwned<TSlideShow>();
  damaged->MusicProperties()->PlayList()->Add("bleibt.mp3");
  Load(*damaged, Document(1281, {ChunkOf(1040, cut), ListHead(0)}));
  EXPECT_TRUE(damaged->MusicProperties()->MusicOn);
  EXPECT_EQ(damaged->MusicProperties()->PlayList()->Count(), 1);
}

// The show's duration comes from the music's end fade-out, 2000 on a new show, only when music is
// on, allowed and has an item; missing any of these gives 0.
TEST_F(MusicPropertiesTest, ActiveMusicLengthensTheShowByItsEndFadeOut) {
  struct Case {
    const char* what;
    bool on;
    bool allowed;
    bool items;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"on, allowed, with an item", true, true, true, 2000},
      {"switched off", false, true, true, 0},
      {"not allowed", true, false, true, 0},
      {"without items", true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    TMusicProperties* music = show->MusicProperties();
    music->MusicOn = c.on;
    music->MusicAllowed = c.allowed;
    if (c.items) music->PlayList()->Add("a.mp3");
    EXPECT_EQ(music->IsActive(), c.expected > 0);
    EXPECT_EQ(show->GetDuration(), c.expected);
  }
}

// Names resolve against the show's folder. An item found there is reported with its full path and
// a missing one as stored, while GetStoredFileNames gives the stored text.
TEST_F(MusicPropertiesTest, FileReferencesResolveThroughTheDocument) {
  test::TTempHome home;
  const std::string dir = home.Temp() + "/liste";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/da.mp3") << "x";
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(dir + "/show.qvs");
  TMusicProperties* music = show->MusicProperties();
  music->PlayList()->Add("da.mp3");
  music->PlayList()->Add("fehlt.mp3");
  Ref<IFileReferences> refs(static_cast<IFileReferences*>(music));
  const Ref<IStringList> names = refs->GetFileNames();
  ASSERT_EQ(names->GetCount(), 2);
  EXPECT_EQ(names->Get(0), dir + "/da.mp3");
  EXPECT_EQ(names->Get(1), "fehlt.mp3");  // not found: as stored
  EXPECT_EQ(refs->GetStoredFileNames()->Get(0), "da.mp3");
  // The music set is expected to report -1 here rather than its item count.
  EXPECT_EQ(refs->GetFileCount(), -1);
  // The located name replaces too, and so does the document.
  refs->ReplaceFileName(dir + "/da.mp3", "neu.mp3");
  EXPECT_EQ(music->PlayList()->Item(0)->FileName, "neu.mp3");
  show->ReplaceFileName("fehlt.mp3", "gefunden.mp3");
  EXPECT_EQ(music->PlayList()->Item(1)->FileName, "gefunden.mp3");
  EXPECT_NE(music->GetEditorFrameClassNames().find("TSlideShowPropertiesMusicEditorFrame"), std::string::npos);
}

}  // namespace
}  // namespace ost
