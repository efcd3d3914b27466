// Keys of time-keyed tracks: a time, an edge kind and a fixed number of Double values, with the
// derivatives an evaluation writes. Every change through a setter tells the owning track, which
// rebuilds its interpolation before the next evaluation.
//
// A key is a property object owned by its track. Stored form (after the property header sub-chunk,
// version 0): a sub-chunk with the Double time and the edge byte, a sub-chunk with the values as raw
// little-endian Doubles, and for rectangles a sub-chunk with the fit-mode byte. The older form
// (LoadFromLegacyStream) has no header: Integer time, edge byte, then the values in the class's own
// way.
//
// Threads: keys and tracks hold no lock: a track and its keys are changed and evaluated by one
// thread at a time (a key's setters tell the owning track).
#pragma once

#include <cstdint>
#include <vector>

#include "persistence/PropertyImp.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/Geometry.h"
#include "platform/Interface.h"
#include "platform/Object.h"

namespace ost {

// Implemented by a track: a key of it changed.
class ITimeValueOwner : public IInterface {
  OST_INTERFACE(IInterface, "{BFF0F3FE-7AAF-406B-8D98-DC24E82D5CFD}")
  virtual void KeyChanged() = 0;
};

inline constexpr std::uint8_t etSmooth = 0;
inline constexpr std::uint8_t etHardEdge = 1;  // the curve has a corner at this key

class TTimeValue;

// Answers the key object behind an interface reference.
class IGetTTimeValue : public IInterface {
  OST_INTERFACE(IInterface, "{969555C0-9303-472F-B5C0-C19ED17F2F1C}")
  virtual TTimeValue* GetTTimeValue() = 0;
};

class TTimeValue : public Implements<TObjectProperty, IGetTTimeValue> {
  OST_CLASS(TTimeValue, TObjectProperty)
 public:
  static constexpr TGUID ClassGUID{"{67ADAFF3-7EDB-473D-936D-66BA459FB3C6}"};
  TGUID GetItemGUID() override { return ClassGUID; }
  virtual int GetValueCount() const = 0;
  TTimeValue* GetTTimeValue() override { return this; }

  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  // The older layout: Integer time and edge byte here, the values by the descendants. False when a
  // read fails.
  virtual bool LoadFromLegacyStream(IZirpStream& stream);

  // The track holding the key (not counted); nullptr outside a track.
  ITimeValueOwner* Owner = nullptr;

  double GetTime() const { return time_; }
  std::uint8_t GetEdgeType() const { return edgeType_; }
  double GetValue(int index) const { return values_.at(static_cast<std::size_t>(index)); }
  const std::vector<double>& GetValues() const { return values_; }
  const std::vector<double>& GetFirstDerivatives() const { return first_; }
  const std::vector<double>& GetSecondDerivatives() const { return second_; }

  // Each stores and tells the owner only when the value differs.
  void SetTime(double value);
  void SetValue(int index, double value);
  void SetEdgeType(std::uint8_t value);

  // Copies time, edge kind and values (not the derivatives) without telling the owner.
  virtual void CopyFrom(const TTimeValue& source);
  // CopyFrom, then tells the owner.
  using TObjectProperty::Assign;
  void Assign(const TTimeValue& source);
  // A new key of the same class with the same content; the caller owns it (Free).
  TTimeValue* CloneKey() const;
  // The same as a counted property object.
  Ref<IProperty> Clone() override;

  // Tells the owner that the key changed; the key's change notifier is not told.
  void Changed() override;

  // Written by the track's evaluation directly, without telling the owner.
  void SetEvaluated(double time, int index, double value, double first, double second);

 protected:
  // Stores a value read from a stream, without telling the owner (the track marks itself dirty).
  void SetEvaluatedValue(int index, double value) { values_.at(static_cast<std::size_t>(index)) = value; }

  explicit TTimeValue(int valueCount)
      : values_(static_cast<std::size_t>(valueCount)),
        first_(static_cast<std::size_t>(valueCount)),
        second_(static_cast<std::size_t>(valueCount)) {}

