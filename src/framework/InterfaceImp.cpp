#include "framework/InterfaceImp.h"

#include "platform/SysUtils.h"

namespace ost {

void RaiseStillReferenced(std::int32_t count, const std::string& className, std::string_view separator) {
  std::string msg = "Interface wird noch referenziert! ";
  msg += std::to_string(count);
  msg += separator;
  msg += className;
  throw Exception(std::move(msg));
}

void TInterfaceImp::BeforeDestruction() {
  if (RefCount() != 0) RaiseStillReferenced(RefCount(), ClassName());
}

void TSwitchableReference::AfterConstruction() {
  refCounted_ = requested_.value_or(DefaultRefCounted());
  // An owned object keeps the construction unit as its owner's unit.
  if (refCounted_) TInterfaceImp::AfterConstruction();
}

void TSwitchableReference::BeforeDestruction() {
  const std::int32_t allowed = refCounted_ ? 0 : 1;
  if (RefCount() != allowed) RaiseStillReferenced(RefCount(), ClassName());
}

Ref<IInterface> TSwitchableReference::EnableRefCounting() {
  Ref<IInterface> self = QueryAs<IInterface>(this);
  if (!refCounted_) {
    refCounted_ = true;
    --refCount_;  // the owner's unit goes; `self` now keeps the object
  }
  return self;
}

TObject* TSwitchableReference::DisableRefCounting() {
  if (refCounted_) {
    refCounted_ = false;
    ++refCount_;
  }
  return this;
}

Ref<IInterface> TCreatorImplement::CreateInstance() {
  TObject* obj = createdClass_ ? createdClass_->Create() : nullptr;
  if (!obj) return nullptr;
  if (auto* counted = dynamic_cast<TInterfacedObject*>(obj)) return QueryAs<IInterface>(counted);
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
