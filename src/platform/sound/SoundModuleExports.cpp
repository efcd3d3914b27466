// The one function the sound module exports (built into the module only): its table of the backend's
// functions, which the programs' forwarders call (SoundModule.h).
#include "platform/sound/SoundModule.h"

namespace {

const ost::TSoundModuleFunctions kFunctions = [] {
  ost::TSoundModuleFunctions functions;
#define OST_SOUND_MODULE_ENTRY(name) functions.name = &ost::name;
  OST_SOUND_MODULE_FUNCTIONS(OST_SOUND_MODULE_ENTRY)
#undef OST_SOUND_MODULE_ENTRY
  return functions;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) const ost::TSoundModuleFunctions* OstSoundModuleFunctions() {
  return &kFunctions;
}
