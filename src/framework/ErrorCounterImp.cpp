/*
 * Factory creator handing out each new counted error counter as IErrorCounter.
 */
#include "framework/ErrorCounterImp.h"

namespace ost {

Ref<IInterface> TIErrorCounterCreator::CreateInstance() {
  return Ref<IInterface>(static_cast<IErrorCounter*>(New<TErrorCounterImp>()));
}

}  // namespace ost
