// A property object that answers a chosen GUID: what the multi-object editors group their objects by.
#pragma once

#include <string_view>

#include "persistence/PropertyImp.h"

namespace ost::test {

class TGUIDProperty : public TCustomProperty {
  OST_CLASS(TGUIDProperty, TCustomProperty)
 public:
  TGUID Guid;
  TGUID GetItemGUID() override { return Guid; }
};

inline Ref<IInterface> ObjectWith(const char* guid) {
  Ref<TGUIDProperty> p = Make<TGUIDProperty>();
  p->Guid = TGUID(std::string_view(guid));
  return p.As<IInterface>();
}

}  // namespace ost::test
