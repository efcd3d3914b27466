// The interfaces of the sound system: ISoundSystem (output set-up, mixer clock, sound lists),
// IMasterVolume, ISoundListLock, ISoundListTree and ISoundListTreeItem.
//
// Threads: the player's frame thread and the high-priority events it runs share one sound system.
// Every walk over the music list, the sound list or the volume tree, and every change of them, goes
// through LockSoundLists (one reentrant lock per sound system); the lists, the tree and the sounds in
// them are touched only while a lock is held. Initialize, SetProperties and SetOnQueryBufferSize are
// for the thread that owns the system while no other thread uses it; GetTime, SetTime, Update,
// UpdateSystem, IsSilent, IsInitialized, the master volume and the getters of the output format may
// be called from any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Interface.h"
#include "platform/sound/SoundBackend.h"

namespace ost {

class TFMODEx;
class TProperties;
class TSoundList;
class TSoundListTree;
class TSoundSystem;

class ISoundListTree : public IInterface {
  OST_INTERFACE(IInterface, "{6DD624A1-CFC7-419F-B449-6A25EBD848CA}")
  virtual std::int32_t GetVolume() = 0;
};

class ISoundListTreeItem : public IInterface {
  OST_INTERFACE(IInterface, "{EF2ECD8E-8D25-42C3-924E-5966B278BB64}")
  virtual TSoundList* GetSoundList() = 0;
  // Frees the list it had, takes List and becomes its tree item.
  virtual void SetSoundList(TOwned<TSoundList> list) = 0;
};

class ISoundListLock : public IInterface {
  OST_INTERFACE(IInterface, "{9F85CC00-F70B-4213-8B76-292ABF253AEA}")
  // Each getter raises "nicht mehr gelockt" after Unlock.
  virtual TSoundListTree* GetSoundListTree() = 0;
  virtual TSoundList* GetMusicList() = 0;
  virtual TSoundList* GetSoundList() = 0;
  // Leaves the lock once; a second Unlock does nothing. The last reference unlocks too.
  virtual void Unlock() = 0;
};

// A query of OnQueryBufferSize: kind 0 asks for the mix buffer's length (samples) and count.
struct TSoundBufferSizeQuery {
  std::uint32_t BufferLength = 0;
  std::int32_t BufferCount = 0;
};
// True takes the record's values.
using TQueryBufferSizeEvent = std::function<bool(TSoundSystem& sender, std::int32_t kind, TSoundBufferSizeQuery& query)>;

class ISoundSystem : public IInterface {
  OST_INTERFACE(IInterface, "{6E4C4738-5520-47C4-A01F-8964421491D2}")
  virtual TProperties* GetProperties() = 0;
  virtual void SetProperties(TOwned<TProperties> properties) = 0;
  virtual float GetTime() = 0;
  virtual void SetTime(float value) = 0;
  virtual float GetMixBufferTime() = 0;
  virtual bool GetClockRunning() = 0;
  virtual void SetClockRunning(bool value) = 0;
  virtual TQueryBufferSizeEvent GetOnQueryBufferSize() = 0;
  virtual void SetOnQueryBufferSize(TQueryBufferSizeEvent event) = 0;
  virtual float GetLatency() = 0;
  virtual bool IsSilent() = 0;
  virtual bool IsInitialized() = 0;
  virtual std::int32_t Initialize(bool silent, std::int32_t outputType, std::int32_t sampleRate,
                                  std::int32_t maxChannels, std::int32_t soundFormat, std::int32_t channels,
                                  std::int32_t resampler, std::int32_t initFlags, std::int32_t reserved) = 0;
  virtual std::int32_t UpdateSystem() = 0;
  virtual std::int32_t Update() = 0;
  virtual Ref<ISoundListLock> LockSoundLists() = 0;
  virtual TFMODEx* GetFMODEx() = 0;
  virtual void StopAll() = 0;
  virtual void PauseAll() = 0;
  virtual void ResumeAll() = 0;
  virtual TSoundBackendSystem* GetFMODSystem() = 0;
  virtual std::int32_t GetSampleRate() = 0;
  virtual std::int32_t GetOutputChannels() = 0;
  virtual std::int32_t GetSoundFormat() = 0;
};

// The second identity of the same table.
class ISoundSystem2 : public ISoundSystem {
  OST_INTERFACE(ISoundSystem, "{973A152C-99DF-4185-A97C-F3BE28776A8E}")
};

class IMasterVolume : public IInterface {
  OST_INTERFACE(IInterface, "{481240F6-A7ED-4D94-BCC2-2EEFDC80596B}")
  // The master channel group's volume 0..1; 0 without a master group.
  virtual float GetMasterVolume() = 0;
  // Nothing without a master group.
  virtual void SetMasterVolume(float value) = 0;
};

}  // namespace ost
