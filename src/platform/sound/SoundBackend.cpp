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

struct TSoundBackendChannelGroup {
  TSoundBackendSystem* System = nullptr;
  TSoundBackendChannelGroup* Parent = nullptr;
  float Volume = 1.0f;
  bool Paused = false;
};

struct TSoundBackendSound {
  TSoundBackendSystem* System = nullptr;
  std::string FileName;
  std::uint32_t Mode = 0;
  std::int32_t Channels = 0;
  std::int32_t Rate = 0;
  std::int64_t Frames = -1;  // -1: unknown
  std::vector<float> Data;   // decoded frames of a sample
  std::unique_ptr<TSoundDecoder> File;  // the open file of a stream
  bool TagsRead = false;
  std::vector<TSoundBackendTag> Tags;
  TSoundBackendChannel* StreamChannel = nullptr;  // the one channel a stream plays on
};

struct TSoundBackendChannel {
  TSoundBackendSystem* System = nullptr;
  TSoundBackendSound* Sound = nullptr;  // none once stopped or its sound was released
  TSoundBackendChannelGroup* Group = nullptr;
  bool Paused = false;
  bool Ended = false;
  float Volume = 1.0f;
  float Pan = 0.0f;
  std::int64_t ReadFrame = 0;      // next source frame of a sample
  std::int64_t StartFrame = 0;     // source frame of the last positioning
  std::uint64_t OutputFrames = 0;  // mixed frames since the last positioning
  SDL_AudioStream* Resampler = nullptr;
  bool ResamplerFlushed = false;
};

struct TSoundBackendSystem {
  std::int32_t Output = kSoundOutputAutodetect;
  bool OutputSet = false;
  bool SdlAudio = false;
  std::int32_t Driver = 0;
  std::int32_t SpeakerMode = 2;
  std::uint32_t BufferLength = 1024;
  std::int32_t BufferCount = 4;
  std::int32_t Rate = 48000;
  std::int32_t Format = kSoundFormatPcm16;
  std::int32_t OutputChannels = 2;
  std::int32_t Resampler = 1;
  std::int32_t MaxChannels = 32;
  bool Initialized = false;
  SDL_AudioDeviceID Device = 0;
  std::unique_ptr<TSoundBackendChannelGroup> Master;
  std::vector<std::unique_ptr<TSoundBackendChannelGroup>> Groups;
  std::vector<std::unique_ptr<TSoundBackendSound>> Sounds;
  std::vector<std::unique_ptr<TSoundBackendChannel>> Channels;
  std::uint64_t MixedFrames = 0;
  std::vector<float> Mix;
  std::vector<float> Source;
  // The WAV writer's temporary file and its final name.
  int WavFd = -1;
  std::string WavTemp;
  std::string WavPath;
  std::uint64_t WavBytes = 0;
  bool WavFailed = false;
};

