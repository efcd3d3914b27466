#include "framework/InterfaceImp.h"

#include "platform/SysUtils.h"

namespace ost {

void TInterfaceImp::BeforeDestruction() { CheckNotReferenced(ClassName()); }

void TSwitchableReference::AfterConstruction() {
  // An owned object keeps the construction unit as its owner's unit.
  SetStartsOwnerManaged(!requested_.value_or(DefaultRefCounted()));
  TInterfaceImp::AfterConstruction();
}

Ref<IInterface> TSwitchableReference::EnableRefCounting() {
  Ref<IInterface> self = QueryAs<IInterface>(this);
  DropOwnerUnit();  // `self` now keeps the object
  return self;
}

TObject* TSwitchableReference::DisableRefCounting() {
  TakeOwnerUnit();
  return this;
}

Ref<IInterface> TCreatorImplement::CreateInstance() {
  TObject* obj = createdClass_ ? createdClass_->Create() : nullptr;
  if (!obj) return nullptr;
  if (IInterface* intf = obj->ObjectInterface()) return QueryAs<IInterface>(intf);
  obj->Free();
  return nullptr;
}

HRESULT TControlledImplementedInterfaceImp::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (!obj) return E_NOINTERFACE;
  *obj = nullptr;
  // A chain that leads back into this object (an implementor or controller that hands its
  // IControlledImplementation / IControlledInterface to us) ends here instead of recursing forever.
  thread_local const TControlledImplementedInterfaceImp* active = nullptr;
  if (active == this) return E_NOINTERFACE;
  const auto* outer = active;
  active = this;
  struct Restore {
    const TControlledImplementedInterfaceImp* prev;
    ~Restore() { active = prev; }
  } restore{outer};
  if (implementor_) {
    if (implementor_->QueryInterface(iid, obj) != E_NOINTERFACE) return S_OK;
    Ref<IControlledImplementation> ci;
    if (implementor_->QueryInterface(IControlledImplementation::IID, ci.put()) == S_OK && ci)
      return ci->QueryInterface(iid, obj);
  }
  if (controller_) {
    Ref<IControlledInterface> cc;
    if (controller_->QueryInterface(IControlledInterface::IID, cc.put()) == S_OK && cc)
      return cc->QueryInterface(iid, obj);
  }
  return E_NOINTERFACE;
}

}  // namespace ost
