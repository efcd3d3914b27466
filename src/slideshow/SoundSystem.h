// The sound system: the one object through which the slide-show engine makes sound. It sets up the
// backend's output (output type with its fallbacks, driver, mix buffers, software format), keeps the
// mixer clock, and holds the sounds that play in sound lists that sit in a volume tree: the music
// list and the sound list at its root, further lists below. Thread rules: SoundSystemInt.h.
#pragma once

#include <mutex>
#include <string>

#include "framework/CustomTree.h"
#include "framework/ObjectListEvent.h"
#include "persistence/Properties.h"
#include "slideshow/FMODEx.h"
#include "slideshow/SoundSystemInt.h"

namespace ost {

class TFMODSound;
class TSoundListTreeItem;

// The sound system's settings; none of them is stored, every instance holds the defaults.
class TFMODSoundSystemProperties : public TProperties {
  OST_CLASS(TFMODSoundSystemProperties, TProperties)

 public:
  std::int32_t SampleRate = 44100;
  bool SoundOff = false;
  std::int32_t MixBufferLength = 0;  // samples; 0 automatic
  std::int32_t MixBufferCount = 0;   // 0 automatic
  // The file the WAV-writer outputs write ('' writes none).
  std::string WaveWriterFile;
};

// Sounds with a volume 0..255; the lists of tree items do not own their sounds.
class TSoundList : public TObjectListEvent {
  OST_CLASS(TSoundList, TObjectListEvent)

 public:
  TSoundList() : TSoundList(true) {}
  explicit TSoundList(bool ownsSounds) : TObjectListEvent(ownsSounds) {}
  // Empties the list here, where its sounds still learn that they left it.
  ~TSoundList() override;

  std::int32_t GetVolume() const { return volume_; }
  // When changed: stores it and re-applies the volume of every sound of the list.
  virtual void SetVolume(std::int32_t value);
  // nullptr gives -1; otherwise appends and makes the list the sound's owner list.
  virtual int AddSound(TFMODSound* sound);
  virtual void InsertSound(int index, TFMODSound* sound);
  virtual TFMODSound* FirstSound() const;
  virtual TFMODSound* LastSound() const;
  // True when the sound was in the list.
  virtual bool RemoveSound(TFMODSound* sound);
  virtual void StopAll();
  virtual void SetPaused(bool value);
  virtual void UpdateVolumes(std::int32_t time);
  // Releasing first lets each sound's backend sound go; then the list is emptied.
  void ReleaseAll(bool releaseSounds);
  TFMODSound* Sound(int index) const;
  // Re-applies the volume of every sound of the list.
  void ApplyVolumes();

  TSoundListTreeItem* TreeItem() const { return treeItem_; }
  void SetTreeItem(TSoundListTreeItem* item) { treeItem_ = item; }

 protected:
  void Notify(TObject* obj, TListNotification action) override;

 private:
  std::int32_t volume_ = 255;
  TSoundListTreeItem* treeItem_ = nullptr;  // not counted: the item owns the list
};

class TSoundListTreeItem : public Implements<TCustomTreeItem, ISoundListTreeItem> {
  OST_CLASS(TSoundListTreeItem, TCustomTreeItem)

 public:
  TSoundListTreeItem();
  ~TSoundListTreeItem() override;

  TSoundList* GetSoundList() override { return list_.get(); }
  void SetSoundList(TOwned<TSoundList> list) override;
  void SetOwner(const Ref<IInterface>& owner) override;
  std::int32_t GetVolume() const { return volume_; }
  // Stores it and re-applies the volumes of its own list and of every list below it.
  void SetVolume(std::int32_t value);
  // The item above, or nullptr at the root.
  TSoundListTreeItem* ParentItem() const;
  // The tree the item belongs to, or nullptr.
  TSoundListTree* Tree() const;
  // Re-applies the volumes of the sounds of its list and of every list below it.
  void ApplyVolumes();
  // Adds a child item with a list of its own (not owning its sounds); answers the child.
  TSoundListTreeItem* AddChild();

 private:
  TOwned<TSoundList> list_;
  std::int32_t volume_ = 255;
};

class TSoundListTree : public Implements<TObjectTree, ISoundListTree> {
  OST_CLASS(TSoundListTree, TObjectTree)

 public:
  std::int32_t GetVolume() override { return volume_; }
  // When changed: stores it and re-applies the volumes of every list of the tree, depth first.
  void SetVolume(std::int32_t value);
  // Adds a root item with a list of its own (not owning its sounds); answers it.
  TSoundListTreeItem* AddRootItem();

 private:
  std::int32_t volume_ = 255;
};

class TSoundSystem : public Implements<TInterfacedObject, ISoundSystem2, IMasterVolume> {
  OST_CLASS(TSoundSystem, TInterfacedObject)

 public:
  TSoundSystem() : TSoundSystem(std::string(), false) {}
  TSoundSystem(const std::string& libraryPath, bool silent);
  ~TSoundSystem() override;

