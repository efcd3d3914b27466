#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "DocumentSetFixture.h"
#include "../persistence/metadata/ExifTestTools.h"
#include "framework/FileReferencesInt.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "SlideShowTestTools.h"
#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/PictureCodec.h"
#include "platform/codecs/PictureFormats.h"
#include "imaging/Bitmap32Imp.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/Benchmark.h"

namespace ost {
namespace {

using test::Fill;
using test::H;

class BaseBitmapSlideShowObjectTest : public test::TDocumentSetTest {};

constexpr TDoubleRect kFull{0, 0, 1, 1};

TEST(CalcBitmapDestRectTest, PlacesLandscapeAndPortraitPicturesByFitModeAndAlignment) {
  struct TCase {
    const char* why;
    std::int32_t w, h;
    TRect area;
    std::uint8_t fit, align;
    TRect dest;
  };
  const TRect square{0, 0, 800, 800};
  const TCase cases[] = {
      {"landscape fit, centred", 400, 300, square, 0, 0, {0, 100, 800, 700}},
      {"landscape fill takes the area", 400, 300, square, 1, 0, {0, 0, 800, 800}},
      {"landscape stretch takes the area", 400, 300, square, 2, 0, {0, 0, 800, 800}},
      {"landscape fit, bottom-left", 400, 300, square, 0, 3, {0, 200, 800, 800}},
      {"landscape fit, top-left", 400, 300, square, 0, 1, {0, 0, 800, 600}},
      {"landscape fit, top-centre", 400, 300, square, 0, 5, {0, 0, 800, 600}},
      {"landscape fit, bottom-centre", 400, 300, square, 0, 6, {0, 200, 800, 800}},
      {"landscape fit, centre-left", 400, 300, square, 0, 7, {0, 100, 800, 700}},
      {"portrait fit, centred", 300, 400, square, 0, 0, {100, 0, 700, 800}},
      {"portrait fit, top-right", 300, 400, square, 0, 2, {200, 0, 800, 800}},
      {"portrait fit, bottom-right", 300, 400, square, 0, 4, {200, 0, 800, 800}},
      {"portrait fit, centre-left", 300, 400, square, 0, 7, {0, 0, 600, 800}},
      {"portrait fit, centre-right", 300, 400, square, 0, 8, {200, 0, 800, 800}},
      {"portrait fit, top-centre", 300, 400, square, 0, 5, {100, 0, 700, 800}},
      {"alignment above 8 aligns top-left", 300, 400, square, 0, 9, {0, 0, 600, 800}},
      {"odd free space centres with offset 1", 10, 10, {0, 0, 13, 10}, 0, 0, {1, 0, 11, 10}},
      {"portrait stretch in a wide area", 300, 400, {0, 0, 1920, 1080}, 2, 4, {0, 0, 1920, 1080}},
  };
  for (const TCase& c : cases) {
    const TRect d = CalcBitmapDestRect(c.w, c.h, kFull, c.area, c.align, true, c.fit);
    EXPECT_EQ(d, c.dest) << c.why;
  }
  // The relative rectangle picks the part of the area, and without scaling the picture keeps its size.
  EXPECT_EQ(CalcBitmapDestRect(400, 300, TDoubleRect{0.5, 0, 1, 0.5}, square, 0, true, 0),
            (TRect{400, 50, 800, 350}));
  EXPECT_EQ(CalcBitmapDestRect(400, 300, kFull, square, 1, false, 0), (TRect{0, 0, 400, 300}));
}

// An upright 2 x 3 scene whose pixels name their place.
TColor32 Scene(int x, int y) { return 0xFF000000u | static_cast<TColor32>(y * 16 + x); }

// The picture a camera stores for each EXIF orientation, following the standard's description of
// where the stored 0th row and 0th column lie in the scene.
TBitmap32* StoredAs(int exif) {
  const int w = 2, h = 3;
  auto* b = new TBitmap32(exif == 3 ? w : h, exif == 3 ? h : w);
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) {
      if (exif == 3) b->SetPixel(x, y, Scene(w - 1 - x, h - 1 - y));  // 0th row bottom, 0th column right
      if (exif == 6) b->SetPixel(x, y, Scene(w - 1 - y, x));          // 0th row right, 0th column top
      if (exif == 8) b->SetPixel(x, y, Scene(y, h - 1 - x));          // 0th row left, 0th column bottom
    }
  return b;
}

TEST(OrientationTest, TurnsPicturesOfOrientations3_6And8Upright) {
  struct TCase {
    int exif;
    const char* text;  // what the metadata reads for the value
  };
  for (const TCase& c : {TCase{3, "Rotated 180°"}, TCase{6, "Clockwise 90°"}, TCase{8, "CounterClockwise 90°"}}) {
    std::unique_ptr<TBitmap32> b(StoredAs(c.exif));
    ApplyOrientation(*b, OrientationCorrection(OrientationIndexOfText(c.text), 0));
    ASSERT_EQ(b->Width(), 2) << c.exif;
    ASSERT_EQ(b->Height(), 3) << c.exif;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(b->GetPixel(x, y), Scene(x, y)) << c.exif << " at " << x << "," << y;
  }
  EXPECT_EQ(OrientationIndexOfText("Normal"), 0);
  EXPECT_EQ(OrientationIndexOfText("Mirrored horizontally, Clockwise 90°"), 0);
  // Settings stored for a turned file need no further turn; a new object turns it.
  EXPECT_EQ(OrientationCorrection(1, 1), 0);
  EXPECT_EQ(OrientationCorrection(1, 0), 1);
  EXPECT_EQ(OrientationCorrection(0, 1), 3);
  EXPECT_EQ(OrientationCorrection(2, 3), 3);
}

// Reads the object's record from Hex with a property header of Version; the stream position after
// reading goes to Consumed.
bool ReadHex(TBaseBitmapSlideShowObject& obj, const std::string& hex, std::int32_t version, bool* consumed = nullptr) {
  TMemoryStream m;
  Fill(m, hex);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(kSlideShowVersion);
  TPropertyHeader header;
  header.Version = version;
  const bool ok = obj.ReadFromStream(z, header);
  if (consumed) *consumed = m.GetPosition() == m.GetSize();
  return ok;
}

std::string WriteObject(TBaseBitmapSlideShowObject& obj) {
  return test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(obj.WriteToStream(z)); });
}

