/*
 * Wraps one backend sound and its channel. Open creates the sound and, when it is playable, starts
 * it paused on a channel; Play and Resume unpause it, and Pause and Stop pause it again. Each
 * backend call first checks Usable (the binding is loaded and has not failed) and the handle it
 * needs, so a silent or unopened sound answers 0, -1 or false. Volumes are integers from 0 to 255.
 * ApplyVolume scales the sound's own volume by its owner list and the tree items above that list,
 * then sends the result to the channel as 0..1. TRubberbandSound also scales by its envelope at
 * the playing position.
 */
#include "slideshow/FMODSound.h"

#include <cmath>

#include "slideshow/FMODEx.h"
#include "slideshow/SoundSystem.h"

namespace ost {

namespace {

constexpr std::uint8_t kAllFlags = 0x1F;

// Under the default rounding mode nearbyint rounds halves to even: 127.5 gives 128 and 126.5 gives
// 126.
std::int32_t RoundHalfEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

}  // namespace

void TFMODSound::BeforeDestruction() {
  // The sound is paused and its backend sound freed before it leaves its owner list, so the list
  // holds no pointer to it during the base teardown.
  Stop();
  Release();
  if (ownerList_) ownerList_->Extract(this);
  TInterfacedPlugin::BeforeDestruction();
}

bool TFMODSound::Usable() const { return binding_ && binding_->Usable(); }

void TFMODSound::SetVolume(std::int32_t value) {
  volume_ = value;
  ApplyVolume();
}

std::int32_t TFMODSound::GetChannelVolume() {
  if (!Usable() || !channel_) return 0;
  float volume = 0.0f;
  if (!CheckFMODResult(ChannelGetVolume(channel_, &volume), "FMODChannel.GetVolume")) return 0;
  // The channel's 0..1 volume is mapped back to 0..255: 0.5 gives 127.5, which rounds to 128.
  return RoundHalfEven(volume * 255.0);
}

std::int32_t TFMODSound::GetPosition() {
  if (!Usable() || !channel_) return 0;
  std::uint32_t position = 0;
  if (ChannelGetPosition(channel_, &position, kSoundUnitMs) != kSoundOk) return 0;
  return static_cast<std::int32_t>(position);
}

void TFMODSound::SetPosition(std::int32_t value) {
  if (!Usable() || !channel_) return;
  CheckFMODResult(ChannelSetPosition(channel_, static_cast<std::uint32_t>(std::max(value, 0)), kSoundUnitMs),
                  "SetPosition(" + std::to_string(value) + ")");
}

std::int32_t TFMODSound::GetLength() {
  if (!Usable() || !sound_) return -1;
  std::uint32_t length = 0;
  if (!CheckFMODResult(SoundGetLength(sound_, &length, kSoundUnitMs), "FMODSound.GetLength")) return -1;
  // A length above the Int32 maximum cannot be returned, so it counts as unknown, the same as
  // kSoundLengthUnknown.
  if (length == kSoundLengthUnknown || length > 0x7FFFFFFF) return -1;
  return static_cast<std::int32_t>(length);
}

void TFMODSound::SetDefaultFlags() { flags_ = kAllFlags; }

std::int32_t TFMODSound::GetEffectiveVolume() {
  TSoundList* list = ownerList_;
  if (!list) return volume_;
  double l = list->GetVolume();
  TSoundListTreeItem* item = list->TreeItem();
  if (item)
    if (TSoundListTree* tree = item->Tree()) l = RoundHalfEven(tree->GetVolume() / 255.0 * list->GetVolume());
  double v = volume_ * l / 255.0;
  // The list's own tree item and each parent above it scale in turn. Example: volume 200 with a
  // list factor of 128 gives 100.39; one item at 128 brings it to 50.39, which rounds to 50.
  for (TSoundListTreeItem* i = item; i; i = i->ParentItem()) v = v * i->GetVolume() / 255.0;
  return RoundHalfEven(v);
}

void TFMODSound::ApplyVolume() {
  if (!IsOpen() || !Usable()) return;
  CheckFMODResult(ChannelSetVolume(channel_, static_cast<float>(GetEffectiveVolume() / 255.0)),
                  "FMODChannel.SetVolume");
}

bool TFMODSound::Open(const Ref<ISoundSystem>& soundSystem, const std::string& fileName, bool stream,
                      bool accurateTime, bool playable, bool software) {
  // notOpened_ is cleared even when the open fails below, and justOpened_ stays true until Play.
  notOpened_ = false;
  justOpened_ = true;
  fileName_ = fileName;
  soundSystem_ = soundSystem;
  binding_ = soundSystem ? soundSystem->GetFMODEx() : nullptr;
  system_ = soundSystem ? soundSystem->GetFMODSystem() : nullptr;
  // Without a file, a backend or an initialized system nothing opens: the answer says so, and the
  // sound stays silent and unusable.
  if (fileName.empty() || !Usable() || !system_) return false;
  volume_ = 255;
  std::uint32_t mode = kSoundModeSample;
  if (stream) mode |= kSoundModeStream;
  if (accurateTime) mode |= kSoundModeAccurateTime;
  if (!playable) mode |= kSoundModeOpenOnly;
  if (software) mode |= kSoundModeSoftware;
  const std::int32_t result = binding_->CreateSoundByPath(system_, fileName, mode, &sound_);
  if (result != kSoundOk) {
    sound_ = nullptr;
    CheckFMODResult(result, "FMODSystem.CreateSound \"" + fileName + "\"");
    return false;
  }
  SetDefaultFlags();
  if (playable)
    CheckFMODResult(SoundSystemPlaySound(system_, -1, sound_, true, &channel_), "FMODSystem.PlaySound");
  return true;
}

void TFMODSound::Release() {
  if (!sound_ || !Usable()) return;
  // The sound's channels go with it.
  CheckFMODResult(SoundRelease(sound_), "FMODSound.Release");
  // Both handles are cleared, so IsOpen answers false afterwards and the guarded calls do nothing.
  sound_ = nullptr;
  channel_ = nullptr;
}

void TFMODSound::Play() {
  justOpened_ = false;
  Resume();
}

void TFMODSound::Stop() { Pause(); }

void TFMODSound::Pause() {
  if (IsOpen() && Usable()) CheckFMODResult(ChannelSetPaused(channel_, true), "FMODChannel.SetPaused(True)");
  // playing_ is cleared even when there was nothing to pause, so a later SetEnabled(false) does
  // not pause again.
  playing_ = false;
}

bool TFMODSound::IsOpen() { return binding_ && channel_ && sound_; }

bool TFMODSound::IsPlaying() {
  if (!IsOpen() || !Usable()) return false;
  bool paused = true;
  if (ChannelGetPaused(channel_, &paused) != kSoundOk) return false;
  bool playing = false;
  // Both queries must succeed: a paused channel, or any query that fails, counts as not playing.
  return !paused && ChannelIsPlaying(channel_, &playing) == kSoundOk && playing;
}

bool TFMODSound::GetPaused() {
  if (!Usable() || !channel_) return false;
  bool paused = false;
  CheckFMODResult(ChannelGetPaused(channel_, &paused), "FMODChannel.GetPaused");
  return paused;
}

void TFMODSound::Resume() {
  if (!IsOpen() || !Usable() || !enabled_) return;
  playing_ = true;
  CheckFMODResult(ChannelSetPaused(channel_, false), "FMODChannel.SetPaused(False)");
}

std::int32_t TFMODSound::RefreshVolume(std::int32_t /*time*/) { return volume_; }

void TFMODSound::VolumeChanged() { ApplyVolume(); }

void TFMODSound::SetEnabled(bool value) {
  enabled_ = value;
  // Only a sound marked playing by Resume is paused; enabling it again does not resume it.
  if (!value && playing_) Pause();
}

// --- TRubberbandSound

void TRubberbandSound::ApplyVolume() {
  if (!IsOpen() || !Usable()) return;
  std::int32_t v = GetEffectiveVolume();
  if (envelope_ && envelope_->GetKeyCount() > 0) {
    const std::int32_t e = envelope_->GetIntegerAt(GetPosition());
    // The envelope value at the current position scales the combined volume: 128 with 200 gives
    // 100.39, which rounds to 100.
    v = RoundHalfEven(e / 255.0 * v);
  }
  // The clamp keeps the channel volume within 0..1 whatever values the envelope keys hold.
  v = std::clamp(v, 0, 255);
  CheckFMODResult(ChannelSetVolume(GetChannelHandle(), static_cast<float>(v / 255.0)), "FMODChannel.SetVolume");
}

void TRubberbandSound::Play() {
  // The envelope volume for the current position is set before Play unpauses the channel.
  RefreshVolume(0);
  TFMODSound::Play();
}

std::int32_t TRubberbandSound::RefreshVolume(std::int32_t /*time*/) {
  ApplyVolume();
  return GetVolume();
}

}  // namespace ost
