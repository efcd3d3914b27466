// Helpers over owner chains (IHasOwner) and the objects behind interfaces (ISelf).
#pragma once

#include "framework/HasOwnerInt.h"
#include "framework/InterfaceImp.h"
#include "framework/ObjectListEvent.h"

namespace ost {

// The interface I of an object, as the object's class offers it; nullptr when it has none.
template <class I>
Ref<I> ObjectAs(TObject* obj) {
  if (!obj) return nullptr;
  if (auto* p = dynamic_cast<I*>(obj)) return Ref<I>(p);
  // Classes that reach I only through an interface it extends, or through several paths.
  return QueryAs<I>(obj->ObjectInterface());
}

// Intf is assigned, supports ISelf, and its object inherits from AClass.
bool IsObjectOfClass(const Ref<IInterface>& intf, TClass cls);
bool TryGetObjectOfClass(const Ref<IInterface>& intf, TClass cls, TObject*& obj);
// The ISelf object; nullptr for nil or when ISelf is missing.
TObject* GetObjectOfInterface(const Ref<IInterface>& intf);
// IHasOwner.SetOwner when Intf supports it; True if it did.
bool TrySetOwner(const Ref<IInterface>& intf, const Ref<IInterface>& owner);
Ref<IInterface> GetObjectOwner(TObject* obj);
Ref<IInterface> GetInterfaceOwner(const Ref<IInterface>& intf);
// Climbs from Intf's owner upward until an owner whose ISelf object inherits from AClass.
TObject* FindOwnerObjectOfClass(const Ref<IInterface>& intf, TClass cls);
// Climbs the owners of Item until one supports Iid; False when the chain ends.
bool FindOwnerSupporting(const Ref<IHasOwner>& item, const TGUID& iid, Ref<IInterface>& found);
Ref<IInterface> GetOwnerSupporting(const Ref<IHasOwner>& item, const TGUID& iid);

template <class I>
bool FindOwnerSupporting(const Ref<IHasOwner>& item, Ref<I>& found) {
  Ref<IInterface> owner;
  found = FindOwnerSupporting(item, I::IID, owner) ? owner.template As<I>() : nullptr;
  return static_cast<bool>(found);
}

// A counted holder of one owner reference.
class THasOwnerImplement : public Implements<TInterfaceImp, IHasOwner> {
  OST_CLASS(THasOwnerImplement, TInterfaceImp)

 public:
  Ref<IInterface> GetOwner() override { return owner_; }
  void SetOwner(const Ref<IInterface>& owner) override { owner_ = owner; }

 private:
  Ref<IInterface> owner_;
};

}  // namespace ost
