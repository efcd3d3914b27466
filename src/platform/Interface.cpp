#include "platform/Interface.h"

#include "platform/FailureReport.h"
#include "platform/SysUtils.h"

namespace ost {

void RaiseStillReferenced(std::int32_t count, const std::string& className, std::string_view separator) {
  std::string msg = "Interface wird noch referenziert! ";
  msg += std::to_string(count);
  msg += separator;
  msg += className;
  throw Exception(std::move(msg));
}

// ---- TRefCounted

bool TRefCounted::TakeOwnerUnit() noexcept {
  if (ownerManaged_.exchange(true, std::memory_order_acq_rel)) return false;
  count_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool TRefCounted::DropOwnerUnit() noexcept {
  if (!ownerManaged_.exchange(false, std::memory_order_acq_rel)) return false;
  count_.fetch_sub(1, std::memory_order_acq_rel);
  return true;
}

void TRefCounted::ReleaseOwnerUnit(TObject* self) noexcept {
  if (!ownerManaged_.exchange(false, std::memory_order_acq_rel)) {
    // A counted object held by a plain pointer and no reference (fresh from New<>) is its holder's.
    if (RefCount() == 0) Destroy(self);
    return;
  }
  // The owner's unit goes like a reference: the object is freed now when it was the last one.
  if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy(self);
}

void TRefCounted::EndConstruction() noexcept {
  if (!OwnerManaged()) count_.fetch_sub(1, std::memory_order_acq_rel);
}

void TRefCounted::CheckNotReferenced(const std::string& className, std::string_view separator) const {
  const std::int32_t count = RefCount();
  if (count != (OwnerManaged() ? 1 : 0)) RaiseStillReferenced(count, className, separator);
}

void TRefCounted::Destroy(TObject* self) noexcept {
  try {
    self->BeforeDestruction();
  } catch (...) {
    // The object refused to go (still referenced): it stays, and the log says why; nothing may
    // leave a noexcept release.
    ReportCaughtFailure("Ein Objekt konnte nicht freigegeben werden");
    return;
  }
  delete self;
}

// ---- owners

void TakeOwnedObject(TObject* obj) noexcept {
  if (TRefCounted* counted = obj ? obj->GetRefCounter() : nullptr) counted->TakeOwnerUnit();
}

void ReleaseOwnedObject(TObject* obj) noexcept {
  if (!obj) return;
  if (TRefCounted* counted = obj->GetRefCounter()) {
    counted->ReleaseOwnerUnit(obj);
    return;
  }
  try {
    obj->Free();
  } catch (...) {
    // A plain object whose BeforeDestruction refuses stays as it is; nothing may leave a destructor.
    ReportCaughtFailure("Ein Objekt konnte nicht freigegeben werden");
  }
}

// ---- TInterfacedObject

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (!obj) return E_NOINTERFACE;
  if (iid == IInterface::IID) {
    IInterface* self = this;
    self->_AddRef();
    *obj = self;
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

}  // namespace ost
