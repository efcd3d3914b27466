// The older picture-text-sound composite: the ".wav" beside its picture, the caption drawn into the
// prepared bitmap, its expansion to a sound object, and its records, the old ones included.
#include "DocumentSetFixture.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/TempHome.h"
#include "DocumentBytes.h"
#include "SlideShowTestTools.h"
#include "../editing/EditingTestTools.h"
#include "editing/MoveRectVisualDesignHelper.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/FakeGlyphSource.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "slideshow/Benchmark.h"
#include "slideshow/SlideShow.h"
#include "slideshow/MergeSlideShowObject.h"
#include "slideshow/PicTextSoundPreviewEditor.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/UndoList.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::I32;
using test::Put;
using test::S;
using test::Sub;
using test::TDocBytes;

// Fixture for the composite tests. It installs a fake glyph source factory, so captions can be
// laid out and drawn without real fonts. TearDown removes that factory again.
class PicTextSoundCompositeTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    // The factory ignores the font description and returns a new fake source for each request, so
    // every caption here uses the same fake glyphs whatever its font.
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
  }
  void TearDown() override {
    // Resetting the factory to nullptr keeps the fake glyphs from outliving this fixture.
    SetTextGlyphSourceFactory(nullptr);
    TDocumentSetTest::TearDown();
  }

  // Provides, through Temp(), the temporary folder that the first test writes its picture and
  // sound names into.
  test::TTempHome home;
};

// A wide string: u32 count of UTF-16 code units, the units (ASCII here).
TDocBytes W(const std::string& s) {
  // The count is the number of chars, each ASCII char giving one UTF-16 unit of two bytes, the
  // char and then a zero. So "Unterschrift" gives a count of 12 followed by 24 bytes.
  TDocBytes b = I32(static_cast<std::int32_t>(s.size()));
  for (char c : s) Put(b, {static_cast<std::uint8_t>(c), 0});
  return b;
}

// Appends each double as its eight raw in-memory bytes in the given order, so four values give 32
// bytes.
TDocBytes Doubles(std::initializer_list<double> values) {
  TDocBytes b;
  for (double v : values) {
    TDocBytes d(8);
    std::memcpy(d.data(), &v, 8);
    Put(b, d);
  }
  return b;
}

// Wraps content in an object chunk, reads it back under the given format version, and returns the
// object. Through consumed it reports whether reading stopped exactly at the end of the bytes. A
// reader that skips or overreads a field sets consumed to false even when an object comes out.
TOwned<TSlideShowObject> ReadRecord(const TDocBytes& content, std::int32_t version, bool* consumed) {
  const TDocBytes bytes = test::ChunkOf(kObjectChunkID, content);
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  m.SetPosition(0);
  // zmNoHeader matches the bytes built here, which start directly with the chunk. The format type
  // and version are set by hand, so the reader follows the branches of that version.
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(version);
  TZirpChunkHeader header;
  z.BeginReadChunk(header);
  TOwned<TSlideShowObject> obj(ReadObjectFromStream(z));
  z.EndReadChunk();
  *consumed = m.GetPosition() == m.GetSize();
  return obj;
}

// A first SetFileName on a fresh object picks up a .wav with the same stem in the same folder. It
// stores both names in its file-name list, each ending in CRLF.
TEST_F(PicTextSoundCompositeTest, TheFirstPictureBringsTheSoundBesideIt) {
  const fs::path folder = fs::path(home.Temp()) / "bilder";
  fs::create_directories(folder);
  // Only the file's existence matters here. The four bytes are not a playable wave.
  std::ofstream(folder / "strand.wav") << "RIFF";
  TOwned<TPicTextSoundCompositeSlideShowObject> obj(New<TPicTextSoundCompositeSlideShowObject>());
  EXPECT_FALSE(obj->HasSoundFile());
  obj->SetFileName((folder / "strand.jpg").string());
  EXPECT_EQ(obj->GetStoredSoundFileName(), (folder / "strand.wav").string());
  EXPECT_EQ(obj->GetStoredFileNames()->GetText(),
            (folder / "strand.jpg").string() + "\r\n" + (folder / "strand.wav").string() + "\r\n");

  // An object that already has a picture takes no sound from the next one.
  std::ofstream(folder / "berg.wav") << "RIFF";
  TOwned<TPicTextSoundCompositeSlideShowObject> other(New<TPicTextSoundCompositeSlideShowObject>());
  // ohne.jpg has no .wav beside it, yet this call already counts as the object's picture.
  other->SetFileName((folder / "ohne.jpg").string());
  EXPECT_FALSE(other->HasSoundFile()) << "no ohne.wav";
  // other already holds a picture, so berg.wav beside berg.jpg is left unused.
  other->SetFileName((folder / "berg.jpg").string());
  EXPECT_FALSE(other->HasSoundFile());

  // A rename moves the sound file too, and only the names that match.
  obj->ReplaceFileName((folder / "strand.wav").string(), "neu.wav");
  // Only the stored sound name matched the old name, so the sound becomes neu.wav and the picture
  // name stays as it was.
  EXPECT_EQ(obj->GetStoredSoundFileName(), "neu.wav");
  EXPECT_EQ(obj->GetStoredFileName(), (folder / "strand.jpg").string());
}