  TProperties* GetProperties() override { return properties_.get(); }
  void SetProperties(TOwned<TProperties> properties) override;
  float GetTime() override;
  void SetTime(float value) override;
  float GetMixBufferTime() override;
  bool GetClockRunning() override;
  void SetClockRunning(bool value) override;
  TQueryBufferSizeEvent GetOnQueryBufferSize() override { return onQueryBufferSize_; }
  void SetOnQueryBufferSize(TQueryBufferSizeEvent event) override { onQueryBufferSize_ = std::move(event); }
  float GetLatency() override;
  bool IsSilent() override;
  bool IsInitialized() override;
  std::int32_t Initialize(bool silent, std::int32_t outputType, std::int32_t sampleRate, std::int32_t maxChannels,
                          std::int32_t soundFormat, std::int32_t channels, std::int32_t resampler,
                          std::int32_t initFlags, std::int32_t reserved) override;
  std::int32_t UpdateSystem() override;
  std::int32_t Update() override;
  Ref<ISoundListLock> LockSoundLists() override;
  TFMODEx* GetFMODEx() override { return binding_ ? binding_->GetSelf() : nullptr; }
  void StopAll() override;
  void PauseAll() override;
  void ResumeAll() override;
  TSoundBackendSystem* GetFMODSystem() override;
  std::int32_t GetSampleRate() override;
  std::int32_t GetOutputChannels() override;
  std::int32_t GetSoundFormat() override;

  float GetMasterVolume() override;
  void SetMasterVolume(float value) override;

  // The output type, driver and buffer values in force after Initialize.
  std::int32_t OutputType() const { return outputType_; }
  std::int32_t Driver() const { return driver_; }
  std::uint32_t BufferLength() const { return bufferLength_; }
  std::int32_t BufferCount() const { return bufferCount_; }
  TFMODSoundSystemProperties* SoundProperties() const;

  // The lists' lock, entered by TSoundListLock.
  std::recursive_mutex& ListLock() { return listLock_; }
  TSoundListTree* Tree() const { return tree_.get(); }
  TSoundList* MusicList() const { return musicList_; }
  TSoundList* SoundList() const { return soundList_; }

 private:
  bool ChooseOutput(std::int32_t requested);
  void ReadBufferSettings();
  void Fail();

  Ref<IFMODEx> binding_;
  TOwned<TProperties> properties_;
  TOwned<TSoundListTree> tree_;
  TSoundList* musicList_ = nullptr;
  TSoundList* soundList_ = nullptr;
  std::recursive_mutex listLock_;
  mutable std::mutex stateLock_;  // clock and handles
  float time_ = 0.0f;
  float mixBufferTime_ = -1.0f;
  bool clockRunning_ = true;
  bool silent_ = false;
  TSoundBackendSystem* system_ = nullptr;
  TSoundBackendChannelGroup* master_ = nullptr;
  std::int32_t outputType_ = kSoundOutputAutodetect;
  std::int32_t driver_ = 0;
  std::uint32_t caps_ = 0;
  std::int32_t speakerMode_ = 2;
  std::uint32_t bufferLength_ = 0;
  std::int32_t bufferCount_ = 0;
  std::int32_t sampleRate_ = 0;
  std::int32_t outputChannels_ = 0;
  std::int32_t soundFormat_ = 0;
  float latency_ = 0.0f;
  TQueryBufferSizeEvent onQueryBufferSize_;
};

class TSoundListLock : public Implements<TInterfacedObject, ISoundListLock> {
  OST_CLASS(TSoundListLock, TInterfacedObject)

 public:
  TSoundListLock() = default;
  explicit TSoundListLock(TSoundSystem& system);
  ~TSoundListLock() override;

  TSoundListTree* GetSoundListTree() override;
  TSoundList* GetMusicList() override;
  TSoundList* GetSoundList() override;
  void Unlock() override;

 private:
  void CheckLocked() const;
  Ref<ISoundSystem> systemRef_;
  TSoundSystem* system_ = nullptr;
  bool locked_ = false;
};

// The display name of an output type, for the log.
std::string GetOutputTypeName(std::int32_t outputType);

// A sound system made with LibraryPath and initialized with the arguments; Initialize's result is
// not looked at (Reserved has no effect).
Ref<ISoundSystem> CreateSoundSystem(bool silent, std::int32_t outputType, std::int32_t sampleRate,
                                    std::int32_t maxChannels, std::int32_t soundFormat, std::int32_t channels,
                                    std::int32_t resampler, const std::string& libraryPath, std::int32_t initFlags,
                                    std::int32_t reserved);

// The registered ISoundSystem; raises the factory's exception when none is registered.
Ref<ISoundSystem> GetSoundSystemService();
// Registers the process's sound system for opening and measuring sounds outside a player (a sound
// object prepared without one, a playlist reading its lengths): one system with the "No sound"
// output, made on the first request and kept while the registration lives. Players make their own.
// The request may come from any thread.
void RegisterSoundSystemService();

// The volume of List's tree item; 255 without one.
std::int32_t GetSoundListVolume(TSoundList* list);
// Sets the volume of List's tree item (and so of the lists below it); nothing without one.
void SetSoundListVolume(TSoundList* list, std::int32_t volume);
// Removes List's tree item from its tree; its children move to its place, in order.
void RemoveSoundListFromTree(TSoundList* list);

}  // namespace ost
