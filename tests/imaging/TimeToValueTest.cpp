/*
 * Exercises keyframe tracks whose keys are rectangles with a time, an edge type and five values.
 * Each test builds a track through NewPath and AddRect, then reads it back through GetValueAt and
 * the track's other queries. As the first test shows, an evaluation puts the keys into time order
 * and leaves the track clean, and a changed key time marks it dirty again. The other tests cover
 * saving to a stream that stops taking bytes, a key outliving its track, size markers, limits and
 * cloning, time scaling, integer rounding, rectangle edges and arc length.
 */
#include <gtest/gtest.h>

#include "imaging/Geometry2D.h"
#include "imaging/ImagingModule.h"
#include "support/FailingStream.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "imaging/TimeToValue.h"

namespace ost {
namespace {

using TPathPtr = TOwnedObject<TMovementPath>;

// Keys are property objects: each takes a change notifier from the interface factory.
class TimeToValueTest : public test::TLayerSetTest<kImagingModule> {};

// Each track is held by a TOwnedObject, so it is destroyed when the test that made it ends.
TPathPtr NewPath() { return TPathPtr(New<TMovementPath>()); }

// Sets every field of a new key of path. The defaults give a 0.5 by 0.5 rectangle with a smooth
// edge. The key is returned so that a test can change it further.
TTimeRect* AddRect(TMovementPath& path, double time, double x, double y, double w = 0.5, double h = 0.5,
                   std::uint8_t edge = etSmooth) {
  TTimeRect* key = path.AddKey();
  key->SetTime(time);
  key->SetX(x);
  key->SetY(y);
  key->SetWidth(w);
  key->SetHeight(h);
  key->SetEdgeType(edge);
  return key;
}

TEST_F(TimeToValueTest, KeysAreSortedAndChangesPickedUp) {
  const TPathPtr path = NewPath();
  // The key at 100 is added first, so the keys start out of time order.
  AddRect(*path, 100, 1, 0);
  TTimeRect* first = AddRect(*path, 0, 0, 0);
  // Halfway between X 0 at time 0 and X 1 at time 100 gives 0.5.
  EXPECT_NEAR(path->GetValueAt(50)->GetX(), 0.5, 1e-6);
  EXPECT_EQ(path->GetKey(0), first);  // sorted by the evaluation
  // The evaluation above left the track clean, so the checks below see only what the time changes
  // do.
  EXPECT_FALSE(path->GetDirty());

  first->SetTime(0);  // the same time: nothing changes
  EXPECT_FALSE(path->GetDirty());
  first->SetTime(200);  // now it is the last key
  EXPECT_TRUE(path->GetDirty());
  // The keys are now at 100 (X 1) and 200 (X 0). Time 150 lies halfway between them and again
  // gives 0.5.
  EXPECT_NEAR(path->GetValueAt(150)->GetX(), 0.5, 1e-6);
  EXPECT_EQ(path->GetKey(1), first);

  // Two keys allow only the indexes 0 and 1, so an index past either end throws.
  EXPECT_THROW(path->GetKey(2), EArgumentOutOfRangeException);
  EXPECT_THROW(path->GetKey(-1), EArgumentOutOfRangeException);
  path->DeleteAllKeys();
  // With no keys left there is no value to return, and the first key time falls back to 0.
  EXPECT_EQ(path->GetValueAt(0), nullptr);
  EXPECT_EQ(path->GetFirstKeyTime(), 0);
}

// A track saved onto a stream that refuses its bytes from some byte on answers False wherever that
// byte lies: in the key count, in a key's version header, in a key's time or values. Only a stream
// that takes every byte gets True.
TEST_F(TimeToValueTest, ASaveThatCannotWriteEveryByteAnswersFalse) {
  const TPathPtr path = NewPath();
  AddRect(*path, 0, 0, 0);
  AddRect(*path, 100, 1, 0.5, 0.25, 0.75, etHardEdge);
  TMemoryStream whole;
  {
    TZirpStream stream(&whole, zmNoHeader);
    // The stream exists only inside this block, so it is gone before the size of whole is read.
    ASSERT_TRUE(path->SaveToStream(stream));
  }
  const std::int64_t size = whole.GetSize();
  ASSERT_GT(size, 2 * 8) << "two keys, each behind its version header";
  // The limit runs up to and including size, so the last run is the only one in which the stream
  // takes every byte.
  for (std::int64_t limit = 0; limit <= size; ++limit) {
    test::TFailingStream failing;
    failing.Limit = limit;
    TZirpStream stream(&failing, zmNoHeader);
    EXPECT_EQ(path->SaveToStream(stream), limit == size) << "refused from byte " << limit << " of " << size;
  }
}

// An undo step or an editor may still hold a key when its track goes: the track's destructor must not
// throw (that would end the program), and the key lives on with its holder, no longer owned.
TEST_F(TimeToValueTest, TrackDestroyedWhileAKeyIsStillReferenced) {
  TPathPtr path = NewPath();
  TTimeRect* key = AddRect(*path, 10, 1, 2);
  AddRect(*path, 20, 3, 4);
  // This reference keeps the key alive after the track is reset below.
  Ref<IInterface> held = QueryAs<IInterface>(key);
  EXPECT_NO_THROW(path.reset());
  // The track's destructor cleared the key's Owner instead of freeing the key.
  EXPECT_EQ(key->Owner, nullptr);
  key->SetX(5);  // tells no owner
  EXPECT_EQ(key->GetX(), 5);
  held = nullptr;  // frees the key (LeakSanitizer checks)
}

TEST_F(TimeToValueTest, SizeMarkersTakeThePreviousOrTheFirstSize) {
  const TPathPtr path = NewPath();
  AddRect(*path, 0, 0, 0, 0.5, 0.25);
  AddRect(*path, 100, 0, 0, 0.7, 0.35);
  // The later keys carry a marker in their width. Their height of 9 never shows up in the cases
  // below.
  AddRect(*path, 200, 0, 0, kSizeOfPreviousKey, 9);
  AddRect(*path, 300, 0, 0, kSizeOfPreviousKey, 9);
  AddRect(*path, 400, 0, 0, kSizeOfFirstKey, 9);
  const struct {
    double time, width, height;
  } cases[] = {{200, 0.7, 0.35}, {300, 0.7, 0.35}, {400, 0.5, 0.25}, {250, 0.7, 0.35}};
  for (const auto& c : cases) {
    const auto key = path->GetValueAt(c.time);
    EXPECT_NEAR(key->GetWidth(), c.width, 1e-6) << c.time;
    EXPECT_NEAR(key->GetHeight(), c.height, 1e-6) << c.time;
  }
  // Markers are resolved only in the evaluated value; the stored key still holds
  // kSizeOfPreviousKey.
  EXPECT_EQ(path->GetKey(2)->GetWidth(), kSizeOfPreviousKey);  // the keys keep their markers
}

TEST_F(TimeToValueTest, NearestKeyDistance) {
  const TPathPtr path = NewPath();
  for (double t : {0.0, 10.0, 30.0}) AddRect(*path, t, 0, 0);
  const struct {
    double time, distance;
  } cases[] = {{10, 10}, {20, 10}, {25, 5}, {0, 10}, {30, 20}, {-1, -1}, {31, -1}};
  for (const auto& c : cases) EXPECT_EQ(path->GetNearestKeyDistance(c.time), c.distance) << c.time;

  const TPathPtr single = NewPath();
  AddRect(*single, 5, 0, 0);
  // A lone key has no other key to measure to, so even its own time answers -1.
  EXPECT_EQ(single->GetNearestKeyDistance(5), -1);
}

TEST_F(TimeToValueTest, NextChangeTime) {
  const TPathPtr path = NewPath();
  // A track without keys never changes, so it gives the same -1 as a time after the last key.
  EXPECT_EQ(path->GetNextChangeTime(0), -1);
  AddRect(*path, 50, 0, 0);
  AddRect(*path, 100, 0, 0);
  AddRect(*path, 200, 5, 0);
  const struct {
    double time, next;
    const char* what;
  } cases[] = {
      {10, 50, "before the first key: its time"},
      {60, 100, "between equal keys: the next key"},
      {150, 0, "between different keys: changing now"},
      {200, 0, "at the last key"},
      {300, -1, "after the last key: never again"},
  };
  for (const auto& c : cases) EXPECT_EQ(path->GetNextChangeTime(c.time), c.next) << c.what;
}

TEST_F(TimeToValueTest, FollowPathAddsTheDirectionOfMotion) {
  const struct {
    double dx, dy, angle;
  } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}};
  for (const auto& c : cases) {
    const TPathPtr path = NewPath();
    // Hard edges keep the motion on the straight line between the two keys.
    AddRect(*path, 0, 0, 0, 0.5, 0.5, etHardEdge);
    AddRect(*path, 1000, c.dx, c.dy, 0.5, 0.5, etHardEdge)->SetAngle(10);
    path->FollowPath = true;
    EXPECT_NEAR(path->GetValueAt(0)->GetAngle(), c.angle, 1e-3) << c.dx << "," << c.dy;
    // The last key has no later motion, so its direction comes from the move into it, with the
    // key's own angle of 10 added.
    EXPECT_NEAR(path->GetValueAt(1000)->GetAngle(), c.angle + 10, 1e-3) << "at the end, looking back";
    EXPECT_TRUE(path->HasAngle());
  }
  // A lone key with FollowPath unset reports no angle.
  const TPathPtr still = NewPath();
  AddRect(*still, 0, 0, 0);
  EXPECT_FALSE(still->HasAngle());
}