// With neither picture nor sound the expansion is empty and the duration is the one set. A sound
// adds one sound object, and a picture then adds a copy of the composite in front of it.
TEST_F(PicTextSoundCompositeTest, ItExpandsToAPictureCopyAndASoundObjectForWhatItHas) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->MusicProperties()->ObjectSoundFade = 250;
  auto* obj = New<TPicTextSoundCompositeSlideShowObject>();
  show->Items()->AddObject(obj);
  obj->SetDuration(4000);
  ASSERT_TRUE(obj->GetExpansion());
  EXPECT_EQ(obj->GetExpansion()->GetCount(), 0);
  EXPECT_EQ(obj->GetDuration(), 4000);

  obj->SetSoundFile("ton.wav");  // no sound system here: the length stays unknown
  obj->SetVolume(120);
  // 4000 set plus twice the ObjectSoundFade of 250 gives 4500. The sound object and the picture
  // copy below both take the same 4500.
  EXPECT_EQ(obj->GetDuration(), 4500) << "twice the music fade while the music is turned down";
  TSlideShowObjectList* expansion = obj->GetExpansion();
  ASSERT_EQ(expansion->GetCount(), 1);
  // dynamic_cast yields null for any other object type, so the ASSERT stops before the pointer is
  // used.
  auto* sound = dynamic_cast<TSoundSlideShowObject*>(expansion->Item(0));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->GetStoredFileName(), "ton.wav");
  EXPECT_EQ(sound->GetVolume(), 120);
  EXPECT_EQ(sound->GetDuration(), 4500);

  // With a picture, a copy that draws it comes first: no composite to expand itself, without the
  // sound (the sound object plays that), on the composite's time.
  obj->SetFileName("strand.jpg");
  obj->SetTextString("Am Strand");
  expansion = obj->GetExpansion();
  ASSERT_EQ(expansion->GetCount(), 2);
  auto* copy = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(expansion->Item(0));
  ASSERT_TRUE(copy);
  // The copy does not answer as IExpandable, so it is not expanded again, while the composite
  // itself still does.
  EXPECT_FALSE(Supports<IExpandable>(static_cast<TSlideShowObject*>(copy)));
  EXPECT_TRUE(Supports<IExpandable>(static_cast<TSlideShowObject*>(obj)));
  EXPECT_EQ(copy->GetStoredFileName(), "strand.jpg");
  EXPECT_EQ(copy->GetTextString(), "Am Strand");
  EXPECT_FALSE(copy->HasSoundFile());
  EXPECT_EQ(copy->GetDuration(), 4500);
  EXPECT_TRUE(dynamic_cast<TSoundSlideShowObject*>(expansion->Item(1)));
}

// Prepares a stretched 40 x 20 picture with a caption below it for a 400 x 300 output. It checks
// the prepared bitmap's size, its blend mode against the stored one, and that the show stays
// unmodified.
TEST_F(PicTextSoundCompositeTest, ACaptionReachingOutsideThePictureWidensThePreparedBitmapAndBlends) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* obj = New<TPicTextSoundCompositeSlideShowObject>();
  show->Items()->AddObject(obj);
  obj->SetPrescaleMode(0);
  obj->SetFitMode(kFitStretch);
  obj->SetPositionRect({0.25, 0.25, 0.75, 0.5});
  obj->SetTextString("Am Strand");
  obj->SetCaptionPlacement(kPlacementBelowPicture);
  ASSERT_EQ(obj->GetStoredBlendMode(), 0);
  auto picture = std::make_unique<TBitmap32>();
  picture->SetSize(40, 20);
  picture->Clear(0xFF0000FF);
  const TRect area{0, 0, 400, 300};
  show->SetModified(false);
  ASSERT_TRUE(obj->ScaleBitmap(area, 0, picture, false, true));
  // The picture fills (100, 75)-(300, 150); the caption lies below it. The prepared bitmap blends;
  // the document keeps its blend mode and is not modified by being prepared (a worker does this).
  EXPECT_EQ(obj->GetBlendMode(), 1);
  EXPECT_EQ(obj->GetStoredBlendMode(), 0);
  EXPECT_FALSE(show->GetModified());
  // 0.25 to 0.75 of 400 gives 200 columns, the picture's width. The height is more than the
  // picture's 75 rows, 0.25 to 0.5 of 300, because the caption strip is added below.
  EXPECT_EQ(picture->Width(), 200);
  EXPECT_GT(picture->Height(), 75);
  // Row 30 lies within the top 75 rows, which hold the stretched blue picture.
  EXPECT_EQ(picture->GetPixelS(100, 30), 0xFF0000FFu) << "the picture at the top of the union";
  // The current rect is the union in output fractions. Left and top stay the picture's, while the
  // bottom moves past 0.5 to take in the caption.
  const TDoubleRect r = obj->GetCurrentRect();
  EXPECT_DOUBLE_EQ(r.Left, 0.25);
  EXPECT_DOUBLE_EQ(r.Top, 0.25);
  EXPECT_GT(r.Bottom, 0.5);
  obj->Unprepare();
  EXPECT_EQ(obj->GetBlendMode(), 0) << "the next preparation decides again";

  // Without a caption the bitmap is the picture's size.
  TOwned<TPicTextSoundCompositeSlideShowObject> plain(New<TPicTextSoundCompositeSlideShowObject>());
  plain->SetPrescaleMode(0);
  plain->SetFitMode(kFitStretch);
  plain->SetPositionRect({0.25, 0.25, 0.75, 0.5});
  auto second = std::make_unique<TBitmap32>();
  second->SetSize(40, 20);
  ASSERT_TRUE(plain->ScaleBitmap(area, 0, second, false, true));
  EXPECT_EQ(second->Width(), 200);
  // 75 is 0.25 of 300, with no caption rows added.
  EXPECT_EQ(second->Height(), 75);
  EXPECT_EQ(plain->GetStoredBlendMode(), 0);
}

