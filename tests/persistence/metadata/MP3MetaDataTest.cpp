/*
 * Tests the MP3 container that reads ID3v1 tags, the file-information container, and their
 * creators and registration in the plugin factory. A TMetaData built for an MP3 must answer tags
 * through both containers, store them to a Zirp stream and answer again after the file is deleted.
 * Other tests check the MP3 container alone: its load states and its stored round trip. The rest
 * check which names each creator accepts and the order in which the factory lists the registered
 * creators and kinds.
 */
#include "persistence/metadata/MP3MetaData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "persistence/metadata/MetaDataModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/metadata/FileInfoMetaData.h"
#include "persistence/metadata/JpegMetaDataImp.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "persistence/metadata/MetaDataTestKinds.h"
#include "support/TempHome.h"

namespace ost {
namespace {

using test::ContainerObject;
using test::TFileOwner;

// Literal concatenation, so OST_TEST_DATA_DIR must expand to a string literal.
const std::string kData = OST_TEST_DATA_DIR "/persistence/metadata/";

class MP3MetaDataTest : public test::TLayerSetTest<kMetaDataModule> {
 protected:
  // A copy of a test file in the temporary folder, which the test may delete.
  std::string Copy(const std::string& name, const std::string& as) {
    const std::string path = home.Temp() + "/" + as;
    // overwrite_existing lets a copy replace a file of the same name already in the temporary
    // folder.
    std::filesystem::copy_file(kData + name, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  Ref<IInterface> Owner(const std::string& fileName) {
    return Ref<IInterface>(static_cast<IFileReferences*>(New<TFileOwner>(fileName)));
  }

  test::TTempHome home;
};

TEST_F(MP3MetaDataTest, AnMP3GetsItsTagsAndFileInformationWhichSurviveTheFile) {
  // The upper-case extension checks that the MP3 creator still takes the file.
  const std::string file = Copy("tags_v1_v2.mp3", "Lied.MP3");
  const Ref<IInterface> owner = Owner(file);
  TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
  EXPECT_EQ(meta->GetTagValue("ID3v1", "Genre"), "Rock");
  // Tag names compare without regard to case, so "title" finds the title tag.
  EXPECT_EQ(meta->GetTagValue("ID3v1", "title"), "Sommerlied");
  // An ID3v2 tag answers empty because only the ID3v1 list is made, as LoadStatesOfTheMP3Container
  // shows with one list.
  EXPECT_EQ(meta->GetTagValue("ID3v2", "TIT2"), "");
  EXPECT_EQ(meta->GetTagValue(SFileInfoList, SFileInfoSize), "1.413 Byte");
  ASSERT_EQ(meta->GetContainers()->GetCount(), 2);
  // The factory lists the program's own registrations newest first.
  EXPECT_TRUE(ContainerObject<TFileInfoMetaDataContainer>(meta->GetContainers()->Get(0)));
  EXPECT_TRUE(ContainerObject<TMP3MetaDataContainer>(meta->GetContainers()->Get(1)));
  EXPECT_TRUE(meta->FindContainer<IImageSizeInfo>());
  EXPECT_EQ(meta->GetAllTags()->GetCount(), 7 + 5);

  TMemoryStream memory;
  TZirpStream stream(&memory, zmNoHeader);
  // The file is removed right after saving, so the loaded containers can answer only from the
  // stream.
  ASSERT_TRUE(meta->SaveToZirpStream(stream, true));
  std::remove(file.c_str());
  stream.Seek(0);
  TOwned<TMetaData> loaded = MakeOwned<TMetaData>(owner.get());
  ASSERT_TRUE(loaded->LoadFromZirpStream(stream));
  ASSERT_EQ(loaded->GetContainers()->GetCount(), 2);
  // Artist was not asked before saving, so its value shows that the save wrote the whole tag, not
  // just the values already read.
  EXPECT_EQ(loaded->GetTagValue("ID3v1", "Artist"), "Kapelle Süd");
  EXPECT_EQ(loaded->GetTagValue(SFileInfoList, SFileInfoSize), "1.413 Byte");
}

TEST_F(MP3MetaDataTest, LoadStatesOfTheMP3Container) {
  struct Case {
    const char* why;
    std::string file;
    std::uint8_t state;
    int lists;
  };
  const Case cases[] = {
      {"both tag versions: one list", kData + "tags_v1_v2.mp3", kMetaDataLoaded, 1},
      {"no ID3v1 tag: loaded, no lists", kData + "no_id3v1.mp3", kMetaDataLoaded, 0},
      {"not an MP3 name", kData + "../greeting.txt", kMetaDataLoadFailed, 0},
      {"missing", kData + "fehlt.mp3", kMetaDataLoadFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Ref<TMP3MetaDataContainer> mp3 = Make<TMP3MetaDataContainer>();
    // LoadFromFile reports success exactly when the state ends as loaded. A name without the MP3
    // extension and a missing file both fail.
    EXPECT_EQ(mp3->LoadFromFile(c.file), c.state == kMetaDataLoaded);
    EXPECT_EQ(mp3->GetLoadState(), c.state);
    EXPECT_EQ(mp3->GetTagLists()->GetCount(), c.lists);
  }
}

TEST_F(MP3MetaDataTest, StoredContainerRoundTripsWithItsTags) {
  const Ref<TMP3MetaDataContainer> mp3 = Make<TMP3MetaDataContainer>();
  ASSERT_TRUE(mp3->LoadFromFile(kData + "genre_200.mp3"));
  TMemoryStream memory;
  TZirpStream stream(&memory, zmNoHeader);
  ASSERT_TRUE(mp3->SaveToZirpStream(stream));
  stream.Seek(0);
  const Ref<TMP3MetaDataContainer> back = Make<TMP3MetaDataContainer>();
  ASSERT_TRUE(back->LoadFromZirpStream(stream));
  EXPECT_EQ(back->GetLoadState(), kMetaDataLoaded);
  EXPECT_EQ(back->GetTagValue("ID3v1", "Genre"), "none");
  // The 30-character comment, ß included, survives the round trip whole.
  EXPECT_EQ(back->GetTagValue("ID3v1", "Comment"), "Kommentar mit dreißig Zeichen!");
  // The load ends exactly where the save ended.
  EXPECT_EQ(stream.GetPosition(), memory.GetSize());
}

TEST_F(MP3MetaDataTest, CreatorsAcceptTheirFiles) {
  const Ref<TMP3MetaDataCreator> mp3 = Make<TMP3MetaDataCreator>();
  const Ref<TFileInfoMetaDataCreator> info = Make<TFileInfoMetaDataCreator>();
  struct Case {
    const char* name;
    bool mp3;
    bool info;
  };
  const Case cases[] = {
      {"/musik/lied.mp3", true, true},
      {"/musik/LIED.Mp3", true, true},
      {"/musik/lied.mp3.bak", false, true},
      {"/musik.mp3/lied", false, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mp3->AcceptsFile(c.name), c.mp3);
    // The file-information creator takes every non-empty name in these rows, while the MP3 creator
    // needs the name to end in .mp3, in any case.
    EXPECT_EQ(info->AcceptsFile(c.name), c.info);
  }
}

TEST_F(MP3MetaDataTest, RegistrationMakesTheKindsAndTheCreatorsInOrder) {
  // The on-demand list makes new creators at each lookup, as the SameObject check below shows.
  const Ref<IInterfaceList> creators = GetPluginFactory()->GetOnDemandList(IMetaDataCreator::IID);
  // The program's own registrations are listed newest first; the JPEG creator answers the EXIF
  // container's GUID.
  ASSERT_EQ(creators->GetCount(), 3);
  EXPECT_EQ(creators->Get(0).As<IInterfaceIdent>()->GetGUID(), kFileInfoMetaDataGUID);
  EXPECT_EQ(creators->Get(1).As<IInterfaceIdent>()->GetGUID(), kMP3MetaDataGUID);
  EXPECT_EQ(creators->Get(2).As<IInterfaceIdent>()->GetGUID(), kExifMetaDataContainerGUID);
  // Each lookup gets new creators.
  EXPECT_FALSE(SameObject(creators->Get(0),
                          GetPluginFactory()->GetOnDemandList(IMetaDataCreator::IID)->Get(0)));
  const Ref<IInterfaceList> kinds = GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID);
  // Each kind is looked up in the singleton list by its GUID, and the object its ICreator makes
  // must carry the same GUID.
  for (const TGUID& guid : {kMP3MetaDataGUID, kFileInfoMetaDataGUID, kExifMetaDataContainerGUID,
                           kIPTCMetaDataContainerGUID, kJPEGCommentMetaDataContainerGUID}) {
    const Ref<IInterface> kind = FindPluginByIdent(guid, kinds);
    ASSERT_TRUE(kind);
    const Ref<IInterface> made = kind.As<ICreator>()->CreateInstance();
    ASSERT_TRUE(made.As<IInterfaceIdent>());
    EXPECT_EQ(made.As<IInterfaceIdent>()->GetGUID(), guid);
  }
}

}  // namespace
}  // namespace ost
