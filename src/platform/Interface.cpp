#include "platform/Interface.h"

namespace ost {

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