TEST_F(BaseBitmapSlideShowObjectTest, TheDisplaySettingsRoundTripInTheirSubChunk) {
  TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
  obj->SetFitMode(1);
  obj->SetAlignment(3);
  obj->SetPositionRect(TDoubleRect{0.25, 0, 0.75, 1});
  obj->SetPrescaleMode(0);
  obj->SetBackgroundColor(0x80112233);
  obj->SetBlendMode(4);
  obj->SetStoredOrientation(1);
  const std::string hex = WriteObject(*obj);
  const std::string settings = H(
      "2D000000"  // sub-chunk length, itself included
      " 01 03"  // fit mode fill, alignment bottom-left
      " 000000000000D03F 0000000000000000 000000000000E83F 000000000000F03F"  // left, top, right, bottom
      " 00"  // prescale mode never
      " 33221180"  // background colour 0x80112233
      " 04 01");  // blend mode multiply, stored orientation
  ASSERT_GE(hex.size(), settings.size());
  EXPECT_EQ(hex.substr(hex.size() - settings.size()), settings);

  TOwned<TBaseBitmapSlideShowObject> copy = MakeOwned<TBaseBitmapSlideShowObject>();
  ASSERT_TRUE(ReadHex(*copy, hex, 2));
  EXPECT_EQ(copy->GetFitMode(), 1);
  EXPECT_EQ(copy->GetAlignment(), 3);
  EXPECT_EQ(copy->GetPrescaleMode(), 0);
  EXPECT_EQ(copy->GetBackgroundColor(), 0x80112233u);
  EXPECT_EQ(copy->GetStoredBlendMode(), 4);
  EXPECT_EQ(copy->GetStoredOrientation(), 1);
  EXPECT_EQ(copy->PositionTrack().GetKeyCount(), 1);
  const TDoubleRect r = copy->GetStartRect();
  EXPECT_EQ((std::vector<double>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<double>{0.25, 0, 0.75, 1}));

  // Version 1 stored the prescale mode as a flag and no orientation.
  const std::string inherited = hex.substr(0, hex.size() - settings.size());
  TOwned<TBaseBitmapSlideShowObject> v1 = MakeOwned<TBaseBitmapSlideShowObject>();
  bool consumed = false;
  ASSERT_TRUE(ReadHex(*v1,
                      inherited + H("2C000000 00 02"  // length, fit mode fit, alignment top-right
                                    " 0000000000000000 0000000000000000 000000000000F03F 000000000000F03F"
                                    " 05"  // any non-zero byte: always prescale
                                    " FF000000 01"),  // background colour, blend mode
                      1, &consumed));
  EXPECT_EQ(v1->GetFitMode(), 0);
  EXPECT_EQ(v1->GetAlignment(), 2);
  EXPECT_EQ(v1->GetPrescaleMode(), 1);
  EXPECT_EQ(v1->GetBackgroundColor(), 0x000000FFu);
  EXPECT_EQ(v1->GetStoredBlendMode(), 1);
  EXPECT_EQ(v1->GetStoredOrientation(), 0);
  EXPECT_TRUE(consumed);

  // Cut anywhere inside the settings, the record is refused, never read past its bytes.
  for (std::size_t cut = 2; cut < settings.size(); cut += 6) {
    TOwned<TBaseBitmapSlideShowObject> partial = MakeOwned<TBaseBitmapSlideShowObject>();
    EXPECT_FALSE(ReadHex(*partial, hex.substr(0, hex.size() - cut), 2)) << cut;
  }
}