TEST_F(TimeToValueTest, CloneAssignAndLimits) {
  const TPathPtr path = NewPath();
  AddRect(*path, 0, 0, 0)->FitMode = fmCover;
  AddRect(*path, 100, 10, -10);
  path->FollowPath = true;
  path->SetClampValues(true);
  // Only Y (component 1) gets a lower limit, -2, and only X (component 0) gets an upper limit, 3.
  path->SetMinLimit(1, -2);
  path->SetMaxLimit(0, 3);
  const auto clamped = path->GetValueAt(100);
  // The key at 100 has X 10 and Y -10, so both values are clamped.
  EXPECT_EQ(clamped->GetX(), 3);
  EXPECT_EQ(clamped->GetY(), -2);

  TOwnedObject<TTimeToValue<TTimeRect>> clone(path->Clone());
  // Checking the class first makes sure the static_cast below really yields a TMovementPath.
  ASSERT_EQ(clone->ClassType(), TMovementPath::StaticClass());
  auto* copy = static_cast<TMovementPath*>(clone.get());
  EXPECT_FALSE(copy->FollowPath);  // not part of a clone
  EXPECT_EQ(copy->GetKeyCount(), 2);
  EXPECT_NE(copy->GetKey(0), path->GetKey(0));
  EXPECT_EQ(copy->GetKey(0)->FitMode, fmCover);
  EXPECT_TRUE(copy->GetClampValues());
  // The clamp setting and the limits come along, so the clone also clamps X to 3.
  EXPECT_EQ(copy->GetValueAt(100)->GetX(), 3);

  const TPathPtr assigned = NewPath();
  assigned->Assign(*path);
  // Unlike Clone, Assign copies FollowPath.
  EXPECT_TRUE(assigned->FollowPath);
  EXPECT_EQ(assigned->GetKey(1)->GetX(), 10);
}

