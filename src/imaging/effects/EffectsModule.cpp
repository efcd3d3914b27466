/*
 * Starting the effects module registers every effect class through InitBitmapFXRegisterModule.
 */
#include "imaging/effects/EffectsModule.h"

#include "imaging/effects/BitmapFXRegister.h"

namespace ost {

void StartEffectsModule() { InitBitmapFXRegisterModule(); }

}  // namespace ost
