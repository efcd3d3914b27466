// The sound backend as a module of the program: SDL2, libsndfile, libopenmpt, TagLib and FFmpeg's
// libraries are linked only into "ost-sound.so" (this folder's and platform/av's sources), which is
// loaded on the first call of a function of SoundBackend.h, SoundDecoder.h, SoundTagReader.h or
// platform/av/VideoStill.h. A run that plays no sound and shows no video never maps those libraries.
//
// The functions those headers declare are, in the programs, small forwarders (SoundModule.cpp) into
// the module's table of the same functions. Where the module cannot be loaded they answer as a
// backend that cannot start: no system is made (kSoundErrOutputInit), every handle is unknown, no
// file opens as a sound or a video; SoundModuleProblem says why.
//
// Threads: any thread; the module is loaded once and never closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/av/VideoStill.h"
#include "platform/sound/SoundBackend.h"
#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundTagReader.h"

namespace ost {

// The module's file name and the function it exports: answers the module's table.
inline constexpr const char* kSoundModule = "ost-sound.so";
inline constexpr const char* kSoundModuleFactory = "OstSoundModuleFunctions";
// The name of the carried copy among the program's embedded resources, and its type.
inline constexpr const char* kCarriedSoundModuleName = "OST_SOUND_MODULE";
inline constexpr const char* kCarriedSoundModuleType = "SHAREDLIB";

// Every function the module serves, by name.
#define OST_SOUND_MODULE_FUNCTIONS(X)                                                                         \
  X(SoundSystemCreate) X(SoundSystemRelease) X(SoundSystemGetVersion) X(SoundSystemSetOutput)                  \
  X(SoundSystemGetOutput) X(SoundSystemGetNumDrivers) X(SoundSystemGetDriverCaps) X(SoundSystemSetDriver)      \
  X(SoundSystemSetSpeakerMode) X(SoundSystemGetDSPBufferSize) X(SoundSystemSetDSPBufferSize)                   \
  X(SoundSystemSetSoftwareFormat) X(SoundSystemGetSoftwareFormat) X(SoundSystemInit)                           \
  X(SoundSystemGetMasterChannelGroup) X(SoundSystemCreateChannelGroup) X(SoundSystemUpdate)                    \
  X(SoundSystemCreateSound) X(SoundSystemPlaySound) X(SoundSystemGetMixedFrames) X(SetSoundBackendOverrides)   \
  X(SoundRelease) X(SoundGetLength) X(SoundGetFormat) X(SoundGetNumTags) X(SoundGetTag) X(ChannelSetPaused)    \
  X(ChannelGetPaused) X(ChannelIsPlaying) X(ChannelStop) X(ChannelGetPosition) X(ChannelSetPosition)           \
  X(ChannelSetVolume) X(ChannelGetVolume) X(ChannelSetPan) X(ChannelGetPan) X(ChannelSetChannelGroup)          \
  X(ChannelGroupSetVolume) X(ChannelGroupGetVolume) X(ChannelGroupSetPaused) X(ChannelGroupGetPaused)          \
  X(ChannelGroupAddGroup) X(ChannelGroupRelease) X(OpenSoundDecoder) X(SetSoundDecoderLog) X(SoundDecoderLog)  \
  X(OpenSndfileDecoder) X(OpenModuleDecoder) X(OpenAvDecoder) X(ReadSoundFileTags) X(DecodeVideoStill)

// The module's table. Size is the table's size as the module was built, so a module of another build
// (another table) is refused rather than called wrongly.
struct TSoundModuleFunctions {
  std::size_t Size = sizeof(TSoundModuleFunctions);
#define OST_SOUND_MODULE_MEMBER(name) decltype(&::ost::name) name = nullptr;
  OST_SOUND_MODULE_FUNCTIONS(OST_SOUND_MODULE_MEMBER)
#undef OST_SOUND_MODULE_MEMBER
};

using TSoundModuleFactory = const TSoundModuleFunctions* (*)();

// Why the module could not be loaded ("" when it is loaded); loads it when that was not tried yet.
std::string SoundModuleProblem();

// The bytes of the module that the program file carries (they stay where they are for the life of
// the process). Set at start-up, before the first sound.
void SetCarriedSoundModule(const void* data, std::size_t size);

}  // namespace ost
