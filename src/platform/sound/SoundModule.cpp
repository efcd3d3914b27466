// The forwarders of the sound backend's functions into its module (SoundModule.h).
#include "platform/sound/SoundModule.h"

#include <unistd.h>

#include <new>
#include <utility>

#include "platform/ProgramModule.h"

namespace ost {

namespace {

// The state left by the single load attempt. After LoadSoundModule, exactly one of these holds:
// Functions is set, or Problem is non-empty. Library keeps the opened library for the life of the
// process.
struct TSoundModule {
  TDynamicLibrary Library;
  const TSoundModuleFunctions* Functions = nullptr;
  std::string Problem;
};

// This is a function-local static, so it exists before any start-up code calls
// SetCarriedSoundModule, whatever the order of static initialisation. It is read only by the
// single load, so a value set after the first forwarder call is never used.
TCarriedModule& CarriedModule() {
  static TCarriedModule carried;
  return carried;
}

// Fills Module on the one load. It asks LoadProgramModule for the factory, calls it, and keeps the
// table only when its Size equals this build's sizeof. A table with other members is therefore
// never indexed.
void LoadSoundModule(TSoundModule& module) {
  std::string reason;
  const auto factory = reinterpret_cast<TSoundModuleFactory>(
      LoadProgramModule(module.Library, kSoundModule, kSoundModuleFactory, CarriedModule(), "des Audio-Backends", reason));
  // If the factory symbol was not found, functions stays null and the code below keeps the reason
  // the loader wrote.
  const TSoundModuleFunctions* functions = factory ? factory() : nullptr;
  if (functions && functions->Size == sizeof(TSoundModuleFunctions)) {
    module.Functions = functions;
    return;
  }
  // A found factory means the loader succeeded, so its reason says nothing. The failure is a null
  // table or one of another size, and the other-build text replaces the reason.
  if (factory) reason = "(aus einem anderen Build des Programms)";
  // The message always starts with the fixed prefix and the module's file name. So Problem is
  // non-empty exactly when Functions stays null.
  module.Problem = std::string("Das Audio-Backend ist nicht installiert: ") + kSoundModule + " " + reason;
}

// Loaded on the first call and kept until the process ends: sounds and the device's mixing thread
// may run into the process's end, so the module is never closed (its holder is never destroyed).
const TSoundModule& SoundModule() {
  // The holder is built with placement new in raw static storage, not as a static object, so no
  // destructor is registered for process exit. The lambda runs once under the language's
  // thread-safe static initialisation. Threads that call at the same time during the first load
  // wait for that one load.
  alignas(TSoundModule) static unsigned char storage[sizeof(TSoundModule)];
  static TSoundModule* const module = [] {
    auto* made = ::new (storage) TSoundModule;
    LoadSoundModule(*made);
    return made;
  }();
  return *module;
}

// Null when the module did not load. Every forwarder below branches on this, and the first call of
// any of them triggers the load.
const TSoundModuleFunctions* Functions() { return SoundModule().Functions; }

}  // namespace

// Returns a copy. Calling it loads the module if that was not tried yet, so the answer is real
// even before any sound: empty when loaded, the message otherwise.
std::string SoundModuleProblem() { return SoundModule().Problem; }

// Only the pointer and size are stored, not the bytes. The value counts only if it is set before
// the first forwarder call.
void SetCarriedSoundModule(const void* data, std::size_t size) { CarriedModule() = {data, size}; }

// A function of the module, or Missing's answer where there is no module. Without a module no system
// was ever made, so every handle a caller passes is unknown.
#define OST_SOUND_FORWARD(name, params, args, missing)          \
  std::int32_t name params {                                    \
    if (const TSoundModuleFunctions* f = Functions()) return f->name args; \
    return missing;                                             \
  }

// --- system
std::int32_t SoundSystemCreate(TSoundBackendSystem** system) {
  // Without a module, a non-null System gets kSoundErrOutputInit, the answer of a backend that
  // could not start. A null System gets kSoundErrInvalidParam. In both cases *system is left
  // unwritten.
  if (const TSoundModuleFunctions* f = Functions()) return f->SoundSystemCreate(system);
  return system ? kSoundErrOutputInit : kSoundErrInvalidParam;
}
// Each expansion defines a function with the given parameters and passes the arguments unchanged
// to the table member of the same name. The missing answer is returned without writing any
// out-parameter, so the caller's outputs keep whatever they held.
OST_SOUND_FORWARD(SoundSystemRelease, (TSoundBackendSystem * system), (system), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemGetVersion, (TSoundBackendSystem * system, std::uint32_t* version), (system, version),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemSetOutput, (TSoundBackendSystem * system, std::int32_t outputType), (system, outputType),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemGetOutput, (TSoundBackendSystem * system, std::int32_t* outputType), (system, outputType),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemGetNumDrivers, (TSoundBackendSystem * system, std::int32_t* count), (system, count),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemGetDriverCaps,
                  (TSoundBackendSystem * system, std::int32_t driver, std::uint32_t* caps, std::int32_t* minFrequency,
                   std::int32_t* maxFrequency, std::int32_t* speakerMode),
                  (system, driver, caps, minFrequency, maxFrequency, speakerMode), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemSetDriver, (TSoundBackendSystem * system, std::int32_t driver), (system, driver),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemSetSpeakerMode, (TSoundBackendSystem * system, std::int32_t speakerMode),
                  (system, speakerMode), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemGetDSPBufferSize, (TSoundBackendSystem * system, std::uint32_t* length, std::int32_t* count),
                  (system, length, count), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemSetDSPBufferSize, (TSoundBackendSystem * system, std::uint32_t length, std::int32_t count),
                  (system, length, count), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemSetSoftwareFormat,
                  (TSoundBackendSystem * system, std::int32_t sampleRate, std::int32_t format,
                   std::int32_t outputChannels, std::int32_t inputChannels, std::int32_t resampler),
                  (system, sampleRate, format, outputChannels, inputChannels, resampler), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemGetSoftwareFormat,
                  (TSoundBackendSystem * system, std::int32_t* sampleRate, std::int32_t* format,
                   std::int32_t* outputChannels, std::int32_t* inputChannels, std::int32_t* resampler,
                   std::int32_t* bits),
                  (system, sampleRate, format, outputChannels, inputChannels, resampler, bits), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemInit,
                  (TSoundBackendSystem * system, std::int32_t maxChannels, std::uint32_t flags, const char* driverData),
                  (system, maxChannels, flags, driverData), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemGetMasterChannelGroup, (TSoundBackendSystem * system, TSoundBackendChannelGroup** group),
                  (system, group), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemCreateChannelGroup, (TSoundBackendSystem * system, TSoundBackendChannelGroup** group),
                  (system, group), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemUpdate, (TSoundBackendSystem * system), (system), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemCreateSound,
                  (TSoundBackendSystem * system, const std::string& fileName, std::uint32_t mode,
                   TSoundBackendSound** sound),
                  (system, fileName, mode, sound), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemPlaySound,
                  (TSoundBackendSystem * system, std::int32_t channelIndex, TSoundBackendSound* sound, bool paused,
                   TSoundBackendChannel** channel),
                  (system, channelIndex, sound, paused, channel), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundSystemGetMixedFrames, (TSoundBackendSystem * system, std::uint64_t* frames), (system, frames),
                  kSoundErrInvalidHandle)

void SetSoundBackendOverrides(const TSoundBackendOverrides& overrides) {
  // Without the module the overrides are dropped. Nothing here keeps them for later, and the
  // module is never loaded a second time.
  if (const TSoundModuleFunctions* f = Functions()) f->SetSoundBackendOverrides(overrides);
}

// --- sound
OST_SOUND_FORWARD(SoundRelease, (TSoundBackendSound * sound), (sound), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundGetLength, (TSoundBackendSound * sound, std::uint32_t* length, std::uint32_t unit),
                  (sound, length, unit), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundGetFormat, (TSoundBackendSound * sound, std::int32_t* channels, std::int32_t* sampleRate),
                  (sound, channels, sampleRate), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundGetNumTags, (TSoundBackendSound * sound, std::int32_t* count), (sound, count),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(SoundGetTag, (TSoundBackendSound * sound, std::int32_t index, TSoundBackendTag* tag),
                  (sound, index, tag), kSoundErrInvalidHandle)

// --- channel
OST_SOUND_FORWARD(ChannelSetPaused, (TSoundBackendChannel * channel, bool paused), (channel, paused),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGetPaused, (TSoundBackendChannel * channel, bool* paused), (channel, paused),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelIsPlaying, (TSoundBackendChannel * channel, bool* playing), (channel, playing),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelStop, (TSoundBackendChannel * channel), (channel), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGetPosition, (TSoundBackendChannel * channel, std::uint32_t* position, std::uint32_t unit),
                  (channel, position, unit), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelSetPosition, (TSoundBackendChannel * channel, std::uint32_t position, std::uint32_t unit),
                  (channel, position, unit), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelSetVolume, (TSoundBackendChannel * channel, float volume), (channel, volume),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGetVolume, (TSoundBackendChannel * channel, float* volume), (channel, volume),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelSetPan, (TSoundBackendChannel * channel, float pan), (channel, pan), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGetPan, (TSoundBackendChannel * channel, float* pan), (channel, pan), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelSetChannelGroup, (TSoundBackendChannel * channel, TSoundBackendChannelGroup* group),
                  (channel, group), kSoundErrInvalidHandle)

// --- channel group
OST_SOUND_FORWARD(ChannelGroupSetVolume, (TSoundBackendChannelGroup * group, float volume), (group, volume),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGroupGetVolume, (TSoundBackendChannelGroup * group, float* volume), (group, volume),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGroupSetPaused, (TSoundBackendChannelGroup * group, bool paused), (group, paused),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGroupGetPaused, (TSoundBackendChannelGroup * group, bool* paused), (group, paused),
                  kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGroupAddGroup, (TSoundBackendChannelGroup * group, TSoundBackendChannelGroup* child),
                  (group, child), kSoundErrInvalidHandle)
OST_SOUND_FORWARD(ChannelGroupRelease, (TSoundBackendChannelGroup * group), (group), kSoundErrInvalidHandle)

#undef OST_SOUND_FORWARD

// --- decoding: without the module no file opens; the descriptors the openers own are closed.
std::unique_ptr<TSoundDecoder> OpenSoundDecoder(int fd) {
  // OpenSoundDecoder owns Fd. The module's opener takes it over; on the no-module path it is
  // closed here, and a negative descriptor is skipped.
  if (const TSoundModuleFunctions* f = Functions()) return f->OpenSoundDecoder(fd);
  if (fd >= 0) ::close(fd);
  return nullptr;
}

// The per-backend openers neither own nor close Fd. So their no-module path, like this one, leaves
// it open for the caller.
std::unique_ptr<TSoundDecoder> OpenSndfileDecoder(int fd) {
  if (const TSoundModuleFunctions* f = Functions()) return f->OpenSndfileDecoder(fd);
  return nullptr;
}

// Same contract as OpenSndfileDecoder: null without the module, and Fd stays open.
std::unique_ptr<TSoundDecoder> OpenModuleDecoder(int fd) {
  if (const TSoundModuleFunctions* f = Functions()) return f->OpenModuleDecoder(fd);
  return nullptr;
}

// Same contract as OpenSndfileDecoder: null without the module, and Fd stays open.
std::unique_ptr<TSoundDecoder> OpenAvDecoder(int fd) {
  if (const TSoundModuleFunctions* f = Functions()) return f->OpenAvDecoder(fd);
  return nullptr;
}

// The hook is reported as set or cleared before forwarding. This happens even when the module did
// not load and the sink will never receive a line.
void SetSoundDecoderLog(TSoundDecoderLogSink sink) {
  ReportHookSet(kSoundDecoderLogHook, static_cast<bool>(sink));
  if (const TSoundModuleFunctions* f = Functions()) f->SetSoundDecoderLog(sink);
}

// Without the module the line is dropped, the same as with a null sink.
void SoundDecoderLog(std::string_view line) {
  if (const TSoundModuleFunctions* f = Functions()) f->SoundDecoderLog(line);
}

// Like OpenSoundDecoder, this closes Fd itself when there is no module. It answers an empty list,
// which the caller cannot tell apart from a file with no tags.
std::vector<TSoundBackendTag> ReadSoundFileTags(int fd) {
  if (const TSoundModuleFunctions* f = Functions()) return f->ReadSoundFileTags(fd);
  if (fd >= 0) ::close(fd);
  return {};
}

// Without the module, allocate is never called. The answer is the same text SoundModuleProblem
// gives, which is never empty here. With the module, its answer is passed back unchanged.
std::string DecodeVideoStill(int fd, int boxWidth, int boxHeight, bool fitInside,
                             const std::function<std::uint32_t*(int width, int height)>& allocate) {
  if (const TSoundModuleFunctions* f = Functions()) return f->DecodeVideoStill(fd, boxWidth, boxHeight, fitInside, allocate);
  return SoundModule().Problem;
}

}  // namespace ost