namespace {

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

bool IsDeterministic(std::int32_t output) {
  return output == kSoundOutputNoSound || output == kSoundOutputWavWriter || output == kSoundOutputNoSoundNrt ||
         output == kSoundOutputWavWriterNrt;
}

bool WritesWav(std::int32_t output) { return output == kSoundOutputWavWriter || output == kSoundOutputWavWriterNrt; }

bool UsesSdl(std::int32_t output) { return output == kSoundOutputAutodetect || output == kSoundOutputUnknown; }

// --- WAV writer

void PutLe(std::uint8_t* p, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void WavHeader(std::uint8_t* h, const TSoundBackendSystem& s, std::uint64_t dataBytes) {
  const bool isFloat = s.Format == kSoundFormatFloat;
  const std::uint32_t bytesPerSample = isFloat ? 4 : 2;
  const std::uint32_t blockAlign = bytesPerSample * static_cast<std::uint32_t>(s.OutputChannels);
  const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
  std::memcpy(h, "RIFF", 4);
  PutLe(h + 4, 36 + data, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe(h + 16, 16, 4);
  PutLe(h + 20, isFloat ? 3 : 1, 2);
  PutLe(h + 22, static_cast<std::uint32_t>(s.OutputChannels), 2);
  PutLe(h + 24, static_cast<std::uint32_t>(s.Rate), 4);
  PutLe(h + 28, static_cast<std::uint32_t>(s.Rate) * blockAlign, 4);
  PutLe(h + 32, blockAlign, 2);
  PutLe(h + 34, bytesPerSample * 8, 2);
  std::memcpy(h + 36, "data", 4);
  PutLe(h + 40, data, 4);
}

std::int32_t OpenWav(TSoundBackendSystem& s, const std::string& path) {
  s.WavPath = path;
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return kSoundErrFileWrite;
  s.WavFd = fd;
  s.WavTemp = name.data();
  std::uint8_t header[44];
  WavHeader(header, s, 0);
  if (!WriteAll(fd, header, sizeof header)) s.WavFailed = true;
  return kSoundOk;
}

// Finishes the file: the header gets its sizes and the temporary file its final name. A write that
// failed leaves no file behind.
void CloseWav(TSoundBackendSystem& s) {
  if (s.WavFd < 0) return;
  std::uint8_t header[44];
  WavHeader(header, s, s.WavBytes);
  bool ok = !s.WavFailed && ::pwrite(s.WavFd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  ok = ::fsync(s.WavFd) == 0 && ok;
  ok = ::close(s.WavFd) == 0 && ok;
  s.WavFd = -1;
  if (!ok || ::rename(s.WavTemp.c_str(), s.WavPath.c_str()) != 0) ::unlink(s.WavTemp.c_str());
}

void WriteWav(TSoundBackendSystem& s, const float* mix, std::size_t values) {
  if (s.WavFd < 0 || s.WavFailed) return;
  std::vector<std::uint8_t> bytes;
  if (s.Format == kSoundFormatFloat) {
    bytes.resize(values * 4);
    for (std::size_t i = 0; i < values; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &mix[i], 4);
      PutLe(&bytes[i * 4], bits, 4);
    }
  } else {
    bytes.resize(values * 2);
    for (std::size_t i = 0; i < values; ++i) {
      const auto v = static_cast<std::int16_t>(std::lrint(mix[i] * 32767.0f));
      PutLe(&bytes[i * 2], static_cast<std::uint16_t>(v), 2);
    }
  }
  if (!WriteAll(s.WavFd, bytes.data(), bytes.size())) {
    s.WavFailed = true;
    return;
  }
  s.WavBytes += bytes.size();
}

// --- mixing

float GroupGain(const TSoundBackendChannelGroup* group, bool& paused) {
  float gain = 1.0f;
  for (auto* g = group; g; g = g->Parent) {
    gain *= g->Volume;
    paused = paused || g->Paused;
  }
  return gain;
}

// Reads up to `frames` source frames of the channel's sound at its own rate.
std::int64_t ReadSource(TSoundBackendChannel& c, float* out, std::int64_t frames) {
  TSoundBackendSound& snd = *c.Sound;
  if (snd.File) return snd.File->Read(out, frames);
  const std::int64_t total = static_cast<std::int64_t>(snd.Data.size()) / snd.Channels;
  const std::int64_t n = std::clamp<std::int64_t>(total - c.ReadFrame, 0, frames);
  std::copy_n(snd.Data.data() + c.ReadFrame * snd.Channels, n * snd.Channels, out);
  c.ReadFrame += n;
  return n;
}

// Reads `frames` frames at the mixing rate into s.Source; answers how many there were.
std::int64_t ReadAtMixRate(TSoundBackendSystem& s, TSoundBackendChannel& c, std::int64_t frames) {
  const std::int32_t ch = c.Sound->Channels;
  s.Source.resize(static_cast<std::size_t>(frames * ch));
  if (c.Sound->Rate == s.Rate) return ReadSource(c, s.Source.data(), frames);
  if (!c.Resampler) {
    c.Resampler = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(ch), c.Sound->Rate, AUDIO_F32SYS,
                                     static_cast<Uint8>(ch), s.Rate);
    c.ResamplerFlushed = false;
    if (!c.Resampler) return 0;
  }
  const int wanted = static_cast<int>(frames * ch * 4);
  std::vector<float> chunk(static_cast<std::size_t>(1024 * ch));
  while (SDL_AudioStreamAvailable(c.Resampler) < wanted && !c.ResamplerFlushed) {
    const std::int64_t n = ReadSource(c, chunk.data(), 1024);
    if (n > 0) SDL_AudioStreamPut(c.Resampler, chunk.data(), static_cast<int>(n * ch * 4));
    if (n < 1024) {
      SDL_AudioStreamFlush(c.Resampler);
      c.ResamplerFlushed = true;
    }
  }
  const int got = SDL_AudioStreamGet(c.Resampler, s.Source.data(), wanted);
  return got > 0 ? got / (ch * 4) : 0;
}

void MixChannel(TSoundBackendSystem& s, TSoundBackendChannel& c, std::int64_t frames) {
  if (!c.Sound || c.Paused || c.Ended) return;
  bool paused = false;
  const float gain = c.Volume * GroupGain(c.Group, paused);
  if (paused) return;
  const std::int64_t n = ReadAtMixRate(s, c, frames);
  c.OutputFrames += static_cast<std::uint64_t>(n);
  if (n < frames) c.Ended = true;
  if (gain == 0.0f) return;
  const std::int32_t in = c.Sound->Channels;
  const std::int32_t out = s.OutputChannels;
  const float left = gain * std::min(1.0f, 1.0f - c.Pan);
  const float right = gain * std::min(1.0f, 1.0f + c.Pan);
  const float* src = s.Source.data();
  float* dst = s.Mix.data();
  if (out == 1) {
    const float scale = gain / static_cast<float>(std::min(in, 2));
    for (std::int64_t i = 0; i < n; ++i) {
      float v = src[i * in];
      if (in > 1) v += src[i * in + 1];
      dst[i] += v * scale;
    }
    return;
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const float l = src[i * in];
    const float r = in > 1 ? src[i * in + 1] : l;
    dst[i * out] += l * left;
    dst[i * out + 1] += r * right;
  }
}

// Mixes `frames` frames of every channel into s.Mix, clipped to -1..1.
void MixFrames(TSoundBackendSystem& s, std::int64_t frames) {
  s.Mix.assign(static_cast<std::size_t>(frames * s.OutputChannels), 0.0f);
  for (auto& c : s.Channels) MixChannel(s, *c, frames);
  for (float& v : s.Mix) v = std::clamp(v, -1.0f, 1.0f);
  s.MixedFrames += static_cast<std::uint64_t>(frames);
}

void SdlCallback(void* userdata, Uint8* stream, int len) {
  std::lock_guard lock(BackendLock());
  auto* s = static_cast<TSoundBackendSystem*>(userdata);
  if (!IsLive(s) || !s->Initialized) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  const int bytesPerValue = s->Format == kSoundFormatFloat ? 4 : 2;
  const std::int64_t frames = len / (bytesPerValue * s->OutputChannels);
  MixFrames(*s, frames);
  if (bytesPerValue == 4) {
    std::memcpy(stream, s->Mix.data(), s->Mix.size() * 4);
  } else {
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    for (std::size_t i = 0; i < s->Mix.size(); ++i) out[i] = static_cast<std::int16_t>(std::lrint(s->Mix[i] * 32767.0f));
  }
}

// --- sounds

void ResetResampler(TSoundBackendChannel& c) {
  if (c.Resampler) SDL_FreeAudioStream(c.Resampler);
  c.Resampler = nullptr;
  c.ResamplerFlushed = false;
}

void StopChannel(TSoundBackendChannel& c) {
  ResetResampler(c);
  if (c.Sound && c.Sound->StreamChannel == &c) c.Sound->StreamChannel = nullptr;
  c.Sound = nullptr;
  c.Ended = true;
}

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

void FreeSound(TSoundBackendSound& snd) {
  snd.File.reset();
}

void EraseChannel(TSoundBackendSystem& s, TSoundBackendChannel* c) {
  StopChannel(*c);
  LiveHandles().erase(c);
  std::erase_if(s.Channels, [c](const auto& p) { return p.get() == c; });
}

}  // namespace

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

// --- sound

std::int32_t SoundRelease(TSoundBackendSound* sound) {
  std::lock_guard lock(BackendLock());
  if (!IsLive(sound)) return kSoundErrInvalidHandle;
  TSoundBackendSystem& s = *sound->System;
  for (auto& c : s.Channels)
    if (c->Sound == sound) StopChannel(*c);
  FreeSound(*sound);
  LiveHandles().erase(sound);
  std::erase_if(s.Sounds, [sound](const auto& p) { return p.get() == sound; });
  return kSoundOk;
}

std::int32_t SoundGetLength(TSoundBackendSound* sound, std::uint32_t* length, std::uint32_t unit) {
  std::lock_guard lock(BackendLock());
  if (!IsLive(sound)) return kSoundErrInvalidHandle;
  if (!length) return kSoundErrInvalidParam;
  if (sound->Frames < 0) {
    *length = kSoundLengthUnknown;
    return kSoundOk;
  }
  std::int64_t value;
  if (unit == kSoundUnitMs)
    value = sound->Frames * 1000 / sound->Rate;
  else if (unit == kSoundUnitPcm)
    value = sound->Frames;
  else
    return kSoundErrInvalidParam;
  *length = static_cast<std::uint32_t>(std::min<std::int64_t>(value, kSoundLengthUnknown - 1));
  return kSoundOk;
}

std::int32_t SoundGetFormat(TSoundBackendSound* sound, std::int32_t* channels, std::int32_t* sampleRate) {
  std::lock_guard lock(BackendLock());
  if (!IsLive(sound)) return kSoundErrInvalidHandle;
  if (channels) *channels = sound->Channels;
  if (sampleRate) *sampleRate = sound->Rate;
  return kSoundOk;
}

namespace {

std::int32_t EnsureTags(TSoundBackendSound* sound) {
  if (!IsLive(sound)) return kSoundErrInvalidHandle;
  if (!sound->TagsRead) {
    sound->TagsRead = true;
    std::int32_t result = kSoundOk;
    int fd = OpenRegularFile(sound->FileName, result);
    if (fd >= 0) sound->Tags = ReadSoundFileTags(fd);
  }
  return kSoundOk;
}

}  // namespace

std::int32_t SoundGetNumTags(TSoundBackendSound* sound, std::int32_t* count) {
  std::lock_guard lock(BackendLock());
  const std::int32_t r = EnsureTags(sound);
  if (r != kSoundOk) return r;
  if (!count) return kSoundErrInvalidParam;
  *count = static_cast<std::int32_t>(sound->Tags.size());
  return kSoundOk;
}

std::int32_t SoundGetTag(TSoundBackendSound* sound, std::int32_t index, TSoundBackendTag* tag) {
  std::lock_guard lock(BackendLock());
  const std::int32_t r = EnsureTags(sound);
  if (r != kSoundOk) return r;
  if (!tag) return kSoundErrInvalidParam;
  if (index < 0 || index >= static_cast<std::int32_t>(sound->Tags.size())) return kSoundErrTagNotFound;
  *tag = sound->Tags[static_cast<std::size_t>(index)];
  return kSoundOk;
}

// --- channel

#define OST_CHANNEL_OR_FAIL()                         \
  std::lock_guard lock(BackendLock());                \
  if (!IsLive(channel)) return kSoundErrInvalidHandle; \
  TSoundBackendChannel& c = *channel

std::int32_t ChannelSetPaused(TSoundBackendChannel* channel, bool paused) {
  OST_CHANNEL_OR_FAIL();
  c.Paused = paused;
  return kSoundOk;
}

std::int32_t ChannelGetPaused(TSoundBackendChannel* channel, bool* paused) {
  OST_CHANNEL_OR_FAIL();
  if (!paused) return kSoundErrInvalidParam;
  *paused = c.Paused;
  return kSoundOk;
}

std::int32_t ChannelIsPlaying(TSoundBackendChannel* channel, bool* playing) {
  OST_CHANNEL_OR_FAIL();
  if (!playing) return kSoundErrInvalidParam;
  *playing = c.Sound && !c.Ended;
  return kSoundOk;
}

std::int32_t ChannelStop(TSoundBackendChannel* channel) {
  OST_CHANNEL_OR_FAIL();
  StopChannel(c);
  return kSoundOk;
}

std::int32_t ChannelGetPosition(TSoundBackendChannel* channel, std::uint32_t* position, std::uint32_t unit) {
  OST_CHANNEL_OR_FAIL();
  if (!position) return kSoundErrInvalidParam;
  if (!c.Sound) return kSoundErrInvalidHandle;
  const TSoundBackendSound& snd = *c.Sound;
  std::int64_t frame = c.StartFrame + static_cast<std::int64_t>(static_cast<double>(c.OutputFrames) * snd.Rate /
                                                                 c.System->Rate);
  if (snd.Frames >= 0) frame = std::min(frame, snd.Frames);
  std::int64_t value;
  if (unit == kSoundUnitMs)
    value = frame * 1000 / snd.Rate;
  else if (unit == kSoundUnitPcm)
    value = frame;
  else
    return kSoundErrInvalidParam;
  *position = static_cast<std::uint32_t>(std::min<std::int64_t>(value, 0xFFFFFFFE));
  return kSoundOk;
}

std::int32_t ChannelSetPosition(TSoundBackendChannel* channel, std::uint32_t position, std::uint32_t unit) {
  OST_CHANNEL_OR_FAIL();
  if (!c.Sound) return kSoundErrInvalidHandle;
  TSoundBackendSound& snd = *c.Sound;
  std::int64_t frame;
  if (unit == kSoundUnitMs)
    frame = static_cast<std::int64_t>(position) * snd.Rate / 1000;
  else if (unit == kSoundUnitPcm)
    frame = position;
  else
    return kSoundErrInvalidParam;
  if (snd.Frames >= 0 && frame > snd.Frames) return kSoundErrInvalidParam;
  if (snd.File) {
    if (!snd.File->Seek(frame)) return kSoundErrFileBad;
  } else {
    c.ReadFrame = frame;
  }
  ResetResampler(c);
  c.StartFrame = frame;
  c.OutputFrames = 0;
  c.Ended = false;
  return kSoundOk;
}

std::int32_t ChannelSetVolume(TSoundBackendChannel* channel, float volume) {
  OST_CHANNEL_OR_FAIL();
  if (!std::isfinite(volume)) return kSoundErrInvalidParam;
  c.Volume = std::clamp(volume, 0.0f, 1.0f);
  return kSoundOk;
}

std::int32_t ChannelGetVolume(TSoundBackendChannel* channel, float* volume) {
  OST_CHANNEL_OR_FAIL();
  if (!volume) return kSoundErrInvalidParam;
  *volume = c.Volume;
  return kSoundOk;
}

std::int32_t ChannelSetPan(TSoundBackendChannel* channel, float pan) {
  OST_CHANNEL_OR_FAIL();
  if (!std::isfinite(pan)) return kSoundErrInvalidParam;
  c.Pan = std::clamp(pan, -1.0f, 1.0f);
  return kSoundOk;
}

std::int32_t ChannelGetPan(TSoundBackendChannel* channel, float* pan) {
  OST_CHANNEL_OR_FAIL();
  if (!pan) return kSoundErrInvalidParam;
  *pan = c.Pan;
  return kSoundOk;
}

std::int32_t ChannelSetChannelGroup(TSoundBackendChannel* channel, TSoundBackendChannelGroup* group) {
  OST_CHANNEL_OR_FAIL();
  if (!IsLive(group) || group->System != c.System) return kSoundErrInvalidHandle;
  c.Group = group;
  return kSoundOk;
}

// --- channel group

#define OST_GROUP_OR_FAIL()                         \
  std::lock_guard lock(BackendLock());              \
  if (!IsLive(group)) return kSoundErrInvalidHandle; \
  TSoundBackendChannelGroup& g = *group

std::int32_t ChannelGroupSetVolume(TSoundBackendChannelGroup* group, float volume) {
  OST_GROUP_OR_FAIL();
  if (!std::isfinite(volume)) return kSoundErrInvalidParam;
  g.Volume = std::clamp(volume, 0.0f, 1.0f);
  return kSoundOk;
}

std::int32_t ChannelGroupGetVolume(TSoundBackendChannelGroup* group, float* volume) {
  OST_GROUP_OR_FAIL();
  if (!volume) return kSoundErrInvalidParam;
  *volume = g.Volume;
  return kSoundOk;
}

std::int32_t ChannelGroupSetPaused(TSoundBackendChannelGroup* group, bool paused) {
  OST_GROUP_OR_FAIL();
  g.Paused = paused;
  return kSoundOk;
}

std::int32_t ChannelGroupGetPaused(TSoundBackendChannelGroup* group, bool* paused) {
  OST_GROUP_OR_FAIL();
  if (!paused) return kSoundErrInvalidParam;
  *paused = g.Paused;
  return kSoundOk;
}

std::int32_t ChannelGroupAddGroup(TSoundBackendChannelGroup* group, TSoundBackendChannelGroup* child) {
  OST_GROUP_OR_FAIL();
  if (!IsLive(child) || child->System != g.System || child == g.System->Master.get()) return kSoundErrInvalidHandle;
  // A group may not become its own ancestor.
  for (auto* p = &g; p; p = p->Parent)
    if (p == child) return kSoundErrInvalidParam;
  child->Parent = &g;
  return kSoundOk;
}

std::int32_t ChannelGroupRelease(TSoundBackendChannelGroup* group) {
  OST_GROUP_OR_FAIL();
  TSoundBackendSystem& s = *g.System;
  if (&g == s.Master.get()) return kSoundErrUnsupported;
  for (auto& c : s.Channels)
    if (c->Group == &g) c->Group = g.Parent;
  for (auto& other : s.Groups)
    if (other->Parent == &g) other->Parent = g.Parent;
  LiveHandles().erase(&g);
  std::erase_if(s.Groups, [&g](const auto& p) { return p.get() == &g; });
  return kSoundOk;
}

}  // namespace ost
