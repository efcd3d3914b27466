// The platform's variant: a value that carries its own type code, as settings objects publish it.
// Scalars, texts, interfaces and arrays of any of them (with one low and high bound per dimension)
// are held by value; copying a variant copies its array. The type codes are the platform's, so a
// stored code means the same everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"

namespace ost {

using TVarType = std::uint16_t;

inline constexpr TVarType varEmpty = 0;
inline constexpr TVarType varNull = 1;
inline constexpr TVarType varSmallint = 2;
inline constexpr TVarType varInteger = 3;
inline constexpr TVarType varSingle = 4;
inline constexpr TVarType varDouble = 5;
inline constexpr TVarType varCurrency = 6;
inline constexpr TVarType varDate = 7;
inline constexpr TVarType varOleStr = 8;
inline constexpr TVarType varDispatch = 9;
inline constexpr TVarType varError = 10;
inline constexpr TVarType varBoolean = 11;
inline constexpr TVarType varVariant = 12;
inline constexpr TVarType varUnknown = 13;
inline constexpr TVarType varShortInt = 16;
inline constexpr TVarType varByte = 17;
inline constexpr TVarType varWord = 18;
inline constexpr TVarType varLongWord = 19;
inline constexpr TVarType varInt64 = 20;
inline constexpr TVarType varStrArg = 72;
inline constexpr TVarType varString = 256;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

// The bounds of one array dimension; an empty dimension has High = Low - 1.
struct TVarArrayBound {
  std::int32_t Low = 0;
  std::int32_t High = -1;
  friend bool operator==(const TVarArrayBound&, const TVarArrayBound&) = default;
};

class TVariant {
 public:
  // The platform's limit of array dimensions.
  static constexpr int kMaxDimensions = 64;

  TVariant() = default;

  static TVariant Null();
  // Ordinal types (small integer, integer, error, byte and the other integer codes): the value.
  static TVariant Ordinal(TVarType type, std::int64_t value);
  static TVariant Boolean(bool value);
  // Single, double and date.
  static TVariant Float(TVarType type, double value);
  // Currency in ten-thousandths, as the platform stores it.
  static TVariant Currency(std::int64_t scaled);
  // Wide string, string argument and byte string.
  static TVariant Text(TVarType type, std::string text);
  // Dispatch and unknown interfaces.
  static TVariant Interface(TVarType type, Ref<IInterface> value);
  // An array of ElementType with the given dimensions, every element empty of that type. The
  // element count is the product of the dimension lengths; raises EArgumentOutOfRangeException when
  // a dimension is negative, there are more than kMaxDimensions or the count overflows.
  static TVariant Array(TVarType elementType, std::vector<TVarArrayBound> bounds);
  // The product of the dimension lengths; 0 when one is negative or the product overflows.
  static std::size_t ElementCount(const std::vector<TVarArrayBound>& bounds);
  // Whether an array of these dimensions can be made: 1 to kMaxDimensions, none negative, and an
  // element count that does not overflow.
  static bool BoundsFit(const std::vector<TVarArrayBound>& bounds);

  TVarType VType() const { return vtype_; }
  // The type without the array and by-reference flags.
  TVarType BaseType() const { return vtype_ & varTypeMask; }
  bool IsArray() const { return (vtype_ & varArray) != 0; }

  std::int64_t AsOrdinal() const { return ordinal_; }
  bool AsBoolean() const { return ordinal_ != 0; }
  double AsFloat() const { return float_; }
  std::int64_t AsCurrency() const { return ordinal_; }
  const std::string& AsText() const { return text_; }
  const Ref<IInterface>& AsInterface() const { return interface_; }

  const std::vector<TVarArrayBound>& Bounds() const { return bounds_; }
  // The elements in memory order (first dimension fastest).
  std::vector<TVariant>& Elements() { return elements_; }
  const std::vector<TVariant>& Elements() const { return elements_; }

  // Same type and value (interfaces by identity, arrays element by element).
  friend bool operator==(const TVariant& a, const TVariant& b);

 private:
  TVarType vtype_ = varEmpty;
  std::int64_t ordinal_ = 0;
  double float_ = 0;
  std::string text_;
  Ref<IInterface> interface_;
  std::vector<TVarArrayBound> bounds_;
  std::vector<TVariant> elements_;
};

}  // namespace ost
