// The audio backend of the sound system: our own mixer of channels and channel groups, an output
// (the desktop's sound server through SDL2, a mixer without a device, or a WAV file written as the
// mixer is advanced), decoding through libsndfile and tags through TagLib.
//
// The operations are those the sound system and the sounds call, each answering a result code
// (kSoundOk, or one of the codes below; SoundResultText names it). Objects are reached through
// opaque handles; every handle is checked against the live objects before it is used, so a stale or
// foreign handle answers kSoundErrInvalidHandle, never a crash.
//
// Output types keep the numbers the sound system stores: 0 and 1 autodetect (SDL2), 2 "No sound"
// (the mixer runs, nothing is heard), 3 "Wave writer", 4 "Nosound, non-realtime", 5 "Wave writer,
// non-realtime". Types 2 to 5 are advanced only by SystemUpdate, one mix buffer per call, which
// makes them deterministic; 3 and 5 write the mixed frames to the WAV file named by Init's driver
// data (nothing is written without one). Every other type fails to set.
//
// Threads: every operation may be called from any thread; one lock inside the backend serializes
// them and the device's mixing thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ost {

struct TSoundBackendSystem;
struct TSoundBackendSound;
struct TSoundBackendChannel;
struct TSoundBackendChannelGroup;

enum : std::int32_t {
  kSoundOk = 0,
  kSoundErrInvalidHandle = 1,
  kSoundErrInvalidParam = 2,
  kSoundErrInitialized = 3,
  kSoundErrUninitialized = 4,
  kSoundErrOutputInit = 5,
  kSoundErrOutputFormat = 6,
  kSoundErrFileNotFound = 7,
  kSoundErrFormat = 8,
  kSoundErrFileBad = 9,
  kSoundErrChannelAlloc = 10,
  kSoundErrUnsupported = 11,
  kSoundErrTagNotFound = 12,
  kSoundErrFileWrite = 13,
};

// Output types (the numbers of the stored settings).
enum : std::int32_t {
  kSoundOutputAutodetect = 0,
  kSoundOutputUnknown = 1,
  kSoundOutputNoSound = 2,
  kSoundOutputWavWriter = 3,
  kSoundOutputNoSoundNrt = 4,
  kSoundOutputWavWriterNrt = 5,
};

// Driver capability bits.
constexpr std::uint32_t kSoundCapsEmulated = 0x2;
constexpr std::uint32_t kSoundCaps16Bit = 0x10;

// Mode bits of SystemCreateSound.
constexpr std::uint32_t kSoundModeSoftware = 0x40;
constexpr std::uint32_t kSoundModeStream = 0x80;
constexpr std::uint32_t kSoundModeSample = 0x100;
constexpr std::uint32_t kSoundModeOpenOnly = 0x2000;
constexpr std::uint32_t kSoundModeAccurateTime = 0x4000;

// Time units.
constexpr std::uint32_t kSoundUnitMs = 1;
constexpr std::uint32_t kSoundUnitPcm = 2;

// Sample formats: 2 is 16-bit integer, 5 is 32-bit float.
constexpr std::int32_t kSoundFormatPcm16 = 2;
constexpr std::int32_t kSoundFormatFloat = 5;

// The backend's version, in the layout the sound system checks (major.minor.build as 0xMMmmbb).
constexpr std::uint32_t kSoundBackendVersion = 0x41000;

constexpr std::uint32_t kSoundLengthUnknown = 0xFFFFFFFFu;

// The text of a result code, for the log.
std::string SoundResultText(std::int32_t result);

// One tag of a sound file. Name is the tag's key as the file stores it ("TITLE", "TPE1", ...), Kind
// the tag family ("ID3v1", "ID3v2", "Vorbis", "APE", "MP4", "RIFF", "FLAC").
struct TSoundBackendTag {
  std::string Kind;
  std::string Name;
  std::string Value;  // UTF-8
};

// --- system
std::int32_t SoundSystemCreate(TSoundBackendSystem** system);
std::int32_t SoundSystemRelease(TSoundBackendSystem* system);
std::int32_t SoundSystemGetVersion(TSoundBackendSystem* system, std::uint32_t* version);
std::int32_t SoundSystemSetOutput(TSoundBackendSystem* system, std::int32_t outputType);
std::int32_t SoundSystemGetOutput(TSoundBackendSystem* system, std::int32_t* outputType);
std::int32_t SoundSystemGetNumDrivers(TSoundBackendSystem* system, std::int32_t* count);
std::int32_t SoundSystemGetDriverCaps(TSoundBackendSystem* system, std::int32_t driver, std::uint32_t* caps,
                                      std::int32_t* minFrequency, std::int32_t* maxFrequency,
                                      std::int32_t* speakerMode);
