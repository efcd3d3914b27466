// Time-keyed tracks: a list of keys of one class, owned by the track and evaluated at any time with
// one interpolation per value component. Descendants add the direction of motion to the angle of
// path keys and resolve the size markers of rectangle keys.
//
// Stored form, inside whatever container the owner has open: the Integer key count and, when it is
// above 0, a String (empty: the current layout; anything else marks the older one) and the keys,
// each in its property stream form (current) or its legacy form (older).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "framework/InterfaceImp.h"
#include "imaging/Interpolation.h"
#include "imaging/TimeValueImp.h"
#include "imaging/VectorMath.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/SysUtils.h"

namespace ost {

// A key (or any object) in its owner's hand.
template <class T>
using TOwnedObject = TOwned<T>;

// FindKey positions.
inline constexpr int kpInside = 0;
inline constexpr int kpBeforeFirst = 1;
inline constexpr int kpAfterLast = 2;

template <class T>
class TTimeToValue : public Implements<TSwitchableReference, ITimeValueOwner> {
  OST_CLASS(TTimeToValue, TSwitchableReference)
 public:
  using TKey = T;

  TTimeToValue() = default;
  ~TTimeToValue() override { DeleteAllKeys(); }

  // Copied into each interpolation when it is created: imClamp or imExtrapolate.
  std::uint8_t InterpolationMode = imClamp;

  int GetKeyCount() const { return static_cast<int>(keys_.size()); }
  // Raises EArgumentOutOfRangeException for an index outside the keys.
  T* GetKey(int index) const {
    if (index < 0 || index >= GetKeyCount()) throw EArgumentOutOfRangeException();
    return keys_[static_cast<std::size_t>(index)];
  }
  // A new key appended to the track, owned by it.
  T* AddKey() {
    T* key = New<T>();
    key->Owner = this;
    keys_.push_back(key);
    dirty_ = true;
    return key;
  }
  // A key still referenced elsewhere is left to those references (never a refusal here: the track's
  // destructor runs this).
  void DeleteAllKeys() {
    for (T* key : keys_) {
      key->Owner = nullptr;
      ReleaseOwnedObject(key);
    }
    keys_.clear();
    dirty_ = true;
  }
  // Times of the first and last key in the list; 0 without keys.
  double GetFirstKeyTime() const { return keys_.empty() ? 0 : keys_.front()->GetTime(); }
  double GetLastKeyTime() const { return keys_.empty() ? 0 : keys_.back()->GetTime(); }

  bool GetDirty() const { return dirty_; }
  void KeyChanged() override { dirty_ = true; }

  bool GetClampValues() const { return clampValues_; }
  void SetClampValues(bool value) {
    if (value == clampValues_) return;
    clampValues_ = value;
    dirty_ = true;
  }
  // Limits of the components, one per value, made with the values: the lowest and the highest Double
  // until set, so a component whose limit was not set is not clamped on that side.
  double GetMinLimit(int index) const { return minLimits_.at(CheckedComponent(index)); }
  double GetMaxLimit(int index) const { return maxLimits_.at(CheckedComponent(index)); }
  void SetMinLimit(int index, double value) { SetLimit(minLimits_, index, value); }
  void SetMaxLimit(int index, double value) { SetLimit(maxLimits_, index, value); }

  // Sorts the keys and loads every component's interpolation from them.
  virtual void PrepareInterpolation() {
    SortKeys();
    if (interpolations_.empty()) {
      interpolations_.resize(static_cast<std::size_t>(T::ValueCount));
      for (TInterpolation& ip : interpolations_) ip.Mode = InterpolationMode == imExtrapolate ? imExtrapolate : imClamp;
    }
    for (std::size_t c = 0; c < interpolations_.size(); ++c) {
      TArrayOfBasicValues& table = interpolations_[c].Keys;
      table.resize(keys_.size());
      for (std::size_t k = 0; k < keys_.size(); ++k) {
        table[k].Time = keys_[k]->GetTime();
        table[k].Value = static_cast<float>(keys_[k]->GetValue(static_cast<int>(c)));
        table[k].HardEdge = keys_[k]->GetEdgeType() == etHardEdge;
      }
    }
  }

