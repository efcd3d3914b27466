/*
 * Tests the metadata object that gathers containers for the file its owner names. Containers are
 * created only when a tag is first asked for, saved into and restored from a headerless Zirp
 * stream, and skipped or dropped when their kind is unknown, their record is damaged or a creator
 * throws. Before each test the fixture registers the note kind and a creator of identity-bearing
 * note containers, writes note files into a temporary home, and shares one memory stream that
 * tests rewind between saving and loading. Several tests write an integer after a record to check
 * that loading stops exactly behind it.
 */
#include "persistence/metadata/MetaDataImp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "persistence/PersistenceModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpTestTools.h"
#include "persistence/metadata/MetaDataTestKinds.h"
#include "support/TempHome.h"

namespace ost {
namespace {

using test::ContainerObject;
using test::H;
using test::Hex;
using test::kNoteContainerGUID;
using test::TFileOwner;
using test::TNoteContainer;
using test::TNoteCreator;

// SetUp never registers this GUID as a container kind, so a record stored under it has no class to
// load into.
constexpr TGUID kStrangerGUID{"{0F0E0D0C-0B0A-0908-0706-050403020100}"};

// A container of a kind that no reader registers.
class TStrangerContainer : public TMetaDataContainer {
  OST_CLASS(TStrangerContainer, TMetaDataContainer)

 public:
  // The container has no file to read, so it begins in the loaded state.
  TStrangerContainer() { loadState_ = kMetaDataLoaded; }
  bool SaveToZirpStream(IZirpStream& stream) override {
    // No registered kind can read this payload, so loading has to step over it by the record's
    // length.
    stream.WriteString("fremde Daten, die niemand liest");
    return true;
  }
  bool LoadFromZirpStream(IZirpStream&) override { return true; }
};

// Adds IInterfaceIdent so that the saved record carries the unregistered GUID.
class TStrangerIdent : public Implements<TStrangerContainer, IInterfaceIdent> {
  OST_CLASS(TStrangerIdent, TStrangerContainer)

 public:
  TGUID GetGUID() override { return kStrangerGUID; }
};

// A note container answering the registered GUID; SetUp maps that GUID to this class, so stored
// notes load back as instances of it.
class TNoteWithIdent : public Implements<TNoteContainer, IInterfaceIdent> {
  OST_CLASS(TNoteWithIdent, TNoteContainer)

 public:
  TGUID GetGUID() override { return kNoteContainerGUID; }
};

// The note creator making note containers that know their identity.
class TIdentNoteCreator : public TNoteCreator {
  OST_CLASS(TIdentNoteCreator, TNoteCreator)

 public:
  // The raw pointer is cast to IMetaDataContainer first, so the Ref is built from that interface
  // of the object.
  Ref<IMetaDataContainer> CreateContainer() override {
    return Ref<IMetaDataContainer>(static_cast<IMetaDataContainer*>(New<TNoteWithIdent>()));
  }
};

// A creator that accepts every file and fails while adding.
class TFailingCreator : public TMetaDataCreator {
  OST_CLASS(TFailingCreator, TMetaDataCreator)

 public:
  TGUID GetGUID() override { return kStrangerGUID; }
  bool AcceptsFile(const std::string&) override { return true; }
  // AcceptsFile says yes to every name, so every gathering of containers reaches this throw; the
  // test checks that the note creator's containers survive it.
  void AddContainers(const std::string&, const Ref<IInterfaceList>&) override {
    throw std::runtime_error("kaputt");
  }
  Ref<IMetaDataContainer> CreateContainer() override { return nullptr; }
};

class MetaDataTest : public test::TLayerSetTest<kPersistenceModule> {
 protected:
  // Each test sees the note kind registered under its GUID and the creator of identity-bearing
  // notes, so saved notes can be loaded back.
  void SetUp() override {
    TLayerSetTest<kPersistenceModule>::SetUp();
    RegisterMetaDataContainerKind(kNoteContainerGUID, TNoteWithIdent::StaticClass());
    RegisterMetaDataCreator(Ref<ICreator>(Make<TIdentNoteCreator>()));
  }