TEST_F(TimeToValueTest, ScaleTimesAndExtremes) {
  const TPathPtr path = NewPath();
  AddRect(*path, 0, -5, 0);
  AddRect(*path, 100, -2, 0);
  AddRect(*path, 200, -7, 0);
  // This evaluation clears the dirty flag, so the check below sees only what ScaleTimes did.
  path->GetValueAt(0);
  path->ScaleTimes(2);
  EXPECT_TRUE(path->GetDirty());
  EXPECT_EQ(path->GetLastKeyTime(), 400);
  double time;
  // Among the X values -5, -2 and -7 the largest is -2, at the key now at time 200. That time is
  // written into time.
  EXPECT_FLOAT_EQ(path->GetComponentMax(0, time), -2);
  EXPECT_FLOAT_EQ(time, 200);
  EXPECT_FLOAT_EQ(GetPathComponentMin(*path, 0, time), -7);
  EXPECT_FLOAT_EQ(time, 400);
  // A rect key has five components, indexes 0 to 4, so 5 is out of range.
  EXPECT_THROW(path->GetComponentMax(5, time), EArgumentOutOfRangeException);
}

TEST_F(TimeToValueTest, IntegerTrackRoundsHalvesToEven) {
  TOwnedObject<TTimeToInteger<TTimeInteger>> track(New<TTimeToInteger<TTimeInteger>>());
  EXPECT_EQ(track->GetIntegerAt(0), 0);
  for (auto [t, v] : {std::pair{0.0, 2.0}, std::pair{1.0, 3.0}}) {
    TTimeInteger* key = track->AddKey();
    key->SetTime(t);
    key->SetValue(0, v);
    key->SetEdgeType(etHardEdge);
  }
  // At the midpoint the value is 2.5, which rounds to the even 2. At 0.6 the value is past the
  // half, so it rounds to 3.
  EXPECT_EQ(track->GetIntegerAt(0.5), 2);
  EXPECT_EQ(track->GetIntegerAt(0.6), 3);
}