std::int32_t SoundSystemSetDriver(TSoundBackendSystem* system, std::int32_t driver);
std::int32_t SoundSystemSetSpeakerMode(TSoundBackendSystem* system, std::int32_t speakerMode);
std::int32_t SoundSystemGetDSPBufferSize(TSoundBackendSystem* system, std::uint32_t* length, std::int32_t* count);
std::int32_t SoundSystemSetDSPBufferSize(TSoundBackendSystem* system, std::uint32_t length, std::int32_t count);
std::int32_t SoundSystemSetSoftwareFormat(TSoundBackendSystem* system, std::int32_t sampleRate, std::int32_t format,
                                          std::int32_t outputChannels, std::int32_t inputChannels,
                                          std::int32_t resampler);
std::int32_t SoundSystemGetSoftwareFormat(TSoundBackendSystem* system, std::int32_t* sampleRate, std::int32_t* format,
                                          std::int32_t* outputChannels, std::int32_t* inputChannels,
                                          std::int32_t* resampler, std::int32_t* bits);
// driverData: for the WAV-writer outputs the file to write (UTF-8 path), else ignored; may be null.
std::int32_t SoundSystemInit(TSoundBackendSystem* system, std::int32_t maxChannels, std::uint32_t flags,
                             const char* driverData);
std::int32_t SoundSystemGetMasterChannelGroup(TSoundBackendSystem* system, TSoundBackendChannelGroup** group);
std::int32_t SoundSystemCreateChannelGroup(TSoundBackendSystem* system, TSoundBackendChannelGroup** group);
std::int32_t SoundSystemUpdate(TSoundBackendSystem* system);
std::int32_t SoundSystemCreateSound(TSoundBackendSystem* system, const std::string& fileName, std::uint32_t mode,
                                    TSoundBackendSound** sound);
// channelIndex -1 takes any free channel.
std::int32_t SoundSystemPlaySound(TSoundBackendSystem* system, std::int32_t channelIndex, TSoundBackendSound* sound,
                                  bool paused, TSoundBackendChannel** channel);
// Frames mixed since Init (the deterministic outputs count exactly one mix buffer per update).
std::int32_t SoundSystemGetMixedFrames(TSoundBackendSystem* system, std::uint64_t* frames);

// What every system of the backend reports in place of its own values, for tests of the callers'
// choices (buffers by driver capabilities, the version gate). Empty fields report the real values.
struct TSoundBackendOverrides {
  std::optional<std::uint32_t> DriverCaps;
  std::optional<std::uint32_t> Version;
};
void SetSoundBackendOverrides(const TSoundBackendOverrides& overrides);

// --- sound
std::int32_t SoundRelease(TSoundBackendSound* sound);
std::int32_t SoundGetLength(TSoundBackendSound* sound, std::uint32_t* length, std::uint32_t unit);
std::int32_t SoundGetFormat(TSoundBackendSound* sound, std::int32_t* channels, std::int32_t* sampleRate);
std::int32_t SoundGetNumTags(TSoundBackendSound* sound, std::int32_t* count);
std::int32_t SoundGetTag(TSoundBackendSound* sound, std::int32_t index, TSoundBackendTag* tag);

// --- channel
std::int32_t ChannelSetPaused(TSoundBackendChannel* channel, bool paused);
std::int32_t ChannelGetPaused(TSoundBackendChannel* channel, bool* paused);
std::int32_t ChannelIsPlaying(TSoundBackendChannel* channel, bool* playing);
std::int32_t ChannelStop(TSoundBackendChannel* channel);
std::int32_t ChannelGetPosition(TSoundBackendChannel* channel, std::uint32_t* position, std::uint32_t unit);
std::int32_t ChannelSetPosition(TSoundBackendChannel* channel, std::uint32_t position, std::uint32_t unit);
std::int32_t ChannelSetVolume(TSoundBackendChannel* channel, float volume);
std::int32_t ChannelGetVolume(TSoundBackendChannel* channel, float* volume);
// Pan -1 (left) to 1 (right).
std::int32_t ChannelSetPan(TSoundBackendChannel* channel, float pan);
std::int32_t ChannelGetPan(TSoundBackendChannel* channel, float* pan);
std::int32_t ChannelSetChannelGroup(TSoundBackendChannel* channel, TSoundBackendChannelGroup* group);

// --- channel group
std::int32_t ChannelGroupSetVolume(TSoundBackendChannelGroup* group, float volume);
std::int32_t ChannelGroupGetVolume(TSoundBackendChannelGroup* group, float* volume);
std::int32_t ChannelGroupSetPaused(TSoundBackendChannelGroup* group, bool paused);
std::int32_t ChannelGroupGetPaused(TSoundBackendChannelGroup* group, bool* paused);
std::int32_t ChannelGroupAddGroup(TSoundBackendChannelGroup* group, TSoundBackendChannelGroup* child);
// Moves the group's channels and child groups to its parent (the master group has none and is
// released only with its system).
std::int32_t ChannelGroupRelease(TSoundBackendChannelGroup* group);

}  // namespace ost
