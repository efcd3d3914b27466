// Dependency entries between slide-show objects (which the initialization workers honour), and the
// lock that keeps a thread-safe metadata container locked while it is used.
//
// Threads: a dependency's object is set on the main thread while the tree is built and read by the
// workers afterwards. A metadata container lock may be made, held and released on any thread.
#pragma once

#include "framework/InterfaceImp.h"
#include "persistence/PropertyInt.h"
#include "persistence/metadata/MetaDataInt.h"
#include "slideshow/SlideShowObjectInt.h"

namespace ost {

class TDependency : public Implements<TInterfaceImp, IDependency> {
  OST_CLASS(TDependency, TInterfaceImp)
};

// A dependency on one object, held by a plain reference: the object's own lists keep the entries,
// and an object leaving the tree drops them (RemoveDependencyOn).
class TSlideShowObjectDependency
    : public Implements<TDependency, ISlideShowObjectDependency, IHasDependencies, IComparableProperty> {
  OST_CLASS(TSlideShowObjectDependency, TDependency)

 public:
  TSlideShowObjectDependency() = default;
  explicit TSlideShowObjectDependency(TSlideShowObject* obj) : object_(obj) {}

  TSlideShowObject* GetObject() override { return object_; }
  void SetObject(TSlideShowObject* obj) override { object_ = obj; }
  // The object's lists; nil without an object.
  Ref<IInterfaceList> GetDependencies() override;
  Ref<IInterfaceList> GetDependenciesSupporting(const TGUID& iid) override;
  Ref<IInterfaceList> GetReverseDependencies() override;
  // True for a dependency on the same object.
  bool Compare(const Ref<IInterface>& other) override;

 private:
  TSlideShowObject* object_ = nullptr;
};

// Locks its container (when given) at construction and unlocks it at destruction.
class TMetaDataContainerLock : public Implements<TInterfaceImp, IMetaDataContainerLock> {
  OST_CLASS(TMetaDataContainerLock, TInterfaceImp)

 public:
  TMetaDataContainerLock() = default;
  explicit TMetaDataContainerLock(const Ref<IThreadSafeMetaDataContainer>& container);
  ~TMetaDataContainerLock() override;

  Ref<IMetaDataContainer> GetContainer() override { return container_.As<IMetaDataContainer>(); }

 private:
  Ref<IThreadSafeMetaDataContainer> container_;
};

}  // namespace ost
