/*
 * Resolves interfaces to the objects behind them through ISelf and walks IHasOwner owner chains
 * upward. Each step asks the current owner for its own owner, until one matches or a link lacks
 * IHasOwner or an owner.
 */
#include "framework/OwnerTools.h"

namespace ost {

TObject* GetObjectOfInterface(const Ref<IInterface>& intf) {
  const Ref<ISelf> self = intf.As<ISelf>();
  return self ? self->GetSelf() : nullptr;
}

bool TryGetObjectOfClass(const Ref<IInterface>& intf, TClass cls, TObject*& obj) {
  obj = GetObjectOfInterface(intf);
  if (obj && obj->InheritsFrom(cls)) return true;
  // A non-matching object is not handed back; obj is nullptr whenever the result is false.
  obj = nullptr;
  return false;
}

bool IsObjectOfClass(const Ref<IInterface>& intf, TClass cls) {
  TObject* obj;
  return TryGetObjectOfClass(intf, cls, obj);
}

bool TrySetOwner(const Ref<IInterface>& intf, const Ref<IInterface>& owner) {
  const Ref<IHasOwner> item = intf.As<IHasOwner>();
  if (!item) return false;
  item->SetOwner(owner);
  return true;
}

Ref<IInterface> GetObjectOwner(TObject* obj) {
  const Ref<IHasOwner> item = ObjectAs<IHasOwner>(obj);
  return item ? item->GetOwner() : nullptr;
}

Ref<IInterface> GetInterfaceOwner(const Ref<IInterface>& intf) {
  const Ref<IHasOwner> item = intf.As<IHasOwner>();
  return item ? item->GetOwner() : nullptr;
}

TObject* FindOwnerObjectOfClass(const Ref<IInterface>& intf, TClass cls) {
  // The search starts at the owner, so intf's own object is never tested.
  Ref<IInterface> owner = GetInterfaceOwner(intf);
  while (owner) {
    TObject* obj;
    if (TryGetObjectOfClass(owner, cls, obj)) return obj;
    owner = GetInterfaceOwner(owner);
  }
  return nullptr;
}

bool FindOwnerSupporting(const Ref<IHasOwner>& item, const TGUID& iid, Ref<IInterface>& found) {
  // Cleared first so found is nullptr on every false return.
  found = nullptr;
  Ref<IInterface> owner = item ? item->GetOwner() : nullptr;
  while (owner) {
    void* out = nullptr;
    if (owner->QueryInterface(iid, &out) == S_OK && out) {
      // Give the answered reference back and keep the owner's identity, which holds the object.
      static_cast<IInterface*>(out)->_Release();
      found = owner;
      return true;
    }
    const Ref<IHasOwner> next = owner.As<IHasOwner>();
    // An owner without the owner interface ends the chain.
    if (!next) return false;
    owner = next->GetOwner();
  }
  return false;
}

Ref<IInterface> GetOwnerSupporting(const Ref<IHasOwner>& item, const TGUID& iid) {
  Ref<IInterface> owner;
  FindOwnerSupporting(item, iid, owner);
  return owner;
}

}  // namespace ost
