// Owner back-links and the object behind an interface.
//
// Threads: no lock in the owner link: GetOwner and SetOwner are called on the thread that uses the
// object (the main thread for list and tree items).
#pragma once

#include "platform/Interface.h"

namespace ost {

class IHasOwner : public IInterface {
  OST_INTERFACE(IInterface, "{318EC4C7-FBFF-46BF-A533-7609DD9A0893}")
  virtual Ref<IInterface> GetOwner() = 0;
  virtual void SetOwner(const Ref<IInterface>& owner) = 0;
};

class ISelf : public IInterface {
  OST_INTERFACE(IInterface, "{6A675CAD-3648-4D0E-B412-0FFD04F2B23A}")
  // The object that implements the interface.
  virtual TObject* GetSelf() = 0;
};

}  // namespace ost
