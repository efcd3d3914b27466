/*
 * Builds variants through factories that set the type code and the one field that code uses, sizes
 * arrays from their bounds, and compares variants by type and then by that field.
 */
#include "persistence/Variant.h"

#include <limits>

#include "platform/SysUtils.h"

namespace ost {

TVariant TVariant::Null() {
  TVariant v;
  v.vtype_ = varNull;
  return v;
}

TVariant TVariant::Ordinal(TVarType type, std::int64_t value) {
  TVariant v;
  v.vtype_ = type;
  v.ordinal_ = value;
  return v;
}

// True is stored as -1, the platform's boolean; AsBoolean reads any non-zero value as true.
TVariant TVariant::Boolean(bool value) { return Ordinal(varBoolean, value ? -1 : 0); }

TVariant TVariant::Float(TVarType type, double value) {
  TVariant v;
  v.vtype_ = type;
  v.float_ = value;
  return v;
}

TVariant TVariant::Currency(std::int64_t scaled) { return Ordinal(varCurrency, scaled); }

TVariant TVariant::Text(TVarType type, std::string text) {
  TVariant v;
  v.vtype_ = type;
  v.text_ = std::move(text);
  return v;
}

TVariant TVariant::Interface(TVarType type, Ref<IInterface> value) {
  TVariant v;
  v.vtype_ = type;
  v.interface_ = std::move(value);
  return v;
}

std::size_t TVariant::ElementCount(const std::vector<TVarArrayBound>& bounds) {
  if (bounds.empty()) return 0;
  std::size_t count = 1;
  for (const TVarArrayBound& b : bounds) {
    // Computed in 64 bits so High - Low + 1 cannot overflow: Low -2147483648 with High 2147483647
    // gives 4294967296.
    const std::int64_t length = std::int64_t{b.High} - b.Low + 1;
    if (length < 0) return 0;
    // A zero length makes the product 0 and passes the later overflow tests, so an empty dimension
    // and an overflow both end in 0.
    if (length != 0 && count > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(length)) return 0;
    count *= static_cast<std::size_t>(length);
  }
  return count;
}

bool TVariant::BoundsFit(const std::vector<TVarArrayBound>& bounds) {
  if (bounds.empty() || bounds.size() > kMaxDimensions) return false;
  bool anyEmpty = false;
  for (const TVarArrayBound& b : bounds) {
    const std::int64_t length = std::int64_t{b.High} - b.Low + 1;
    if (length < 0) return false;
    anyEmpty = anyEmpty || length == 0;
  }
  // Because ElementCount gives 0 both for an empty dimension and for overflow, anyEmpty tells a
  // legal empty array from an overflowing one.
  return anyEmpty || ElementCount(bounds) != 0;
}

TVariant TVariant::Array(TVarType elementType, std::vector<TVarArrayBound> bounds) {
  if (!BoundsFit(bounds)) throw EArgumentOutOfRangeException();
  const std::size_t count = ElementCount(bounds);
  TVariant v;
  // Flags in elementType beyond the mask are dropped; each element gets the bare base type with
  // default fields.
  v.vtype_ = static_cast<TVarType>(varArray | (elementType & varTypeMask));
  v.bounds_ = std::move(bounds);
  TVariant element;
  element.vtype_ = elementType & varTypeMask;
  v.elements_.assign(count, element);
  return v;
}

bool operator==(const TVariant& a, const TVariant& b) {
  if (a.vtype_ != b.vtype_) return false;
  // Arrays compare their bounds and then their elements, recursively through this operator.
  if (a.IsArray()) return a.bounds_ == b.bounds_ && a.elements_ == b.elements_;
  switch (a.BaseType()) {
    case varEmpty:
    case varNull:
      return true;
    case varSingle:
    case varDouble:
    case varDate:
      return a.float_ == b.float_;
    case varOleStr:
    case varStrArg:
    case varString:
      return a.text_ == b.text_;
    case varDispatch:
    case varUnknown:
      // Both sides are queried for IInterface, so one object reached through different interfaces
      // compares equal.
      return QueryAs<IInterface>(a.interface_.get()).get() == QueryAs<IInterface>(b.interface_.get()).get();
    default:
      return a.ordinal_ == b.ordinal_;
  }
}

}  // namespace ost