// Saves a show holding a fully set composite and a bare one, loads it, checks each field, and
// saves it again. The second save must match the first save byte for byte.
TEST_F(PicTextSoundCompositeTest, TheRecordSavesLoadsAndSavesTheSameBytes) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* obj = New<TPicTextSoundCompositeSlideShowObject>();
  show->Items()->AddObject(obj);
  obj->SetFileName("a.jpg");
  obj->SetTextString("Am Strand");
  obj->SetCaptionPlacement(kPlacementFree);
  obj->SetCaptionRect({0.1, 0.2, 0.9, 0.3});
  obj->SetSoundFile("a.wav");
  obj->SetVolume(99);
  obj->SetFadeTime(1500);
  obj->SetEndMode(kSoundEndPlayOn);
  auto* bare = New<TPicTextSoundCompositeSlideShowObject>();
  show->Items()->AddObject(bare);
  // FreeTransition leaves bare without the transition a new object gets, so the record also covers
  // the case of no transition.
  bare->FreeTransition();

  TMemoryStream first;
  ASSERT_TRUE(show->SaveToStream(first));
  first.SetPosition(0);
  TOwned<TSlideShow> read = MakeOwned<TSlideShow>();
  // LoadFromStream returns flags, and only the kShowReadDocument bit is required here.
  ASSERT_EQ(read->LoadFromStream(first) & kShowReadDocument, kShowReadDocument);
  ASSERT_EQ(read->Items()->GetCount(), 2);
  auto* loaded = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(read->Items()->Item(0));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetCaptionText(), "Am Strand");
  EXPECT_EQ(loaded->GetCaptionPlacement(), kPlacementFree);
  EXPECT_DOUBLE_EQ(loaded->GetCaptionRect().Top, 0.2);
  EXPECT_EQ(loaded->GetStoredSoundFileName(), "a.wav");
  EXPECT_EQ(loaded->GetVolume(), 99);
  EXPECT_EQ(loaded->GetFadeTime(), 1500);
  EXPECT_EQ(loaded->GetEndMode(), kSoundEndPlayOn);
  EXPECT_TRUE(loaded->GetTransition()) << "the random transition of a new object";
  auto* loadedBare = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(read->Items()->Item(1));
  ASSERT_TRUE(loadedBare);
  EXPECT_FALSE(loadedBare->GetTransition());
  TMemoryStream second;
  ASSERT_TRUE(read->SaveToStream(second));
  // The comparison is done on hex dumps, so a mismatch prints readable bytes. Equal dumps mean
  // every written field is read back and written again in the same form.
  EXPECT_EQ(test::Hex(second), test::Hex(first));
}

TEST_F(PicTextSoundCompositeTest, OldRecordsReadTheirCaptionAndSoundByVersion) {
  // Fixed bytes for the playable and bitmap parts, the same in both versions. The test checks none
  // of their values, only that the reader passes through them.
  const TDocBytes playable = Bytes("E8030000 FFFFFFFF 00000000 03000000EFBBBF 00000000");
  const TDocBytes bitmap = Bytes("01 00"
                                 "0000000000000000 0000000000000000 000000000000F03F 000000000000F03F"
                                 "00 00 000000FF 00");
  struct TCase {
    const char* why;
    std::int32_t version;
    std::int32_t fadeTime;  // what the object has after reading
  } cases[] = {
      {"769: a string caption and no fade time", 769, 1000},
      {"778: a wide caption and the fade time", 778, 1500},
  };
  for (const TCase& c : cases) {
    // The record's order is as follows: class name, metadata from 776, GUID sub-chunk above 776,
    // enabled byte, playable, visibility sub-chunk above 773, bitmap, file name, legacy metadata
    // byte up to 775, transition, caption, sound. So 769 has the legacy byte and none of the newer
    // parts, while 778 has metadata, GUID and visibility but no legacy byte.
    TDocBytes record = S("TPicTextSoundCompositeSlideShowObject");
    if (c.version >= 776) Put(record, test::NoMetaData());
    if (c.version > 776) Put(record, Sub(test::GuidBytes(3)));
    record.push_back(1);  // enabled
    Put(record, playable);
    if (c.version > 773) Put(record, Sub(Bytes("01")));  // stays visible
    Put(record, bitmap);
    Put(record, S("/bilder/alt.jpg"));
    if (c.version <= 775) Put(record, Bytes("00"));  // no legacy metadata block
    Put(record, Sub(I32(0)));                         // no transition
    // Up to 777 the caption text is a plain string, and above that it is a wide string, so only
    // 778 takes W.
    TDocBytes caption = c.version > 777 ? W("Unterschrift") : S("Unterschrift");
    Put(caption, I32(-1));  // no font: the default stays
    Put(caption, I32(static_cast<std::int32_t>(0xFFFFFF00)));
    Put(caption, I32(static_cast<std::int32_t>(0xFF000000)));
    Put(caption, Bytes("01 02 01 03"));  // draw style, alignment, antialiasing, placement
    // Four zeros make an empty caption rectangle.
    Put(caption, Doubles({0, 0, 0, 0}));
    Put(caption, Bytes("01"));
    Put(record, Sub(caption));
    // The sound sub-chunk holds the name, a length of 1234, two bytes, a volume of 200 and an end
    // mode of 2. The checks below expect these values back, with duration-from-sound off.
    TDocBytes sound = S("ton.wav");
    Put(sound, I32(1234));
    Put(sound, Bytes("00 01"));
    Put(sound, I32(200));
    Put(sound, Bytes("02"));
    // Version 769 writes no fade time, and the case table expects 1000 after reading. 778 reads
    // the 1500 written.
    if (c.version >= 770) Put(sound, I32(1500));
    Put(record, Sub(sound));

    bool consumed = false;
    // read owns the object, and obj is only a typed view of it.
    TOwned<TSlideShowObject> read = ReadRecord(record, c.version, &consumed);
    auto* obj = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(read.get());
    ASSERT_TRUE(obj) << c.why;
    EXPECT_TRUE(consumed) << c.why;
    EXPECT_EQ(obj->GetStoredFileName(), "/bilder/alt.jpg") << c.why;
    EXPECT_EQ(obj->GetCaptionText(), "Unterschrift") << c.why;
    EXPECT_EQ(obj->CaptionText().FillColor, 0xFFFFFF00u) << c.why;
    EXPECT_EQ(obj->GetCaptionPlacement(), kPlacementFree) << c.why;
    EXPECT_DOUBLE_EQ(obj->GetCaptionRect().Right, 1) << c.why << ": an empty rectangle becomes the whole area";
    EXPECT_FALSE(obj->GetTransition()) << c.why;
    EXPECT_EQ(obj->GetStoredSoundFileName(), "ton.wav") << c.why;
    EXPECT_EQ(obj->GetSoundLength(), 1234) << c.why;
    EXPECT_FALSE(obj->GetDurationFromSound()) << c.why;
    EXPECT_EQ(obj->GetVolume(), 200) << c.why;
    EXPECT_EQ(obj->GetEndMode(), 2) << c.why;
    EXPECT_EQ(obj->GetFadeTime(), c.fadeTime) << c.why;
  }
}

// A transition that fills its destination with yellow while it runs.
class TYellowTransition : public TTransitionPlugin {
  OST_CLASS(TYellowTransition, TTransitionPlugin)