std::string TempFile(const std::string& name);

TEST_F(BaseBitmapSlideShowObjectTest, TheOldLayoutKeepsItsSettingsWithoutASubChunk) {
  const std::string base =
      "01"  // Enabled; no metadata and no GUID below version 776
      " E8030000 00000000 00000000 03000000 EFBBBF 00000000"  // playable data
      " 05000000 01";  // stay visible
  struct TCase {
    const char* why;
    const char* bytes;
    std::uint8_t fitMode, prescaleMode;
  };
  const TCase cases[] = {
      {"a set fit flag fits", "01 04", 0, 0},
      {"a clear fit flag stretches and a set prescale flag prescales", "00 04", 2, 1},
  };
  for (const TCase& c : cases) {
    TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
    TMemoryStream m;
    Fill(m, base + " " + c.bytes +  // fit flag, alignment bottom-right
                " 0000000000000000 0000000000000000 000000000000E03F 000000000000E03F"  // top-left quarter
                " 07" +  // ignored
                (c.prescaleMode ? " 01" : " 00") + " 11223344 02");  // background colour, blend mode add
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(774);  // old enough to carry no metadata and no GUID
    ASSERT_TRUE(obj->ReadFromOldStream(z)) << c.why;
    EXPECT_EQ(obj->GetFitMode(), c.fitMode) << c.why;
    EXPECT_EQ(obj->GetAlignment(), 4) << c.why;
    EXPECT_EQ(obj->GetPrescaleMode(), c.prescaleMode) << c.why;
    EXPECT_EQ(obj->GetBackgroundColor(), 0x44332211u) << c.why;
    EXPECT_EQ(obj->GetStoredBlendMode(), 2) << c.why;
    EXPECT_EQ(obj->GetStartRect().Right, 0.5) << c.why;
    EXPECT_EQ(m.GetPosition(), m.GetSize()) << c.why;
  }
}

