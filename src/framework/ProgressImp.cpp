/*
 * Makes the counted progress component that the interface factory's creator hands out.
 */
#include "framework/ProgressImp.h"

namespace ost {

Ref<IInterface> TIProgressCreator::CreateInstance() {
  return Ref<IInterface>(static_cast<IProgress*>(New<TProgressImp>()));
}

}  // namespace ost
