/*
 * Out-of-line members of the wrapper: the constructor builds the aggregate over controller and
 * implementor, interface queries fall through to that aggregate, and Controller looks up the
 * controller's ISlideShowObject anew on each call.
 */
#include "slideshow/SlideShowObjectPropertyWrapper.h"

#include "platform/SysUtils.h"

namespace ost {

TSlideShowObjectPropertyWrapper::TSlideShowObjectPropertyWrapper(IInterface* controller, IInterface* implementor)
    : controller_(controller),
      implementor_(implementor),
      aggregated_(std::make_unique<TControlledImplementedInterfaceImp>(controller, implementor)) {}

TSlideShowObjectPropertyWrapper::~TSlideShowObjectPropertyWrapper() = default;

HRESULT TSlideShowObjectPropertyWrapper::QueryInterface(const TGUID& iid, void** obj) noexcept {
  // Only S_OK counts as found; any other result from the wrapper's own lookup passes on to the
  // aggregate, whose result is returned unchanged.
  if (Implements::QueryInterface(iid, obj) == S_OK) return S_OK;
  return aggregated_->QueryInterface(iid, obj);
}

Ref<ISlideShowObject> TSlideShowObjectPropertyWrapper::Controller() {
  Ref<ISlideShowObject> found = QueryAs<ISlideShowObject>(controller_);
  if (!found) throw EIntfCastError();
  return found;
}

}  // namespace ost