 public:
  // Fills only dest and reports dest as the updated area, returning true. The second bitmap, the
  // source rect, the time and the byte argument are ignored.
  bool DrawFrame(TBitmap32& target, TBitmap32&, const TRect&, const TRect& dest, std::int32_t, std::uint8_t,
                 TRect& update) override {
    target.FillRectS(dest.Left, dest.Top, dest.Right, dest.Bottom, 0xFFFFFF00);
    update = dest;
    return true;
  }
};

// Checks what PlayFrame draws and returns while the object's own 1000 ms transition runs, after it
// ends, and on a final call.
TEST_F(PicTextSoundCompositeTest, ItsOwnTransitionDrawsThePictureWhileItRuns) {
  TOwned<TPicTextSoundCompositeSlideShowObject> obj(New<TPicTextSoundCompositeSlideShowObject>());
  obj->SetPrescaleMode(0);
  obj->SetFitMode(kFitStretch);
  obj->SetPositionRect({0.25, 0.25, 0.75, 0.75});
  obj->SetDuration(4000);
  obj->SetShowStartTime(0);
  TOwned<TTransitionPlugin> transition(New<TYellowTransition>());
  transition->SetDuration(1000);
  obj->SetTransition(std::move(transition));
  auto picture = std::make_unique<TBitmap32>();
  picture->SetSize(40, 30);
  picture->Clear(0xFF0000FF);
  ASSERT_TRUE(obj->ScaleBitmap({0, 0, 200, 100}, 0, picture, false, true));
  // The picture is scaled before being handed over, so the object holds the already prepared
  // bitmap. Stretched into 0.25 to 0.75 of 200 x 100, it covers (50, 25) to (150, 75).
  obj->SetBitmap(std::move(picture));

  TBitmap32 back;
  back.SetSize(200, 100);
  back.Clear(0xFF000000);
  // At 500 ms the 1000 ms transition still runs, so yellow fills the picture's place, and (10,
  // 10), outside it, stays black.
  EXPECT_EQ(obj->PlayFrame(back, nullptr, 500, false), -1) << "every frame while the transition runs";
  EXPECT_EQ(back.GetPixel(100, 50), 0xFFFFFF00u);
  EXPECT_EQ(back.GetPixel(10, 10), 0xFF000000u);
  back.Clear(0xFF000000);
  // At 1500 ms the transition is over and 4000 - 1500 = 2500 ms are left.
  EXPECT_EQ(obj->PlayFrame(back, nullptr, 1500, false), 2500) << "then the time left";
  EXPECT_EQ(back.GetPixel(100, 50), 0xFF0000FFu);
  back.Clear(0xFF000000);
  // The final flag is set, so the picture is drawn at 500 ms instead of the yellow transition.
  obj->PlayFrame(back, nullptr, 500, true);
  EXPECT_EQ(back.GetPixel(100, 50), 0xFF0000FFu) << "the final call draws the picture itself";
}

// Transitions for the preparation step: one whose preparation fails, one that prepares.
class TStubbornTransition : public TTransitionPlugin {
  OST_CLASS(TStubbornTransition, TTransitionPlugin)

 public:
  // Fails without touching anything.
  bool Prepare(const TRect&, TBitmap32*, bool) override { return false; }
};

class TCyanTransition : public TTransitionPlugin {
  OST_CLASS(TCyanTransition, TTransitionPlugin)

 public:
  // Succeeds without touching anything.
  bool Prepare(const TRect&, TBitmap32*, bool) override { return true; }
};

// For each transition, InitializeStep's result and the load state follow the transition's Prepare.
// The benchmark series gets an entry only when preparing succeeds.
TEST_F(PicTextSoundCompositeTest, PreparingTheTransitionIsTimedAndItsFailureMarksTheObjectFailed) {
  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(200, 100);
  struct Case {
    const char* why;
    TClass transition;
    bool prepared;
  };
  for (const Case& c : {Case{"a transition that prepares", TCyanTransition::StaticClass(), true},
                        Case{"a transition that fails", TStubbornTransition::StaticClass(), false}}) {
    // Cleared before each case, so the series count reflects this case alone.
    GetGlobalBenchmark().Clear();
    TOwned<TPicTextSoundCompositeSlideShowObject> obj(New<TPicTextSoundCompositeSlideShowObject>());
    obj->SetTransition(CreateOwnedAs<TTransitionPlugin>(c.transition));
    ASSERT_TRUE(obj->GetTransition()) << c.why;
    EXPECT_EQ(obj->InitializeStep(target, nullptr, 20), c.prepared) << c.why;
    EXPECT_EQ(obj->GetLoadState(), c.prepared ? kLoadStateOk : kLoadStateFailed) << c.why;
    if (!c.prepared) {
      EXPECT_TRUE(obj->IsPrepared()) << c.why << ": a failed object is not tried again";
    }
    // A missing series counts as zero entries.
    const TBenchmarkValueList* series = GetGlobalBenchmark().FindSeries("iTransition");
    EXPECT_EQ(series ? series->GetCount() : 0, c.prepared ? 1 : 0) << c.why << ": only a success is timed";
  }
  GetGlobalBenchmark().Clear();
}

