// Sounds: one sound file opened through the sound system and held paused on one backend channel,
// then played, paused, positioned and turned up or down. Its audible volume combines its own volume
// with those of its sound list and of the volume tree above the list. TRubberbandSound also follows
// a volume envelope over the playing position; TSlideShowSound is the class the slide-show engine
// makes for background music and object sounds.
//
// Threads: a sound in a sound list is used only under the sound system's list lock
// (SoundSystemInt.h); a sound in no list belongs to the thread that made it.
#pragma once

#include <string>

#include "framework/Plugins.h"
#include "imaging/TimeToValue.h"
#include "imaging/TimeValueImp.h"
#include "slideshow/SoundSystemInt.h"

namespace ost {

class TSoundList;

class ISound : public IInterface {
  OST_INTERFACE(IInterface, "{BB11B5E3-4218-4B0F-BA9F-39C63DD4ACF3}")
  virtual void Pause() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual std::int32_t GetPosition() = 0;
  virtual bool IsPlaying() = 0;
  virtual bool GetPaused() = 0;
  virtual void VolumeChanged() = 0;
  virtual void Resume() = 0;
  virtual void SetPosition(std::int32_t value) = 0;
  virtual std::int32_t GetLength() = 0;
  virtual bool IsOpen() = 0;
  virtual std::int32_t GetChannelVolume() = 0;
  virtual void SetVolume(std::int32_t value) = 0;
};

class TFMODSound : public Implements<TInterfacedPlugin, ISound> {
  OST_CLASS(TFMODSound, TInterfacedPlugin)

 public:
  TFMODSound() = default;
  void BeforeDestruction() override;

  void SetVolume(std::int32_t value) override;
  std::int32_t GetChannelVolume() override;
  std::int32_t GetPosition() override;
  void SetPosition(std::int32_t value) override;
  // Length in ms; -1 when unknown or the sound is not open.
  std::int32_t GetLength() override;
  virtual void SetDefaultFlags();
  virtual std::int32_t GetEffectiveVolume();
  virtual void ApplyVolume();
  // True when the file was opened (the sound exists; it may still lack a channel); False when it
  // could not be opened, the name is empty or the backend cannot run. A failure names the file in
  // the sound log.
  virtual bool Open(const Ref<ISoundSystem>& soundSystem, const std::string& fileName, bool stream,
                    bool accurateTime, bool playable, bool software);
  virtual void Release();
  void Play() override;
  void Stop() override;
  void Pause() override;
  bool IsOpen() override;
  bool IsPlaying() override;
  bool GetPaused() override;
  void Resume() override;
  // The own volume; Time is used by the envelope of TRubberbandSound.
  virtual std::int32_t RefreshVolume(std::int32_t time);
  void VolumeChanged() override;

  TSoundBackendSound* GetSoundHandle() const { return sound_; }
  TSoundBackendChannel* GetChannelHandle() const { return channel_; }
  Ref<ISoundSystem> GetSoundSystem() const { return soundSystem_; }
  TFMODEx* Binding() const { return binding_; }
  const std::string& FileName() const { return fileName_; }
  std::int32_t GetVolume() const { return volume_; }
  bool GetEnabled() const { return enabled_; }
  // Disabling a playing sound pauses it; while disabled Resume does nothing.
  void SetEnabled(bool value);
  bool JustOpened() const { return justOpened_; }
  bool NotOpened() const { return notOpened_; }
  std::uint8_t Flags() const { return flags_; }

  TSoundList* OwnerList() const { return ownerList_; }
  void SetOwnerList(TSoundList* list) { ownerList_ = list; }

 protected:
  bool Usable() const;

 private:
  std::string fileName_;
  Ref<ISoundSystem> soundSystem_;
  TFMODEx* binding_ = nullptr;
  TSoundBackendSystem* system_ = nullptr;
  TSoundBackendSound* sound_ = nullptr;
  TSoundBackendChannel* channel_ = nullptr;
  TSoundList* ownerList_ = nullptr;  // not counted: set and cleared by the list
  std::int32_t volume_ = 255;
  bool enabled_ = true;
  bool notOpened_ = true;
  bool justOpened_ = false;
  bool playing_ = false;
  std::uint8_t flags_ = 0;
};

using TVolumeEnvelope = TTimeToInteger<TTimeInteger>;

class TRubberbandSound : public TFMODSound {
  OST_CLASS(TRubberbandSound, TFMODSound)

 public:
  void ApplyVolume() override;
  void Play() override;
  std::int32_t RefreshVolume(std::int32_t time) override;

  // The volume keys over the playing position in ms; not owned (its creator frees it).
  TVolumeEnvelope* Envelope() const { return envelope_; }
  void SetEnvelope(TVolumeEnvelope* envelope) { envelope_ = envelope; }
  std::int32_t EnvelopeScale = 255;

 private:
  TVolumeEnvelope* envelope_ = nullptr;
};

class TSlideShowSound : public TRubberbandSound {
  OST_CLASS(TSlideShowSound, TRubberbandSound)
};

}  // namespace ost
