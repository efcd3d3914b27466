// Stored forms of keys and tracks (current and older layout, byte for byte), damaged input, and the
// answers of tracks without keys.
#include <gtest/gtest.h>

#include <limits>

#include "imaging/ImagingModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "imaging/TimeToValue.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

using test::H;

// Save and Load turn a track into hex text and back, through a stream without a Zirp header, so
// expected bytes can be written out as strings. Load reads from the member memory_, which it fills
// from hex first.
class TimeValueImpTest : public test::TLayerSetTest<kImagingModule> {
 protected:
  template <class Track>
  std::string Save(Track& track) {
    TMemoryStream memory;
    TZirpStream stream(&memory, zmNoHeader);
    // This is EXPECT and not ASSERT because gtest allows ASSERT only in functions that return
    // void.
    EXPECT_TRUE(track.SaveToStream(stream));
    return test::Hex(memory);
  }
  template <class Track>
  bool Load(Track& track, std::string_view hex) {
    test::Fill(memory_, hex);
    TZirpStream stream(&memory_, zmNoHeader);
    return track.LoadFromStream(stream);
  }
  TMemoryStream memory_;
};

// The current layout of an integer track with one key.
constexpr const char* kIntegerTrack =
    "01 00 00 00"                           // key count
    "03 00 00 00 EF BB BF"                  // empty String: current layout
    "08 00 00 00 00 00 00 00"               // property header sub-chunk, version 0
    "0D 00 00 00 00 00 00 00 00 40 6F 40"   // sub-chunk: time 250.0 ...
    "01"                                    // ... edge: hard corner
    "0C 00 00 00 00 00 00 00 00 00 60 40";  // sub-chunk: value 128.0

TEST_F(TimeValueImpTest, CurrentLayoutOfIntegerTrack) {
  TOwnedObject<TTimeToInteger<TTimeInteger>> track(New<TTimeToInteger<TTimeInteger>>());
  TTimeInteger* key = track->AddKey();
  key->SetTime(250);
  key->SetEdgeType(etHardEdge);
  key->SetValue(0, 128);
  EXPECT_EQ(Save(*track), H(kIntegerTrack));

  TOwnedObject<TTimeToInteger<TTimeInteger>> loaded(New<TTimeToInteger<TTimeInteger>>());
  // This key shows that a load replaces the keys a track already has.
  loaded->AddKey();  // replaced by the stored keys
  ASSERT_TRUE(Load(*loaded, kIntegerTrack));
  ASSERT_EQ(loaded->GetKeyCount(), 1);
  // Loading marks the track dirty.
  EXPECT_TRUE(loaded->GetDirty());
  EXPECT_EQ(loaded->GetKey(0)->GetTime(), 250);
  EXPECT_EQ(loaded->GetKey(0)->GetEdgeType(), etHardEdge);
  // The only key is at 250, yet time 0 gives its value of 128: before the first key, the track
  // holds that key's value.
  EXPECT_EQ(loaded->GetIntegerAt(0), 128);
}

TEST_F(TimeValueImpTest, CurrentLayoutOfRectTrack) {
  const std::string golden = H(
      "01 00 00 00 03 00 00 00 EF BB BF"
      "08 00 00 00 00 00 00 00"              // header
      "0D 00 00 00 00 00 00 00 00 00 00 00"  // time 0 ...
      "00"                                   // ... smooth
      "2C 00 00 00"                          // values: 5 Doubles
      "00 00 00 00 00 00 E0 3F"              // X 0.5
      "00 00 00 00 00 00 D0 3F"              // Y 0.25
      "00 00 00 00 00 80 56 40"              // angle 90
      "00 00 00 00 00 00 F0 3F"              // width 1
      "00 00 00 00 00 00 F0 BF"              // height -1
      "05 00 00 00 02");                     // sub-chunk: FitMode 2
  TOwnedObject<TMovementPath> path(New<TMovementPath>());
  TTimeRect* key = path->AddKey();
  key->SetX(0.5);
  key->SetY(0.25);
  key->SetAngle(90);
  key->SetWidth(1);
  key->SetHeight(-1);
  key->FitMode = fmCover;
  EXPECT_EQ(Save(*path), golden);

  TOwnedObject<TMovementPath> loaded(New<TMovementPath>());
  ASSERT_TRUE(Load(*loaded, golden));
  ASSERT_EQ(loaded->GetKeyCount(), 1);
  EXPECT_EQ(loaded->GetKey(0)->GetValues(), key->GetValues());
  EXPECT_EQ(loaded->GetKey(0)->FitMode, fmCover);
  // Loading makes the reading track the Owner of each key.
  EXPECT_EQ(loaded->GetKey(0)->Owner, loaded.get());
}

