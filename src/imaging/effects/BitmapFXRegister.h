// Makes the effect classes known at start-up: the creator of effect trees goes to the interface
// factory, and every effect class to the plug-in factory twice, once as a creator of effects under the
// render interface and once as an identified creator under IInterfaceIdent, through which the
// effect-tree reader makes an effect from its stored GUID.
//
//   InitBitmapFXRegisterModule();   // at start-up; the registration runs with the start-up queue
#pragma once

#include <span>

#include "framework/InterfaceImp.h"

namespace ost {

// The effect classes in registration order.
std::span<const TClass> BitmapFXClasses();

// Registers Classes (effect classes, each with a GUID of its own) in order, as the start-up does.
void RegisterBitmapFXClasses(std::span<const TClass> classes, HMODULE module = HInstance());
// The start-up hook: the effect-tree creator for IBitmapFXTree, then every class of BitmapFXClasses.
void RegisterBitmapFX();
// The module's start-up: queues RegisterBitmapFX in the after-initialization queue (it needs the
// factories).
void InitBitmapFXRegisterModule();

}  // namespace ost