// With a registry holding just the two test classes, the random transition's choices must be
// exactly the classes the show's exclusions leave.
TEST_F(PicTextSoundCompositeTest, ItsRandomTransitionChoosesOnlyAmongTheClassesTheShowAllows) {
  // A registry of its own keeps the candidate list to these two classes.
  TOwned<TPlugins> registry = MakeOwned<TPlugins>();
  registry->RegisterPlugin(TYellowTransition::StaticClass());
  registry->RegisterPlugin(TCyanTransition::StaticClass());
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* obj = New<TPicTextSoundCompositeSlideShowObject>();
  show->Items()->AddObject(obj);
  struct Case {
    const char* why;
    std::vector<TClass> excluded;
    std::vector<std::string> possible;
  };
  for (const Case& c : {Case{"nothing excluded", {}, {"TCyanTransition", "TYellowTransition"}},
                        Case{"yellow excluded", {TYellowTransition::StaticClass()}, {"TCyanTransition"}}}) {
    show->ShowProperties()->SetTransitionExclusions(c.excluded);
    std::vector<std::string> picked;
    // Every draw, so that each candidate shows up.
    for (std::int32_t draw = 0; draw < 2; ++draw) {
      auto random = MakeOwned<TRandomTransitionPlugin>();
      random->Registry = registry.get();
      // The choice is fixed by the draw. Draw 0 takes the first candidate, and draw 1 takes the
      // second, or the last when fewer remain. With yellow excluded the count is 1, so both draws
      // give index 0.
      random->Random = [draw](std::int32_t count) { return std::min(draw, count - 1); };
      TRandomTransitionPlugin* kept = random.get();
      obj->SetTransition(std::move(random));
      ASSERT_TRUE(obj->PrepareTransition(200, 100)) << c.why;
      // PrepareTransition keeps the random plugin itself as the object's transition and records
      // the choice inside it.
      ASSERT_EQ(obj->GetTransition(), kept) << c.why;
      ASSERT_TRUE(kept->GetChosen()) << c.why;
      EXPECT_EQ(kept->Exclusions, nullptr) << c.why << ": the show's list is only lent for the choice";
      const std::string name = kept->GetChosen()->ClassName();
      // Each class name is recorded once however often it is drawn.
      if (std::find(picked.begin(), picked.end(), name) == picked.end()) picked.push_back(name);
    }
    // Sorted, so the comparison does not depend on the order of the candidates.
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, c.possible) << c.why;
  }
}

// With the editor named as the sender, AdaptToOutputSize takes a free two-key path as picture and
// caption. It does not do so when the editor edits the object's own position track.
TEST_F(PicTextSoundCompositeTest, TheEditorsKeysPlaceThePictureAndTheFreeCaption) {
  TOwned<TPicTextSoundCompositeSlideShowObject> obj(New<TPicTextSoundCompositeSlideShowObject>());
  TOwned<TMoveRectVisualDesignHelper> editor(New<TMoveRectVisualDesignHelper>());
  TMovementPath path;
  // Turns edges into a key's centre and size. For example, 0.1 to 0.6 gives x 0.35 and width 0.5.
  const auto place = [](TTimeRect& k, double time, double l, double t, double r, double b) {
    k.SetTime(time);
    k.SetX((l + r) / 2);
    k.SetY((t + b) / 2);
    k.SetWidth(r - l);
    k.SetHeight(b - t);
  };
  const auto key = [&](double time, double l, double t, double r, double b) {
    place(*path.AddKey(), time, l, t, r, b);
  };
  key(0, 0.1, 0.2, 0.6, 0.7);
  key(1, 0.05, 0.75, 0.95, 0.95);
  editor->SetPath(&path);
  // The editor names itself as the sender of its changes.
  const Ref<IInterface> self(static_cast<IVisualDesignHelper*>(editor.get()));
  // Key 0 becomes the start rect and key 1 the caption rect, as the checks below show.
  obj->AdaptToOutputSize(self, nullptr, 0);
  const TDoubleRect picture = obj->GetStartRect();
  EXPECT_NEAR(picture.Left, 0.1, 1e-9);
  EXPECT_NEAR(picture.Top, 0.2, 1e-9);
  EXPECT_NEAR(picture.Right, 0.6, 1e-9);
  EXPECT_NEAR(picture.Bottom, 0.7, 1e-9);
  EXPECT_NEAR(obj->GetCaptionRect().Left, 0.05, 1e-9);
  EXPECT_NEAR(obj->GetCaptionRect().Top, 0.75, 1e-9);
  EXPECT_NEAR(obj->GetCaptionRect().Right, 0.95, 1e-9);
  EXPECT_NEAR(obj->GetCaptionRect().Bottom, 0.95, 1e-9);

  // An editor of the object's own position track: its second key is a motion key, not the caption.
  editor->SetPath(&obj->PositionTrack());
  // A third key at 2000 on the object's own track, whose second key is a motion key. After
  // adapting, the caption and the start rect keep their earlier values.
  place(*obj->PositionTrack().AddKey(), 2000, 0, 0, 1, 1);
  obj->AdaptToOutputSize(self, nullptr, 0);
  EXPECT_NEAR(obj->GetCaptionRect().Left, 0.05, 1e-9);
  EXPECT_NEAR(obj->GetStartRect().Left, 0.1, 1e-9);
  // Detached, so the editor keeps no pointer into the object's track.
  editor->SetPath(nullptr);
}

// Replacing the transition and copying settings must leave each object with its own transition.
TEST_F(PicTextSoundCompositeTest, ANewTransitionReplacesAndFreesTheOldOne) {
  TOwned<TPicTextSoundCompositeSlideShowObject> obj(New<TPicTextSoundCompositeSlideShowObject>());
  // A new object already has a transition, which SetTransition must replace.
  ASSERT_TRUE(obj->GetTransition());
  obj->SetTransition(TOwned<TTransitionPlugin>(New<TRandomTransitionPlugin>()));
  EXPECT_TRUE(obj->GetTransition());
  TOwned<TPicTextSoundCompositeSlideShowObject> copy(New<TPicTextSoundCompositeSlideShowObject>());
  // AssignSettings gives copy a transition instance of its own instead of sharing obj's pointer.
  copy->AssignSettings(obj.get());
  EXPECT_NE(copy->GetTransition(), obj->GetTransition()) << "a copy of its own";
  // Leak-free under the sanitizers: the replaced transitions are gone with their objects.
}

// A blue 40 x 20 picture stretched into (0.25, 0.25)-(0.75, 0.5) with a red caption below it,
// prepared for a 400 x 300 output: the prepared bitmap holds picture and caption.
TOwned<TPicTextSoundCompositeSlideShowObject> CaptionedPicture() {
  TOwned<TPicTextSoundCompositeSlideShowObject> obj(New<TPicTextSoundCompositeSlideShowObject>());
  obj->SetPrescaleMode(0);
  obj->SetFitMode(kFitStretch);
  obj->SetPositionRect({0.25, 0.25, 0.75, 0.5});
  obj->SetTextString("Am Strand");
  obj->SetCaptionPlacement(kPlacementBelowPicture);
  // Draw style 0 and opaque red make caption pixels differ from both the blue picture and the grey
  // background.
  obj->SetCaptionDrawStyle(0);
  obj->SetCaptionColor(0xFFFF0000);
  auto picture = std::make_unique<TBitmap32>();
  picture->SetSize(40, 20);
  picture->Clear(0xFF0000FF);
  obj->SetBitmap(std::move(picture));
  // ScalePreparedBitmap scales the bitmap already given by SetBitmap. EXPECT rather than ASSERT
  // still reports a failure while returning the object.
  EXPECT_TRUE(obj->ScalePreparedBitmap({0, 0, 400, 300}, 0));
  return obj;
}

