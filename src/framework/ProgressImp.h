// The progress component as a counted service of the interface factory: freed by its last reference.
#pragma once

#include "framework/InterfaceFactoryInt.h"
#include "framework/ProgressUnit.h"

namespace ost {

class TProgressImp : public TProgress {
  OST_CLASS(TProgressImp, TProgress)

 public:
  bool DefaultRefCounted() const override { return true; }
};

// A new TProgressImp without owner, as IProgress.
class TIProgressCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TIProgressCreator, TInterfaceImp)

 public:
  Ref<IInterface> CreateInstance() override;
};

}  // namespace ost
