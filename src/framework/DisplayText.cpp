#include "framework/DisplayText.h"

#include <cxxabi.h>

#include <cstddef>
#include <typeinfo>

namespace ost {

namespace {

// Finds a public IInterface base subobject of the object of class Type at Address by walking the
// class's bases in its run-time type information (the Itanium C++ ABI's, which GCC and Clang use).
// A counted class inherits IInterface once through its counting base and once more through every
// interface it implements, so a plain cross-cast is ambiguous for nearly all of them; any of the
// subobjects will do, because QueryInterface through each answers the same object.
IInterface* FindInterfaceBase(const std::type_info& type, char* address) {
  if (type == typeid(IInterface)) return reinterpret_cast<IInterface*>(address);
  if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
    return FindInterfaceBase(*single->__base_type, address);  // one base, at offset 0
  const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type);
  if (!multiple) return nullptr;
  const abi::__base_class_type_info* bases = multiple->__base_info;
  for (unsigned i = 0; i < multiple->__base_count; ++i) {
    const abi::__base_class_type_info& base = bases[i];
    if (!base.__is_public_p()) continue;
    std::ptrdiff_t offset = base.__offset();
    if (base.__is_virtual_p()) {
      // For a virtual base the offset is the place in the subobject's virtual table that holds it.
      const char* vtable = *reinterpret_cast<const char* const*>(address);
      offset = *reinterpret_cast<const std::ptrdiff_t*>(vtable + offset);
    }
    if (IInterface* found = FindInterfaceBase(*base.__base_type, address + offset)) return found;
  }
  return nullptr;
}

// An IInterface of Obj, whichever of its bases implements it; nullptr when its class has none.
IInterface* InterfaceOfObject(TObject* obj) {
  if (auto* only = dynamic_cast<IInterface*>(obj)) return only;
  return FindInterfaceBase(typeid(*obj), static_cast<char*>(dynamic_cast<void*>(obj)));
}

}  // namespace

std::string GetDisplayText(IInterface* intf) {
  if (!intf) return {};
  if (auto c = QueryAs<ICaption>(intf)) return c->GetCaption();
  if (auto t = QueryAs<IStringText>(intf)) return t->GetTextString();
  if (auto w = QueryAs<IWideTextReadOnly>(intf)) return w->GetText();
  if (auto w = QueryAs<IWideText>(intf)) return w->GetText();
  return {};
}

std::string GetObjectDisplayText(TObject* obj) {
  if (!obj) return {};
  IInterface* intf = InterfaceOfObject(obj);
  if (!intf) return {};
  return GetDisplayText(QueryAs<IInterface>(intf));
}

}  // namespace ost
