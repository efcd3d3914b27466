// The texts of the backend's result codes: built into the programs, not the module, since they name
// also the results of a backend whose module is missing.
#include "platform/sound/SoundBackend.h"

namespace ost {

std::string SoundResultText(std::int32_t result) {
  switch (result) {
    case kSoundOk: return "No errors.";
    case kSoundErrInvalidHandle: return "An invalid object handle was used.";
    case kSoundErrInvalidParam: return "An invalid parameter was passed to this function.";
    case kSoundErrInitialized: return "Cannot call this command after the system has been initialized.";
    case kSoundErrUninitialized: return "The system has not been initialized yet.";
    case kSoundErrOutputInit: return "The audio output could not be started.";
    case kSoundErrOutputFormat: return "The audio output does not support this format.";
    case kSoundErrFileNotFound: return "File not found.";
    case kSoundErrFormat: return "Unsupported file or audio format.";
    case kSoundErrFileBad: return "Error loading file.";
    case kSoundErrChannelAlloc: return "Error trying to allocate a channel.";
    case kSoundErrUnsupported: return "This command is not supported by this object.";
    case kSoundErrTagNotFound: return "The specified tag could not be found.";
    case kSoundErrFileWrite: return "The output file could not be written.";
    default: return "Unknown error.";
  }
}

}  // namespace ost