  // The count, the layout mark and every key. False when anything raised or a key could not be
  // written; writing stops at that key, since the stream no longer holds the track.
  virtual bool SaveToStream(IZirpStream& stream) {
    try {
      stream.WriteInteger(GetKeyCount());
      if (keys_.empty()) return true;
      stream.WriteString("");
      for (T* key : keys_)
        if (!key->SaveToZirpStream(stream)) return false;
      return true;
    } catch (...) {  // A failed write: false; the file's writer names the file and, from its stream, why.
      return false;
    }
  }

  // Replaces the keys by the stored ones, in either layout. False when a key could not be read or
  // anything raised; reading stops at the first damaged key, since what follows it cannot be
  // trusted. The track is dirty afterwards in every case.
  virtual bool LoadFromStream(IZirpStream& stream) {
    bool result = true;
    try {
      DeleteAllKeys();
      const std::int32_t count = stream.ReadInteger();
      if (count < 0) {
        result = false;
      } else if (count > 0) {
        const bool legacy = !stream.ReadString().empty();
        for (std::int32_t i = 0; i < count && result; ++i) {
          T* key = AddKey();
          result = legacy ? key->LoadFromLegacyStream(stream) : key->LoadFromZirpStream(stream);
        }
      }
    } catch (...) {  // A damaged chunk: false; the document's loader names what it could not read.
      result = false;
    }
    dirty_ = true;
    return result;
  }

  // Rebuilds the interpolations when a key changed since the last evaluation.
  void EnsurePrepared() {
    if (!dirty_) return;
    PrepareInterpolation();
    for (TInterpolation& ip : interpolations_) ip.Recalculate();
    dirty_ = false;
  }
  std::vector<TInterpolation>& GetInterpolations() { return interpolations_; }

  // The keys replaced by copies of the source's keys.
  virtual void AssignKeys(const TTimeToValue& source) {
    if (&source == this) return;
    DeleteAllKeys();
    for (const T* key : source.keys_) AddKey()->Assign(*key);
    dirty_ = true;
  }

  // A new track of the same class with copies of the keys, the clamp flag and the limits; the caller
  // frees it.
  virtual TTimeToValue* Clone() const {
    auto* copy = static_cast<TTimeToValue*>(ClassType()->Create());
    for (const T* key : keys_) copy->AddKey()->Assign(*key);
    copy->SetClampValues(clampValues_);
    copy->minLimits_ = minLimits_;
    copy->maxLimits_ = maxLimits_;
    copy->dirty_ = !keys_.empty();
    return copy;
  }

  // By time; keys with equal times keep no particular order.
  virtual void SortKeys() {
    std::sort(keys_.begin(), keys_.end(),
              [](const T* a, const T* b) { return SignWithTolerance(a->GetTime() - b->GetTime(), 0) < 0; });
  }

  // The distance from time to the nearer neighbour of the key at or before it; -1 outside the keys
  // or when that key has no neighbour.
  virtual double GetNearestKeyDistance(double time) {
    const int i = FindKeyIndex(time);
    if (i < 0) return -1;
    const double before = i > 0 ? time - keys_[static_cast<std::size_t>(i - 1)]->GetTime() : -1;
    const double after = i < GetKeyCount() - 1 ? keys_[static_cast<std::size_t>(i + 1)]->GetTime() - time : -1;
    if (before == -1) return after;
    if (after == -1) return before;
    return before < after ? before : after;
  }

  virtual void ScaleTimes(float factor) {
    for (T* key : keys_) key->SetTime(key->GetTime() * factor);
    dirty_ = true;
  }

  // The target receives time and, per component, the value and its first and second derivative.
  // Without keys every component is 0.
  virtual void Evaluate(T& target, double time) {
    if (keys_.empty()) {
      for (int c = 0; c < T::ValueCount; ++c) target.SetEvaluated(time, c, 0, 0, 0);
      return;
    }
    EnsurePrepared();
    for (std::size_t c = 0; c < interpolations_.size(); ++c) {
      const TInterpolation& ip = interpolations_[c];
      target.SetEvaluated(time, static_cast<int>(c), ip.GetValue(-1, time), ip.GetDerivative(1, -1, time),
                          ip.GetDerivative(2, -1, time));
    }
  }