TEST_F(TimeValueImpTest, LegacyLayoutOfRectTrack) {
  TOwnedObject<TMovementPath> path(New<TMovementPath>());
  ASSERT_TRUE(Load(*path,
                   "02 00 00 00"
                   "04 00 00 00 EF BB BF 78"  // a non-empty String: the older layout
                   // key 1: time 100, hard corner, X 0.5, Y 0.25 in millionths
                   "64 00 00 00 01 20 A1 07 00 90 D0 03 00"
                   // sub-chunk: width 1.0, height -1 (marker), FitMode 2, angle 45.0 (Single)
                   "11 00 00 00 40 42 0F 00 FF FF FF FF 02 00 00 34 42"
                   // key 2: time 200, smooth, X 0, Y 0
                   "C8 00 00 00 00 00 00 00 00 00 00 00 00"
                   // sub-chunk ends after FitMode: width -2 (marker), height 2.0, FitMode 1, no angle
                   "0D 00 00 00 FE FF FF FF 80 84 1E 00 01"));
  // Both older keys come out in the current form: the millionths become doubles, and the stored
  // angle becomes the third value.
  ASSERT_EQ(path->GetKeyCount(), 2);
  const TTimeRect* a = path->GetKey(0);
  EXPECT_EQ(a->GetTime(), 100);
  EXPECT_EQ(a->GetEdgeType(), etHardEdge);
  EXPECT_EQ(a->GetValues(), (std::vector<double>{0.5, 0.25, 45, 1, -1}));
  EXPECT_EQ(a->FitMode, fmCover);
  const TTimeRect* b = path->GetKey(1);
  EXPECT_EQ(b->GetTime(), 200);
  // Key 2 stored no angle, so its angle reads 0. Its width and height markers are kept unchanged.
  EXPECT_EQ(b->GetValues(), (std::vector<double>{0, 0, 0, -2, 2}));
  EXPECT_EQ(b->FitMode, fmFitInside);
  EXPECT_TRUE(path->GetDirty());
}

TEST_F(TimeValueImpTest, LegacyLayoutOfIntegerAndVectorKeys) {
  TOwnedObject<TTimeToInteger<TTimeInteger>> alpha(New<TTimeToInteger<TTimeInteger>>());
  // An older integer layout: one key at time 5, whose value reads back as 255.
  ASSERT_TRUE(Load(*alpha, "01 00 00 00 04 00 00 00 EF BB BF 31 05 00 00 00 00 FF 00 00 00"));
  EXPECT_EQ(alpha->GetKey(0)->GetTime(), 5);
  EXPECT_EQ(alpha->GetIntegerAt(5), 255);

  TOwnedObject<TTimeToVector<TTimeVector2Df>> move(New<TTimeToVector<TTimeVector2Df>>());
  // An older 2D vector layout, whose key reads back as X -1 and Y 1.
  ASSERT_TRUE(Load(*move, "01 00 00 00 04 00 00 00 EF BB BF 31 0A 00 00 00 01 C0 BD F0 FF 40 42 0F 00"));
  EXPECT_EQ(move->GetKey(0)->GetX(), -1.0);
  EXPECT_EQ(move->GetKey(0)->GetY(), 1.0);
}

TEST_F(TimeValueImpTest, StoredValuesOutsideTheIntegerRangeAreLimited) {
  // Both loads below use this one track, and the second load replaces the key from the first.
  TOwnedObject<TTimeToInteger<TTimeInteger>> track(New<TTimeToInteger<TTimeInteger>>());
  const std::string prefix = "01 00 00 00 03 00 00 00 EF BB BF 08 00 00 00 00 00 00 00 0D 00 00 00 "
                             "00 00 00 00 00 00 00 00 00 0C 00 00 00";
  ASSERT_TRUE(Load(*track, prefix + "00 00 00 00 00 00 F0 7F"));  // +infinity
  // A stored +infinity is limited to the largest int.
  EXPECT_EQ(track->GetIntegerAt(0), 2147483647);
  ASSERT_TRUE(Load(*track, prefix + "01 00 00 00 00 00 F8 7F"));  // not a number
  // A stored not-a-number reads as 0.
  EXPECT_EQ(track->GetIntegerAt(0), 0);
}

TEST_F(TimeValueImpTest, EmptyTrackIsTheCountAlone) {
  TOwnedObject<TMovementPath> path(New<TMovementPath>());
  // A track without keys saves nothing but its key count of zero.
  EXPECT_EQ(Save(*path), H("00 00 00 00"));
  path->AddKey();
  // Loading a count of zero removes the key just added.
  ASSERT_TRUE(Load(*path, "00 00 00 00"));
  EXPECT_EQ(path->GetKeyCount(), 0);
  EXPECT_TRUE(path->GetDirty());
}