TEST_F(BaseBitmapSlideShowObjectTest, ConcurrentLoadsAllSucceedUnderTheDecodeLock) {
  std::vector<TColor32> pixels(64 * 48, 0xFF806040u);
  const std::string file = TempFile("bitmap-object-shared.jpg");
  WriteFileAtomically(file, EncodeJpeg(TPictureView{pixels.data(), 64, 48}));
  std::vector<int> widths(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < widths.size(); ++i)
    threads.emplace_back([&, i] {
      TBitmap32 bitmap;
      std::string error;
      if (LoadPictureFile(file, nullptr, 0, 0, bitmap, error)) widths[i] = bitmap.Width();
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(widths, std::vector<int>(4, 64));
}

// A picture format whose decodes wait at a gate that the test opens one decode at a time, and count
// how many run at once: what a slow decode of a large photograph would hold.
struct TDecodeGate {
  std::mutex Lock;
  std::condition_variable Changed;
  int Running = 0, MostRunning = 0, Passes = 0;
  // Loads that have returned, whether or not they reached the gate.
  int Ended = 0;
};
TDecodeGate& DecodeGate() {
  static TDecodeGate gate;
  return gate;
}
class TGatedGraphic : public TGraphic {
  OST_CLASS(TGatedGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource&, TPictureTarget& target) override {
    TDecodeGate& gate = DecodeGate();
    std::unique_lock<std::mutex> lock(gate.Lock);
    gate.MostRunning = std::max(gate.MostRunning, ++gate.Running);
    gate.Changed.notify_all();
    gate.Changed.wait(lock, [&] { return gate.Passes > 0; });
    --gate.Passes;
    --gate.Running;
    gate.Changed.notify_all();
    std::fill_n(target.Allocate(16, 8), 16 * 8, 0xFF204080u);
  }
};

// Without a scope one picture decodes at a time; with three slots open three do, and a fourth starts
// only when one of them has ended. Every decode gives its picture.
TEST_F(BaseBitmapSlideShowObjectTest, DecodeSlotsLetThatManyPicturesDecodeAtOnce) {
  RegisterPictureFormat("gated", "Wartendes Bild", TGatedGraphic::StaticClass());
  struct TUnregister {
    ~TUnregister() { UnregisterPictureFormat("gated"); }
  } const unregister;
  std::string folderTemplate = TempFile("decode-slots-XXXXXX");
  ASSERT_NE(::mkdtemp(folderTemplate.data()), nullptr);
  const std::string folder = folderTemplate;
  constexpr int kPictures = 4;
  for (int i = 0; i < kPictures; ++i) std::ofstream(folder + "/bild" + std::to_string(i) + ".gated") << "Bild";
  TDecodeGate& gate = DecodeGate();
  for (const int slots : {1, 3}) {
    SCOPED_TRACE(slots);
    std::optional<TPictureDecodeSlotsScope> scope;
    if (slots > 1) scope.emplace(slots);
    gate.MostRunning = 0;
    gate.Ended = 0;
    std::vector<int> widths(kPictures, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kPictures; ++i)
      threads.emplace_back([&, i] {
        TBitmap32 bitmap;
        std::string error;
        if (LoadPictureFile(folder + "/bild" + std::to_string(i) + ".gated", nullptr, 0, 0, bitmap, error))
          widths[i] = bitmap.Width();
        const std::lock_guard<std::mutex> ended(gate.Lock);
        ++gate.Ended;
        gate.Changed.notify_all();
      });
    {
      std::unique_lock<std::mutex> lock(gate.Lock);
      for (int left = kPictures; left > 0; --left) {
        // As many decodes run as there are slots, or all that are left; then one of them may end.
        // Loads that end without reaching the gate (a refused file) end the waiting: the checks
        // below then name what is missing.
        const auto stopped = [&] { return gate.Ended == kPictures; };
        gate.Changed.wait(lock, [&] { return gate.Running >= std::min(slots, left) || stopped(); });
        if (stopped()) break;
        EXPECT_LE(gate.MostRunning, slots);
        ++gate.Passes;
        gate.Changed.notify_all();
        gate.Changed.wait(lock, [&] { return gate.Passes == 0 || stopped(); });
      }
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(gate.MostRunning, slots);
    EXPECT_EQ(widths, std::vector<int>(kPictures, 16));
  }
  std::filesystem::remove_all(folder);
}

std::string TempFile(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

TEST_F(BaseBitmapSlideShowObjectTest, ALargePictureIsDecodedSmallAndAFailedLoadLeavesNothingStale) {
  std::vector<TColor32> pixels(640 * 480, 0xFF3060A0u);
  const std::string file = TempFile("bitmap-object-large.jpg");
  WriteFileAtomically(file, EncodeJpeg(TPictureView{pixels.data(), 640, 480}));

  TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
  ASSERT_TRUE(obj->LoadPicture(100, 75, file, 0)) << obj->GetLoadError();
  ASSERT_NE(obj->Bitmap(), nullptr);
  // Covers the area, yet far below the stored size.
  EXPECT_GE(obj->Bitmap()->Width(), 100);
  EXPECT_LE(obj->Bitmap()->Width(), 160);
  EXPECT_EQ(obj->GetLoadState(), kLoadStateOk);
  // Decoded at the smallest eighth of the stored size that serves the area: a fitted picture needs
  // to reach it on one side, a stretched or filling one on both.
  struct TRow {
    std::uint8_t fitMode;
    std::int32_t areaW, areaH, gotW;
  };
  for (const TRow& r : {TRow{kFitInside, 400, 300, 400}, TRow{kFitInside, 400, 100, 160},
                        TRow{kFitStretch, 400, 100, 400}, TRow{kFitFill, 100, 290, 400}}) {
    obj->SetFitMode(r.fitMode);
    ASSERT_TRUE(obj->LoadPicture(r.areaW, r.areaH, file, 0));
    EXPECT_EQ(obj->Bitmap()->Width(), r.gotW) << int(r.fitMode) << " " << r.areaW << "x" << r.areaH;
    EXPECT_EQ(obj->Bitmap()->Height() * 4, r.gotW * 3);
  }
  obj->SetFitMode(kFitInside);

  // Without a size the picture comes as stored; a quarter turn swaps its sides.
  ASSERT_TRUE(obj->LoadPicture(0, 0, file, 1));
  EXPECT_EQ(obj->Bitmap()->Width(), 480);
  EXPECT_EQ(obj->Bitmap()->Height(), 640);

  ASSERT_FALSE(obj->LoadPicture(100, 75, TempFile("no-such-picture.jpg"), 0));
  EXPECT_EQ(obj->Bitmap(), nullptr);
  EXPECT_EQ(obj->GetLoadState(), kLoadStateFailed);
  EXPECT_FALSE(obj->GetLoadError().empty());
  EXPECT_TRUE(obj->IsPrepared());  // the player does not retry a failed picture

  // Data that is no picture fails the same way.
  const std::vector<std::uint8_t> junk(100, 0x5A);
  const std::string bad = TempFile("bitmap-object-bad.jpg");
  WriteFileAtomically(bad, junk);
  ASSERT_TRUE(obj->LoadPicture(0, 0, file, 0));
  ASSERT_FALSE(obj->LoadPicture(0, 0, bad, 0));
  EXPECT_EQ(obj->Bitmap(), nullptr);
  obj->Reset();
  EXPECT_EQ(obj->GetLoadState(), kLoadStateOk);
  EXPECT_TRUE(obj->GetLoadError().empty());
}

TEST_F(BaseBitmapSlideShowObjectTest, SettersSignalOnlyRealChanges) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* obj = New<TBaseBitmapSlideShowObject>();
  show->GetRootList()->AddObject(obj);
  show->Changes.clear();
  obj->SetFitMode(0);
  obj->SetPositionRect(kFull);
  EXPECT_TRUE(show->Changes.empty());
  obj->SetAlignment(4);
  obj->SetPositionRect(TDoubleRect{0, 0, 0.5, 0.5});
  ASSERT_EQ(show->Changes.size(), 2u);
  EXPECT_EQ(show->Changes[0].Kind, 8);
  EXPECT_EQ(show->Changes[1].Kind, 2048);
}

std::unique_ptr<TBitmap32> Solid(int w, int h, TColor32 c) {
  auto b = std::make_unique<TBitmap32>(w, h);
  b->Clear(c);
  return b;
}

constexpr TColor32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;

TEST_F(BaseBitmapSlideShowObjectTest, ScaleBitmapBringsThePictureToItsDisplaySize) {
  TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
  obj->SetPrescaleMode(0);
  std::unique_ptr<TBitmap32> b = Solid(400, 300, kRed);
  ASSERT_TRUE(obj->ScaleBitmap(TRect{0, 0, 800, 800}, 2, b, false, true));
  EXPECT_EQ(b->Width(), 800);
  EXPECT_EQ(b->Height(), 600);
  EXPECT_EQ(b->GetPixel(799, 599), kRed);

  // A bitmap of the right size stays, but takes its draw mode from the blend mode.
  obj->SetBlendMode(4);
  const TBitmap32* before = b.get();
  ASSERT_TRUE(obj->ScaleBitmap(TRect{0, 0, 800, 800}, 2, b, false, true));
  EXPECT_EQ(b.get(), before);
  EXPECT_EQ(b->DrawMode(), dmCustom);
  ASSERT_TRUE(obj->ScaleBitmap(TRect{0, 0, 800, 800}, 2, b, true, true));  // skipped
  EXPECT_EQ(b.get(), before);

  // Fill crops the picture to the area's proportions on the alignment's side.
  obj->SetBlendMode(0);
  obj->SetFitMode(kFitFill);
  obj->SetAlignment(7);  // centre-left
  std::unique_ptr<TBitmap32> wide = Solid(400, 100, kBlue);
  wide->FillRectS(0, 0, 100, 100, kRed);
  ASSERT_TRUE(obj->ScaleBitmap(TRect{0, 0, 50, 50}, 0, wide, false, true));
  ASSERT_EQ(wide->Width(), 50);
  EXPECT_EQ(wide->GetPixel(0, 0), kRed);
  EXPECT_EQ(wide->GetPixel(49, 49), kRed);
}

TEST_F(BaseBitmapSlideShowObjectTest, APrescaledPictureFillsTheAreaWithItsBackground) {
  TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
  obj->SetPrescaleMode(1);
  obj->SetBackgroundColor(kGreen);
  std::unique_ptr<TBitmap32> b = Solid(10, 5, kWhite);
  ASSERT_TRUE(obj->ScaleBitmap(TRect{0, 0, 10, 10}, 0, b, false, true));
  ASSERT_EQ(b->Width(), 10);
  ASSERT_EQ(b->Height(), 10);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(b->GetPixel(4, y), y >= 2 && y < 7 ? kWhite : kGreen) << y;
  const TDoubleRect r = obj->GetCurrentRect();
  EXPECT_EQ((std::vector<double>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(obj->GetEffectiveBlendMode(), 0);  // an opaque background hides what lies below
}

TEST_F(BaseBitmapSlideShowObjectTest, ThePrescaleAnswerFollowsModeTrackAndMovement) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* obj = New<TBaseBitmapSlideShowObject>();
  show->GetRootList()->AddObject(obj);
  struct TCase {
    std::uint8_t mode;
    std::int32_t track;
    bool moving;
    std::pair<std::uint8_t, std::uint8_t> info;
  };
  const TCase cases[] = {
      {0, 0, false, {0, 0}}, {1, 1, true, {1, 0}}, {2, 0, false, {1, 1}}, {2, 1, false, {0, 2}}, {2, 0, true, {0, 3}},
  };
  for (const TCase& c : cases) {
    obj->SetPrescaleMode(c.mode);
    obj->SetTrack(c.track);
    obj->ResetPosition();
    if (c.moving) obj->PositionTrack().AddKey()->SetTime(1000);
    EXPECT_EQ(obj->GetPrescaleInfo(), c.info) << int(c.mode) << " " << c.track << " " << c.moving;
  }
}

TEST_F(BaseBitmapSlideShowObjectTest, PaintAtTimeDrawsAlongThePathOrThePlaceholder) {
  TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
  constexpr TColor32 kGround = 0xFF123456;
  TBitmap32 target(20, 20);
  target.Clear(kGround);
  ASSERT_TRUE(obj->PaintAtTime(target, TRect{0, 0, 20, 20}, 0, false, false, 255));
  EXPECT_EQ(target.GetPixel(0, 0), kWhite);    // outer frame
  EXPECT_EQ(target.GetPixel(10, 1), 0xFF000000u);  // inner black edge
  EXPECT_EQ(target.GetPixel(10, 10), kWhite);  // the cross
  EXPECT_EQ(target.GetPixel(5, 15), 0xFF000000u);  // the cross's black edge
  EXPECT_EQ(target.GetPixel(10, 5), kGround);  // the rest stays

  // A picture moves from the whole area to its left half over one second.
  obj->SetFitMode(kFitStretch);
  obj->SetBitmap(Solid(2, 1, kRed));
  TTimeRect* key = obj->PositionTrack().AddKey();
  key->SetTime(1000);
  key->SetX(0.25);
  key->SetY(0.5);
  key->SetWidth(0.5);
  key->SetHeight(1);
  target.Clear(kGround);
  ASSERT_TRUE(obj->PaintAtTime(target, TRect{0, 0, 20, 20}, 1000, false, false, 255));
  EXPECT_EQ(target.GetPixel(9, 19), kRed);
  EXPECT_EQ(target.GetPixel(10, 0), kGround);
  target.Clear(kGround);
  ASSERT_TRUE(obj->PaintAtTime(target, TRect{0, 0, 20, 20}, 0, false, false, 255));
  EXPECT_EQ(target.GetPixel(19, 19), kRed);
}

// A picture object of one file, which its metadata reads through the file references.
class TFilePicture : public Implements<TBaseBitmapSlideShowObject, IFileReferences> {
  OST_CLASS(TFilePicture, TBaseBitmapSlideShowObject)

 public:
  OST_SLIDESHOW_OBJECT_OPERATIONS
  std::string GetFileName() override { return FileName; }
  void SetFileName(const std::string& name) override { FileName = name; }
  Ref<IStringList> GetFileNames() override { return nullptr; }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  Ref<IStringList> GetStoredFileNames() override { return nullptr; }
  std::string GetStoredFileName() override { return FileName; }
  void AddFileName(const std::string&) override {}
  std::int32_t GetFileCount() override { return FileName.empty() ? 0 : 1; }
  Ref<IStringList> GetAllFileNames() override { return nullptr; }

  std::string FileName;
};

TEST_F(BaseBitmapSlideShowObjectTest, StoredOrientationDecidesWhetherAnExifTurnIsStillApplied) {
  // The fixture's EXIF orientation is 6, read as "Clockwise 90°".
  TOwned<TFilePicture> fresh = MakeOwned<TFilePicture>();
  fresh->FileName = test::MetadataFixture();
  EXPECT_EQ(fresh->GetOrientationIndex(), 1);
  EXPECT_EQ(fresh->GetOrientationCorrection(), 1);

  // An old document's settings were made for the turned picture: storing the orientation cancels it.
  TOwned<TFilePicture> old = MakeOwned<TFilePicture>();
  old->FileName = test::MetadataFixture();
  old->StoreCurrentOrientation();
  EXPECT_EQ(old->GetStoredOrientation(), 1);
  EXPECT_EQ(old->GetOrientationCorrection(), 0);

  // Without a file there is nothing to turn.
  TOwned<TFilePicture> none = MakeOwned<TFilePicture>();
  EXPECT_EQ(none->GetOrientationIndex(), 0);
}


TEST_F(BaseBitmapSlideShowObjectTest, AttributesTellMovementPrescalingAndAPictureKind) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* obj = New<TBaseBitmapSlideShowObject>();
  show->GetRootList()->AddObject(obj);
  struct TCase {
    const char* why;
    std::uint8_t kind;
    bool moving;
    std::uint32_t size;
    std::uint8_t status;
    std::int32_t type;
    std::vector<std::uint8_t> bytes;
  };
  const TCase cases[] = {
      {"enabled word of a still object", 2, false, 2, 0, 2, {0x01, 0x00}},
      {"enabled word of a moving object", 2, true, 2, 0, 2, {0x01, 0x02}},
      {"prescale answer on track 0", 3, false, 2, 0, 2, {1, 1}},
      {"prescale answer of a moving object", 3, true, 2, 0, 2, {0, 3}},
      {"prescale answer without room", 3, false, 1, 1, 2, {0xEE, 0xEE}},
      {"prescale answer without a buffer", 3, false, 0, 3, 2, {}},
      {"a bitmap object's kind byte", 4, false, 1, 0, 1, {0x01, 0xEE}},
      {"unknown kinds stay unknown", 9, false, 2, 2, 0, {0xEE, 0xEE}},
  };
  for (const TCase& c : cases) {
    obj->ResetPosition();
    if (c.moving) obj->PositionTrack().AddKey()->SetTime(1000);
    std::uint8_t buffer[2] = {0xEE, 0xEE};
    std::int32_t type = -1;
    EXPECT_EQ(obj->GetAttribute(c.kind, c.bytes.empty() ? nullptr : buffer, c.size, type), c.status) << c.why;
    EXPECT_EQ(type, c.type) << c.why;
    if (!c.bytes.empty()) {
      EXPECT_EQ((std::vector<std::uint8_t>{buffer[0], buffer[1]}), c.bytes) << c.why;
    }
  }
}

TEST_F(BaseBitmapSlideShowObjectTest, NeedsBackgroundUnlessThePictureCoversTheOutputOpaquely) {
  struct TCase {
    const char* why;
    std::uint8_t prescale, blend, fit;
    std::uint32_t background;
    TDoubleRect rect;
    bool bitmap;
    bool needs;
  };
  const TCase cases[] = {
      {"prescaled on an opaque background", 1, 4, 0, 0xFF000000, {0.2, 0.2, 0.8, 0.8}, true, false},
      {"prescaled on a translucent background", 1, 0, 2, 0x80000000, kFull, true, false},
      {"blended", 0, 1, 2, 0xFF000000, kFull, true, true},
      {"a smaller rectangle", 0, 0, 2, 0xFF000000, {0, 0, 0.5, 1}, true, true},
      {"stretched over the whole output", 0, 0, 2, 0xFF000000, kFull, true, false},
      {"fitted with bands beside it", 0, 0, 0, 0xFF000000, kFull, true, true},
  };
  for (const TCase& c : cases) {
    TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
    obj->SetPrescaleMode(c.prescale);
    obj->SetBlendMode(c.blend);
    obj->SetFitMode(c.fit);
    obj->SetBackgroundColor(c.background);
    obj->SetPositionRect(c.rect);
    if (c.bitmap) obj->SetBitmap(Solid(400, 300, kRed));
    EXPECT_EQ(obj->NeedsBackground(800, 800), c.needs) << c.why;
  }
  // Without a bitmap the start rectangle is taken as stretched.
  TOwned<TBaseBitmapSlideShowObject> empty = MakeOwned<TBaseBitmapSlideShowObject>();
  empty->SetPositionRect(TDoubleRect{0.25, 0, 0.75, 0.5});
  EXPECT_EQ(empty->CalcDisplayRect(800, 800), (TRect{200, 0, 600, 400}));
}

TEST_F(BaseBitmapSlideShowObjectTest, FlattenOnBackgroundMergesThePictureOverItsBackground) {
  TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
  obj->SetBackgroundColor(kBlue);
  std::unique_ptr<TBitmap32> b = Solid(2, 1, 0x00FF0000);  // transparent red
  b->SetPixel(1, 0, kRed);
  b->SetDrawMode(dmBlend);
  obj->SetBitmap(std::move(b));
  ASSERT_TRUE(obj->FlattenOnBackground());
  EXPECT_EQ(obj->Bitmap()->GetPixel(0, 0), kBlue);
  EXPECT_EQ(obj->Bitmap()->GetPixel(1, 0), kRed);
  EXPECT_EQ(obj->Bitmap()->DrawMode(), dmBlend);
}

TEST_F(BaseBitmapSlideShowObjectTest, TheScaleStepBringsThePictureToTheTargetAndIsMeasured) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* obj = New<TBaseBitmapSlideShowObject>();
  show->GetRootList()->AddObject(obj);
  obj->SetPrescaleMode(0);
  TInitLevelInfo info;
  EXPECT_TRUE(obj->GetInitLevelInfo(15, info));
  EXPECT_EQ(info.Flags, 1u);

  // Without a picture nothing is planned.
  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(800, 800);
  obj->PrepareInitList(nullptr, kInitAllLevels);
  EXPECT_EQ(obj->GetInitList()->Count(), 0);

  GetGlobalBenchmark().Clear();
  obj->SetBitmap(Solid(400, 300, kRed));
  obj->PrepareInitList(nullptr, kInitAllLevels);
  ASSERT_EQ(obj->GetInitList()->Count(), 1);
  EXPECT_EQ(obj->GetInitList()->First()->Id, kInitStepScale);
  EXPECT_EQ(obj->GetInitList()->First()->Cost, 500);  // nothing measured yet
  ASSERT_TRUE(obj->InitializeStep(target, nullptr, kInitStepScale));
  EXPECT_EQ(obj->Bitmap()->Width(), 800);
  EXPECT_EQ(obj->Bitmap()->Height(), 600);
  ASSERT_NE(obj->PlayHelper(), nullptr);
  const TBenchmarkValueList* series = GetGlobalBenchmark().FindSeries("Scale");
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->GetCount(), 1);
  GetGlobalBenchmark().Clear();
}

TEST_F(BaseBitmapSlideShowObjectTest, PlayFrameDrawsAtTheDestinationAndAnswersTheTimeLeft) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* obj = New<TBaseBitmapSlideShowObject>();
  show->GetRootList()->AddObject(obj);
  obj->SetDuration(3000);
  obj->SetPrescaleMode(0);
  obj->SetPositionRect(TDoubleRect{0.5, 0.5, 1, 1});
  obj->SetFitMode(kFitStretch);
  obj->SetBitmap(Solid(10, 10, kRed));
  TBitmap32 back(20, 20), front(20, 20);
  back.Clear(kBlue);
  front.Clear(kBlue);
  EXPECT_EQ(obj->PlayFrame(back, &front, 1000, true), 2000 + obj->GetStartTime());
  EXPECT_EQ(back.GetPixel(10, 10), kRed);
  EXPECT_EQ(back.GetPixel(9, 9), kBlue);
  EXPECT_EQ(front.GetPixel(19, 19), kRed);  // the final frame of an object that stays visible
  ASSERT_NE(obj->GetUpdateRects(), nullptr);
  ASSERT_EQ(obj->GetUpdateRects()->Count(), 1);
  EXPECT_EQ(obj->GetUpdateRects()->GetRect(0), (TRect{10, 10, 20, 20}));
}