// The opaque background colour and the opaque picture colour that Inspect checks against.
constexpr TColor32 kGrey = 0xFF808080, kPictureBlue = 0xFF0000FF;

// What PaintTo left on a grey target: pixels of the picture rectangle P that are not blue, pixels
// outside P and the caption strip below it that are not grey, and the rows of the strip holding
// caption pixels.
struct TPainted {
  int notBlue = 0, outsideChanged = 0, captionRows = 0;
};

// The columns of p divide the work. Rows inside p must be blue, rows below p only mark caption
// rows, and every other pixel must stay grey. So with p (100, 75, 300, 150), a red pixel at (150,
// 200) counts as a caption row, while one at (50, 200) counts in outsideChanged, as would a
// caption wider than the picture.
TPainted Inspect(const TBitmap32& b, const TRect& p) {
  TPainted r;
  for (int y = 0; y < b.Height(); ++y) {
    bool captionRow = false;
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 c = b.GetPixel(x, y);
      const bool inColumns = x >= p.Left && x < p.Right;
      if (inColumns && y >= p.Top && y < p.Bottom) {
        if (c != kPictureBlue) ++r.notBlue;
      } else if (inColumns && y >= p.Bottom) {
        if (c != kGrey) captionRow = true;
      } else if (c != kGrey) {
        ++r.outsideChanged;
      }
    }
    if (captionRow) ++r.captionRows;
  }
  return r;
}

// PaintTo draws either the played frame or a fresh layout for the target, the interface overload
// draws the played frame, and an empty object draws a placeholder frame.
TEST_F(PicTextSoundCompositeTest, PaintToDrawsThePlayedFrameOrThePictureWithACaptionForTheTarget) {
  TOwned<TPicTextSoundCompositeSlideShowObject> obj = CaptionedPicture();
  // As played: the prepared bitmap where the player puts it, the caption already inside.
  TBitmap32 same;
  same.SetSize(400, 300);
  same.Clear(kGrey);
  ASSERT_TRUE(obj->PaintTo(same, false, false));
  // The picture's place on 400 x 300 is 0.25 to 0.75 by 0.25 to 0.5, which is (100, 75) to (300,
  // 150).
  const TPainted played = Inspect(same, {100, 75, 300, 150});
  EXPECT_EQ(played.notBlue, 0);
  EXPECT_EQ(played.outsideChanged, 0);
  EXPECT_GT(played.captionRows, 0) << "the caption below the picture";

  // With the prepare resampler into a target twice as large: the picture alone at its position,
  // the caption laid out anew for the larger target (twice as tall), not stretched into the picture.
  TBitmap32 large;
  large.SetSize(800, 600);
  large.Clear(kGrey);
  ASSERT_TRUE(obj->PaintTo(large, true, false));
  // On 800 x 600 the same fractions give (200, 150) to (600, 300).
  const TPainted fresh = Inspect(large, {200, 150, 600, 300});
  EXPECT_EQ(fresh.notBlue, 0) << "no caption inside the picture";
  EXPECT_EQ(fresh.outsideChanged, 0);
  // Twice the played caption rows, with two rows of slack for rounding in the glyph layout.
  EXPECT_NEAR(fresh.captionRows, 2 * played.captionRows, 2);

  // The interface's painting is the played frame.
  const Ref<IBitmap32> shared = Make<TBitmap32Imp>();
  shared->SetSize(400, 300);
  shared->Clear(kGrey);
  ASSERT_TRUE(obj->PaintTo(shared));
  const TPainted viaInterface = Inspect(*GetTBitmap32(shared), {100, 75, 300, 150});
  EXPECT_EQ(viaInterface.notBlue, 0);
  EXPECT_EQ(viaInterface.captionRows, played.captionRows);

  // Without a picture: the placeholder's white frame around the position, and True.
  TOwned<TPicTextSoundCompositeSlideShowObject> empty(New<TPicTextSoundCompositeSlideShowObject>());
  empty->SetPositionRect({0.25, 0.25, 0.75, 0.5});
  same.Clear(kGrey);
  // With no bitmap, PaintTo still returns true. The frame passes through (100, 75), the top left
  // corner of the position, and (50, 50) outside it stays grey.
  EXPECT_TRUE(empty->PaintTo(same, true, false));
  EXPECT_EQ(same.GetPixel(100, 75), 0xFFFFFFFFu);
  EXPECT_EQ(same.GetPixel(50, 50), kGrey);
}

// Merged onto a transparent target, the caption keeps its colour in its soft edges and only its
// coverage becomes alpha; blended, the edges mix with the transparent black below.
TEST_F(PicTextSoundCompositeTest, PaintToMergesTheCaptionWithTheAlphaBelow) {
  TOwned<TPicTextSoundCompositeSlideShowObject> obj = CaptionedPicture();
  // A longer caption gives more glyph edges to count.
  obj->SetTextString("Am Strand am Meer");
  for (bool merge : {true, false}) {
    TBitmap32 clear;
    clear.SetSize(437, 331);  // not a multiple of the reference size, so glyph edges fall between pixels
    // 0 makes every pixel transparent black.
    clear.Clear(0);
    ASSERT_TRUE(obj->PaintTo(clear, true, merge));
    int edges = 0, offColour = 0;
    for (int y = 0; y < clear.Height(); ++y)
      for (int x = 0; x < clear.Width(); ++x) {
        const TColor32 c = clear.GetPixel(x, y);
        const std::uint32_t alpha = c >> 24;
        // Untouched pixels and picture pixels are skipped, so what remains is the caption.
        if (alpha == 0 || (c & 0xFFFFFF) == (kPictureBlue & 0xFFFFFF)) continue;
        if (alpha < 255) ++edges;
        // Any colour other than pure red counts. Merging must keep red and put the partial
        // coverage only into alpha.
        if ((c & 0xFFFFFF) != 0xFF0000) ++offColour;
      }
    EXPECT_GT(edges, 0) << merge;
    if (merge)
      EXPECT_EQ(offColour, 0);
    else
      EXPECT_GT(offColour, 0);
  }
}