TEST_F(TimeValueImpTest, DamagedInputAnswersFalse) {
  const std::string full = H(kIntegerTrack);
  struct Case {
    const char* what;
    std::string hex;
  };
  const Case cases[] = {
      {"nothing at all", ""},
      {"negative count", "FF FF FF FF"},
      {"count without the layout mark", "01 00 00 00"},
      {"cut inside the values", full.substr(0, full.size() - 6)},
      {"values sub-chunk too short", H("01 00 00 00 03 00 00 00 EF BB BF 08 00 00 00 00 00 00 00"
                                       "0D 00 00 00 00 00 00 00 00 40 6F 40 01 08 00 00 00 00 00 00 00")},
      {"huge count and one key", "FF FF FF 7F" + full.substr(8)},
      {"legacy key cut short", "01 00 00 00 04 00 00 00 EF BB BF 31 05 00 00"},
  };
  for (const Case& c : cases) {
    // Each case gets a new track, so no key is left over from an earlier case.
    TOwnedObject<TTimeToInteger<TTimeInteger>> track(New<TTimeToInteger<TTimeInteger>>());
    EXPECT_FALSE(Load(*track, c.hex)) << c.what;
    // A failed load leaves the track dirty as well.
    EXPECT_TRUE(track->GetDirty()) << c.what;
    EXPECT_LE(track->GetKeyCount(), 2) << c.what;  // reading stopped at the first damaged key
  }
}

TEST_F(TimeValueImpTest, TrackWithoutKeysAnswersNeutralValues) {
  TOwnedObject<TTimeToInteger<TTimeInteger>> volume(New<TTimeToInteger<TTimeInteger>>());
  EXPECT_EQ(volume->GetValueAt(10), nullptr);
  EXPECT_EQ(volume->GetIntegerAt(10), 0);
  int position;
  // FindKey answers -1 when there is no key; position is not checked.
  EXPECT_EQ(volume->FindKey(10, position), -1);
  EXPECT_EQ(volume->GetNearestKeyDistance(10), -1);
  EXPECT_EQ(volume->GetFirstKeyTime(), 0);

  TOwnedObject<TMovementPath> path(New<TMovementPath>());
  path->FollowPath = true;
  TOwnedObject<TTimeRect> target(New<TTimeRect>());
  target->SetX(7);
  // Without keys, Evaluate sets every value of target to 0, the X of 7 included, even with
  // FollowPath set.
  path->Evaluate(*target, 10);
  EXPECT_EQ(target->GetValues(), (std::vector<double>(5, 0.0)));
  double when;
  // An empty track reports 0 as its extreme; when is not checked.
  EXPECT_EQ(path->GetComponentMax(3, when), 0);
}

TEST_F(TimeValueImpTest, LimitsExistForEveryComponent) {
  TOwnedObject<TMovementPath> path(New<TMovementPath>());
  TTimeRect* key = path->AddKey();
  key->SetX(-5);
  key->SetWidth(9);
  // Before any limit is set, height (component 4) is limited only by the full double range.
  EXPECT_EQ(path->GetMinLimit(4), std::numeric_limits<double>::lowest());
  EXPECT_EQ(path->GetMaxLimit(4), std::numeric_limits<double>::max());
  path->SetClampValues(true);  // no limit set yet: nothing is clamped, nothing read out of range
  EXPECT_EQ(path->GetValueAt(0)->GetValues(), key->GetValues());
  path->SetMaxLimit(3, 2);
  // Clamping works per component. The upper limit of 2 on width (component 3) turns 9 into 2, and
  // X stays at -5.
  EXPECT_EQ(path->GetValueAt(0)->GetWidth(), 2);
  EXPECT_EQ(path->GetValueAt(0)->GetX(), -5);
  EXPECT_THROW(path->GetMinLimit(5), EArgumentOutOfRangeException);
}

TEST_F(TimeValueImpTest, KeysArePropertyObjects) {
  TOwnedObject<TMovementPath> path(New<TMovementPath>());
  TTimeRect* key = path->AddKey();
  key->SetX(0.5);
  // The key is reached through its IProperty side and asked for IGetTTimeValue, which gives back
  // the same key.
  const Ref<IGetTTimeValue> view = QueryAs<IGetTTimeValue>(static_cast<IProperty*>(key));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->GetTTimeValue(), key);

  const Ref<IProperty> copy = key->Clone();  // by its stream form
  auto* rect = dynamic_cast<TTimeRect*>(copy.get());
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetX(), 0.5);
  // The copy belongs to no track.
  EXPECT_EQ(rect->Owner, nullptr);
}

}  // namespace
}  // namespace ost
