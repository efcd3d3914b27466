/*
 * Forwards a dependency's list queries to its object, compares dependencies by object identity,
 * and ties a container's Lock and Unlock to a lock object's lifetime.
 */
#include "slideshow/DependencyImp.h"

#include "slideshow/SlideShowObjectImp.h"

namespace ost {

Ref<IInterfaceList> TSlideShowObjectDependency::GetDependencies() {
  return object_ ? object_->GetDependencies() : nullptr;
}

Ref<IInterfaceList> TSlideShowObjectDependency::GetDependenciesSupporting(const TGUID& iid) {
  return object_ ? object_->GetDependenciesSupporting(iid) : nullptr;
}

Ref<IInterfaceList> TSlideShowObjectDependency::GetReverseDependencies() {
  return object_ ? object_->GetReverseDependencies() : nullptr;
}

bool TSlideShowObjectDependency::Compare(const Ref<IInterface>& other) {
  Ref<ISlideShowObjectDependency> dependency = other.As<ISlideShowObjectDependency>();
  // Distinct entries on the same object match; anything that is not a dependency never matches.
  return dependency && dependency->GetObject() == object_;
}

TMetaDataContainerLock::TMetaDataContainerLock(const Ref<IThreadSafeMetaDataContainer>& container)
    : container_(container) {
  // A null container is allowed; the lock then does nothing at either end.
  if (container_) container_->Lock();
}

TMetaDataContainerLock::~TMetaDataContainerLock() {
  if (container_) container_->Unlock();
}

}  // namespace ost
