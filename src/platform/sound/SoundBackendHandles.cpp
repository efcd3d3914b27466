// The sound backend's sounds, channels and channel groups: each call checks its handle under the
// backend lock before it touches the object.
#include <algorithm>

#include "platform/sound/SoundBackendState.h"
#include "platform/sound/SoundTagReader.h"

namespace ost {

using namespace sound_backend;

// --- sound

std::int32_t SoundRelease(TSoundBackendSound* sound) {
  // Every channel still playing the sound is stopped first, so the mixer never reads a freed
  // sound; those channels stay alive with no sound. The handle leaves the live set before its
  // owner in s.Sounds is destroyed, so a later call with this pointer answers
  // kSoundErrInvalidHandle.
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
  // A negative frame count marks an unknown length and answers kSoundLengthUnknown in either unit.
  if (sound->Frames < 0) {
    *length = kSoundLengthUnknown;
    return kSoundOk;
  }
  std::int64_t value;
  // Milliseconds come from whole frames: 441000 frames at 44100 Hz give 441000 * 1000 / 44100 =
  // 10000. The result is capped one below kSoundLengthUnknown, so a known length never reads as
  // unknown.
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

// Tags are read once, on the first tag query, under the caller's lock. TagsRead is set before the
// file is opened, so a file that cannot be opened is not tried again and keeps an empty list. The
// open's result code is dropped, and the query still answers kSoundOk with zero tags.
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
  // Indices run from 0 to the tag count minus one; any other index answers kSoundErrTagNotFound
  // rather than an invalid parameter.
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
  // The macro takes the backend lock for the rest of the call and binds c only after the handle is
  // found live.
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
  // A stopped channel has lost its sound, so it has no position to report.
  if (!c.Sound) return kSoundErrInvalidHandle;
  const TSoundBackendSound& snd = *c.Sound;
  // The position is the frame of the last positioning plus the frames mixed since, turned back
  // into source frames. For example, 48000 mixed frames at a 48000 Hz mix of a 44100 Hz sound add
  // 44100 frames. The result is capped at the sound's length when known, since resampling may have
  // mixed past it.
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
  // A position equal to the length is allowed and puts the channel at its end; only a position
  // beyond it is refused.
  if (snd.Frames >= 0 && frame > snd.Frames) return kSoundErrInvalidParam;
  // A stream moves its decoder, which can fail; a sample only moves its read frame.
  if (snd.File) {
    if (!snd.File->Seek(frame)) return kSoundErrFileBad;
  } else {
    c.ReadFrame = frame;
  }
  // The resampler's buffered frames belong to the old position and are dropped. The counters
  // restart so GetPosition counts from the new frame, and clearing Ended lets a finished channel
  // play again.
  ResetResampler(c);
  c.StartFrame = frame;
  c.OutputFrames = 0;
  c.Ended = false;
  return kSoundOk;
}

std::int32_t ChannelSetVolume(TSoundBackendChannel* channel, float volume) {
  OST_CHANNEL_OR_FAIL();
  // Values that are not finite are refused; others are clamped, so 1.5 becomes 1.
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
  // The group must be live and must belong to the channel's own system.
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
  // The master group can never become a child, so it stays the root of its system.
  if (!IsLive(child) || child->System != g.System || child == g.System->Master.get()) return kSoundErrInvalidHandle;
  // A group may not become its own ancestor.
  for (auto* p = &g; p; p = p->Parent)
    if (p == child) return kSoundErrInvalidParam;
  // A group has one parent: the child's old link is replaced, and the gain and pause of its
  // channels now follow the new chain.
  child->Parent = &g;
  return kSoundOk;
}

std::int32_t ChannelGroupRelease(TSoundBackendChannelGroup* group) {
  OST_GROUP_OR_FAIL();
  TSoundBackendSystem& s = *g.System;
  // The master group is released only with its system.
  if (&g == s.Master.get()) return kSoundErrUnsupported;
  // Channels and child groups of the released group move to its parent, which may be null, so
  // their gain chain skips the released group.
  for (auto& c : s.Channels)
    if (c->Group == &g) c->Group = g.Parent;
  for (auto& other : s.Groups)
    if (other->Parent == &g) other->Parent = g.Parent;
  // The handle leaves the live set before the group is destroyed.
  LiveHandles().erase(&g);
  std::erase_if(s.Groups, [&g](const auto& p) { return p.get() == &g; });
  return kSoundOk;
}

}  // namespace ost