// A collage merging the captioned picture: the picture fills its place alone and the caption lies
// below it, as the composite paints itself for the collage's size, instead of picture and caption
// squeezed together into the picture's place.
TEST_F(PicTextSoundCompositeTest, ACollagePaintsTheCaptionBelowThePictureNotInsideIt) {
  TOwned<TMergeSlideShowObject> collage(New<TMergeSlideShowObject>());
  collage->SetPrescaleMode(0);
  // detach hands ownership of the captioned picture to the collage's item list.
  collage->CreateItems()->AddObject(CaptionedPicture().detach());
  const Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(400, 300);
  // The collage is prepared for 400 x 300, the same size CaptionedPicture was prepared for, so the
  // picture's place is again (100, 75) to (300, 150).
  ASSERT_TRUE(collage->PrepareBitmap(target));
  ASSERT_TRUE(collage->Bitmap());
  TBitmap32 shown;
  shown.SetSize(400, 300);
  shown.Clear(kGrey);
  // Blending lets transparent parts of the collage bitmap leave the grey visible, so Inspect can
  // tell untouched pixels.
  collage->Bitmap()->SetDrawMode(dmBlend);
  shown.Draw(0, 0, *collage->Bitmap());
  const TPainted merged = Inspect(shown, {100, 75, 300, 150});
  EXPECT_EQ(merged.notBlue, 0) << "no caption inside the picture";
  EXPECT_EQ(merged.outsideChanged, 0);
  EXPECT_GT(merged.captionRows, 0) << "the caption below the picture";
}

// The composite's layout-designer editor inside a document: two fixed keys, the picture's place and
// the caption's free rectangle, the caption key caught only while the caption is placed freely.
class PicTextSoundPreviewEditorTest : public PicTextSoundCompositeTest {
 protected:
  // Puts the picture in the top-left quarter and the caption in 0.6 to 0.9, and opens the editor
  // on a 1000 x 1000 view, where one pixel is 0.001 of the area.
  void SetUp() override {
    PicTextSoundCompositeTest::SetUp();
    show = MakeOwned<TSlideShow>();
    obj = New<TPicTextSoundCompositeSlideShowObject>();
    show->Items()->AddObject(obj);
    obj->SetPrescaleMode(0);
    obj->SetDuration(4000);
    obj->SetPositionRect({0, 0, 0.5, 0.5});
    obj->SetCaptionRect({0.6, 0.6, 0.9, 0.9});
    editor = obj->GetPreviewEditor();
    ASSERT_TRUE(editor);
    editor->SetViewSize(1000, 1000);
    // The same editor's key interface, which is null if it is not supported, so the ASSERT stops
    // the test.
    items = QueryAs<IItemVisualDesignHelper>(editor.get());
    ASSERT_TRUE(items);
  }
  void TearDown() override {
    // The editor is closed while obj is still alive. Clearing show afterwards deletes obj, which
    // the show's list holds.
    obj->ClosePreviewEditor();
    editor = nullptr;
    items = nullptr;
    show = nullptr;
    PicTextSoundCompositeTest::TearDown();
  }
  // Presses the left button at the start, moves in four steps with left and Ctrl held, and
  // releases with Ctrl at the end. With integer division, (750, 750) to (700, 650) passes (738,
  // 725), (725, 700), (713, 675) and (700, 650).
  void Drag(int x0, int y0, int x1, int y1) {
    TVisualDesignView view = test::ViewAt(x0, y0, ssLeft);
    editor->MouseDown(view);
    for (int step = 1; step <= 4; ++step) {
      view = test::ViewAt(x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4, ssLeft | ssCtrl);
      editor->MouseMove(view);
    }
    view = test::ViewAt(x1, y1, ssCtrl);
    editor->MouseUp(view);
  }

  TOwned<TSlideShow> show;
  TPicTextSoundCompositeSlideShowObject* obj = nullptr;
  Ref<IVisualDesignHelper> editor;
  Ref<IItemVisualDesignHelper> items;
};

// Returned as a vector, so EXPECT_EQ compares all four edges at once and prints them on failure.
std::vector<double> Edges(const TDoubleRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// Attaching builds the two keys from the object's rectangles, AddPoint adds none, and closing
// clears both editor and path.
TEST_F(PicTextSoundPreviewEditorTest, AttachGivesTheTwoKeysAndCloseLetsGo) {
  auto* own = dynamic_cast<TPicTextSoundPreviewEditor*>(obj->PreviewEditor());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Object, obj);
  EXPECT_EQ(editor->GetEditedObject(), static_cast<IInterface*>(static_cast<IVisible*>(obj)));
  TMovementPath* path = items->GetPath();
  ASSERT_EQ(path, obj->EditorPath());
  ASSERT_EQ(path->GetKeyCount(), 2);
  const struct {
    int key;
    double time, x, y, w, h;
  } expected[] = {{0, 0, 0.25, 0.25, 0.5, 0.5}, {1, 1, 0.75, 0.75, 0.3, 0.3}};
  for (const auto& e : expected) {
    const TTimeRect& k = *path->GetKey(e.key);
    EXPECT_DOUBLE_EQ(k.GetTime(), e.time) << e.key;
    EXPECT_NEAR(k.GetX(), e.x, 1e-12) << e.key;
    EXPECT_NEAR(k.GetY(), e.y, 1e-12) << e.key;
    EXPECT_NEAR(k.GetWidth(), e.w, 1e-12) << e.key;
    EXPECT_NEAR(k.GetHeight(), e.h, 1e-12) << e.key;
  }
  items->AddPoint();
  EXPECT_EQ(path->GetKeyCount(), 2) << "no point is added";
  EXPECT_EQ(obj->PositionTrack().GetKeyCount(), 1) << "the object's own track is not the editor's";

  obj->ClosePreviewEditor();
  EXPECT_EQ(obj->PreviewEditor(), nullptr);
  EXPECT_EQ(obj->EditorPath(), nullptr);
  // A new editor starts from the object's rectangles again.
  obj->SetPositionRect({0.1, 0.1, 0.3, 0.3});
  editor = obj->GetPreviewEditor();
  items = QueryAs<IItemVisualDesignHelper>(editor.get());
  ASSERT_TRUE(items && items->GetPath());
  EXPECT_NEAR(items->GetPath()->GetKey(0)->GetX(), 0.2, 1e-12);
}