// Writes the contained properties of Obj as their stored form.
std::string WriteProperties(TBaseBitmapSlideShowObject& obj) {
  return test::WrittenHex([&](IZirpStream& z) { ASSERT_TRUE(obj.GetProperties()->SaveToZirpStream(z)); });
}

TEST_F(BaseBitmapSlideShowObjectTest, TheContainedPropertiesCarryTheDisplaySettings) {
  TOwned<TFilePicture> obj = MakeOwned<TFilePicture>();
  obj->FileName = "foto.PNG";  // a format that may carry transparency is drawn blended
  obj->SetBackgroundColor(0x80112233);
  obj->SetAlignment(4);
  obj->SetFitMode(2);
  const std::string hex = WriteProperties(*obj);
  const std::string data = H(
      "0B000000"    // sub-chunk length, itself included
      " 01"         // blend mode: the effective one
      " 33221180"   // background colour
      " 04 02");    // alignment bottom-right, fit mode stretch
  ASSERT_GE(hex.size(), data.size());
  EXPECT_EQ(hex.substr(hex.size() - data.size()), data);

  TOwned<TBaseBitmapSlideShowObject> copy = MakeOwned<TBaseBitmapSlideShowObject>();
  EXPECT_FALSE(copy->GetProperties().As<IComparableProperty>()->Compare(Ref<IInterface>(obj->ObjectInterface())));
  TMemoryStream m;
  Fill(m, hex);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  ASSERT_TRUE(copy->GetProperties()->LoadFromZirpStream(z));
  EXPECT_EQ(copy->GetStoredBlendMode(), 1);
  EXPECT_EQ(copy->GetBackgroundColor(), 0x80112233u);
  EXPECT_EQ(copy->GetAlignment(), 4);
  EXPECT_EQ(copy->GetFitMode(), 2);
  EXPECT_TRUE(copy->GetProperties().As<IComparableProperty>()->Compare(Ref<IInterface>(obj->ObjectInterface())));

  // A record cut short changes nothing.
  TOwned<TBaseBitmapSlideShowObject> partial = MakeOwned<TBaseBitmapSlideShowObject>();
  TMemoryStream cut;
  Fill(cut, hex.substr(0, hex.size() - 2));
  TZirpStreamWinTypes zc(&cut, zmNoHeader);
  EXPECT_FALSE(partial->GetProperties()->LoadFromZirpStream(zc));
  EXPECT_EQ(partial->GetBackgroundColor(), 0xFF000000u);
}

TEST_F(BaseBitmapSlideShowObjectTest, ThePreviewEditorEditsThePositionTrackAndLengthensTheObject) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* obj = New<TBaseBitmapSlideShowObject>();
  show->GetRootList()->AddObject(obj);
  obj->SetDuration(1000);
  Ref<IVisualDesignHelper> editor = obj->GetPreviewEditor();
  ASSERT_TRUE(editor);
  auto* item = dynamic_cast<TVisualDesignHelperItemEditorBase*>(obj->PreviewEditor());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetPath(), &obj->PositionTrack());

  EXPECT_FALSE(editor->SyncObjectDuration());
  obj->PositionTrack().AddKey()->SetTime(2500.4);
  EXPECT_TRUE(editor->SyncObjectDuration());
  EXPECT_EQ(obj->GetDuration(), 2500);

  // Deleting down to one key puts the object back to the whole area.
  obj->PositionTrack().DeleteAllKeys();
  obj->PositionTrack().AddKey()->SetWidth(0.5);
  editor->HandleSinglePoint();
  EXPECT_EQ(obj->PositionTrack().GetKey(0)->GetWidth(), 1);
  obj->ClosePreviewEditor();
}

}  // namespace
}  // namespace ost
