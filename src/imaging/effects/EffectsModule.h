// The picture effects' start-up module: the effect-tree creator (IBitmapFXTree) and every effect
// class of the layer (imaging/effects/BitmapFXRegister.h), registered by the after-initialization
// queue.
//
// Started only through StartModule (framework/StartupModules.h).
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "imaging/ImagingModule.h"
#include "imaging/effects/BitmapFXInt.h"

namespace ost {

void StartEffectsModule();

inline constexpr TServiceId kEffectsQueued[] = {ServiceOf<IBitmapFXTree>()};
inline constexpr const TStartupModule* kEffectsNeeds[] = {&kImagingModule};
inline constexpr TStartupModule kEffectsModule{.Name = "Effects",
                                               .Needs = kEffectsNeeds,
                                               .Start = &StartEffectsModule,
                                               .StartName = "StartEffectsModule",
                                               .Queued = kEffectsQueued};

}  // namespace ost