// A drag from the caption key's centre moves the caption only while placement is free. A drag on
// the picture key moves the picture.
TEST_F(PicTextSoundPreviewEditorTest, TheCaptionKeyIsDraggedOnlyWhileTheCaptionIsPlacedFreely) {
  TSlideShowUndoList& undo = *show->GetUndoList();
  const TDoubleRect picture = obj->GetStartRect(), caption = obj->GetCaptionRect();
  // Below the picture, the caption key is neither shown nor caught: the drag starts on nothing.
  obj->SetCaptionPlacement(kPlacementBelowPicture);
  const int steps = undo.GetStepCount();
  // (750, 750) is 0.75 in the 1000-pixel view, the caption key's centre.
  Drag(750, 750, 700, 650);
  EXPECT_EQ(Edges(obj->GetCaptionRect()), Edges(caption));
  EXPECT_EQ(Edges(obj->GetStartRect()), Edges(picture));
  EXPECT_NEAR(items->GetPath()->GetKey(1)->GetX(), 0.75, 1e-12);

  // Placed freely, the same drag moves the caption's rectangle, in one undo step.
  obj->SetCaptionPlacement(kPlacementFree);
  const int freeSteps = undo.GetStepCount();
  Drag(750, 750, 700, 650);
  // A drag of -50 and -100 pixels is -0.05 and -0.1, so 0.6 becomes 0.55 and 0.5, and 0.9 becomes
  // 0.85 and 0.8.
  EXPECT_NEAR(obj->GetCaptionRect().Left, 0.55, 1e-6);
  EXPECT_NEAR(obj->GetCaptionRect().Top, 0.5, 1e-6);
  EXPECT_NEAR(obj->GetCaptionRect().Right, 0.85, 1e-6);
  EXPECT_NEAR(obj->GetCaptionRect().Bottom, 0.8, 1e-6);
  EXPECT_EQ(Edges(obj->GetStartRect()), Edges(picture));
  EXPECT_EQ(undo.GetStepCount(), freeSteps + 1);
  // Switching the placement may itself add undo steps, but never removes any.
  EXPECT_GE(freeSteps, steps);

  // The picture's key moves the picture.
  Drag(250, 250, 350, 250);
  // The picture key's centre (250, 250) moved 100 pixels right, which is +0.1, so 0 becomes 0.1
  // and 0.5 becomes 0.6.
  EXPECT_NEAR(obj->GetStartRect().Left, 0.1, 1e-6);
  EXPECT_NEAR(obj->GetStartRect().Right, 0.6, 1e-6);
  EXPECT_NEAR(obj->GetCaptionRect().Left, 0.55, 1e-6);
}

TEST_F(PicTextSoundPreviewEditorTest, TheFirstKeyLengthensTheObjectAndASingleKeyResetsItsPosition) {
  auto* own = dynamic_cast<TPicTextSoundPreviewEditor*>(obj->PreviewEditor());
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->SyncObjectDuration()) << "key 0 at time 0 is within the object";
  items->GetPath()->GetKey(0)->SetTime(6000);
  // Key 0 at 6000 lies past the 4000 ms duration, so syncing lengthens the object to 6000 and
  // returns true.
  EXPECT_TRUE(own->SyncObjectDuration());
  EXPECT_EQ(obj->GetDuration(), 6000);

  TMovementPath single;
  test::AddKey(single, {0, 0.5, 0.5, 0.2, 0.2, 0});
  items->AssignPath(single);
  ASSERT_EQ(items->GetPath()->GetKeyCount(), 1);
  // With only one key, HandleSinglePoint sets the start rect to the whole area.
  own->HandleSinglePoint();
  EXPECT_EQ(Edges(obj->GetStartRect()), Edges(TDoubleRect{0, 0, 1, 1}));
}

// The editor's content is the picture at its key and the caption, drawn without a display.
TEST_F(PicTextSoundPreviewEditorTest, TheContentShowsThePictureAndItsCaption) {
  obj->SetTextString("Am Strand");
  obj->SetCaptionPlacement(kPlacementBelowPicture);
  obj->SetCaptionDrawStyle(0);
  obj->SetCaptionColor(0xFFFF0000);
  obj->SetFitMode(kFitStretch);
  auto picture = std::make_unique<TBitmap32>();
  picture->SetSize(40, 20);
  picture->Clear(kPictureBlue);
  obj->SetBitmap(std::move(picture));
  // On 200 x 200 the picture's place, 0 to 0.5, is (0, 0) to (100, 100), the rectangle Inspect
  // checks below.
  ASSERT_TRUE(obj->ScalePreparedBitmap({0, 0, 200, 200}, 0));
  TVisualDesignView view = test::ViewAt(0, 0, 0, 200, 200);
  view.Bitmap = Make<TBitmap32Imp>();
  view.Bitmap->SetSize(200, 200);
  view.Bitmap->Clear(kGrey);
  // The content is drawn onto the same bitmap as the background, so one Inspect sees both.
  view.ContentLayer = view.Bitmap;
  editor->PaintBackground(view);
  editor->PaintContent(view);
  const TPainted content = Inspect(*GetTBitmap32(view.Bitmap), {0, 0, 100, 100});
  EXPECT_EQ(content.notBlue, 0);
  EXPECT_EQ(content.outsideChanged, 0);
  EXPECT_GT(content.captionRows, 0);
}

}  // namespace
}  // namespace ost
