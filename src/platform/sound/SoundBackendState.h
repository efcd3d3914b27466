// The sound backend's objects and the helpers its units share: the handle registry under one lock,
// the mixer that fills the device's buffer or the WAV writer, and the stopping of channels.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/sound/SoundBackend.h"
#include "platform/sound/SoundDecoder.h"

namespace ost {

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

namespace sound_backend {

// One lock for the whole backend: the handle registry, every object and the device's mixing
// callback. Reentrant, since the mixer calls helpers that lock again.
std::recursive_mutex& BackendLock();
std::unordered_set<const void*>& LiveHandles();
TSoundBackendOverrides& Overrides();
bool IsLive(const void* handle);

// The WAV writer (SoundBackendMixer.cpp): a temporary file renamed to its name when closed.
std::int32_t OpenWav(TSoundBackendSystem& s, const std::string& path);
void CloseWav(TSoundBackendSystem& s);
void WriteWav(TSoundBackendSystem& s, const float* mix, std::size_t values);

// Mixes the given frames of every playing channel into s.Mix.
void MixFrames(TSoundBackendSystem& s, std::int64_t frames);
// The SDL device's callback; userdata is the system.
void SdlCallback(void* userdata, Uint8* stream, int len);

void ResetResampler(TSoundBackendChannel& c);
void StopChannel(TSoundBackendChannel& c);

// Opens a regular file without blocking (a FIFO or device is refused before it could block); -1 with
// the result code set when it cannot.
int OpenRegularFile(const std::string& fileName, std::int32_t& result);
void FreeSound(TSoundBackendSound& snd);
void EraseChannel(TSoundBackendSystem& s, TSoundBackendChannel* c);

}  // namespace sound_backend

}  // namespace ost
