// Published properties: the run-time description of the properties a class offers to writers that
// walk an object generically (the XML property files). Each property has a name, a kind, the name of
// its type (writers treat some named types in their own way, e.g. colours and dates), the value names of an
// enumeration, and a getter and an optional setter working on the object.
//
// A class lists its published properties in an override of GetPublishedProperties that first takes
// its parent's list; the helpers below describe a data member in one line:
//   list.push_back(PublishedField("Width", tkInteger, "Integer", &TMySettings::Width));
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "persistence/Variant.h"
#include "platform/Object.h"
#include "platform/Persistent.h"

namespace ost {

// The platform's kinds of property types.
enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString
};

// The value of a property: ordinal kinds (integer, character, enumeration, set, 64-bit) as an
// integer, floats as a double, strings as UTF-8 text, objects as the object held (not owned).
using TPropertyValue =
    std::variant<std::monostate, std::int64_t, double, std::string, TObject*, Ref<IInterface>, TVariant>;

struct TPublishedProperty {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  // The type's name: "Integer", "Boolean", "TDateTime", "XMLRGBTColor", "XMLString" ...
  std::string TypeName;
  // Enumerations: the value names by ordinal (Boolean: "False", "True").
  std::vector<std::string> EnumNames;
  std::function<TPropertyValue(TObject&)> Get;
  // Empty for a read-only property.
  std::function<void(TObject&, const TPropertyValue&)> Set;

  bool Writable() const { return static_cast<bool>(Set); }
};

using TPublishedProperties = std::vector<TPublishedProperty>;

// The value names of Boolean.
inline const std::vector<std::string>& BooleanNames() {
  static const std::vector<std::string> names{"False", "True"};
  return names;
}

namespace detail {

template <class M>
TPropertyValue ToPropertyValue(const M& value) {
  if constexpr (std::is_same_v<M, bool>)
    return std::int64_t{value ? 1 : 0};
  else if constexpr (std::is_enum_v<M>)
    return static_cast<std::int64_t>(value);
  else if constexpr (std::is_same_v<M, char>)  // an 8-bit character is its byte, 0 to 255
    return std::int64_t{static_cast<unsigned char>(value)};
  else if constexpr (std::is_integral_v<M>)
    return static_cast<std::int64_t>(value);
  else if constexpr (std::is_floating_point_v<M>)
    return static_cast<double>(value);
  else if constexpr (std::is_pointer_v<M>)
    return static_cast<TObject*>(value);
  else if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, TVariant>)
    return value;
  else
    return Ref<IInterface>(value);
}

template <class M>
M FromPropertyValue(const TPropertyValue& value) {
  if constexpr (std::is_same_v<M, bool>)
    return std::get<std::int64_t>(value) != 0;
  else if constexpr (std::is_enum_v<M>)
    return static_cast<M>(std::get<std::int64_t>(value));
  else if constexpr (std::is_same_v<M, char>)
    return static_cast<char>(FromPropertyValue<unsigned char>(value));
  else if constexpr (std::is_integral_v<M>) {
    const std::int64_t v = std::get<std::int64_t>(value);
    if (v < static_cast<std::int64_t>(std::numeric_limits<M>::min()) ||
        (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<M>::max())))
      throw EConvertError(Format("'%s' ist kein gültiger Integerwert", {std::to_string(v)}));
    return static_cast<M>(v);
  }
  else if constexpr (std::is_floating_point_v<M>)
    return static_cast<M>(std::get<double>(value));
  else
    return std::get<M>(value);
}

}  // namespace detail

// A property read and written straight from the data member Field of class C. Object and interface
// members are published read-only: their object is filled, never replaced.
template <class C, class M>
TPublishedProperty PublishedField(std::string name, TTypeKind kind, std::string typeName, M C::*field,
                                  std::vector<std::string> enumNames = {}) {
  TPublishedProperty p;
  p.Name = std::move(name);
  p.Kind = kind;
  p.TypeName = std::move(typeName);
  p.EnumNames = std::move(enumNames);
  if (p.EnumNames.empty() && std::is_same_v<M, bool>) p.EnumNames = BooleanNames();
  p.Get = [field](TObject& obj) { return detail::ToPropertyValue(static_cast<C&>(obj).*field); };
  if constexpr (std::is_arithmetic_v<M> || std::is_enum_v<M> || std::is_same_v<M, std::string> ||
                std::is_same_v<M, TVariant>) {
    p.Set = [field](TObject& obj, const TPropertyValue& v) {
      static_cast<C&>(obj).*field = detail::FromPropertyValue<M>(v);
    };
  }
  return p;
}

}  // namespace ost