  // A new key holding the values at time, clamped into the limits when clamping is on; nullptr
  // without keys.
  TOwnedObject<T> GetValueAt(double time) {
    if (keys_.empty()) return nullptr;
    TOwnedObject<T> key(New<T>());
    Evaluate(*key, time);
    if (clampValues_) {
      for (int c = 0; c < key->GetValueCount(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        key->SetValue(c, std::min(std::max(key->GetValue(c), minLimits_[i]), maxLimits_[i]));
      }
    }
    return key;
  }

  // Index of the key at or before time, with its position; -1 before the first and after the last
  // key.
  int FindKey(double time, int& position) {
    EnsurePrepared();
    position = kpInside;
    const int n = GetKeyCount();
    if (n == 0 || time < keys_.front()->GetTime()) {
      position = kpBeforeFirst;
      return -1;
    }
    if (time > keys_.back()->GetTime()) {
      position = kpAfterLast;
      return -1;
    }
    if (n == 1) return 0;
    int lo = 0, hi = n - 1;
    do {
      const int mid = (lo + hi) / 2;
      if (time <= keys_[static_cast<std::size_t>(mid)]->GetTime())
        hi = mid;
      else
        lo = mid;
    } while (hi - lo > 1);
    return time == keys_[static_cast<std::size_t>(hi)]->GetTime() ? hi : lo;
  }
  int FindKeyIndex(double time) {
    int position;
    return FindKey(time, position);
  }

  // When the value can next change, for callers that wait: -1 without keys or after the last key;
  // the first key's time before it; 0 while the values change (inside a segment between different
  // keys, or at the last key); the next key's time inside a segment whose keys are equal.
  double GetNextChangeTime(double time) {
    int position;
    const int i = FindKey(time, position);
    if (position == kpBeforeFirst) return keys_.empty() ? -1 : keys_.front()->GetTime();
    if (position == kpAfterLast) return -1;
    if (i == GetKeyCount() - 1) return 0;
    const T* a = keys_[static_cast<std::size_t>(i)];
    const T* b = keys_[static_cast<std::size_t>(i + 1)];
    return a->GetValues() != b->GetValues() ? 0 : b->GetTime();
  }

  // Largest and smallest value of one component over the interpolated curve, and when.
  double GetComponentMax(int index, double& time) { return ComponentExtreme(index, time, true); }
  double GetComponentMin(int index, double& time) { return ComponentExtreme(index, time, false); }

 protected:
  std::vector<T*> keys_;  // owned
  std::vector<TInterpolation> interpolations_;
  bool dirty_ = false;

 private:
  static std::size_t CheckedComponent(int index) {
    if (index < 0 || index >= T::ValueCount) throw EArgumentOutOfRangeException();
    return static_cast<std::size_t>(index);
  }
  void SetLimit(std::vector<double>& limits, int index, double value) {
    const std::size_t i = CheckedComponent(index);
    if (limits[i] == value) return;
    limits[i] = value;
    dirty_ = true;
  }
  double ComponentExtreme(int index, double& time, bool max) {
    if (index < 0 || index >= T::ValueCount) throw EArgumentOutOfRangeException();
    EnsurePrepared();
    float t = 0;
    time = 0;
    if (interpolations_.empty()) return 0;
    const TInterpolation& ip = interpolations_[static_cast<std::size_t>(index)];
    const float v = max ? ip.GetMaxValue(t) : ip.GetMinValue(t);
    time = t;
    return v;
  }

  bool clampValues_ = false;
  std::vector<double> minLimits_ = std::vector<double>(T::ValueCount, std::numeric_limits<double>::lowest());
  std::vector<double> maxLimits_ = std::vector<double>(T::ValueCount, std::numeric_limits<double>::max());
};

// Integer-valued tracks (transparency, volume).
template <class T>
class TTimeToInteger : public TTimeToValue<T> {
  OST_CLASS(TTimeToInteger, TTimeToValue<T>)
 public:
  // Component 0 at time, rounded halves to even and limited to the Integer range (a stored value
  // may be anything); 0 for a track without keys or a value that is not a number.
  std::int32_t GetIntegerAt(double time) {
    const auto key = this->GetValueAt(time);
    if (!key) return 0;
    const double v = key->GetValue(0);
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(Round(std::clamp(v, -2147483648.0, 2147483647.0)));
  }
};

// 2-D paths.
template <class T>
class TTimeToVector : public TTimeToValue<T> {
  OST_CLASS(TTimeToVector, TTimeToValue<T>)
};

// Paths whose keys carry an angle (component 2); with FollowPath the direction of motion is added.
template <class T>
class TTimeToVectorAndAngle : public TTimeToVector<T> {
  OST_CLASS(TTimeToVectorAndAngle, TTimeToVector<T>)
 public:
  bool FollowPath = false;