TEST_F(TimeToValueTest, RectKeys) {
  TOwnedObject<TTimeRect> key(New<TTimeRect>());
  key->SetX(0.5);
  key->SetY(0.5);
  key->SetWidth(0.4);
  key->SetHeight(0.2);
  // X 0.5 with width 0.4 gives left 0.5 - 0.2 = 0.3. Y 0.5 with height 0.2 gives bottom 0.5 + 0.1
  // = 0.6.
  const TDoubleRect r = key->GetBoundsRect();
  EXPECT_DOUBLE_EQ(r.Left, 0.3);
  EXPECT_DOUBLE_EQ(r.Bottom, 0.6);
  // Each edge is scaled by its own size: right 0.7 × 100 = 70 and top 0.4 × 10 = 4.
  const TDoubleRect s = key->GetScaledBoundsRect(100, 10);
  EXPECT_DOUBLE_EQ(s.Right, 70);
  EXPECT_DOUBLE_EQ(s.Top, 4);

  key->SetRight(0.8);  // the left edge stays
  EXPECT_DOUBLE_EQ(key->GetLeft(), 0.3);
  EXPECT_DOUBLE_EQ(key->GetRight(), 0.8);
  key->SetTop(0.1);  // the bottom edge stays
  EXPECT_NEAR(key->GetBottom(), 0.6, 1e-12);
  EXPECT_NEAR(key->GetTop(), 0.1, 1e-12);

  key->SetWidth(kSizeOfPreviousKey);  // a marker: a point rectangle that moves without resizing
  const TDoubleRect p = key->GetBoundsRect();
  EXPECT_EQ(p.Left, p.Right);
  const double x = key->GetX();
  // Moving the left edge of a marker rectangle shifts X by the same 0.1 and keeps the marker.
  key->SetLeft(key->GetLeft() + 0.1);
  EXPECT_DOUBLE_EQ(key->GetX(), x + 0.1);
  EXPECT_EQ(key->GetWidth(), kSizeOfPreviousKey);

  key->FitMode = fmCover;
  key->SetEdgeType(etHardEdge);
  // CloneKey returns the base type, so the dynamic_cast checks that the copy is again a rect.
  TOwnedObject<TTimeValue> clone(key->CloneKey());
  auto* rect = dynamic_cast<TTimeRect*>(clone.get());
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->FitMode, fmCover);
  EXPECT_EQ(rect->GetValues(), key->GetValues());
  EXPECT_EQ(rect->GetEdgeType(), etHardEdge);
  EXPECT_EQ(rect->GetItemGUID(), TTimeRect::ClassGUID);
}

TEST_F(TimeToValueTest, PathGeometry) {
  const TPathPtr path = NewPath();
  AddRect(*path, 0, 0, 0, 0.5, 0.5, etHardEdge);
  AddRect(*path, 1000, 3, 4, 0.5, 0.5, etHardEdge);
  // With hard edges the path runs straight from (0, 0) to (3, 4), a length of 5.
  EXPECT_NEAR(PathArcLength(*path, 0, 1000), 5, 1e-5);
  EXPECT_EQ(PathArcLength(*path, 1000, 1000), 0);
  EXPECT_FALSE(PathChangesSize(*path));
  path->GetKey(1)->SetHeight(0.6);
  EXPECT_TRUE(PathChangesSize(*path));

  const TPathPtr single = NewPath();
  AddRect(*single, 0, 0, 0);
  EXPECT_FALSE(PathChangesSize(*single));
}

}  // namespace
}  // namespace ost
