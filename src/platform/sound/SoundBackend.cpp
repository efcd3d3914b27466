#include "platform/sound/SoundBackend.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/sound/SoundBackendState.h"
#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundTagReader.h"

namespace ost {

namespace {

constexpr std::int32_t kMinRate = 8000;
constexpr std::int32_t kMaxRate = 192000;
constexpr std::int32_t kMaxOutputChannels = 8;
constexpr std::uint32_t kMaxBufferLength = 1u << 16;
constexpr std::int32_t kMaxBufferCount = 64;
// A sound opened as a sample is decoded whole into memory; longer files are refused as samples
// (they play as streams).
constexpr std::int64_t kMaxSampleValues = std::int64_t{1} << 28;

// ALSA's error handler (the library's own prints "ALSA lib ..." on standard error, eight lines when
// there is no sound card): each message one line of the sound log.
using TAlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, ...);

void AlsaMessageToLog(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  std::string message = std::string("alsa: ") + (file ? file : "") + ":" + std::to_string(line) + ":(" +
                        (function ? function : "") + ") " + text;
  if (err != 0) message += ": " + std::string(std::strerror(err < 0 ? -err : err));
  SoundDecoderLog(message);
}

// SDL's log: its lines to the sound log, not standard error.
void SdlMessageToLog(void*, int, SDL_LogPriority, const char* message) {
  SoundDecoderLog(std::string("sdl: ") + (message ? message : ""));
}

// The libraries the device is reached through keep quiet: SDL's log and ALSA's messages go to the
// sound log. ALSA is loaded here as SDL loads it (by its name, at run time), so both find the same
// library, which stays loaded with our handler in place.
void RouteDeviceMessages() {
  SDL_LogSetOutputFunction(SdlMessageToLog, nullptr);
  if (void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
    using TSetHandler = int (*)(TAlsaErrorHandler);
    if (auto set = reinterpret_cast<TSetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(AlsaMessageToLog);
  }
}

// SDL's audio start-up brings its event part, which would otherwise take SIGINT and SIGTERM for
// itself and turn them into a quit event nobody of ours reads: the process would no longer end on
// them. The program and the tools keep the signals' handling their own.
int InitSdlAudio() {
  static std::once_flag routed;
  std::call_once(routed, RouteDeviceMessages);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

namespace sound_backend {

// One lock for the whole backend: the handle registry, every object and the device's mixing
// callback. Reentrant, since the mixer calls helpers that lock again.
std::recursive_mutex& BackendLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::unordered_set<const void*>& LiveHandles() {
  static std::unordered_set<const void*> handles;
  return handles;
}

TSoundBackendOverrides& Overrides() {
  static TSoundBackendOverrides overrides;
  return overrides;
}

bool IsLive(const void* handle) { return handle && LiveHandles().count(handle) > 0; }

}  // namespace sound_backend

using namespace sound_backend;

namespace {

bool IsDeterministic(std::int32_t output) {
  return output == kSoundOutputNoSound || output == kSoundOutputWavWriter || output == kSoundOutputNoSoundNrt ||
         output == kSoundOutputWavWriterNrt;
}

bool WritesWav(std::int32_t output) { return output == kSoundOutputWavWriter || output == kSoundOutputWavWriterNrt; }

bool UsesSdl(std::int32_t output) { return output == kSoundOutputAutodetect || output == kSoundOutputUnknown; }

std::int32_t OpenSound(TSoundBackendSound& snd) {
  std::int32_t result = kSoundOk;
  int fd = OpenRegularFile(snd.FileName, result);
  if (fd < 0) return result;
  std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(fd);
  if (!decoder) return kSoundErrFormat;
  snd.Channels = decoder->Channels();
  snd.Rate = decoder->Rate();
  snd.Frames = decoder->Frames();
  const bool stream = (snd.Mode & kSoundModeStream) != 0 || (snd.Mode & kSoundModeOpenOnly) != 0;
  if (stream) {
    snd.File = std::move(decoder);
    return kSoundOk;
  }
  if (snd.Frames > 0 && snd.Frames * snd.Channels > kMaxSampleValues) return kSoundErrFormat;
  // Decoded whole; the frames decoded are the sample's length, whatever the header said.
  constexpr std::int64_t kChunk = 16384;
  std::int64_t frames = 0;
  for (;;) {
    if ((frames + kChunk) * snd.Channels > kMaxSampleValues) return kSoundErrFormat;
    snd.Data.resize(static_cast<std::size_t>((frames + kChunk) * snd.Channels));
    const std::int64_t got = decoder->Read(snd.Data.data() + frames * snd.Channels, kChunk);
    frames += got;
    if (got < kChunk) break;
  }
  snd.Data.resize(static_cast<std::size_t>(frames * snd.Channels));
  snd.Frames = frames;
  return kSoundOk;
}

}  // namespace

namespace sound_backend {

// Opens a regular file without blocking (a FIFO or device is refused before it could block).
int OpenRegularFile(const std::string& fileName, std::int32_t& result) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result = kSoundErrFileNotFound;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result = kSoundErrFileBad;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void FreeSound(TSoundBackendSound& snd) {
  snd.File.reset();
}

void EraseChannel(TSoundBackendSystem& s, TSoundBackendChannel* c) {
  StopChannel(*c);
  LiveHandles().erase(c);
  std::erase_if(s.Channels, [c](const auto& p) { return p.get() == c; });
}

}  // namespace sound_backend


// --- system

std::int32_t SoundSystemCreate(TSoundBackendSystem** system) {
  if (!system) return kSoundErrInvalidParam;
  std::lock_guard lock(BackendLock());
  auto s = std::make_unique<TSoundBackendSystem>();
  s->Master = std::make_unique<TSoundBackendChannelGroup>();
  s->Master->System = s.get();
  LiveHandles().insert(s->Master.get());
  *system = s.release();
  LiveHandles().insert(*system);
  return kSoundOk;
}

std::int32_t SoundSystemRelease(TSoundBackendSystem* system) {
  std::unique_ptr<TSoundBackendSystem> s;
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard lock(BackendLock());
    if (!IsLive(system)) return kSoundErrInvalidHandle;
    s.reset(system);
    auto& live = LiveHandles();
    live.erase(s.get());
    live.erase(s->Master.get());
    for (auto& g : s->Groups) live.erase(g.get());
    for (auto& c : s->Channels) live.erase(c.get());
    for (auto& snd : s->Sounds) live.erase(snd.get());
    device = s->Device;
    s->Device = 0;
  }
  // Closing the device waits for its callback, which takes the backend lock: outside the lock.
  if (device) SDL_CloseAudioDevice(device);
  for (auto& c : s->Channels) ResetResampler(*c);
  for (auto& snd : s->Sounds) FreeSound(*snd);
  CloseWav(*s);
  if (s->SdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return kSoundOk;
}

#define OST_SYSTEM_OR_FAIL()                                   \
  std::lock_guard lock(BackendLock());                         \
  if (!IsLive(system)) return kSoundErrInvalidHandle;          \
  TSoundBackendSystem& s = *system

std::int32_t SoundSystemGetVersion(TSoundBackendSystem* system, std::uint32_t* version) {
  OST_SYSTEM_OR_FAIL();
  (void)s;
  if (!version) return kSoundErrInvalidParam;
  *version = Overrides().Version.value_or(kSoundBackendVersion);
  return kSoundOk;
}

std::int32_t SoundSystemSetOutput(TSoundBackendSystem* system, std::int32_t outputType) {
  OST_SYSTEM_OR_FAIL();
  if (s.Initialized) return kSoundErrInitialized;
  if (UsesSdl(outputType)) {
    if (!s.SdlAudio) {
      if (InitSdlAudio() != 0) return kSoundErrOutputInit;
      // A sound server that answers but has no device to play on counts as absent, so that the
      // caller moves on to its next output.
      SDL_AudioSpec want{};
      want.freq = 48000;
      want.format = AUDIO_S16SYS;
      want.channels = 2;
      want.samples = 1024;
      const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, SDL_AUDIO_ALLOW_ANY_CHANGE);
      if (probe == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return kSoundErrOutputInit;
      }
      SDL_CloseAudioDevice(probe);
      s.SdlAudio = true;
    }
  } else if (!IsDeterministic(outputType)) {
    return kSoundErrOutputInit;
  }
  s.Output = outputType;
  s.OutputSet = true;
  s.Driver = 0;
  return kSoundOk;
}

std::int32_t SoundSystemGetOutput(TSoundBackendSystem* system, std::int32_t* outputType) {
  OST_SYSTEM_OR_FAIL();
  if (!outputType) return kSoundErrInvalidParam;
  *outputType = s.Output;
  return kSoundOk;
}

std::int32_t SoundSystemGetNumDrivers(TSoundBackendSystem* system, std::int32_t* count) {
  OST_SYSTEM_OR_FAIL();
  if (!count) return kSoundErrInvalidParam;
  if (UsesSdl(s.Output)) {
    if (!s.SdlAudio) {
      *count = 0;
      return kSoundOk;
    }
    // Driver 0 is the sound server's default device, the others its devices by name.
    *count = 1 + std::max(0, SDL_GetNumAudioDevices(0));
  } else {
    *count = 1;
  }
  return kSoundOk;
}

std::int32_t SoundSystemGetDriverCaps(TSoundBackendSystem* system, std::int32_t driver, std::uint32_t* caps,
                                      std::int32_t* minFrequency, std::int32_t* maxFrequency,
                                      std::int32_t* speakerMode) {
  std::int32_t count = 0;
  std::int32_t r = SoundSystemGetNumDrivers(system, &count);
  if (r != kSoundOk) return r;
  OST_SYSTEM_OR_FAIL();
  (void)s;
  if (driver < 0 || driver >= count) return kSoundErrInvalidParam;
  if (caps) *caps = Overrides().DriverCaps.value_or(kSoundCaps16Bit);
  if (minFrequency) *minFrequency = kMinRate;
  if (maxFrequency) *maxFrequency = kMaxRate;
  if (speakerMode) *speakerMode = 2;
  return kSoundOk;
}

std::int32_t SoundSystemSetDriver(TSoundBackendSystem* system, std::int32_t driver) {
  std::int32_t count = 0;
  std::int32_t r = SoundSystemGetNumDrivers(system, &count);
  if (r != kSoundOk) return r;
  OST_SYSTEM_OR_FAIL();
  if (s.Initialized) return kSoundErrInitialized;
  if (driver < 0 || driver >= count) return kSoundErrInvalidParam;
  s.Driver = driver;
  return kSoundOk;
}

std::int32_t SoundSystemSetSpeakerMode(TSoundBackendSystem* system, std::int32_t speakerMode) {
  OST_SYSTEM_OR_FAIL();
  if (speakerMode != 1 && speakerMode != 2) return kSoundErrInvalidParam;
  s.SpeakerMode = speakerMode;
  return kSoundOk;
}

std::int32_t SoundSystemGetDSPBufferSize(TSoundBackendSystem* system, std::uint32_t* length, std::int32_t* count) {
  OST_SYSTEM_OR_FAIL();
  if (length) *length = s.BufferLength;
  if (count) *count = s.BufferCount;
  return kSoundOk;
}

std::int32_t SoundSystemSetDSPBufferSize(TSoundBackendSystem* system, std::uint32_t length, std::int32_t count) {
  OST_SYSTEM_OR_FAIL();
  if (s.Initialized) return kSoundErrInitialized;
  if (length < 16 || length > kMaxBufferLength || count < 2 || count > kMaxBufferCount) return kSoundErrInvalidParam;
  s.BufferLength = length;
  s.BufferCount = count;
  return kSoundOk;
}

std::int32_t SoundSystemSetSoftwareFormat(TSoundBackendSystem* system, std::int32_t sampleRate, std::int32_t format,
                                          std::int32_t outputChannels, std::int32_t inputChannels,
                                          std::int32_t resampler) {
  OST_SYSTEM_OR_FAIL();
  if (s.Initialized) return kSoundErrInitialized;
  if (sampleRate < kMinRate || sampleRate > kMaxRate || outputChannels < 1 || outputChannels > kMaxOutputChannels ||
      inputChannels < 0 || resampler < 0 || resampler > 4)
    return kSoundErrInvalidParam;
  if (format != kSoundFormatPcm16 && format != kSoundFormatFloat) return kSoundErrOutputFormat;
  s.Rate = sampleRate;
  s.Format = format;
  s.OutputChannels = outputChannels;
  s.Resampler = resampler;
  return kSoundOk;
}

std::int32_t SoundSystemGetSoftwareFormat(TSoundBackendSystem* system, std::int32_t* sampleRate, std::int32_t* format,
                                          std::int32_t* outputChannels, std::int32_t* inputChannels,
                                          std::int32_t* resampler, std::int32_t* bits) {
  OST_SYSTEM_OR_FAIL();
  if (sampleRate) *sampleRate = s.Rate;
  if (format) *format = s.Format;
  if (outputChannels) *outputChannels = s.OutputChannels;
  if (inputChannels) *inputChannels = 6;
  if (resampler) *resampler = s.Resampler;
  if (bits) *bits = s.Format == kSoundFormatFloat ? 32 : 16;
  return kSoundOk;
}

std::int32_t SoundSystemInit(TSoundBackendSystem* system, std::int32_t maxChannels, std::uint32_t /*flags*/,
                             const char* driverData) {
  std::unique_lock lock(BackendLock());
  if (!IsLive(system)) return kSoundErrInvalidHandle;
  TSoundBackendSystem& s = *system;
  if (s.Initialized) return kSoundErrInitialized;
  if (maxChannels < 1 || maxChannels > 4093) return kSoundErrInvalidParam;
  if (!s.OutputSet) {
    // Not chosen: the sound server when it can be reached, else no sound.
    if (InitSdlAudio() == 0) {
      s.SdlAudio = true;
      s.Output = kSoundOutputAutodetect;
    } else {
      s.Output = kSoundOutputNoSound;
    }
    s.OutputSet = true;
  }
  s.MaxChannels = maxChannels;
  if (s.SpeakerMode == 1) s.OutputChannels = 1;
  if (UsesSdl(s.Output)) {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = s.Rate;
    want.format = s.Format == kSoundFormatFloat ? AUDIO_F32SYS : AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(s.OutputChannels);
    want.samples = static_cast<Uint16>(std::min<std::uint32_t>(s.BufferLength, 32768));
    want.callback = SdlCallback;
    want.userdata = &s;
    const std::int32_t driver = s.Driver;
    // The device's thread takes SDL's device lock and then ours in the callback: SDL is called with
    // ours let go, so the two are never taken the other way round. The callback mixes nothing until
    // the system counts as initialized.
    lock.unlock();
    const char* name = driver > 0 ? SDL_GetAudioDeviceName(driver - 1, 0) : nullptr;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) return kSoundErrOutputInit;
    lock.lock();
    if (!IsLive(system) || s.Initialized) {
      lock.unlock();
      SDL_CloseAudioDevice(device);
      return IsLive(system) ? kSoundErrInitialized : kSoundErrInvalidHandle;
    }
    s.Device = device;
    s.Rate = have.freq;
    s.Initialized = true;
    lock.unlock();
    SDL_PauseAudioDevice(device, 0);
    return kSoundOk;
  }
  if (WritesWav(s.Output) && driverData && *driverData) {
    const std::int32_t r = OpenWav(s, driverData);
    if (r != kSoundOk) return r;
  }
  s.Initialized = true;
  return kSoundOk;
}

std::int32_t SoundSystemGetMasterChannelGroup(TSoundBackendSystem* system, TSoundBackendChannelGroup** group) {
  OST_SYSTEM_OR_FAIL();
  if (!group) return kSoundErrInvalidParam;
  *group = s.Master.get();
  return kSoundOk;
}

std::int32_t SoundSystemCreateChannelGroup(TSoundBackendSystem* system, TSoundBackendChannelGroup** group) {
  OST_SYSTEM_OR_FAIL();
  if (!group) return kSoundErrInvalidParam;
  auto g = std::make_unique<TSoundBackendChannelGroup>();
  g->System = &s;
  g->Parent = s.Master.get();
  *group = g.get();
  LiveHandles().insert(g.get());
  s.Groups.push_back(std::move(g));
  return kSoundOk;
}

std::int32_t SoundSystemUpdate(TSoundBackendSystem* system) {
  OST_SYSTEM_OR_FAIL();
  if (!s.Initialized) return kSoundErrUninitialized;
  if (IsDeterministic(s.Output)) {
    MixFrames(s, s.BufferLength);
    if (WritesWav(s.Output)) WriteWav(s, s.Mix.data(), s.Mix.size());
  }
  return s.WavFailed ? kSoundErrFileWrite : kSoundOk;
}

std::int32_t SoundSystemGetMixedFrames(TSoundBackendSystem* system, std::uint64_t* frames) {
  OST_SYSTEM_OR_FAIL();
  if (!frames) return kSoundErrInvalidParam;
  *frames = s.MixedFrames;
  return kSoundOk;
}

void SetSoundBackendOverrides(const TSoundBackendOverrides& overrides) {
  std::lock_guard lock(BackendLock());
  Overrides() = overrides;
}

std::int32_t SoundSystemCreateSound(TSoundBackendSystem* system, const std::string& fileName, std::uint32_t mode,
                                    TSoundBackendSound** sound) {
  if (!sound) return kSoundErrInvalidParam;
  *sound = nullptr;
  {
    std::lock_guard lock(BackendLock());
    if (!IsLive(system)) return kSoundErrInvalidHandle;
    if (!system->Initialized) return kSoundErrUninitialized;
  }
  if (fileName.empty()) return kSoundErrFileNotFound;
  // The file is opened and decoded outside the lock: the device goes on mixing meanwhile.
  auto snd = std::make_unique<TSoundBackendSound>();
  snd->FileName = fileName;
  snd->Mode = mode;
  const std::int32_t r = OpenSound(*snd);
  if (r != kSoundOk) return r;
  std::lock_guard lock(BackendLock());
  if (!IsLive(system)) {
    FreeSound(*snd);
    return kSoundErrInvalidHandle;
  }
  snd->System = system;
  *sound = snd.get();
  LiveHandles().insert(snd.get());
  system->Sounds.push_back(std::move(snd));
  return kSoundOk;
}

std::int32_t SoundSystemPlaySound(TSoundBackendSystem* system, std::int32_t channelIndex, TSoundBackendSound* sound,
                                  bool paused, TSoundBackendChannel** channel) {
  OST_SYSTEM_OR_FAIL();
  if (!channel) return kSoundErrInvalidParam;
  *channel = nullptr;
  if (!IsLive(sound) || sound->System != &s) return kSoundErrInvalidHandle;
  if (!s.Initialized) return kSoundErrUninitialized;
  if (channelIndex != -1) return kSoundErrUnsupported;
  if (sound->Mode & kSoundModeOpenOnly) return kSoundErrUnsupported;
  // A stream has one read position, so it plays on one channel at a time: the old one stops.
  if (sound->File) {
    if (sound->StreamChannel) EraseChannel(s, sound->StreamChannel);
    if (!sound->File->Seek(0) && sound->Frames != 0) return kSoundErrFileBad;
  }
  std::erase_if(s.Channels, [](const auto& c) {
    if (c->Sound) return false;
    LiveHandles().erase(c.get());
    return true;
  });
  if (static_cast<std::int32_t>(s.Channels.size()) >= s.MaxChannels) return kSoundErrChannelAlloc;
  auto c = std::make_unique<TSoundBackendChannel>();
  c->System = &s;
  c->Sound = sound;
  c->Group = s.Master.get();
  c->Paused = paused;
  if (sound->File) sound->StreamChannel = c.get();
  *channel = c.get();
  LiveHandles().insert(c.get());
  s.Channels.push_back(std::move(c));
  return kSoundOk;
}

}  // namespace ost
