// The error counter as a counted service of the interface factory: freed by its last reference.
#pragma once

#include "framework/ErrorCounter.h"
#include "framework/InterfaceFactoryInt.h"

namespace ost {

class TErrorCounterImp : public TErrorCounter {
  OST_CLASS(TErrorCounterImp, TErrorCounter)

 public:
  bool DefaultRefCounted() const override { return true; }
};

// A new TErrorCounterImp as IErrorCounter.
class TIErrorCounterCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TIErrorCounterCreator, TInterfaceImp)

 public:
  Ref<IInterface> CreateInstance() override;
};

}  // namespace ost
