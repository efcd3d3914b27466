/*
 * Tests the picture slide show objects, in their plain, extended and component classes: their
 * record bytes, round trips through every class, blending by file type, and the old layouts. It
 * also covers finding stored names beside the document, reading metadata on a new file name,
 * preparing and staged loading, the placeholder text, and registering the picture classes. Records
 * are written with WrittenChunk and read back with ReadChunk; Adopt turns the object read into an
 * owned one of the expected class. Tests that switch metadata reading off switch it back on before
 * going further.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DocumentSetFixture.h"
#include "../persistence/metadata/ExifTestTools.h"
#include "../support/TempHome.h"
#include "DocumentBytes.h"
#include "SlideShowTestTools.h"
#include "framework/ErrorCounter.h"
#include "framework/ExternalPluginManager.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "slideshow/EncodedFileName.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

using test::Bytes;
using test::GuidBytes;
using test::I32;
using test::NoMetaData;
using test::Put;
using test::S;
using test::Sub;
using test::TDocBytes;

class PicSlideShowObjectTest : public test::TDocumentSetTest {
 protected:
  // Copies the metadata fixture into the temporary home under the given name, so a test can point
  // at or delete its own file.
  std::string CopyFixture(const std::string& name) {
    const std::string path = home.Temp() + "/" + name;
    std::ofstream(path, std::ios::binary) << test::ReadTestFile(test::MetadataFixture());
    return path;
  }

  test::TTempHome home;
};

TDocBytes WrittenChunk(TSlideShowObject& obj) {
  // Records the bytes the object writes for its record chunk, and fails the test if writing fails.
  return Bytes(test::WrittenHex([&](IZirpStream& z) { EXPECT_TRUE(obj.WriteObjectChunk(z)); }));
}

// Reads one object record (chunk 1025) of Bytes written for document Version.
TSlideShowObject* ReadChunk(const TDocBytes& bytes, std::int32_t version = kSlideShowVersion, bool* consumed = nullptr) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(version);
  // The outer chunk header is read first so ReadObjectFromStream starts at the record itself.
  TZirpChunkHeader header;
  z.BeginReadChunk(header);
  TSlideShowObject* obj = ReadObjectFromStream(z);
  z.EndReadChunk();
  // consumed tells whether reading reached the stream's end, that is, whether the whole record was
  // taken.
  if (consumed) *consumed = m.GetPosition() == m.GetSize();
  return obj;
}

template <class T>
TOwned<T> Adopt(TSlideShowObject* obj) {
  // A read object of another class is freed here; the caller then gets an empty owner.
  TOwned<T> owned(dynamic_cast<T*>(obj));
  if (!owned && obj) FreeSlideShowObject(obj);
  return owned;
}

TEST_F(PicSlideShowObjectTest, APlainPictureRecordHasTheLayoutsBytes) {
  TOwned<TPicSlideShowObject> obj = MakeOwned<TPicSlideShowObject>();
  // The item GUID set here must appear in the expected base sub-chunk and come back after reading.
  TGUID guid{};
  guid.D4[7] = 7;
  obj->SetItemGUID(guid);
  obj->SetFileName("Bilder/Strand.jpg");
  obj->SetAlignment(4);

  // The expected record is built field by field: the class name, then sub-chunks for the property
  // header, base, playable, visible and bitmap data, and last the stored file name.
  TDocBytes record = S("TPicSlideShowObject");
  Put(record, Sub(I32(2)));  // property header: data version 2
  TDocBytes base = NoMetaData();
  Put(base, Bytes("01"        // enabled
                  "00000000"  // track 0
                  ));
  Put(base, GuidBytes(7));
  Put(record, Sub(base));
  Put(record, Sub(Bytes("FFFFFFFF"      // duration: the show's default
                        "FFFFFFFF"      // show start: not yet computed
                        "FFFFFFFF"      // cached start
                        "00000000"      // offset
                        "03000000EFBBBF"  // keywords: empty string
                        "00000000")));  // no events
  Put(record, Sub(Bytes("01")));          // stays visible
  Put(record, Sub(Bytes("00"  // fit mode: fit
                        "04"  // alignment: bottom-right
                        "0000000000000000 0000000000000000 000000000000F03F 000000000000F03F"  // whole area
                        "02"        // prescale mode: automatic
                        "000000FF"  // background colour opaque black
                        "00"        // blend mode opaque
                        "00")));    // stored orientation
  Put(record, Sub(S("Bilder/Strand.jpg")));  // the stored file name
  const TDocBytes expected = test::ChunkOf(1025, record);
  // WrittenChunk is called twice, once for the data and once for the size; both calls write the
  // same bytes.
  EXPECT_EQ(test::Hex(WrittenChunk(*obj).data(), WrittenChunk(*obj).size()), test::Hex(expected.data(), expected.size()));

  bool consumed = false;
  // Reading the expected bytes must give a plain picture with its name, alignment and GUID, and
  // must take the whole record.
  TOwned<TPicSlideShowObject> copy = Adopt<TPicSlideShowObject>(ReadChunk(expected, kSlideShowVersion, &consumed));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(consumed);
  EXPECT_EQ(copy->GetStoredFileName(), "Bilder/Strand.jpg");
  EXPECT_EQ(copy->GetAlignment(), 4);
  EXPECT_EQ(copy->GetItemGUID(), guid);
}

TEST_F(PicSlideShowObjectTest, EveryPictureClassRoundTripsAndACutRecordIsRefused) {
  // An encoded name carries its own extension; the component class is stored under such a name.
  const std::string encoded = EncodeFileName("Möwe.jpg", 123456, ".jpg");
  struct TCase {
    TClass cls;
    std::string fileName;
  };
  const TCase cases[] = {
      {TPicSlideShowObject::StaticClass(), "/home/erika/Bilder/Möwe.jpg"},
      {TExtPicSlideShowObject::StaticClass(), "Daten.pkg|Bilder\\Düne.png"},
      {TExtPicSlideShowObjectComponent::StaticClass(), encoded},
  };
  for (const TCase& c : cases) {
    // Each class is created through its class object and must be a bitmap object.
    TOwned<TBaseBitmapSlideShowObject> obj = Adopt<TBaseBitmapSlideShowObject>(static_cast<TSlideShowObject*>(c.cls->Create()));
    ASSERT_TRUE(obj);
    // Without reading metadata: the record alone is compared (the names are not found here).
    SetReadMetaDataOnFileNameChange(false);
    QueryAs<IFileReferences>(obj.get())->SetFileName(c.fileName);
    SetReadMetaDataOnFileNameChange(true);
    obj->SetFitMode(kFitStretch);
    obj->SetBackgroundColor(0x80102030);
    const TDocBytes bytes = WrittenChunk(*obj);
    bool consumed = false;
    TOwned<TBaseBitmapSlideShowObject> copy = Adopt<TBaseBitmapSlideShowObject>(ReadChunk(bytes, kSlideShowVersion, &consumed));
    ASSERT_TRUE(copy) << c.cls->ClassName();
    EXPECT_EQ(copy->ClassType(), c.cls);
    EXPECT_TRUE(consumed) << c.cls->ClassName();
    EXPECT_EQ(QueryAs<IFileReferences>(copy.get())->GetStoredFileName(), c.fileName);
    EXPECT_EQ(copy->GetFitMode(), kFitStretch);
    EXPECT_EQ(copy->GetBackgroundColor(), 0x80102030u);
    // Writing the copy again must give the same bytes, so no field is lost or changed in the round
    // trip.
    EXPECT_EQ(WrittenChunk(*copy), bytes) << c.cls->ClassName();

    // The file name is the record's last field: a record cut inside it is refused.
    TDocBytes cut(bytes.begin(), bytes.end() - 3);
    const std::int32_t size = static_cast<std::int32_t>(cut.size());
    // Offset 8 of the chunk header holds the size. Setting it to the shortened length makes the
    // chunk itself look whole, so only the record is cut.
    std::memcpy(cut.data() + 8, &size, 4);  // the chunk header's size fits the cut bytes
    // A cut file name makes the read fail and return no object.
    EXPECT_EQ(ReadChunk(cut), nullptr) << c.cls->ClassName();
  }
}

// Pictures of formats that carry transparency are blended; an encoded name is judged by the extension
// it stores, not by the text after its last dot.
TEST_F(PicSlideShowObjectTest, TransparentFormatsAreBlendedAlsoUnderAnEncodedName) {
  struct TCase {
    std::string fileName;
    std::uint8_t blendMode;
  };
  // JPEG keeps blend mode 0 and PNG gets 1, whatever the letter case; encoded names follow the
  // extension stored inside them.
  const TCase cases[] = {
      {"Bilder/Strand.jpg", 0},
      {"Bilder/Logo.PNG", 1},
      {EncodeFileName("Logo.png", 42, ".png"), 1},
      {EncodeFileName("Foto.jpg", 42, ".jpg"), 0},
  };
  for (const TCase& c : cases) {
    TOwned<TPicSlideShowObject> obj = MakeOwned<TPicSlideShowObject>();
    SetReadMetaDataOnFileNameChange(false);
    obj->SetFileName(c.fileName);
    SetReadMetaDataOnFileNameChange(true);
    EXPECT_EQ(obj->GetBlendMode(), c.blendMode) << c.fileName;
  }
}

TEST_F(PicSlideShowObjectTest, TheOldLayoutReadsTheNameAndTheLegacyMetaDataBlock) {
  const TDocBytes playable = Bytes("E8030000 FFFFFFFF 00000000 03000000EFBBBF 00000000");
  const TDocBytes bitmap = Bytes("01 00"  // fit flag, alignment
                                 "0000000000000000 0000000000000000 000000000000F03F 000000000000F03F"
                                 "00 00 000000FF 00");  // ignored byte, prescale flag, background, blend mode
  struct TCase {
    const char* why;
    std::int32_t version;
    TDocBytes tail;  // after the file name
    std::uint8_t flag;
  };
  const TCase cases[] = {
      {"after 775 the name ends the record", 900, {}, 0},
      {"a clear flag has no block", 775, Bytes("00"), 0},
      {"up to 768 the nested block is passed over whole", 768, [] {
         TDocBytes t = Bytes("01");
         Put(t, Sub(Sub(Bytes("DEADBEEF"))));
         return t;
       }(), 1},
      {"later blocks hold the three segments", 775, [] {
         TDocBytes segments = S("");
         Put(segments, S("IPTC"));
         Put(segments, S("Kommentar"));
         TDocBytes t = Bytes("01");
         Put(t, Sub(Sub(segments)));
         return t;
       }(), 1},
      {"an empty nested block holds none", 775, [] {
         TDocBytes t = Bytes("01");
         Put(t, Sub(Sub({})));
         return t;
       }(), 1},
  };
  for (const TCase& c : cases) {
    TDocBytes record = S("TPicSlideShowObject");
    // The header parts depend on the version: metadata from 776 on, a GUID sub-chunk after 776,
    // and a stay-visible sub-chunk after 773.
    if (c.version >= 776) Put(record, NoMetaData());
    if (c.version > 776) Put(record, Sub(GuidBytes(3)));
    record.push_back(1);  // enabled
    Put(record, playable);
    if (c.version > 773) Put(record, Sub(Bytes("01")));  // stays visible
    Put(record, bitmap);
    Put(record, S("/bilder/alt.jpg"));
    Put(record, c.tail);
    bool consumed = false;
    TOwned<TPicSlideShowObject> obj =
        Adopt<TPicSlideShowObject>(ReadChunk(test::ChunkOf(1025, record), c.version, &consumed));
    ASSERT_TRUE(obj) << c.why;
    // Every layout must be read to its last byte, including the flag byte and any block.
    EXPECT_TRUE(consumed) << c.why;
    EXPECT_EQ(obj->GetStoredFileName(), "/bilder/alt.jpg") << c.why;
    // The flag from the tail is kept: 1 where a block followed, 0 where the byte was clear or
    // absent.
    EXPECT_EQ(obj->GetOldMetaDataFlag(), c.flag) << c.why;
  }
}

TEST_F(PicSlideShowObjectTest, FileReferencesLocateTheStoredNameInTheDocumentsFolder) {
  // The document gets a file name in this folder, so a bare stored name is looked up there.
  const std::string folder = home.Temp() + "/show";
  std::filesystem::create_directories(folder);
  const std::string located = folder + "/strand.jpg";
  std::filesystem::copy_file(test::MetadataFixture(), located);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(folder + "/liste.qvs");
  auto* obj = New<TExtPicSlideShowObject>();
  show->Items()->AddObject(obj);
  Ref<IFileReferences> refs = QueryAs<IFileReferences>(obj);
  ASSERT_TRUE(refs);
  EXPECT_TRUE(QueryAs<IFileReferencesEx>(obj));

  refs->SetFileName("strand.jpg");
  // The bare name strand.jpg resolves to the copy in the document's folder, while the stored name
  // stays bare.
  EXPECT_EQ(refs->GetFileName(), located);
  EXPECT_EQ(refs->GetStoredFileName(), "strand.jpg");
  EXPECT_EQ(refs->GetFileNames()->Get(0), located);
  EXPECT_EQ(refs->GetAllFileNames()->Get(0), located);
  EXPECT_EQ(refs->GetStoredFileNames()->Get(0), "strand.jpg");
  EXPECT_EQ(refs->GetFileCount(), 1);
  EXPECT_EQ(obj->GetName(), "strand.jpg");
  EXPECT_EQ(obj->GetHint(), "Bild mit Effekten: " + located);

  // The located name replaces as the stored one does; anything else replaces nothing.
  refs->ReplaceFileName(home.Temp() + "/strand.jpg", "x.jpg");
  // A path in another folder is not the located name, so it replaces nothing.
  EXPECT_EQ(refs->GetStoredFileName(), "strand.jpg");
  refs->ReplaceFileName(located, "neu/düne.jpg");
  EXPECT_EQ(refs->GetStoredFileName(), "neu/düne.jpg");

  // A name that cannot be found: the lists fall back as each promises.
  EXPECT_EQ(refs->GetFileName(), "");
  // GetFileNames falls back to the stored name and GetAllFileNames to empty; the shown name is the
  // last part of the stored one.
  EXPECT_EQ(refs->GetFileNames()->Get(0), "neu/düne.jpg");
  EXPECT_EQ(refs->GetAllFileNames()->Get(0), "");
  EXPECT_EQ(obj->GetName(), "düne.jpg");
  // Encoded names pass the search unchanged.
  const std::string encoded = EncodeFileName("a.jpg", 1, ".jpg");
  refs->AddFileName(encoded);
  // The encoded name comes back as given, without a search.
  EXPECT_EQ(refs->GetFileName(), encoded);
}

// A recording document that finds files as a document without a file of its own does.
class TFindingShow : public test::TTestShow {
  OST_CLASS(TFindingShow, test::TTestShow)

 public:
  // A file counts as found when ResolveProgramFile fills in a full name; an empty result means it
  // was not found.
  bool FindFile(const std::string& name, std::string& fullName) override {
    ResolveProgramFile(name, std::string(), fullName);
    return !fullName.empty();
  }
};

TEST_F(PicSlideShowObjectTest, SettingTheFileNameSignalsAndReadsTheMetaDataAgain) {
  TOwned<TFindingShow> show = MakeOwned<TFindingShow>();
  auto* obj = New<TPicSlideShowObject>();
  show->GetRootList()->AddObject(obj);
  const std::string file = CopyFixture("meer.jpg");
  obj->SetFileName(file);
  // Setting a new name records one change of kind 40 and reads the file's EXIF data.
  ASSERT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(show->Changes[0].Kind, 40);
  EXPECT_EQ(obj->MetaData()->GetTagValue("Exif", "Make"), "Testwerk");
  obj->SetFileName(file);
  // Setting the same name again records no further change.
  EXPECT_EQ(show->Changes.size(), 1u);

  // A file that cannot be found leaves no data of the previous one behind.
  obj->SetFileName(home.Temp() + "/fehlt.jpg");
  EXPECT_FALSE(obj->MetaData()->HasData());
  // While switched off, the metadata stay as they are.
  obj->SetFileName(file);
  SetReadMetaDataOnFileNameChange(false);
  obj->MetaData()->GetTagValue("Exif", "Make");
  obj->SetFileName(home.Temp() + "/fehlt.jpg");
  SetReadMetaDataOnFileNameChange(true);
  // With reading switched off, pointing at a missing file keeps the earlier file's data.
  EXPECT_EQ(obj->MetaData()->GetTagValue("Exif", "Make"), "Testwerk");
}

TEST_F(PicSlideShowObjectTest, StoredMetaDataComeBackWithoutTheFile) {
  const std::string file = CopyFixture("weg.jpg");
  TOwned<TExtPicSlideShowObject> obj = MakeOwned<TExtPicSlideShowObject>();
  obj->SetFileName(file);
  // The IPTC data come from the fixture when the name is set, and are written into the record.
  ASSERT_EQ(obj->MetaData()->GetTagValue("IPTC", "ObjectName"), "Ostsee");
  const TDocBytes bytes = WrittenChunk(*obj);
  // The file is removed before reading, so the data can only come from the record.
  std::filesystem::remove(file);
  TOwned<TExtPicSlideShowObject> copy = Adopt<TExtPicSlideShowObject>(ReadChunk(bytes));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->MetaData()->GetTagValue("IPTC", "ObjectName"), "Ostsee");
  EXPECT_EQ(copy->GetOrientationIndex(), 1);
}

TEST_F(PicSlideShowObjectTest, PreparingLoadsTheFileOrCountsAMissingOneAsPrepared) {
  // In the 400 x 300 target, the prepared sizes below are the picture's own, stored or turned
  // upright.
  const Ref<IBitmap32> target = NewBitmap32();
  target->SetSize(400, 300);
  const std::string file = CopyFixture("hoch.jpg");  // 38 x 26, EXIF orientation 6
  struct TCase {
    TClass cls;
    std::int32_t width, height;  // the prepared picture
  };
  const TCase cases[] = {
      {TPicSlideShowObject::StaticClass(), 38, 26},     // the plain picture keeps the stored pixels
      {TExtPicSlideShowObject::StaticClass(), 26, 38},  // the extended one turns it upright
  };
  for (const TCase& c : cases) {
    TOwned<TBaseBitmapSlideShowObject> obj = Adopt<TBaseBitmapSlideShowObject>(static_cast<TSlideShowObject*>(c.cls->Create()));
    auto* visible = static_cast<IVisible*>(static_cast<TVisibleSlideShowObject*>(obj.get()));
    EXPECT_FALSE(visible->IsPrepared());
    QueryAs<IFileReferences>(obj.get())->SetFileName(file);
    ASSERT_TRUE(visible->PrepareBitmap(target)) << c.cls->ClassName();
    ASSERT_NE(obj->Bitmap(), nullptr);
    EXPECT_EQ(obj->Bitmap()->Width(), c.width) << c.cls->ClassName();
    EXPECT_EQ(obj->Bitmap()->Height(), c.height) << c.cls->ClassName();

    // A missing file is prepared as far as it goes: nothing stale, the failure kept.
    QueryAs<IFileReferences>(obj.get())->SetFileName(home.Temp() + "/fehlt.jpg");
    // Preparing still reports success for a missing file; it drops the earlier bitmap and keeps
    // the failed load state.
    EXPECT_TRUE(visible->PrepareBitmap(target));
    EXPECT_EQ(obj->Bitmap(), nullptr);
    EXPECT_EQ(obj->GetLoadState(), kLoadStateFailed);
    EXPECT_TRUE(visible->IsPrepared());
  }

  // The extended picture is shrunk to what its animation needs in a small target, never enlarged.
  const Ref<IBitmap32> small = NewBitmap32();
  // The upright 26 x 38 picture halves exactly to 13 x 19, the target's size.
  small->SetSize(13, 19);
  TOwned<TExtPicSlideShowObject> shrunk = MakeOwned<TExtPicSlideShowObject>();
  shrunk->SetFileName(file);
  ASSERT_TRUE(shrunk->PrepareBitmap(small));
  ASSERT_NE(shrunk->Bitmap(), nullptr);
  EXPECT_EQ(shrunk->Bitmap()->Width(), 13);
  EXPECT_EQ(shrunk->Bitmap()->Height(), 19);

  // The staged initialization loads at level 1.
  TOwned<TExtPicSlideShowObject> staged = MakeOwned<TExtPicSlideShowObject>();
  staged->SetFileName(file);
  // InitializeNow runs the staged initialization at once and fills the bitmap.
  ASSERT_TRUE(staged->InitializeNow(target, nullptr));
  ASSERT_NE(staged->Bitmap(), nullptr);
  EXPECT_TRUE(staged->IsInitialized());

  // A failed staged load is a warning to the player's error counter: missing or undecodable.
  std::ofstream(home.Temp() + "/kaputt.jpg", std::ios::binary) << "kein JPEG";
  struct TFailure {
    std::string fileName;
    std::string text;
    std::int32_t code;
  };
  // A missing file gives code 101; a file that exists but is not a JPEG gives 1002.
  const TFailure failures[] = {
      {home.Temp() + "/fehlt.jpg", "Die Datei \"" + home.Temp() + "/fehlt.jpg\" kann nicht gefunden werden.", 101},
      {home.Temp() + "/kaputt.jpg", "Die Datei \"" + home.Temp() + "/kaputt.jpg\" kann nicht geladen werden.", 1002},
  };
  for (const TFailure& c : failures) {
    TOwned<TErrorCounter> errors = MakeOwned<TErrorCounter>();
    TOwned<TExtPicSlideShowObject> failing = MakeOwned<TExtPicSlideShowObject>();
    failing->SetFileName(c.fileName);
    // The failed load returns false and leaves exactly one warning, whose text names the file.
    EXPECT_FALSE(failing->InitializeNow(target, errors.get()));
    ASSERT_EQ(errors->GetCount(etWarning), 1) << c.fileName;
    std::string text;
    std::int32_t code = 0;
    TObject* data = nullptr;
    ASSERT_TRUE(errors->GetError(0, etWarning, text, code, data));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(code, c.code);
  }
}

TEST_F(PicSlideShowObjectTest, ThePlaceholderSaysWhichFileIsMissingAndDrawsItsText) {
  const std::string missing = home.Temp() + "/Urlaub/fehlt.jpg";
  const std::string foundFile = CopyFixture("hoch.jpg");
  // %s is filled in with the missing file's name as it is stored.
  const std::string lost = "Dieses Bild ist der Datei %s zugeordnet, die nicht gefunden werden konnte. Sie können "
                           "die Datei suchen. Öffnen Sie dazu einfach das Menü \"Assistenten\" und wählen Sie dann "
                           "\"Dateien wiederfinden\".";
  const std::string none = "Diesem Bild ist keine Datei zugeordnet. Klicken Sie in den Eigenschaften des Bildes auf "
                           "das Ordnersymbol und wählen Sie eine neue Datei aus.";
  struct TCase {
    TClass cls;
    std::string fileName, text;
  };
  const TCase cases[] = {
      {TPicSlideShowObject::StaticClass(), "", none},
      // Both name the missing file as it is stored, its folder included.
      {TPicSlideShowObject::StaticClass(), missing, Format(lost, {missing})},
      {TExtPicSlideShowObject::StaticClass(), missing, Format(lost, {missing})},
      {TExtPicSlideShowObject::StaticClass(), "Urlaub/fehlt.jpg", Format(lost, {std::string("Urlaub/fehlt.jpg")})},
      {TExtPicSlideShowObject::StaticClass(), foundFile, "hoch.jpg"},
  };
  for (const TCase& c : cases) {
    TOwned<TBaseBitmapSlideShowObject> obj = Adopt<TBaseBitmapSlideShowObject>(static_cast<TSlideShowObject*>(c.cls->Create()));
    SetReadMetaDataOnFileNameChange(false);
    QueryAs<IFileReferences>(obj.get())->SetFileName(c.fileName);
    SetReadMetaDataOnFileNameChange(true);
    // GetPlaceholderText is called through the type of the class under test.
    const std::string text = c.cls == TPicSlideShowObject::StaticClass()
                                 ? static_cast<TPicSlideShowObject*>(obj.get())->GetPlaceholderText()
                                 : static_cast<TExtPicSlideShowObject*>(obj.get())->GetPlaceholderText();
    EXPECT_EQ(text, c.text) << c.fileName;
  }

  // The text is drawn white over the cross, in the middle of the rectangle and not beside it.
  TOwned<TPicSlideShowObject> obj = MakeOwned<TPicSlideShowObject>();
  TBitmap32 withText, crossOnly;
  for (TBitmap32* bitmap : {&withText, &crossOnly}) {
    bitmap->SetSize(300, 200);
    bitmap->Clear(0xFF808080);
  }
  // Painting through the base class draws only the cross, so the pixels that differ are the
  // text's.
  obj->PaintPlaceholderRect(withText, TRect{0, 0, 300, 200});
  obj->TBaseBitmapSlideShowObject::PaintPlaceholderRect(crossOnly, TRect{0, 0, 300, 200});
  int changedInside = 0, changedAtTheEdges = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      if (withText.GetPixel(x, y) == crossOnly.GetPixel(x, y)) continue;
      // A change within 9 pixels of the left or right side would mean the text reaches the sides
      // rather than staying in the middle.
      if (x < 9 || x >= 291) ++changedAtTheEdges;
      else ++changedInside;
    }
  EXPECT_GT(changedInside, 200);
  EXPECT_EQ(changedAtTheEdges, 0) << "the text keeps 10 pixels from the sides";
}

TEST_F(PicSlideShowObjectTest, TheComponentTakesDurationAndTrackFromItsOwner) {
  TOwned<test::TTestPlayable> owner = MakeOwned<test::TTestPlayable>();
  owner->SetDuration(7000);
  owner->SetTrack(3);
  // The component is made with its owner and reads duration and track from it; setting its
  // duration writes through to the owner.
  TOwned<TExtPicSlideShowObjectComponent> part = MakeOwned<TExtPicSlideShowObjectComponent>(owner.get());
  EXPECT_EQ(part->GetDuration(), 7000);
  EXPECT_EQ(part->GetTrack(), 3);
  part->SetDuration(2500);
  EXPECT_EQ(owner->GetDuration(), 2500);
  EXPECT_EQ(QueryAs<IObjectComponent>(part.get())->GetCompositeOwner(), owner.get());

  TOwned<TExtPicSlideShowObjectComponent> copy = MakeOwned<TExtPicSlideShowObjectComponent>();
  copy->AssignSettings(part.get());
  // AssignSettings carries over the owner link, while a component made without an owner reports
  // duration 0.
  EXPECT_EQ(copy->GetCompositeOwner(), owner.get());
  EXPECT_EQ(MakeOwned<TExtPicSlideShowObjectComponent>()->GetDuration(), 0);
}

// The document set registers the picture kinds a picture list stores; reading a list registers
// nothing, so a list read without them loses its pictures and says so.
TEST(PicSlideShowObjectSetTest, PictureListsReadTheKindsTheDocumentSetRegisters) {
  // The scope sets up the documents module, whose document set registers the picture classes.
  const TProgramModulesScope modules(TProgramModules::Documents);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  for (const char* name : {"eins.jpg", "zwei.png"}) {
    auto* obj = New<TExtPicSlideShowObject>();
    obj->SetFileName(name);
    show->Items()->AddObject(obj);
  }
  const std::string file = std::filesystem::temp_directory_path().string() + "/liste.qvs";
  ASSERT_TRUE(show->SaveToFile(file));
  TOwned<TSlideShow> loaded = MakeOwned<TSlideShow>();
  // Read while the classes are registered, the list fails no object and keeps both pictures in
  // order.
  EXPECT_EQ(loaded->LoadFromFile(file) & kShowReadFailedObject, 0u);
  ASSERT_EQ(loaded->Items()->GetCount(), 2);
  EXPECT_EQ(QueryAs<IFileReferences>(loaded->Items()->Item(1))->GetStoredFileName(), "zwei.png");

  // With the classes unregistered, reading the same file flags a failed object and keeps no
  // picture.
  UnregisterPicSlideShowObjectClasses();
  TOwned<TSlideShow> without = MakeOwned<TSlideShow>();
  EXPECT_NE(without->LoadFromFile(file) & kShowReadFailedObject, 0u);
  EXPECT_EQ(without->Items()->GetCount(), 0);
  RegisterPicSlideShowObjectClasses();  // as the set left them, for its end
}

}  // namespace
}  // namespace ost