  void Evaluate(T& target, double time) override {
    TTimeToVector<T>::Evaluate(target, time);
    if (!FollowPath) return;
    const bool forward = this->GetLastKeyTime() > target.GetTime();
    const TDoublePoint d = GetPathDirection(forward, time);
    const double degrees = VectorAngle(static_cast<float>(d.X), static_cast<float>(d.Y), true) * 180 / std::numbers::pi;
    target.SetValue(2, target.GetValue(2) + degrees);
  }

  // The keys of the source and, from a track of this kind, its FollowPath.
  void Assign(const TTimeToValue<T>& source) {
    this->AssignKeys(source);
    if (const auto* path = dynamic_cast<const TTimeToVectorAndAngle*>(&source)) FollowPath = path->FollowPath;
  }

  bool HasAngle() const {
    if (FollowPath) return true;
    for (const T* key : this->keys_)
      if (key->GetValue(2) != 0) return true;
    return false;
  }

  // The direction of travel at time (clamped into the keys): the displacement to a point a little
  // further along, growing the step until the path has visibly moved.
  TDoublePoint GetPathDirection(bool forward, double time) {
    this->EnsurePrepared();
    const auto& ips = this->interpolations_;
    if (this->keys_.empty() || ips.size() < 2) return {};
    const double t0 = std::clamp(time, this->keys_.front()->GetTime(), this->keys_.back()->GetTime());
    const TDoublePoint p0{ips[0].GetValue(-1, t0), ips[1].GetValue(-1, t0)};
    double step = forward ? 0.005 : -0.005;
    TDoublePoint v;
    for (int i = 0; i < 20; ++i) {
      step *= 1.5;
      v = {ips[0].GetValue(-1, t0 + step) - p0.X, ips[1].GetValue(-1, t0 + step) - p0.Y};
      if (DoublePointLengthSqr(v) > 1e-4) break;
    }
    if (!forward) v = {-v.X, -v.Y};
    return v;
  }
};

// Paths of rectangles whose width may be a marker: -1 takes the size of the previous key, -2 that of
// the first key.
template <class T>
class TTimeToVectorAndAngleAndSize : public TTimeToVectorAndAngle<T> {
  OST_CLASS(TTimeToVectorAndAngleAndSize, TTimeToVectorAndAngle<T>)
 public:
  void PrepareInterpolation() override {
    TTimeToVectorAndAngle<T>::PrepareInterpolation();
    auto& ips = this->interpolations_;
    if (ips.size() < 5) return;
    // In key order, so a run of -1 keys all take the size of the last key before the run.
    for (std::size_t k = 1; k < this->keys_.size(); ++k) {
      const double width = this->keys_[k]->GetValue(3);
      const std::size_t source = width == kSizeOfFirstKey ? 0 : width == kSizeOfPreviousKey ? k - 1 : k;
      if (source == k) continue;
      ips[3].Keys[k].Value = ips[3].Keys[source].Value;
      ips[4].Keys[k].Value = ips[4].Keys[source].Value;
    }
  }
};

using TMovementPath = TTimeToVectorAndAngleAndSize<TTimeRect>;

}  // namespace ost