  // Writes the text as the whole file in the temporary home. The ofstream is a temporary, so the
  // file is closed before the path is returned.
  std::string WriteNote(const std::string& name, const std::string& text) {
    const std::string path = home.Temp() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // An owner whose IFileReferences answers the given name; an empty name gives an owner that names
  // no file.
  Ref<IInterface> Owner(const std::string& fileName) {
    return Ref<IInterface>(static_cast<IFileReferences*>(New<TFileOwner>(fileName)));
  }
  // Only the Zirp stream's position is reset; the memory keeps its bytes, so what was saved can be
  // read back.
  void Rewind() { stream.Seek(0); }

  test::TTempHome home;
  TMemoryStream memory;
  // No header is written, so the memory holds exactly what the metadata saves, and the layout
  // tests compare it byte by byte.
  TZirpStream stream{&memory, zmNoHeader};
};

TEST_F(MetaDataTest, ContainersAppearOnTheFirstQuestionAndRoundTripThroughTheStream) {
  const std::string file = WriteNote("urlaub.note", "Strand bei Nacht");
  const Ref<IInterface> owner = Owner(file);
  TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
  // No containers exist before the first question; the tag query below makes the metadata read the
  // owner's file.
  EXPECT_EQ(meta->GetContainers()->GetCount(), 0);
  EXPECT_EQ(meta->GetTagValue("Notiz", "Text"), "Strand bei Nacht");
  ASSERT_EQ(meta->GetContainers()->GetCount(), 1);

  ASSERT_TRUE(meta->SaveToZirpStream(stream, true));
  // A marker written after the record: reading it right after loading proves the load consumed the
  // record and nothing more.
  stream.WriteInteger(0x0BADF00D);
  // The file goes away: the stored metadata still answers.
  std::remove(file.c_str());
  Rewind();
  // A fresh metadata for the same owner, so the answers below can only come from the stream.
  TOwned<TMetaData> loaded = MakeOwned<TMetaData>(owner.get());
  ASSERT_TRUE(loaded->LoadFromZirpStream(stream));
  EXPECT_EQ(stream.ReadInteger(), 0x0BADF00D);
  EXPECT_TRUE(loaded->HasData());
  EXPECT_EQ(loaded->GetTagValue("Notiz", "Text"), "Strand bei Nacht");
  EXPECT_EQ(loaded->GetDisplayTagValue("Notiz", "Text"), "Strand bei Nacht");
  ASSERT_EQ(loaded->GetAllTags()->GetCount(), 1);
}

// What a question read from the file is told apart from what the owner loaded or stored, so that an
// owner can leave it out of its own record; the empty record is the one an empty metadata writes.
TEST_F(MetaDataTest, ContainersReadForAQuestionAreMarkedAsLoadedOnDemand) {
  const Ref<IInterface> owner = Owner(WriteNote("frage.note", "Antwort"));
  TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
  // Nothing has been read yet, so nothing counts as loaded on demand.
  EXPECT_FALSE(meta->LoadedOnDemand());
  EXPECT_EQ(meta->GetTagValue("Notiz", "Text"), "Antwort");
  EXPECT_TRUE(meta->LoadedOnDemand());
  // The owner's own request reads the file again, and the on-demand flag drops.
  meta->LoadFromOwnerFile(true);
  EXPECT_FALSE(meta->LoadedOnDemand()) << "asked for by the owner";
  ASSERT_TRUE(meta->SaveToZirpStream(stream, true));
  Rewind();
  TOwned<TMetaData> loaded = MakeOwned<TMetaData>(owner.get());
  ASSERT_TRUE(loaded->LoadFromZirpStream(stream));
  EXPECT_FALSE(loaded->LoadedOnDemand()) << "from the stored record";

  TMemoryStream emptyMemory, savedMemory;
  TZirpStream empty(&emptyMemory, zmNoHeader), saved(&savedMemory, zmNoHeader);
  ASSERT_TRUE(TMetaData::SaveEmptyToZirpStream(empty));
  // An owner with an empty name yields no containers, so its saved record must equal the empty
  // record byte for byte.
  ASSERT_TRUE(MakeOwned<TMetaData>(Owner("").get())->SaveToZirpStream(saved, true));
  EXPECT_EQ(Hex(emptyMemory), Hex(savedMemory));
}

TEST_F(MetaDataTest, StoredLayoutOfAnEmptyMetadataAndOfTheDummy) {
  const Ref<IInterface> owner = Owner("");
  TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
  // A 4-byte length word, the 1-byte has-data flag and a 4-byte container count make the 9 that
  // the length word holds.
  ASSERT_TRUE(meta->SaveToZirpStream(stream, false));
  TOwned<TDummyMetaData> dummy = MakeOwned<TDummyMetaData>();
  // The dummy's record has no container count: 4 length bytes plus the has-data byte give 5.
  ASSERT_TRUE(dummy->SaveToZirpStream(stream, false));
  EXPECT_EQ(Hex(memory), H("09 00 00 00"     // sub-chunk of 9 bytes with its length word
                           "00"              // has data: False
                           "00 00 00 00"     // no containers
                           "05 00 00 00"     // the dummy's sub-chunk, 5 bytes
                           "00"));           // has data: False
}

TEST_F(MetaDataTest, AContainerOfAnUnknownKindIsSkippedAndTheRestLoads) {
  const Ref<IInterface> owner = Owner(WriteNote("a.note", "bekannt"));
  TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
  // Reads the note from the file directly, so that the stranger can be inserted beside it before
  // saving.
  meta->LoadFromOwnerFile(false);
  // At index 0 the unknown kind comes first, so the loader must step over its record before it
  // reaches the note.
  meta->GetContainers()->Insert(0, Ref<IInterface>(static_cast<IMetaDataContainer*>(New<TStrangerIdent>())));
  ASSERT_EQ(meta->GetContainers()->GetCount(), 2);
  ASSERT_TRUE(meta->SaveToZirpStream(stream, true));
  stream.WriteInteger(42);

  Rewind();
  TOwned<TMetaData> loaded = MakeOwned<TMetaData>(owner.get());
  ASSERT_TRUE(loaded->LoadFromZirpStream(stream));
  EXPECT_EQ(stream.ReadInteger(), 42);
  // Only the note comes back; the stranger's record was skipped, not turned into a container.
  ASSERT_EQ(loaded->GetContainers()->GetCount(), 1);
  EXPECT_TRUE(ContainerObject<TNoteContainer>(loaded->GetContainers()->Get(0)));
  EXPECT_EQ(loaded->GetTagValue("Notiz", "Text"), "bekannt");
}

// What a stored record holds decides what comes back; the stream ends behind the sub-chunk each time.
TEST_F(MetaDataTest, StoredRecordsThatGiveNoContainers) {
  struct Case {
    const char* why;
    bool ownerHasFileReferences;
    bool noteHasData;
  };
  const Case cases[] = {
      {"the owner cannot name a file: nothing is read", false, true},
      {"the has-data Boolean is False: containers written after it are not read", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case starts from empty memory at position 0, so no record of an earlier case can be
    // read.
    memory.SetSize(0);
    Rewind();
    // When noteHasData is false, the path names a file that is never written: the container is
    // created by name, but its load fails.
    const std::string file = c.noteHasData ? WriteNote("b.note", "da") : home.Temp() + "/fehlt.note";
    const Ref<IInterface> owner = Owner(file);
    TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
    meta->LoadFromOwnerFile(false);
    // The creator accepts by name alone, so a container exists in both cases, even for the missing
    // file.
    ASSERT_EQ(meta->GetContainers()->GetCount(), 1);
    ASSERT_TRUE(meta->SaveToZirpStream(stream, false));
    stream.WriteInteger(7);
    Rewind();
    const Ref<IInterface> plain = Make<TInterfaceList>();
    // A bare interface list has no IFileReferences, which gives the first case; the note's own
    // owner gives the second.
    TOwned<TMetaData> loaded = MakeOwned<TMetaData>(c.ownerHasFileReferences ? owner.get() : plain.get());
    EXPECT_TRUE(loaded->LoadFromZirpStream(stream));
    EXPECT_EQ(loaded->GetContainers()->GetCount(), 0);
    EXPECT_FALSE(loaded->HasData());
    // Reading the 7 here shows that the unread containers were passed over by the sub-chunk's
    // length.
    EXPECT_EQ(stream.ReadInteger(), 7);
  }
}

TEST_F(MetaDataTest, DamagedStoredMetadataAnswersFalseAndLeavesTheStreamInStep) {
  const Ref<IInterface> owner = Owner(WriteNote("c.note", "x"));
  struct Case {
    const char* why;
    const char* hex;
  };
  // In the third case the outer length 0x0F = 15 covers 4 length bytes, the has-data byte, a count
  // of 1 and a record whose own length 0x10 = 16 claims more than the 4 + 2 bytes left.
  const Case cases[] = {
      {"count larger than the records", "09 00 00 00 01 05 00 00 00"},
      {"negative count", "09 00 00 00 01 FF FF FF FF"},
      {"record cut short", "0F 00 00 00 01 01 00 00 00 10 00 00 00 AB AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Every case is followed by 42 as a little-endian integer, which must be the next thing read
    // after the failed load.
    test::Fill(memory, std::string(c.hex) + " 2A 00 00 00");
    TOwned<TMetaData> loaded = MakeOwned<TMetaData>(owner.get());
    EXPECT_FALSE(loaded->LoadFromZirpStream(stream));
    // A failed load keeps none of the records it had started to read.
    EXPECT_EQ(loaded->GetContainers()->GetCount(), 0);
    EXPECT_EQ(stream.ReadInteger(), 42);
  }
}

TEST_F(MetaDataTest, LoadStatesGoFromNotLoadedToLoadedOrFailedAndParsingHappensOnce) {
  struct Case {
    const char* why;
    bool fileExists;
    std::uint8_t stateAfterAsking;
  };
  const Case cases[] = {
      {"a readable file: loaded", true, kMetaDataLoaded},
      {"a missing file: failed", false, kMetaDataLoadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string file = c.fileExists ? WriteNote("d.note", "Inhalt") : home.Temp() + "/nichts.note";
    const Ref<TNoteContainer> note = Make<TNoteContainer>();
    note->TMetaDataContainer::LoadFromFile(file);  // names the file, reads nothing
    // Forces the not-loaded state, so the test starts before any reading.
    note->SetLoadState(kMetaDataNotLoaded);
    EXPECT_FALSE(note->IsLoaded());
    EXPECT_FALSE(note->HasDataState(true));  // NoLoad: still not loaded
    EXPECT_EQ(note->Loads, 0);
    EXPECT_EQ(note->GetTagValue("Notiz", "Text"), "");  // nothing loaded, nothing parsed
    EXPECT_EQ(note->Parses, 0);
    // HasData is the question that does load: the state and the counters after it show one read of
    // the file.
    EXPECT_EQ(note->HasData(), c.fileExists);
    EXPECT_EQ(note->GetLoadState(), c.stateAfterAsking);
    EXPECT_TRUE(note->IsLoaded());
    // Two more questions after loading must not read the file again.
    note->GetTagValue("Notiz", "Text");
    note->GetDisplayTagValue("Notiz", "Text");
    EXPECT_EQ(note->Loads, 1);
    EXPECT_EQ(note->Parses, c.fileExists ? 1 : 2);  // empty lists are parsed again: nothing to keep
  }
}

TEST_F(MetaDataTest, StoredContainersComeBackInTheirLoadState) {
  // Each of the three load states is saved and read back into a fresh container.
  for (std::uint8_t state : {kMetaDataNotLoaded, kMetaDataLoaded, kMetaDataLoadFailed}) {
    SCOPED_TRACE(static_cast<int>(state));
    memory.SetSize(0);
    Rewind();
    const Ref<TNoteContainer> note = Make<TNoteContainer>();
    // The expectation below shows this raw text comes back only for the loaded state and is
    // dropped for the other two.
    note->Raw = "roh";
    note->SetLoadState(state);
    ASSERT_TRUE(note->SaveToZirpStream(stream));
    Rewind();
    const Ref<TNoteContainer> back = Make<TNoteContainer>();
    ASSERT_TRUE(back->LoadFromZirpStream(stream));
    EXPECT_EQ(back->GetLoadState(), state);
    EXPECT_EQ(back->Raw, state == kMetaDataLoaded ? "roh" : "");
    // A position equal to the size shows the loader read the whole record and nothing past it.
    EXPECT_EQ(stream.GetPosition(), memory.GetSize());
  }
  test::Fill(memory, "03");  // no such state
  EXPECT_FALSE(Make<TNoteContainer>()->LoadFromZirpStream(stream));
}

TEST_F(MetaDataTest, TagNamesMatchWithoutBlanksAndCaseListNamesExactly) {
  const Ref<TMetaDataTagList> list = Make<TMetaDataTagList>("Exif");
  // The stored name has blanks and mixed case, yet both "datetimeoriginal" and "DATE TIMEORIGINAL"
  // find it below.
  list->AddTag("Date Time Original", "2024:05:01 10:00:00");
  list->AddTag("Make", "");
  // The stranger container only holds the tag list here; its tag lookup comes from its base class.
  const Ref<TStrangerContainer> container = Make<TStrangerContainer>();
  container->GetTagLists()->Add(Ref<IInterface>(static_cast<IMetaDataTagList*>(list.get())));
  struct Case {
    const char* list;
    const char* tag;
    const char* value;
  };
  const Case cases[] = {
      {"Exif", "datetimeoriginal", "2024:05:01 10:00:00"},
      {"Exif", "DATE TIMEORIGINAL", "2024:05:01 10:00:00"},
      {"exif", "DateTimeOriginal", ""},  // list names are exact
      {"Exif", "Model", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + "/" + c.tag);
    EXPECT_EQ(container->GetTagValue(c.list, c.tag), c.value);
  }
  const Ref<TMetaDataTag> tag = Make<TMetaDataTag>("Name", "Wert");
  // Before a caption is set, the caption is the tag's name.
  EXPECT_EQ(tag->GetCaption(), "Name");
  tag->SetCaption("Beschriftung");
  EXPECT_EQ(tag->GetCaption(), "Beschriftung");
}

TEST_F(MetaDataTest, TagListStoredForm) {
  const Ref<TMetaDataTagList> list = Make<TMetaDataTagList>("L");
  list->AddTag("a", "b");
  // A string's length word counts a 3-byte UTF-8 byte-order mark plus the text, so one character
  // gives 4; 4 + 8 + 4 + 8 + 8 gives the 32 in the outer length word.
  ASSERT_TRUE(list->SaveToZirpStream(stream));
  EXPECT_EQ(Hex(memory), H("20 00 00 00"                // sub-chunk of 32 bytes with its length word
                           "04 00 00 00 EF BB BF 4C"    // name "L"
                           "01 00 00 00"                // one tag
                           "04 00 00 00 EF BB BF 61"    // its name "a"
                           "04 00 00 00 EF BB BF 62")); // its value "b"
  Rewind();
  const Ref<TMetaDataTagList> back = Make<TMetaDataTagList>();
  ASSERT_TRUE(back->LoadFromZirpStream(stream));
  EXPECT_EQ(back->GetName(), "L");
  // Asked as "A", the tag is still found, since tag names match without case.
  EXPECT_EQ(back->GetTagValue("A"), "b");
}

TEST_F(MetaDataTest, OneFailingCreatorLeavesTheContainersOfTheOthers) {
  // Joins the note creator from SetUp; it accepts every file and throws while adding.
  RegisterMetaDataCreator(Ref<ICreator>(Make<TFailingCreator>()));
  const Ref<IInterface> owner = Owner(WriteNote("e.note", "trotzdem"));
  TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner.get());
  EXPECT_EQ(meta->GetTagValue("Notiz", "Text"), "trotzdem");
  // The note container is found through its interface; nothing in the list implements
  // IImageSizeInfo, so that search comes back empty.
  Ref<IMetaDataContainer> found = meta->FindContainer<IMetaDataContainer>();
  EXPECT_TRUE(found);
  Ref<IImageSizeInfo> none = meta->FindContainer<IImageSizeInfo>();
  EXPECT_FALSE(none);
}

TEST_F(MetaDataTest, AnOwnerWithoutAFileGivesNoContainers) {
  const Ref<IInterface> plain = Make<TInterfaceList>();
  const Ref<IInterface> nameless = Owner("");
  // A bare interface list without IFileReferences, an owner with an empty name, and no owner at
  // all.
  for (IInterface* owner : {plain.get(), nameless.get(), static_cast<IInterface*>(nullptr)}) {
    TOwned<TMetaData> meta = MakeOwned<TMetaData>(owner);
    EXPECT_FALSE(meta->HasData());
    EXPECT_EQ(meta->GetContainers()->GetCount(), 0);
  }
}

TEST_F(MetaDataTest, CopyMetaDataCopiesWhatTheSourceHoldsOrLoadsFirst) {
  const Ref<IInterface> owner = Owner(WriteNote("f.note", "kopiert"));
  struct Case {
    const char* why;
    bool loadFirst;
    int containers;
  };
  const Case cases[] = {
      {"NoLoad: the source has no containers yet, the copy neither", false, 0},
      {"LoadFirst: the source reads its file, the copy gets the container", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TOwned<TMetaData> source = MakeOwned<TMetaData>(owner.get());
    // The copy is made straight after construction, before any tag question, so only loadFirst
    // decides whether the source reads its file.
    TOwned<TMetaData> copy = CopyMetaData(*source, owner.get(), c.loadFirst);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetContainers()->GetCount(), c.containers);
    // The owner passed in is not set on the copy.
    EXPECT_FALSE(copy->GetOwner());
  }
}

}  // namespace
}  // namespace ost
