/*
 * Tests the base implementation shared by slide-show objects. It covers a new object's defaults,
 * the object chunk written field by field and read back in every stored layout, and the rejection
 * of unknown classes and damaged records. It also covers how property ids map to change kinds,
 * duration scaling with its limits and the show default, and change reports reaching the owning
 * show. Paths, dependencies with reverse entries, property wrappers, clones, glyphs and property
 * pages are checked as well. Each test runs in a document-set fixture, and reading tests keep a
 * TTestClasses alive while they read.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "editing/BaseMultiPropEditorSrcListInt.h"
#include "editing/ImageListImp.h"
#include "imaging/Bitmap32Imp.h"
#include "slideshow/DependencyImp.h"

namespace ost {
namespace {

class SlideShowObjectImpTest : public test::TDocumentSetTest {};

using test::Fill;
using test::H;
using test::TTestChapter;
using test::TTestClasses;
using test::TTestPlayable;
using test::TTestShow;
using test::WrittenHex;

// kGuidBytes stores the first three fields byte-reversed and the last eight bytes in order.
const TGUID kGuid{"{00112233-4455-6677-8899-AABBCCDDEEFF}"};
// The same GUID in its stored (in-memory) layout.
constexpr const char* kGuidBytes = "33221100 5544 7766 8899AABBCCDDEEFF";

TEST_F(SlideShowObjectImpTest, ANewObjectIsEnabledOnTrackZeroWithAGUIDOfItsOwn) {
  TOwned<TDummySSO> a = MakeOwned<TDummySSO>(), b = MakeOwned<TDummySSO>();
  EXPECT_TRUE(a->GetEnabled());
  EXPECT_EQ(a->GetTrack(), 0);
  EXPECT_EQ(a->GetChangeTag(), 0);
  EXPECT_FALSE(a->GetItemGUID().IsNull());
  EXPECT_NE(a->GetItemGUID(), b->GetItemGUID());
  EXPECT_EQ(a->GetDurationScalingInfo(), nullptr);
  EXPECT_EQ(a->GetName(), "ohne Namen");
  EXPECT_EQ(a->Path()->GetCount(), 0);
}

TEST_F(SlideShowObjectImpTest, WritesTheObjectRecordFieldByField) {
  TOwned<TDummySSO> obj = MakeOwned<TDummySSO>();
  obj->SetItemGUID(kGuid);
  obj->SetTrack(3);
  obj->SetEnabled(false);
  // Every length counts its own bytes: the base data is metadata 9 + Enabled 1 + track 4 + GUID 16
  // + its word 4 = 34. The chunk's 70 is its 12-byte header + the 16-byte name string + the 8-byte
  // property header + the 34 bytes of base data.
  const std::string expected = H(std::string("43484E4B 01040000 46000000")  // chunk 1025, 70 bytes
                                 + " 0C000000 EFBBBF 54447 56D6D79 53534F"  // class name "TDummySSO"
                                 + " 08000000 00000000"                     // property header: version 0
                                 + " 22000000"                              // base data, 34 bytes
                                 + " 09000000 00 00000000"                  // metadata: no data, 0 containers
                                 + " 00"                                    // Enabled false
                                 + " 03000000 "                             // track 3
                                 + kGuidBytes);
  EXPECT_EQ(WrittenHex([&](auto& z) { EXPECT_TRUE(obj->WriteObjectChunk(z)); }), expected);
}

// The record after its class name, as each layout stores it.
struct TLayoutCase {
  const char* what;
  std::int32_t version;
  std::string data;
  bool enabled;
  std::int32_t track;
  bool guidRead;
};

TEST_F(SlideShowObjectImpTest, ReadsEveryLayoutOfTheBaseRecord) {
  TTestClasses classes;
  const std::string name = "0C000000 EFBBBF 544475 6D6D7953534F ";
  const std::string meta = "09000000 00 00000000 ";
  // The stream's format version picks the layout. Versions 775 to 777 have no property header and
  // add metadata, then a GUID sub-chunk of 16 + 4 = 20 bytes. From 1024 on, a header and a
  // base-data length come first. A base-data length of 13 (metadata 9 + the word) stops before
  // Enabled and leaves defaults, while 35, one more than this writer's 34, has its extra byte
  // skipped.
  const TLayoutCase cases[] = {
      {"775: Enabled byte only", 775, "00", false, 0, false},
      {"776: metadata, then Enabled", 776, meta + "00", false, 0, false},
      {"777: metadata, GUID sub-chunk, Enabled", 777, meta + "14000000 " + kGuidBytes + " 00", false, 0, true},
      {"1024: header and base data", 1024,
       "08000000 00000000 22000000 " + meta + "01 02000000 " + kGuidBytes, true, 2, true},
      {"1281: a base record that ends after the metadata keeps the defaults", 1281,
       "08000000 00000000 0D000000 " + meta, true, 0, false},
      {"1281: a newer writer's extra field is passed over", 1281,
       "08000000 00000000 23000000 " + meta + "00 05000000 " + kGuidBytes + " 77", false, 5, true},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream m;
    Fill(m, name + c.data);
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(c.version);
    bool known = false;
    TOwned<TSlideShowObject> obj(ReadObjectFromStream(z, &known));
    ASSERT_TRUE(obj);
    EXPECT_TRUE(known);
    EXPECT_EQ(obj->GetEnabled(), c.enabled);
    EXPECT_EQ(obj->GetTrack(), c.track);
    EXPECT_EQ(obj->GetItemGUID() == kGuid, c.guidRead);
    // Each layout must leave the stream at its end, so a following record would start in the right
    // place.
    EXPECT_EQ(m.GetPosition(), m.GetSize());
  }
}

TEST_F(SlideShowObjectImpTest, UnknownClassesAndDamagedRecordsGiveNoObject) {
  TTestClasses classes;
  struct TCase {
    const char* what;
    std::string bytes;
    bool known;
  };
  // The last three cases fail after the class was found, so known is true. Before each read, known
  // is set to the opposite value to prove the reader sets it every time.
  const TCase cases[] = {
      {"unknown class", "0A000000 EFBBBF 54466F6F626172 08000000 00000000", false},
      {"a class that is no slide-show object", "0A000000 EFBBBF 544F626A656374", false},
      {"name longer than the bytes", "FFFFFF7F EFBBBF 5444", false},
      {"header missing", "0C000000 EFBBBF 544475 6D6D7953534F", true},
      {"header too short for its version", "0C000000 EFBBBF 544475 6D6D7953534F 06000000 0000", true},
      {"base data longer than the bytes", "0C000000 EFBBBF 544475 6D6D7953534F 08000000 00000000 FFFF0000 09", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream m;
    Fill(m, c.bytes);
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(kSlideShowVersion);
    bool known = !c.known;
    TSlideShowObject* obj = ReadObjectFromStream(z, &known);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(known, c.known);
  }
}

TEST_F(SlideShowObjectImpTest, RecordsRoundTripThroughTheReader) {
  TTestClasses classes;
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  obj->SetTrack(4);
  obj->SetEnabled(false);
  obj->SetDuration(1234);
  obj->SetOffset(-7);
  obj->SetKeywords("Strand, Möwe");
  const std::string first = WrittenHex([&](auto& z) { EXPECT_TRUE(obj->WriteObjectChunk(z)); });
  TMemoryStream m;
  Fill(m, first);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatVersion(kSlideShowVersion);
  // WriteObjectChunk wraps the record in a chunk, while ReadObjectFromStream starts at the class
  // name, so the chunk header is read first and the chunk closed after.
  TZirpChunkHeader header;
  z.BeginReadChunk(header);
  TOwned<TSlideShowObject> copy(ReadObjectFromStream(z));
  z.EndReadChunk();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ClassName(), "TTestPlayable");
  EXPECT_EQ(copy->GetItemGUID(), obj->GetItemGUID());
  EXPECT_EQ(WrittenHex([&](auto& w) { EXPECT_TRUE(copy->WriteObjectChunk(w)); }), first);
}

TEST_F(SlideShowObjectImpTest, ChangeKindsOfPropertyIds) {
  struct TCase {
    std::vector<std::int32_t> ids;
    std::uint16_t kinds;
  };
  // Kinds of several ids combine into one word. Ids 65538 to 65541 and 65544 to 65548 each give
  // one bit, 65537 gives 2, and ids without a kind, such as 7, 65536 and 65550, add nothing.
  const TCase cases[] = {
      {{}, 0},
      {{7}, 0},
      {{2147483647}, 1},
      {{65537}, 2},
      {{65538, 65539, 65540, 65541}, 4 + 8 + 16 + 32},
      {{65542}, 66},  // 64 brings the timing bit
      {{65543, 65549}, 4162},
      {{65544, 65545, 65546, 65547, 65548}, 128 + 256 + 512 + 1024 + 2048},
      {{65536, 65550}, 0},
  };
  for (const TCase& c : cases) {
    TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
    EXPECT_EQ(obj->GetChangeKinds(c.ids), c.kinds);
  }
}

TEST_F(SlideShowObjectImpTest, AnimatedChangeKindLengthensTheDurationToTheLastKey) {
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  obj->SetDuration(3000);
  // The animated kind lengthens the duration to the animation's end, 4500, but never shortens it,
  // so a later end of 1000 leaves 4500.
  obj->AnimationEnd = 4500;
  EXPECT_EQ(obj->GetChangeKinds({65542}), 66);
  EXPECT_EQ(obj->GetDuration(), 4500);
  obj->AnimationEnd = 1000;
  obj->GetChangeKinds({65542});
  EXPECT_EQ(obj->GetDuration(), 4500);
}

TEST_F(SlideShowObjectImpTest, ScaleDurationHonoursLimitsAndTheShowDefault) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  auto* limited = New<TTestPlayable>();
  show->GetRootList()->AddObject(limited);
  limited->SetDuration(5000);
  // The factor 2.0 would give 10000, above the maximum 8000. The duration stops at 8000, and its
  // paths are scaled by the factor actually applied, 8000 / 5000 = 1.6.
  limited->CreateDurationScalingInfo()->MaxDuration = 8000;
  limited->ScaleDuration(2.0);
  EXPECT_EQ(limited->GetDuration(), 8000);
  ASSERT_EQ(limited->ScaledBy.size(), 1u);
  EXPECT_FLOAT_EQ(limited->ScaledBy[0], 1.6f);

  auto* floor = New<TTestPlayable>();
  show->GetRootList()->AddObject(floor);
  floor->SetDuration(4000);
  // 4000 * 0.5 = 2000 is below the minimum 3000, so the applied factor becomes 3000 / 4000 = 0.75.
  floor->CreateDurationScalingInfo()->MinDuration = 3000;
  floor->ScaleDuration(0.5);
  EXPECT_EQ(floor->GetDuration(), 3000);
  EXPECT_FLOAT_EQ(floor->ScaledBy.at(0), 0.75f);

  // Following the default: a result equal to the default keeps the object following it.
  auto* following = New<TTestPlayable>();
  show->GetRootList()->AddObject(following);
  // Without a duration of its own the object takes the show default 2500; scaled by 1.0 it stays
  // 2500, so it keeps following the default.
  show->Properties->SetDefaultObjectDuration(2500);
  following->ScaleDuration(1.0);
  EXPECT_FALSE(following->HasOwnDuration());

  // Previous sibling's duration, through UsePrevious.
  auto* next = New<TTestPlayable>();
  show->GetRootList()->AddObject(next);
  next->SetDuration(100);
  // UsePrevious takes the previous sibling's duration, the 2500 that following has from the
  // default, in place of 100 * 3.
  next->CreateDurationScalingInfo()->UsePrevious = true;
  next->ScaleDuration(3.0);
  EXPECT_EQ(next->GetDuration(), 2500);
}

TEST_F(SlideShowObjectImpTest, AZeroLengthObjectStillTakesItsLimits) {
  // Zero times any factor is zero, but the limits still apply: the minimum, or the length of the
  // object before it. Its paths have no ratio to be scaled by.
  TOwned<TTestPlayable> floor = MakeOwned<TTestPlayable>();  // detached: the default gives 0
  // Detached, the object answers 0; 0 * 2 stays 0, the minimum lifts it to 1000, and no ratio can
  // be taken from 0, so no path is scaled.
  floor->CreateDurationScalingInfo()->MinDuration = 1000;
  floor->ScaleDuration(2.0);
  EXPECT_EQ(floor->GetDuration(), 1000);
  EXPECT_TRUE(floor->ScaledBy.empty());

  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  auto* previous = New<TTestPlayable>();
  show->GetRootList()->AddObject(previous);
  previous->SetDuration(700);
  auto* empty = New<TTestPlayable>();
  show->GetRootList()->AddObject(empty);
  empty->SetDuration(0);
  // The previous sibling's 700 replaces 0 * 3.
  empty->CreateDurationScalingInfo()->UsePrevious = true;
  empty->ScaleDuration(3.0);
  EXPECT_EQ(empty->GetDuration(), 700);
  EXPECT_TRUE(empty->ScaledBy.empty());

  TOwned<TTestPlayable> plain = MakeOwned<TTestPlayable>();  // no limits: stays at zero
  plain->ScaleDuration(2.0);
  EXPECT_EQ(plain->GetDuration(), 0);
  // The result 0 equals the detached default, so the object keeps following the default.
  EXPECT_FALSE(plain->HasOwnDuration());
}

TEST_F(SlideShowObjectImpTest, ACopyKeepsItsOwnPlace) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  auto* source = New<TTestPlayable>();
  show->GetRootList()->AddObject(source);
  source->SetTrack(3);
  TOwned<TTestPlayable> copy = MakeOwned<TTestPlayable>();
  // AssignSettings copies settings such as the track but not the owner list, so the copy answers
  // no show and no show default.
  copy->AssignSettings(source);
  EXPECT_EQ(copy->GetTrack(), 3);
  EXPECT_EQ(copy->OwnerList(), nullptr) << "a detached copy stays detached";
  EXPECT_EQ(copy->GetSlideShow(), nullptr) << "and answers no document";
  EXPECT_EQ(copy->GetDuration(), 0) << "nor the document's default length";
}

TEST_F(SlideShowObjectImpTest, ScaleDurationScalesTheOffsetHalvesToEven) {
  // The offset is scaled by the same factor with halves rounded to even: 3 * 1.5 = 4.5 gives 4, 5
  // * 1.5 = 7.5 gives 8, and -3 * 1.5 = -4.5 gives -4.
  for (auto [offset, scaled] : {std::pair{3, 4}, std::pair{5, 8}, std::pair{-3, -4}}) {
    TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
    obj->SetDuration(1000);
    obj->SetOffset(offset);
    obj->ScaleDuration(1.5);
    EXPECT_EQ(obj->GetOffset(), scaled);
    EXPECT_EQ(obj->GetDuration(), 1500);
  }
}

TEST_F(SlideShowObjectImpTest, AttributeQueryAnswersEnabledAndReportsItsStatus) {
  TOwned<TDummySSO> obj = MakeOwned<TDummySSO>();
  obj->SetEnabled(false);
  std::uint16_t word = 0xFFFF;
  std::int32_t type = -1;
  // Id 2 with a two-byte buffer answers 0, writes false as 0 and sets type 2. A null buffer
  // answers 3 and a one-byte size answers 1. Id 4 answers in one byte with type 1, and the unknown
  // id 9 answers 2 with type 0.
  EXPECT_EQ(obj->GetAttribute(2, &word, 2, type), 0);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(obj->GetAttribute(2, nullptr, 2, type), 3);
  EXPECT_EQ(obj->GetAttribute(2, &word, 1, type), 1);
  std::uint8_t byte = 9;
  EXPECT_EQ(obj->GetAttribute(4, &byte, 1, type), 0);
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(obj->GetAttribute(9, &word, 2, type), 2);
  EXPECT_EQ(type, 0);
}

TEST_F(SlideShowObjectImpTest, ChangesReachTheDocumentOnlyWhenTheyHappenAndTheObjectIsAttached) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  auto* obj = New<TTestPlayable>();
  // A change while detached, and a set to the value already held, report nothing; only the switch
  // to true made while attached reaches the show.
  obj->SetEnabled(false);  // detached: nowhere to go
  show->GetRootList()->AddObject(obj);
  obj->SetEnabled(false);
  EXPECT_TRUE(show->Changes.empty());
  obj->SetEnabled(true);
  ASSERT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(show->Changes[0].Sender, obj);
  EXPECT_EQ(show->Changes[0].Kind, kChangeEnabled);
  TSlideShowObject* taken = obj;
  // RemoveObject with false hands the object out, so the test takes it into a TOwned; once out of
  // the list its changes reach no show.
  show->GetRootList()->RemoveObject(obj, false);
  TOwned<TSlideShowObject> owned(taken);
  taken->SetEnabled(false);
  EXPECT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(taken->OwnerList(), nullptr);
}

TEST_F(SlideShowObjectImpTest, PathTextCountsFromOneDownTheTree) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  root->AddObject(New<TTestPlayable>());
  root->AddObject(New<TTestPlayable>());
  auto* chapter = New<TTestChapter>();
  root->AddObject(chapter);
  chapter->CreateItems()->AddObject(New<TTestPlayable>());
  auto* inner = New<TTestPlayable>();
  chapter->GetItems()->AddObject(inner);
  // Positions count from 1 at each level: the chapter is third in the root and inner second in the
  // chapter, giving "3.2", while the level counts from 0 at the root list.
  EXPECT_EQ(inner->GetPathText(), "3.2");
  EXPECT_EQ(inner->GetLevel(), 1);
  EXPECT_TRUE(inner->IsDescendantOf(chapter));
  EXPECT_EQ(inner->GetSlideShow(), show.get());
  EXPECT_EQ(FindObjectByPath(root, inner->Path()), inner);
}

TEST_F(SlideShowObjectImpTest, DependenciesKeepTheirReverseEntries) {
  TOwned<TTestPlayable> a = MakeOwned<TTestPlayable>();
  TOwned<TTestChapter> b = MakeOwned<TTestChapter>();
  // Adding a dependency on b also records a reverse entry on b, and removing it takes both away.
  a->AddDependencyOn(b.get());
  ASSERT_TRUE(a->FindDependencyOn(b.get()));
  ASSERT_TRUE(b->FindReverseDependencyOn(a.get()));
  EXPECT_EQ(a->FindDependencyByClass(TTestChapter::StaticClass()), b.get());
  EXPECT_EQ(a->FindDependencyByClass(TDummySSO::StaticClass()), nullptr);
  EXPECT_EQ(a->GetDependenciesSupporting(ISlideShowObjectDependency::IID)->GetCount(), 1);
  Ref<IComparableProperty> entry = a->FindDependencyOn(b.get()).As<IComparableProperty>();
  // Compare matches entries by the object they depend on.
  EXPECT_TRUE(entry->Compare(Make<TSlideShowObjectDependency>(b.get())));
  EXPECT_FALSE(entry->Compare(Make<TSlideShowObjectDependency>(a.get())));
  a->RemoveDependencyOn(b.get());
  EXPECT_FALSE(a->FindDependencyOn(b.get()));
  EXPECT_FALSE(b->FindReverseDependencyOn(a.get()));
}

TEST_F(SlideShowObjectImpTest, DependenciesByClassKeepTheirOrder) {
  TOwned<TTestPlayable> a = MakeOwned<TTestPlayable>();
  TOwned<TTestChapter> b = MakeOwned<TTestChapter>();
  TOwned<TTestPlayable> c = MakeOwned<TTestPlayable>();
  TOwned<TTestChapter> d = MakeOwned<TTestChapter>();
  for (TSlideShowObject* obj : {static_cast<TSlideShowObject*>(b.get()), static_cast<TSlideShowObject*>(c.get()),
                                static_cast<TSlideShowObject*>(d.get())})
    a->AddDependencyOn(obj);
  auto objects = [](const Ref<IInterfaceList>& list) {
    std::vector<TSlideShowObject*> out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->Get(i).As<ISlideShowObjectDependency>()->GetObject());
    return out;
  };
  EXPECT_EQ(objects(a->GetDependenciesByClass(TTestChapter::StaticClass())),
            (std::vector<TSlideShowObject*>{b.get(), d.get()}));
  // Matching by class includes derived classes, so the base class returns all three; entries come
  // in the order they were added.
  EXPECT_EQ(objects(a->GetDependenciesByClass(TSlideShowObject::StaticClass())).size(), 3u);
  EXPECT_EQ(a->GetDependenciesByClass(TDummySSO::StaticClass())->GetCount(), 0);
  // A new list each time: changing it leaves the object's dependencies alone.
  a->GetDependenciesByClass(TTestChapter::StaticClass())->Clear();
  EXPECT_EQ(a->GetDependencies()->GetCount(), 3);
}

// A wrapper that says when it goes.
class TCountedWrapper : public TInterfacedObject {
 public:
  explicit TCountedWrapper(bool& gone) : gone_(gone) {}
  ~TCountedWrapper() override { gone_ = true; }

 private:
  bool& gone_;
};

TEST_F(SlideShowObjectImpTest, TheObjectKeepsItsPropertyWrappersUntilItGoes) {
  bool gone = false;
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  {
    const Ref<IInterface> wrapper = Make<TCountedWrapper>(gone);
    // AddPropertyWrapper returns what it was given; a null wrapper is not added, as the count of 1
    // below shows.
    EXPECT_EQ(obj->AddPropertyWrapper(wrapper).get(), wrapper.get());
    EXPECT_EQ(obj->AddPropertyWrapper(nullptr), nullptr);
  }
  EXPECT_FALSE(gone);
  EXPECT_EQ(obj->GetPropertyWrappers()->GetCount(), 1);
  // Releasing the object releases the wrappers it kept, which the destructor's flag records.
  obj = nullptr;
  EXPECT_TRUE(gone);
}

TEST_F(SlideShowObjectImpTest, CopiesNeverShareTheGUID) {
  TOwned<TTestChapter> chapter = MakeOwned<TTestChapter>();
  chapter->SetTrack(2);
  chapter->SetDuration(700);
  chapter->CreateItems()->AddObject(New<TTestPlayable>());
  // Clone copies the settings without children, while CloneWithChildren also copies the items,
  // each child with a new GUID and the copy as its parent.
  TOwned<TSlideShowObject> flat(chapter->Clone());
  TOwned<TSlideShowObject> deep(chapter->CloneWithChildren());
  EXPECT_NE(flat->GetItemGUID(), chapter->GetItemGUID());
  EXPECT_EQ(flat->GetTrack(), 2);
  EXPECT_EQ(flat->GetDuration(), 700);
  EXPECT_EQ(flat->GetChildObjectList(), nullptr);
  ASSERT_TRUE(deep->GetChildObjectList());
  ASSERT_EQ(deep->GetChildObjectList()->GetCount(), 1);
  EXPECT_NE(deep->GetChildObjectList()->Item(0)->GetItemGUID(), chapter->GetItems()->Item(0)->GetItemGUID());
  EXPECT_EQ(deep->GetChildObjectList()->Item(0)->GetParentObject(), deep.get());
}

TEST_F(SlideShowObjectImpTest, TheGlyphComesFromTheImageListUnderTheClassName) {
  TOwned<TDummySSO> obj = MakeOwned<TDummySSO>();
  EXPECT_EQ(obj->GetGlyphName(), "TDummySSOGlyph");
  // Asking again still finds nothing, and the glyph is looked up on each call, since adding it
  // below makes the next call find it.
  EXPECT_FALSE(obj->GetGlyph());  // the set's image list holds nothing under the name
  EXPECT_FALSE(obj->GetGlyph());  // nothing under the name
  const Ref<IBitmap32> glyph = NewBitmap32();
  // Added under the lower-case name it is still found, so the lookup ignores case.
  GetService<IBaseImageList>()->Add(glyph, "tdummyssoglyph");
  EXPECT_TRUE(SameObject(obj->GetGlyph(), glyph));
  EXPECT_EQ(obj->GetShowActionCaption(), "Objekt anzeigen");
  EXPECT_EQ(obj->GetCategory(), "Standard");
  EXPECT_FALSE(obj->SupportsExtension(".jpg"));
}

TEST_F(SlideShowObjectImpTest, TheBasePagesAreServedByTheBaseProperty) {
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  const Ref<IGUIDList> pages = obj->GetSupportedProperties();
  // Of the seven pages only those served by the base property get a source. AddPropertySources
  // creates the list when it is null and leaves it empty for other pages.
  ASSERT_EQ(pages->GetCount(), 7);
  EXPECT_EQ(pages->GetItem(0), TGUID("{833FA5AF-DA89-4B40-BDA8-0D155E877839}"));
  EXPECT_TRUE(obj->SupportsProperty(TGUID("{64BDCFFA-06B4-467B-9D0E-EF94041BC8F3}")));
  EXPECT_FALSE(obj->SupportsProperty(kGuid));
  Ref<IInterfaceList> sources;
  obj->AddPropertySources(pages->GetItem(2), sources);  // not a base page: an empty list
  ASSERT_TRUE(sources);
  EXPECT_EQ(sources->GetCount(), 0);
  obj->AddPropertySources(pages->GetItem(1), sources);
  ASSERT_EQ(sources->GetCount(), 1);
  // The source item edits exactly one object, the object's base property.
  Ref<IInterfaceList> edited = sources->Get(0).As<IBaseMultiPropEditorSrcListItem>()->GetObjects();
  ASSERT_EQ(edited->GetCount(), 1);
  EXPECT_TRUE(SameObject(edited->Get(0), obj->GetBaseProperty()));
}

TEST_F(SlideShowObjectImpTest, PropertyChangesTravelAsTheirChangeKinds) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  auto* obj = New<TTestPlayable>();
  show->GetRootList()->AddObject(obj);
  // Several ids in one report go out as one change whose kind combines theirs: 8 for 65539 and
  // 2048 for 65548.
  obj->PropertyChanged(nullptr, {65539, 65548});
  ASSERT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(show->Changes[0].Kind, 8 + 2048);
}

}  // namespace
}  // namespace ost