 private:
  std::vector<double> values_, first_, second_;
  double time_ = 0;
  std::uint8_t edgeType_ = etSmooth;
};

// One integer-valued number (alpha 0..255, volume 0..255).
class TTimeInteger : public TTimeValue {
  OST_CLASS(TTimeInteger, TTimeValue)
 public:
  static constexpr TGUID ClassGUID{"{A5238AAA-90C5-4983-BD68-5E5F11C05ACC}"};
  static constexpr int ValueCount = 1;
  TTimeInteger() : TTimeValue(ValueCount) {}
  TGUID GetItemGUID() override { return ClassGUID; }
  int GetValueCount() const override { return ValueCount; }
  // Then an Integer value.
  bool LoadFromLegacyStream(IZirpStream& stream) override;
};

class TTimeVector2Df : public TTimeValue {
  OST_CLASS(TTimeVector2Df, TTimeValue)
 public:
  static constexpr TGUID ClassGUID{"{6DC7E269-B9BE-44E7-9BBC-A04692AD49C5}"};
  static constexpr int ValueCount = 2;
  TTimeVector2Df() : TTimeValue(ValueCount) {}
  TGUID GetItemGUID() override { return ClassGUID; }
  int GetValueCount() const override { return ValueCount; }
  // Then X and Y as Integers in millionths.
  bool LoadFromLegacyStream(IZirpStream& stream) override;

  double GetX() const { return GetValue(0); }
  double GetY() const { return GetValue(1); }
  void SetX(double v) { SetValue(0, v); }
  void SetY(double v) { SetValue(1, v); }
  double GetDX() const { return GetFirstDerivatives()[0]; }
  double GetDY() const { return GetFirstDerivatives()[1]; }
  double GetDDX() const { return GetSecondDerivatives()[0]; }
  double GetDDY() const { return GetSecondDerivatives()[1]; }

 protected:
  explicit TTimeVector2Df(int valueCount) : TTimeValue(valueCount) {}
};

inline constexpr std::uint8_t fmFitInside = 1;  // the largest rectangle of the picture's proportions inside
inline constexpr std::uint8_t fmCover = 2;      // the smallest one covering it

// Width and height of these values are markers, resolved by the size-carrying track.
inline constexpr double kSizeOfPreviousKey = -1;
inline constexpr double kSizeOfFirstKey = -2;

// A rectangle on a path: centre, angle in degrees and size, relative to the whole picture or page.
class TTimeRect : public TTimeVector2Df {
  OST_CLASS(TTimeRect, TTimeVector2Df)
 public:
  static constexpr TGUID ClassGUID{"{C0F5E8C0-3AAA-4F8D-B8EE-0F2AE12758EC}"};
  static constexpr int ValueCount = 5;
  TTimeRect() : TTimeVector2Df(ValueCount) {}
  TGUID GetItemGUID() override { return ClassGUID; }
  int GetValueCount() const override { return ValueCount; }
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  // Then a sub-chunk: Integer width and height (millionths; a negative number is a size marker as
  // it stands), the fit-mode byte and, when the sub-chunk holds more, a Single angle.
  bool LoadFromLegacyStream(IZirpStream& stream) override;

  std::uint8_t FitMode = fmFitInside;

  double GetAngle() const { return GetValue(2); }
  double GetWidth() const { return GetValue(3); }
  double GetHeight() const { return GetValue(4); }
  void SetAngle(double v) { SetValue(2, v); }
  void SetWidth(double v) { SetValue(3, v); }
  void SetHeight(double v) { SetValue(4, v); }

  double GetLeft() const { return GetX() - GetWidth() / 2; }
  double GetTop() const { return GetY() - GetHeight() / 2; }
  double GetRight() const { return GetLeft() + GetWidth(); }
  double GetBottom() const { return GetTop() + GetHeight(); }
  // (Left, Top, Right, Bottom); a point rectangle at (Left, Top) when the width is negative.
  TDoubleRect GetBoundsRect() const;
  TDoubleRect GetScaledBoundsRect(double scaleX, double scaleY) const;

  // Move one edge to v while the opposite edge stays. A key whose size on that axis is a marker
  // keeps its size: it only moves by the edge's displacement.
  void SetLeft(double v);
  void SetTop(double v);
  void SetRight(double v);
  void SetBottom(double v);

  // Also copies FitMode when the source is a TTimeRect.
  void CopyFrom(const TTimeValue& source) override;
};

}  // namespace ost
