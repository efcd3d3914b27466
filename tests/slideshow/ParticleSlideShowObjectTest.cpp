/*
 * Tests the particle slide show object: how far a particle travels to the border of its square,
 * the object's defaults, where particles are placed and restarted, the sideways modes,
 * repeatability from one seed, clipped drawing, the file-name list, the current and old record
 * layouts, and one drawn frame against a checked image. Particle positions live in a unit square
 * running from -1 to 1 on both axes, so its diagonal is sqrt(8). PlayFrame advances the particles
 * and draws them onto a bitmap the test owns. Most tests seed the object's random source first so
 * placement repeats from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "DocumentSetFixture.h"
#include "../persistence/ZirpTestTools.h"
#include "../platform/codecs/CodecTestSupport.h"
#include "GoldenFrame.h"
#include "SlideShowTestTools.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXTestEffects.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "slideshow/ParticleSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

constexpr double kPi = std::numbers::pi;

class ParticleSlideShowObjectTest : public test::TEffectsTestOn<test::TDocumentSetTest> {};

TEST(ParticleBorderTest, TheDistanceToTheBorderFollowsTheDirection) {
  struct TCase {
    const char* why;
    double angle, x, y, distance;
  };
  const TCase cases[] = {
      {"right from the centre", 0, 0, 0, 1},
      {"up (positive y) from the centre", kPi / 2, 0, 0, 1},
      {"left from the centre", kPi, 0, 0, 1},
      {"down from the centre", 3 * kPi / 2, 0, 0, 1},
      {"a full turn is the same direction", 2 * kPi, 0.5, 0, 0.5},
      {"a negative angle turns the other way", -kPi / 2, 0, 0.5, 1.5},
      {"into the corner diagonally", kPi / 4, 0, 0, std::sqrt(2.0)},
      {"from one corner to the opposite", kPi / 4, -1, -1, std::sqrt(8.0)},
      {"steeply up from the middle of the right half: the right edge first", kPi / 3, 0.5, 0, 1},
      {"steeply up from the upper right quarter: the top edge", kPi / 3, 0.5, 0.5, 0.5 / std::sin(kPi / 3)},
      {"shallow to the lower left: the left edge", kPi + 0.2, 0, 0, 1 / std::cos(0.2)},
      {"on the border already", 0, 1, 0.3, 0},
  };
  // Each case carries its own reason into the failure message; the 1e-6 tolerance absorbs the
  // rounding of the sines and cosines.
  for (const TCase& c : cases) EXPECT_NEAR(DistanceToSquareBorder(c.angle, c.x, c.y), c.distance, 1e-6) << c.why;
}

// The layout designer of a particle object offers the pan/zoom path beside the movement path.
TEST_F(ParticleSlideShowObjectTest, ItsLayoutDesignerOffersThePanZoomPath) {
  TOwned<TParticleSlideShowObject> obj = MakeOwned<TParticleSlideShowObject>();
  // The editor is a design helper, and the pan/zoom side is reached by querying it; the query
  // fails if this object's editor does not offer it.
  const Ref<IVisualDesignHelper> editor = obj->GetPreviewEditor();
  ASSERT_TRUE(editor);
  const Ref<IPanZoomHelper> pan = QueryAs<IPanZoomHelper>(editor.get());
  ASSERT_TRUE(pan);
  // The object reports pan option 1, and switching pan mode on must then read back as on.
  EXPECT_EQ(pan->GetPanModeOption(), 1);
  pan->SetPanMode(true);
  EXPECT_TRUE(pan->GetPanMode());
  // Closing pairs with the GetPreviewEditor call above.
  obj->ClosePreviewEditor();
}

TEST_F(ParticleSlideShowObjectTest, ANewObjectHasTheDefaultsAndPreparesWithoutFiles) {
  TOwned<TParticleSlideShowObject> obj = MakeOwned<TParticleSlideShowObject>();
  // Defaults: 20 particles heading towards negative y (3 pi / 2), speed and size of a tenth, sway
  // mode with amplitude 0.1 and frequency 0.5, no clipping, no effect and prescale mode 0.
  EXPECT_EQ(obj->GetCount(), 20);
  EXPECT_FLOAT_EQ(obj->GetDirection(), 3 * kPi / 2);
  EXPECT_FLOAT_EQ(obj->GetSpeed(), 0.1f);
  EXPECT_FLOAT_EQ(obj->GetSize(), 0.1f);
  EXPECT_EQ(obj->GetMode(), kParticleSway);
  EXPECT_FLOAT_EQ(obj->GetAmplitude(), 0.1f);
  EXPECT_FLOAT_EQ(obj->GetFrequency(), 0.5f);
  EXPECT_FALSE(obj->GetClipToArea());
  EXPECT_FALSE(obj->EffectData().GetEnabled());
  EXPECT_EQ(obj->GetPrescaleMode(), 0);
  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(320, 240);
  GetTBitmap32(target)->Clear(0xFF102030);
  // Preparing succeeds although no picture file is named, and still creates all 20 particles.
  EXPECT_TRUE(obj->PrepareBitmap(target));
  EXPECT_EQ(obj->GetParticleCount(), 20);
  TBitmap32 back;
  back.SetSize(320, 240);
  back.Clear(0xFF102030);
  // With no pictures nothing is drawn, which the grid of every seventh pixel checks against the
  // cleared colour.
  EXPECT_EQ(obj->PlayFrame(back, nullptr, 500, false), -1);
  for (int y = 0; y < 240; y += 7)
    for (int x = 0; x < 320; x += 7) ASSERT_EQ(back.GetPixel(x, y), 0xFF102030u) << "particles without pictures";
}

TEST_F(ParticleSlideShowObjectTest, EveryParticleStartsOnItsWayAndRestartsAFullDiagonalBeforeItsExit) {
  TOwned<TParticleSlideShowObject> obj = MakeOwned<TParticleSlideShowObject>();
  // The seed fixes the random placement. Direction 0 moves along positive x and straight mode adds
  // no sideways offset, so each particle runs on a horizontal line.
  obj->Random().Seed(7);
  obj->SetDirection(0);
  obj->SetMode(kParticleStraight);
  obj->SetCount(50);
  TBitmap32 target;
  target.SetSize(200, 200);
  ASSERT_TRUE(obj->InitializeParticles(&target, 1));
  // The square runs from -1 to 1, so its diagonal is 2 * sqrt(2) = sqrt(8), about 2.828.
  const double diagonal = std::sqrt(8.0);
  for (int i = 0; i < obj->GetParticleCount(); ++i) {
    const TBitmapParticle& p = obj->Particle(i);
    EXPECT_GE(p.Distance, 0) << i;
    // Each particle starts part of the way along its run: at least 0 and less than one diagonal.
    EXPECT_LT(p.Distance, diagonal) << i;
    // Back at distance 0 the particle lay a full diagonal before the border it leaves by.
    const double x0 = p.StartX - p.Distance, y0 = p.StartY;
    // Along direction 0 the remaining distance is 1 - x0, so x0 must be 1 - sqrt(8), about -1.83,
    // left of the square.
    EXPECT_NEAR(DistanceToSquareBorder(0, x0, y0), diagonal, 1e-4) << i;
    // Every particle takes the object's size, 0.1 by default, as its scale.
    EXPECT_FLOAT_EQ(p.Scale, 0.1f);
  }

  // A particle past (Size + 1) diagonals restarts a full diagonal before its exit with distance 0.
  TBitmapParticle& p = obj->Particle(0);
  // Size 0.1 puts the limit at 1.1 diagonals, about 3.111. The extra 0.01 puts the particle just
  // past it, so the next frame restarts it even at time 0.
  p.Distance = static_cast<float>(1.1 * diagonal + 0.01);
  TBitmap32 back;
  back.SetSize(200, 200);
  obj->PlayFrame(back, nullptr, 0, false);
  EXPECT_NEAR(p.Distance, 0, 1e-6);
  EXPECT_NEAR(DistanceToSquareBorder(0, p.StartX, p.StartY), diagonal, 1e-4);
  // After the restart, the drawn X is back at the start point.
  EXPECT_FLOAT_EQ(p.X, p.StartX);
}

// Each mode states whether SideX and SideY ever leave 0 over three seconds of frames.
TEST_F(ParticleSlideShowObjectTest, TheSidewaysModesMoveAcrossTheDirection) {
  struct TCase {
    std::uint8_t mode;
    bool sideX, sideY;  // whether the offset may leave 0
  };
  for (const TCase& c : {TCase{kParticleStraight, false, false}, TCase{kParticleSway, true, false},
                         TCase{kParticleCircle, true, true}, TCase{kParticleDriftAcross, true, false},
                         TCase{kParticleDriftBoth, true, true}}) {
    TOwned<TParticleSlideShowObject> obj = MakeOwned<TParticleSlideShowObject>();
    obj->Random().Seed(3);
    obj->SetMode(c.mode);
    obj->SetAmplitude(0.2f);
    obj->SetCount(10);
    TBitmap32 back;
    back.SetSize(100, 100);
    ASSERT_TRUE(obj->InitializeParticles(&back, 1));
    bool movedX = false, movedY = false;
    // Frames every 40 ms from 0 to 3000 give 76 samples of each of the 10 particles.
    for (std::int32_t time = 0; time <= 3000; time += 40) {
      obj->PlayFrame(back, nullptr, time, false);
      for (int i = 0; i < obj->GetParticleCount(); ++i) {
        const TBitmapParticle& p = obj->Particle(i);
        movedX = movedX || p.SideX != 0;
        movedY = movedY || p.SideY != 0;
        // The swinging modes stay within amplitude 0.2, plus float slack. The drift modes,
        // numbered from kParticleDriftAcross up, only have to stay within 100.
        EXPECT_LE(std::abs(p.SideX), c.mode >= kParticleDriftAcross ? 100.0f : 0.2f + 1e-6f);
      }
    }
    // Straight never moves sideways, sway and drift-across move only in SideX, and circle and
    // drift-both move in both.
    EXPECT_EQ(movedX, c.sideX) << int(c.mode);
    EXPECT_EQ(movedY, c.sideY) << int(c.mode);
  }
}

TEST_F(ParticleSlideShowObjectTest, TheSameSeedPlaysTheSameParticles) {
  // run plays 50 frames of drift-both from one seed and returns every particle's X and Y. Equal
  // seeds must give equal lists, and different seeds different ones.
  auto run = [](std::uint32_t seed) {
    TOwned<TParticleSlideShowObject> obj = MakeOwned<TParticleSlideShowObject>();
    obj->Random().Seed(seed);
    obj->SetMode(kParticleDriftBoth);
    TBitmap32 back;
    back.SetSize(64, 64);
    obj->InitializeParticles(&back, 1);
    for (std::int32_t time = 0; time < 2000; time += 40) obj->PlayFrame(back, nullptr, time, false);
    std::vector<float> state;
    for (int i = 0; i < obj->GetParticleCount(); ++i) {
      state.push_back(obj->Particle(i).X);
      state.push_back(obj->Particle(i).Y);
    }
    return state;
  };
  EXPECT_EQ(run(11), run(11));
  EXPECT_NE(run(11), run(12));
}

TEST_F(ParticleSlideShowObjectTest, ParticlesDrawTheirPicturesCentredAndClippedToTheArea) {
  TOwned<TParticleSlideShowObject> obj = MakeOwned<TParticleSlideShowObject>();
  // The area is the middle half of the 200 x 200 bitmap, pixels 50 to 150; speed 0 keeps the
  // particle in place between frames.
  obj->SetPositionRect(TDoubleRect{0.25, 0.25, 0.75, 0.75});
  obj->SetCount(1);
  obj->SetSpeed(0);
  obj->SetMode(kParticleStraight);
  obj->SetClipToArea(true);
  TBitmap32 back;
  back.SetSize(200, 200);
  obj->InitializeParticles(&back, 1);
  // One 20 x 20 picture at the area's right edge: half of it lies outside the area.
  auto picture = std::make_unique<TBitmap32>();
  picture->SetSize(20, 20);
  picture->Clear(0xFFFF0000);
  picture->SetDrawMode(dmBlend);
  TBitmapParticle& p = obj->Particle(0);
  // The particle gets its picture by hand; the unique_ptr holding it lives until the end of the
  // test, past both frames.
  p.Picture = picture.get();
  // StartX 1 and StartY 0 map to the area's right edge, halfway up: x = 50 + (1 + 1) / 2 * 100 =
  // 150, and y = 100.
  p.StartX = 1;
  p.StartY = 0;
  p.Distance = 0;
  back.Clear(0xFF000000);
  obj->PlayFrame(back, nullptr, 0, false);
  // The 20-pixel picture centred on x 150 spans pixels 140 to 159; clipping keeps only 140 to 149.
  EXPECT_EQ(back.GetPixel(145, 100), 0xFFFF0000u) << "inside the area";
  EXPECT_EQ(back.GetPixel(155, 100), 0xFF000000u) << "clipped at the area's edge";
  EXPECT_EQ(back.GetPixel(140, 100), 0xFFFF0000u);
  EXPECT_EQ(back.GetPixel(139, 100), 0xFF000000u) << "centred: half the picture left of the point";

  obj->SetClipToArea(false);
  back.Clear(0xFF000000);
  // A second frame at time 40 leaves the still particle in place, now drawn past the area's edge.
  obj->PlayFrame(back, nullptr, 40, false);
  EXPECT_EQ(back.GetPixel(155, 100), 0xFFFF0000u) << "unclipped";
  ASSERT_TRUE(obj->GetUpdateRects());
  // The single drawn particle leaves one update rectangle.
  EXPECT_EQ(obj->GetUpdateRects()->Count(), 1);
}

TEST_F(ParticleSlideShowObjectTest, TheFileNamesAreLinesOfTheirOwn) {
  TOwned<TParticleSlideShowObject> obj = MakeOwned<TParticleSlideShowObject>();
  // The names are kept as one text with CR LF after each line; the stored file name is the first
  // line.
  obj->AddFileName("a.png");
  obj->AddFileName("b.png");
  EXPECT_EQ(obj->GetFileNamesText(), "a.png\r\nb.png\r\n");
  EXPECT_EQ(obj->GetStoredFileName(), "a.png");
  obj->ReplaceFileName("b.png", "c.png");
  EXPECT_EQ(obj->GetFileNamesText(), "a.png\r\nc.png\r\n");
  obj->DeleteFileName(0);
  EXPECT_EQ(obj->GetFileNamesText(), "c.png\r\n");
  // Deleting index 5, past the end, leaves the list unchanged.
  obj->DeleteFileName(5);
  EXPECT_EQ(obj->GetFileNamesText(), "c.png\r\n");
  // An empty name clears the list, and the file count then reads -1, not 0.
  obj->SetFileName("");
  EXPECT_EQ(obj->GetFileNamesText(), "");
  EXPECT_EQ(obj->GetFileCount(), -1);
}

TEST_F(ParticleSlideShowObjectTest, ARecordKeepsEverySettingClipToAreaIncluded) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* obj = New<TParticleSlideShowObject>();
  // The object belongs to a show, so it is saved and read as part of a whole document.
  show->Items()->AddObject(obj);
  obj->AddFileName("flocke.png");
  obj->SetCount(35);
  obj->SetDirection(1.5f);
  obj->SetSpeed(0.3f);
  obj->SetReserved(2);
  obj->SetSize(0.05f);
  obj->SetMode(kParticleCircle);
  obj->SetAmplitude(0.4f);
  obj->SetFrequency(2);
  obj->SetClipToArea(true);
  TMemoryStream first;
  ASSERT_TRUE(show->SaveToStream(first));
  first.SetPosition(0);
  TOwned<TSlideShow> read = MakeOwned<TSlideShow>();
  ASSERT_EQ(read->LoadFromStream(first), kShowReadDocument);
  auto* back = dynamic_cast<TParticleSlideShowObject*>(read->Items()->Item(0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetFileNamesText(), "flocke.png\r\n");
  EXPECT_EQ(back->GetCount(), 35);
  EXPECT_FLOAT_EQ(back->GetDirection(), 1.5f);
  EXPECT_FLOAT_EQ(back->GetReserved(), 2);
  EXPECT_EQ(back->GetMode(), kParticleCircle);
  EXPECT_FLOAT_EQ(back->GetFrequency(), 2);
  EXPECT_TRUE(back->GetClipToArea()) << "what was written reads back";
  // The particle property compares another object's settings with this one's: equal after the
  // round trip, unequal once the speed differs.
  const Ref<IComparableProperty> compare = obj->ParticleProperty().As<IComparableProperty>();
  EXPECT_TRUE(compare->Compare(Ref<IInterface>(back->ObjectInterface())));
  back->SetSpeed(0.5f);
  EXPECT_FALSE(compare->Compare(Ref<IInterface>(back->ObjectInterface())));
  // The speed is put back so the second save can match the first byte for byte.
  back->SetSpeed(0.3f);
  TMemoryStream second;
  ASSERT_TRUE(read->SaveToStream(second));
  EXPECT_EQ(test::Hex(second), test::Hex(first));
}

TEST_F(ParticleSlideShowObjectTest, TheOldLayoutReadsTheFieldsAndAfterVersion773TheClipByte) {
  // The extended picture's old data: the object, playable and visible data, the picture settings
  // and five empty sub-chunks (no curve, paths or transition).
  // Documents up to version 773 have no stay-visible sub-chunk.
  const auto ext = [](std::int32_t version) {
    // ext builds the older extended-picture bytes; only versions after 773 include the
    // stay-visible sub-chunk.
    return test::H(std::string("01 E8030000 00000000 00000000 03000000 EFBBBF 00000000") +
                   (version > 773 ? " 05000000 01" : "") +
                   " 01 00 0000000000000000 0000000000000000 000000000000F03F 000000000000F03F 00 01 000000FF 00"
                   " 08000000 00000000  08000000 00000000  08000000 00000000  08000000 00000000  08000000 00000000");
  };
  const std::string fields = test::H(
      "0A000000 EFBBBF 612E706E670D0A"  // file names "a.png" CR LF
      "05000000"                        // count
      "0000003F 0000803E 00000000 CDCC4C3E"  // direction 0.5, speed 0.25, reserved 0, size 0.2
      "02"                              // mode: circle
      "0000003F 0000803F");             // amplitude 0.5, frequency 1
  struct TCase {
    std::int32_t version;
    std::string tail;
    bool clip;
  };
  // Version 773 ends after the fields. Version 774 adds a sub-chunk holding the clip byte, which
  // reads back as true.
  for (const TCase& c : {TCase{773, "", false}, TCase{774, test::H("05000000 01"), true}}) {
    TOwned<TParticleSlideShowObject> obj = MakeOwned<TParticleSlideShowObject>();
    TMemoryStream m;
    test::Fill(m, ext(c.version) + fields + c.tail);
    // No stream header is present, so the format version is set by hand to choose the layout.
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(c.version);
    ASSERT_TRUE(obj->ReadFromOldStream(z)) << c.version;
    // The reader must take exactly the bytes of its version's layout, no fewer and no more.
    EXPECT_EQ(m.GetPosition(), m.GetSize()) << c.version;
    EXPECT_EQ(obj->GetFileNamesText(), "a.png\r\n") << c.version;
    EXPECT_EQ(obj->GetCount(), 5) << c.version;
    EXPECT_FLOAT_EQ(obj->GetSpeed(), 0.25f) << c.version;
    EXPECT_FLOAT_EQ(obj->GetSize(), 0.2f) << c.version;
    EXPECT_EQ(obj->GetMode(), kParticleCircle) << c.version;
    EXPECT_FLOAT_EQ(obj->GetFrequency(), 1) << c.version;
    EXPECT_EQ(obj->GetClipToArea(), c.clip) << c.version;
    // Neither old layout turns on an effect.
    EXPECT_FALSE(obj->EffectData().GetEnabled()) << c.version;
  }
}

// Thirty particles of one picture file, prepared in stages for a 320 x 240 output and played for
// half a second, as a player draws them.
TEST_F(ParticleSlideShowObjectTest, AParticleFrameMatchesItsCheckedFrame) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* obj = New<TParticleSlideShowObject>();
  show->Items()->AddObject(obj);
  // A fixed seed keeps the particles' places, and with them the checked frame, the same on every
  // run.
  obj->Random().Seed(2026);
  obj->AddFileName(ost::testing::CodecFixture("png_rgb8.png"));
  obj->SetCount(30);
  obj->SetDirection(static_cast<float>(kPi / 3));
  obj->SetSpeed(0.4f);
  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(320, 240);
  // With every level requested, the object lists a single init step, which loads and scales the
  // one picture.
  obj->PrepareInitList(nullptr, kInitAllLevels);
  ASSERT_EQ(obj->GetInitList()->Count(), 1);
  ASSERT_TRUE(obj->InitializeStep(target, nullptr, obj->GetInitList()->GetItem(0).Id));
  ASSERT_EQ(obj->GetBitmapCount(), 1);
  // The picture is scaled once to the particle size: its longer side is a tenth of the shorter side
  // of the output.
  EXPECT_EQ(obj->ParticleBitmap(0)->Width(), 24);
  // 24 is 240 / 10; the height of 16 follows from the picture's proportions.
  EXPECT_EQ(obj->ParticleBitmap(0)->Height(), 16);
  TBitmap32 frame;
  frame.SetSize(320, 240);
  // Each frame clears the bitmap first, so only the frame at 500 ms is left for the checks below.
  for (std::int32_t time : {0, 250, 500}) {
    frame.Clear(0xFF000000);
    EXPECT_EQ(obj->PlayFrame(frame, nullptr, time, false), -1);
  }

  // Independently of the drawing: every particle whose picture lies wholly inside the frame covers
  // its centre, computed from its place in the unit square, with a picture pixel, and nothing but
  // the particles is drawn.
  int checked = 0;
  for (int i = 0; i < obj->GetParticleCount(); ++i) {
    const TBitmapParticle& p = obj->Particle(i);
    // The square's -1..1 maps onto the pixels: X 0 gives 320 * 1 / 2 = 160.
    const int cx = static_cast<int>(std::lround(320 * (p.X + 1.0) / 2)), cy = static_cast<int>(std::lround(240 * (p.Y + 1.0) / 2));
    // The margins of 13 and 9 are half the 24 x 16 picture plus one, so only particles drawn
    // wholly inside the frame are checked.
    if (cx < 13 || cx > 306 || cy < 9 || cy > 230) continue;
    EXPECT_NE(frame.GetPixel(cx, cy), 0xFF000000u) << i;
    ++checked;
  }
  // More than two particles must pass the margin test, or the check proves little.
  EXPECT_GT(checked, 2);
  int drawn = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) drawn += frame.GetPixel(x, y) != 0xFF000000u;
  // At most every particle's full 384 pixels may be drawn (30 * 24 * 16 = 11520). At least half a
  // picture per checked particle must be drawn, which allows for overlap.
  EXPECT_LE(drawn, 30 * 24 * 16);
  EXPECT_GE(drawn, checked * 24 * 16 / 2);
  // The frame is also compared with the stored image ParticleFrame.png.
  test::ExpectGoldenFrame(frame, "ParticleFrame.png", 40, 300);
}

}  // namespace
}  // namespace ost
