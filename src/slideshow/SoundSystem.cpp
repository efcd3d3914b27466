/*
 * Wraps the audio backend behind TSoundSystem and keeps the sounds it plays in a tree of sound
 * lists whose volumes apply down through the tree. The constructor builds the tree with two root
 * items, the music list and the sound list, and Initialize then creates the backend system, picks
 * an output and driver, sets the mix buffers and format, and logs what the backend reports. Update
 * advances the backend and a clock by one mix buffer per call. Two mutexes split the shared state:
 * stateLock_ guards the backend pointers, format values and clock, and listLock_ guards the lists,
 * held either by StopAll, PauseAll and ResumeAll or by a TSoundListLock. A one-time creator
 * supplies the system as an on-demand service.
 */
#include "slideshow/SoundSystem.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "framework/ApplicationInfoInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "platform/Registry.h"
#include "slideshow/FMODSound.h"

namespace ost {

namespace {

// The lowest version the backend must report in Initialize; a lower one is logged and ends
// initialization through Fail.
constexpr std::uint32_t kRequiredVersion = 0x40806;
// Initialize returns this when it stops before its first backend call, for a silent, already
// initialized or unloaded system.
constexpr std::int32_t kNothingCalled = 31;


// Formats one double into a 64-byte buffer; snprintf cuts longer text. Used for the millisecond
// values in the log.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Log name of the sample format read back after Init; any value outside 0 to 5 shows as
// "Unbekannt" with its number.
std::string SampleFormatName(std::int32_t format) {
  switch (format) {
    case 0: return "None";
    case 1: return "PCM 8 Bit";
    case 2: return "PCM 16 Bit";
    case 3: return "PCM 24 Bit";
    case 4: return "PCM 32 Bit";
    case 5: return "PCM Float";
    default: return "Unbekannt (" + std::to_string(format) + ")";
  }
}

std::string ResamplerName(std::int32_t resampler) {
  switch (resampler) {
    case 0: return "No interpolation";
    case 1: return "Linear";
    case 2: return "Cubic";
    case 3: return "Spline";
    default: return "Unbekannt (" + std::to_string(resampler) + ")";
  }
}

// The output types tried for a requested one, in order (this platform counts as the newest).
std::vector<std::int32_t> OutputFallbacks(std::int32_t requested) {
  // Example: a request of 7 tries 7, then 6, then 2, which GetOutputTypeName names "No sound", so
  // each realtime request ends on it. Types 3 to 5 get no fallback, and any other value goes
  // straight to 2.
  switch (requested) {
    case 0: return {0, 9, 6, 7, 2};
    case 3:
    case 4:
    case 5: return {requested};
    case 6: return {6, 7, 2};
    case 7: return {7, 6, 2};
    case 9: return {9, 6, 7, 2};
    default: return {2};
  }
}

// Types 4 and 5, the non-realtime entries of the name table; for them Initialize skips the buffer
// settings and demands the exact mix rate.
bool NonRealtime(std::int32_t output) { return output == 4 || output == 5; }

}  // namespace

// --- TSoundList

TSoundList::~TSoundList() { Clear(); }

// An unchanged value returns early, so the sounds are only told of a real change.
void TSoundList::SetVolume(std::int32_t value) {
  if (value == volume_) return;
  volume_ = value;
  ApplyVolumes();
}

// A null sound is refused with -1 and is never added.
int TSoundList::AddSound(TFMODSound* sound) {
  if (!sound) return -1;
  return Add(sound);
}

void TSoundList::InsertSound(int index, TFMODSound* sound) {
  if (sound) Insert(index, sound);
}

// Both return nullptr on an empty list.
TFMODSound* TSoundList::FirstSound() const { return GetCount() ? Sound(0) : nullptr; }
TFMODSound* TSoundList::LastSound() const { return GetCount() ? Sound(GetCount() - 1) : nullptr; }

// True only when the sound was found and removed; null gives false.
bool TSoundList::RemoveSound(TFMODSound* sound) { return sound && Remove(sound) >= 0; }

TFMODSound* TSoundList::Sound(int index) const { return static_cast<TFMODSound*>(GetItem(index)); }

void TSoundList::StopAll() {
  for (int i = 0; i < GetCount(); ++i)
    if (TFMODSound* s = Sound(i)) s->Stop();
}

void TSoundList::SetPaused(bool value) {
  for (int i = 0; i < GetCount(); ++i)
    if (TFMODSound* s = Sound(i)) value ? s->Pause() : s->Resume();
}

// Each sound recomputes its volume for the given time; the loops in this class skip null items.
void TSoundList::UpdateVolumes(std::int32_t time) {
  for (int i = 0; i < GetCount(); ++i)
    if (TFMODSound* s = Sound(i)) s->RefreshVolume(time);
}

// Tells each sound that an effective volume changed; reached from this list's, its tree item's or
// the tree's SetVolume.
void TSoundList::ApplyVolumes() {
  for (int i = 0; i < GetCount(); ++i)
    if (TFMODSound* s = Sound(i)) s->VolumeChanged();
}

// With releaseSounds each sound's Release runs before the list is emptied; without it only Clear
// runs.
void TSoundList::ReleaseAll(bool releaseSounds) {
  if (releaseSounds)
    for (int i = 0; i < GetCount(); ++i)
      if (TFMODSound* s = Sound(i)) s->Release();
  Clear();
}

// Keeps each sound's back pointer: adding points it here, and any other notification clears it
// only while it still points here, so a sound already taken by another list keeps that owner.
void TSoundList::Notify(TObject* obj, TListNotification action) {
  if (auto* sound = dynamic_cast<TFMODSound*>(obj)) {
    if (action == TListNotification::lnAdded)
      sound->SetOwnerList(this);
    else if (sound->OwnerList() == this)
      sound->SetOwnerList(nullptr);
  }
  TObjectListEvent::Notify(obj, action);
}

// --- TSoundListTreeItem

TSoundListTreeItem::TSoundListTreeItem() : list_(New<TSoundList>(false)) { list_->SetTreeItem(this); }

// Detaches the list so it keeps no pointer to the item being destroyed.
TSoundListTreeItem::~TSoundListTreeItem() {
  if (list_) list_->SetTreeItem(nullptr);
}

// The old list is detached before the new one is taken and attached.
void TSoundListTreeItem::SetSoundList(TOwned<TSoundList> list) {
  if (list_) list_->SetTreeItem(nullptr);
  list_ = std::move(list);
  if (list_) list_->SetTreeItem(this);
}

// An item given no owner detaches its list, so GetSoundListVolume then reads 255 for that list and
// SetSoundListVolume does nothing.
void TSoundListTreeItem::SetOwner(const Ref<IInterface>& owner) {
  TCustomTreeItem::SetOwner(owner);
  if (list_) list_->SetTreeItem(owner ? this : nullptr);
}

// Unlike TSoundList::SetVolume this applies even an unchanged value.
void TSoundListTreeItem::SetVolume(std::int32_t value) {
  volume_ = value;
  ApplyVolumes();
}

// nullptr for a root item or an item in no list.
TSoundListTreeItem* TSoundListTreeItem::ParentItem() const {
  TCustomTreeItemList* list = OwnerList();
  return list ? dynamic_cast<TSoundListTreeItem*>(list->OwnerItem()) : nullptr;
}

// Climbs to the root item, then asks the root list's owner for ISoundListTree; nullptr when any
// link is missing or the owner is not a TSoundListTree.
TSoundListTree* TSoundListTreeItem::Tree() const {
  const TSoundListTreeItem* item = this;
  while (TSoundListTreeItem* up = item->ParentItem()) item = up;
  TCustomTreeItemList* root = item->OwnerList();
  if (!root) return nullptr;
  Ref<IInterface> owner = root->GetOwner();
  Ref<ISoundListTree> tree = owner ? owner.As<ISoundListTree>() : nullptr;
  return tree ? dynamic_cast<TSoundListTree*>(tree.get()) : nullptr;
}

// Own list first, then each child's subtree, so a volume change on an item reaches every sound
// below it.
void TSoundListTreeItem::ApplyVolumes() {
  if (list_) list_->ApplyVolumes();
  if (TCustomTreeItemList* children = ChildList())
    for (int i = 0; i < children->GetCount(); ++i)
      if (auto* child = dynamic_cast<TSoundListTreeItem*>(children->ObjectAt(i))) child->ApplyVolumes();
}

// Returns a raw pointer to the item the children list now holds.
TSoundListTreeItem* TSoundListTreeItem::AddChild() {
  Ref<TSoundListTreeItem> child = Make<TSoundListTreeItem>();
  GetChildren()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(child.get())));
  return child.get();
}

// --- TSoundListTree

void TSoundListTree::SetVolume(std::int32_t value) {
  // Each root item reapplies volumes through its whole subtree.
  if (value == volume_) return;
  volume_ = value;
  TCustomTreeItemList* root = RootList();
  for (int i = 0; i < root->GetCount(); ++i)
    if (auto* item = dynamic_cast<TSoundListTreeItem*>(root->ObjectAt(i))) item->ApplyVolumes();
}

// The constructor of TSoundSystem calls this twice, for the music list and the sound list.
TSoundListTreeItem* TSoundListTree::AddRootItem() {
  Ref<TSoundListTreeItem> item = Make<TSoundListTreeItem>();
  GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(item.get())));
  return item.get();
}

// --- volume routines

std::int32_t GetSoundListVolume(TSoundList* list) {
  // 255 for a null list or a list outside the tree.
  return list && list->TreeItem() ? list->TreeItem()->GetVolume() : 255;
}

void SetSoundListVolume(TSoundList* list, std::int32_t volume) {
  if (list && list->TreeItem()) list->TreeItem()->SetVolume(volume);
}

// Example: root list [A, X, B] where X has children C and D; C goes to index 1, D to 2, X moves to
// 3 and is removed, giving [A, C, D, B]. keep holds X while it is taken out. Nothing happens for a
// null list or a detached item.
void RemoveSoundListFromTree(TSoundList* list) {
  TSoundListTreeItem* item = list ? list->TreeItem() : nullptr;
  if (!item) return;
  TCustomTreeItemList* owner = item->OwnerList();
  if (!owner) return;
  Ref<ITreeItem> keep(static_cast<ITreeItem*>(item));
  int index = owner->IndexOfObject(item);
  // The children move to the item's place, in order, before it.
  if (TCustomTreeItemList* children = item->ChildList()) {
    while (children->GetCount() > 0) {
      Ref<ITreeItem> child = children->GetItem(0);
      children->Remove(child);
      owner->Insert(index++, child);
    }
  }
  owner->Remove(keep);
}

// --- TSoundListLock

TSoundListLock::TSoundListLock(TSoundSystem& system)
    : systemRef_(static_cast<ISoundSystem*>(&system)), system_(&system), locked_(true) {
  // The lock is taken on construction; systemRef_ holds a reference to the system for the lock's
  // lifetime.
  system_->ListLock().lock();
}

// Unlock runs only once, so an explicit Unlock before destruction does not unlock twice.
TSoundListLock::~TSoundListLock() { Unlock(); }

// Every getter checks this, so reaching the lists after Unlock throws instead of handing out
// unguarded lists.
void TSoundListLock::CheckLocked() const {
  if (!locked_) throw Exception("nicht mehr gelockt");
}

TSoundListTree* TSoundListLock::GetSoundListTree() {
  CheckLocked();
  return system_->Tree();
}

TSoundList* TSoundListLock::GetMusicList() {
  CheckLocked();
  return system_->MusicList();
}

TSoundList* TSoundListLock::GetSoundList() {
  CheckLocked();
  return system_->SoundList();
}

// locked_ is cleared first; a second call returns at once.
void TSoundListLock::Unlock() {
  if (!locked_) return;
  locked_ = false;
  system_->ListLock().unlock();
}

// --- TSoundSystem

TSoundSystem::TSoundSystem(const std::string& libraryPath, bool silent) : silent_(silent) {
  // SoundOff mirrors the silent flag in the owned properties.
  auto* properties = New<TFMODSoundSystemProperties>();
  properties_ = TOwned<TProperties>(properties);
  properties->SoundOff = silent;
  // The list members are raw pointers to lists held by the two root items: first the music list,
  // then the sound list.
  tree_ = TOwned<TSoundListTree>(New<TSoundListTree>());
  musicList_ = tree_->AddRootItem()->GetSoundList();
  soundList_ = tree_->AddRootItem()->GetSoundList();
  // A silent system never binds the library; an empty binding_ makes IsSilent true for good.
  if (!silent) binding_ = ost::GetFMODEx(libraryPath);
}

TSoundSystem::~TSoundSystem() {
  musicList_ = nullptr;
  soundList_ = nullptr;
  if (system_) SoundSystemRelease(system_);
  system_ = nullptr;
}

// nullptr when SetProperties gave another properties class; the callers check it.
TFMODSoundSystemProperties* TSoundSystem::SoundProperties() const {
  return dynamic_cast<TFMODSoundSystemProperties*>(properties_.get());
}

void TSoundSystem::SetProperties(TOwned<TProperties> properties) { properties_ = std::move(properties); }

float TSoundSystem::GetTime() {
  std::lock_guard lock(stateLock_);
  return time_;
}

void TSoundSystem::SetTime(float value) {
  std::lock_guard lock(stateLock_);
  time_ = value;
}

float TSoundSystem::GetMixBufferTime() {
  std::lock_guard lock(stateLock_);
  return mixBufferTime_;
}

bool TSoundSystem::GetClockRunning() {
  std::lock_guard lock(stateLock_);
  return clockRunning_;
}

void TSoundSystem::SetClockRunning(bool value) {
  std::lock_guard lock(stateLock_);
  clockRunning_ = value;
}

float TSoundSystem::GetLatency() {
  std::lock_guard lock(stateLock_);
  return latency_;
}

// Silent when there is no binding, the properties ask SoundOff, loading the library failed, or the
// flag is set.
bool TSoundSystem::IsSilent() {
  TFMODSoundSystemProperties* properties = SoundProperties();
  return !binding_ || (properties && properties->SoundOff) || binding_->GetSelf()->LoadFailed() || silent_;
}

// A silent system counts as initialized, so Initialize returns at once for it.
bool TSoundSystem::IsInitialized() {
  if (IsSilent()) return true;
  std::lock_guard lock(stateLock_);
  return binding_->GetSelf()->Loaded() && system_;
}

TSoundBackendSystem* TSoundSystem::GetFMODSystem() {
  std::lock_guard lock(stateLock_);
  return system_;
}

std::int32_t TSoundSystem::GetSampleRate() {
  std::lock_guard lock(stateLock_);
  return sampleRate_;
}

std::int32_t TSoundSystem::GetOutputChannels() {
  std::lock_guard lock(stateLock_);
  return outputChannels_;
}

std::int32_t TSoundSystem::GetSoundFormat() {
  std::lock_guard lock(stateLock_);
  return soundFormat_;
}

// Tries each type from OutputFallbacks and logs every attempt. Types 3 to 5 win as soon as they
// are set, with driver 0; other types need a driver whose caps include 16 bit and that can be set,
// and the first such driver wins. Otherwise the next type is tried; after the last, driver_ is 0
// and the result false.
bool TSoundSystem::ChooseOutput(std::int32_t requested) {
  const std::vector<std::int32_t> types = OutputFallbacks(requested);
  int attempt = 0;
  for (std::int32_t type : types) {
    SoundLog("Versuch: " + std::to_string(++attempt));
    SoundLog("Ausgabemodus: " + GetOutputTypeName(type));
    if (SoundSystemSetOutput(system_, type) != kSoundOk) {
      SoundLog("Setzen des Ausgabemodus fehlgeschlagen.");
      continue;
    }
    SoundSystemGetOutput(system_, &outputType_);
    if (requested == 3 || requested == 4 || requested == 5) {
      driver_ = 0;
      return true;
    }
    std::int32_t drivers = 0;
    if (!CheckFMODResult(SoundSystemGetNumDrivers(system_, &drivers), "FMODSystem.GetNumDrivers")) continue;
    for (std::int32_t d = 0; d < drivers; ++d) {
      std::uint32_t caps = 0;
      std::int32_t minFrequency = 0, maxFrequency = 0, speakerMode = 0;
      if (SoundSystemGetDriverCaps(system_, d, &caps, &minFrequency, &maxFrequency, &speakerMode) != kSoundOk) continue;
      if ((caps & kSoundCaps16Bit) && SoundSystemSetDriver(system_, d) == kSoundOk) {
        driver_ = d;
        return true;
      }
    }
  }
  driver_ = 0;
  return false;
}

// The mix buffer values of the program's settings store, under its registry key, as 32-bit values.
void TSoundSystem::ReadBufferSettings() {
  // No properties, no interface factory, no application info or an unopened key leaves the current
  // values; a value of any type but integer keeps its fallback.
  TFMODSoundSystemProperties* properties = SoundProperties();
  if (!properties || !InterfaceFactoryAssigned()) return;
  Ref<IApplicationInfo> info = GetInterfaceFactory()->TryGet<IApplicationInfo>();
  if (!info) return;
  try {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(info->GetRegistryKey())) return;
    auto read = [&registry](const char* name, std::int32_t fallback) {
      if (!registry.ValueExists(name) || registry.GetDataType(name) != TRegDataType::rdInteger) return fallback;
      return registry.ReadInteger(name);
    };
    properties->MixBufferLength = read("SoundMixBufferSize", properties->MixBufferLength);
    properties->MixBufferCount = read("NumMixBuffers", properties->MixBufferCount);
  } catch (const std::exception&) {
    // An unreadable settings store leaves the defaults.
  }
}

// The backend pointer is swapped out and master_ cleared under stateLock_, so other threads stop
// seeing the system before it is released outside the lock.
void TSoundSystem::Fail() {
  SoundLog("Fehler während der Initialisierung des Soundsystem. Soundsystem wird freigegeben.");
  TSoundBackendSystem* system = nullptr;
  {
    std::lock_guard lock(stateLock_);
    std::swap(system, system_);
    master_ = nullptr;
  }
  if (system) SoundSystemRelease(system);
}

std::int32_t TSoundSystem::Initialize(bool silent, std::int32_t outputType, std::int32_t sampleRate,
                                      std::int32_t maxChannels, std::int32_t soundFormat, std::int32_t channels,
                                      std::int32_t resampler, std::int32_t initFlags, std::int32_t /*reserved*/) {
  silent_ = silent;
  // One channel gives speaker mode 1, any other count 2.
  speakerMode_ = channels == 1 ? 1 : 2;
  if (outputType == kSoundOutputUnknown) outputType = kSoundOutputAutodetect;
  std::int32_t result = kNothingCalled;
  // From here on Fail releases the created system on each failure.
  if (IsSilent() || IsInitialized() || !binding_->GetSelf()->Loaded()) return result;
  {
    std::lock_guard lock(stateLock_);
    system_ = nullptr;
  }
  TSoundBackendSystem* system = nullptr;
  if (!StoreFMODResult(SoundSystemCreate(&system), result, "FMODSystem.Create")) return result;
  {
    std::lock_guard lock(stateLock_);
    system_ = system;
  }
  std::uint32_t version = 0;
  if (!StoreFMODResult(SoundSystemGetVersion(system, &version), result, "FMODSystem.GetVersion") ||
      version < kRequiredVersion) {
    if (version < kRequiredVersion) SoundLog("Falsche Version des Audio-Backends.");
    Fail();
    return result;
  }
  if (!ChooseOutput(outputType)) {
    Fail();
    return result;
  }
  std::int32_t minFrequency = 0, maxFrequency = 0, panelSpeakerMode = 0;
  // caps_ of the chosen driver is kept for the emulated-driver test below.
  if (!StoreFMODResult(SoundSystemGetDriverCaps(system, driver_, &caps_, &minFrequency, &maxFrequency, &panelSpeakerMode),
                       result, "FMODSystem.GetDriverCaps") ||
      !StoreFMODResult(SoundSystemSetSpeakerMode(system, speakerMode_), result, "FMODSystem.SetSpeakerMode") ||
      !StoreFMODResult(SoundSystemGetDSPBufferSize(system, &bufferLength_, &bufferCount_), result,
                       "FMODSystem.GetDSPBufferSize")) {
    Fail();
    return result;
  }
  TFMODSoundSystemProperties* properties = SoundProperties();
  // Realtime outputs only. Example: a stored MixBufferLength of 2048 gives length 2048; with 0 and
  // an emulated driver, length 1024 and 10 buffers. A nonzero MixBufferCount overrides the count
  // in both cases.
  if (!NonRealtime(outputType_) && properties) {
    ReadBufferSettings();
    if (properties->MixBufferLength != 0) {
      bufferLength_ = static_cast<std::uint32_t>(properties->MixBufferLength);
    } else if (caps_ & kSoundCapsEmulated) {
      bufferLength_ = 1024;
      bufferCount_ = 10;
    }
    if (properties->MixBufferCount != 0) bufferCount_ = properties->MixBufferCount;
  }
  // The callback may change both values; keepAlive holds a reference to the system while it runs.
  if (onQueryBufferSize_) {
    Ref<ISoundSystem> keepAlive(static_cast<ISoundSystem*>(this));
    TSoundBufferSizeQuery query{bufferLength_, bufferCount_};
    if (onQueryBufferSize_(*this, 0, query)) {
      bufferLength_ = query.BufferLength;
      bufferCount_ = query.BufferCount;
    }
  }
  if (!StoreFMODResult(SoundSystemSetDSPBufferSize(system, bufferLength_, bufferCount_), result,
                       "FMODSystem.SetDSPBufferSize")) {
    Fail();
    return result;
  }
  // Zero arguments take defaults: the properties' rate (44100 without properties), 32 channels,
  // 16-bit PCM and 2 output channels; the wave file name is empty without properties.
  const std::int32_t rate = sampleRate != 0 ? sampleRate : (properties ? properties->SampleRate : 44100);
  const std::int32_t max = maxChannels != 0 ? maxChannels : 32;
  const std::int32_t format = soundFormat != 0 ? soundFormat : kSoundFormatPcm16;
  const std::int32_t outChannels = channels != 0 ? channels : 2;
  const std::string waveFile = properties ? properties->WaveWriterFile : std::string();
  // The 6 is the input channel count logged later. The buffer size is read back after Init so the
  // times computed below use the values in effect.
  if (!StoreFMODResult(SoundSystemSetSoftwareFormat(system, rate, format, outChannels, 6, resampler), result,
                       "FMODSystem.SetSoftwareFormat") ||
      !StoreFMODResult(SoundSystemSetSpeakerMode(system, speakerMode_), result, "FMODSystem.SetSpeakerMode") ||
      !StoreFMODResult(SoundSystemInit(system, max, static_cast<std::uint32_t>(initFlags), waveFile.c_str()), result,
                       "FMODSystem.Init") ||
      !StoreFMODResult(SoundSystemGetDSPBufferSize(system, &bufferLength_, &bufferCount_), result,
                       "FMODSystem.GetDSPBufferSize")) {
    Fail();
    return result;
  }
  std::int32_t usedRate = 0, usedFormat = 0, usedChannels = 0, inputChannels = 0, usedResampler = 0, bits = 0;
  if (!StoreFMODResult(SoundSystemGetSoftwareFormat(system, &usedRate, &usedFormat, &usedChannels, &inputChannels,
                                                    &usedResampler, &bits),
                       result, "FMODSystem.GetSoftwareFormat")) {
    Fail();
    return result;
  }
  // A non-realtime output must keep the exact rate; otherwise the system is released and an
  // exception thrown instead of a code returned.
  if (NonRealtime(outputType_) && usedRate != rate) {
    Fail();
    throw Exception("Mixrate " + std::to_string(rate) + " not supported, but " + std::to_string(usedRate));
  }
  TSoundBackendChannelGroup* master = nullptr;
  if (!StoreFMODResult(SoundSystemGetMasterChannelGroup(system, &master), result,
                       "FMODSystem.GetMasterChannelGroup")) {
    Fail();
    return result;
  }
  {
    std::lock_guard lock(stateLock_);
    sampleRate_ = usedRate;
    soundFormat_ = usedFormat;
    outputChannels_ = usedChannels;
    // Example: 1024 samples at 44100 Hz give 23.22 ms per buffer, and 4 buffers a latency of 92.88
    // ms.
    mixBufferTime_ = static_cast<float>(bufferLength_) / static_cast<float>(usedRate) * 1000.0f;
    latency_ = static_cast<float>(bufferCount_) * mixBufferTime_;
    master_ = master;
  }
  SoundLog("Ausgabemodus: " + GetOutputTypeName(outputType_));
  SoundLog("Mixer-Puffer: " + std::to_string(bufferLength_) + " Samples");
  SoundLog("Mixer-Puffer: " + Format("%f", mixBufferTime_) + " ms");
  SoundLog("Latenz: " + Format("%f", latency_) + " ms");
  SoundLog("# Mixerpuffer: " + std::to_string(bufferCount_));
  SoundLog("Samplerate: " + std::to_string(usedRate) + " Samples/s");
  SoundLog("Sampleformat: " + SampleFormatName(usedFormat));
  SoundLog("# Ausgabe-Kanäle: " + std::to_string(usedChannels));
  SoundLog("# Eingabe-Kanäle: 6");
  SoundLog("Resampler: " + ResamplerName(usedResampler));
  return result;
}

// 0 when silent or without a backend system.
std::int32_t TSoundSystem::UpdateSystem() {
  if (IsSilent()) return 0;
  TSoundBackendSystem* system = GetFMODSystem();
  if (!system) return 0;
  const std::int32_t result = SoundSystemUpdate(system);
  CheckFMODResult(result, "FMODSystem.Update");
  return result;
}

// While the clock runs, each call adds one mix buffer's time, 23.22 ms in the example above, so
// time counts Update calls, not elapsed time.
std::int32_t TSoundSystem::Update() {
  const std::int32_t result = UpdateSystem();
  std::lock_guard lock(stateLock_);
  if (clockRunning_) time_ += mixBufferTime_;
  return result;
}

// The returned lock object already holds listLock_.
Ref<ISoundListLock> TSoundSystem::LockSoundLists() { return Make<TSoundListLock>(*this); }

// Only the two root lists are stopped; lists of other tree items are not touched.
void TSoundSystem::StopAll() {
  std::lock_guard lock(listLock_);
  if (musicList_) musicList_->StopAll();
  if (soundList_) soundList_->StopAll();
}

void TSoundSystem::PauseAll() {
  std::lock_guard lock(listLock_);
  if (musicList_) musicList_->SetPaused(true);
  if (soundList_) soundList_->SetPaused(true);
}

void TSoundSystem::ResumeAll() {
  std::lock_guard lock(listLock_);
  if (musicList_) musicList_->SetPaused(false);
  if (soundList_) soundList_->SetPaused(false);
}

// 0 without a master group or when the call fails.
float TSoundSystem::GetMasterVolume() {
  std::lock_guard lock(stateLock_);
  float volume = 0.0f;
  if (!master_ || ChannelGroupGetVolume(master_, &volume) != kSoundOk) return 0.0f;
  return volume;
}

void TSoundSystem::SetMasterVolume(float value) {
  std::lock_guard lock(stateLock_);
  if (master_) CheckFMODResult(ChannelGroupSetVolume(master_, value), "FMODChannelGroup.SetVolume");
}

// --- module routines

std::string GetOutputTypeName(std::int32_t outputType) {
  static const char* const kNames[] = {"Autodetect",
                                       "Unbekannt/3rd Party",
                                       "No sound",
                                       "Wave writer",
                                       "Nosound, non-realtime",
                                       "Wave writer, non-realtime",
                                       "Direct Sound",
                                       "Windows Multimedia",
                                       "OpenAL",
                                       "Windows Audio Session API",
                                       "ASIO",
                                       "Open Sound System",
                                       "ALSA",
                                       "Enlightment Sound Demon",
                                       "SoundManager",
                                       "CoreAudio",
                                       "XBox",
                                       "PlaySation II",
                                       "PlayStation 3",
                                       "GameCube",
                                       "XBox 360",
                                       "PlayStation Portable",
                                       "Wii"};
  // Values outside the table give "Unbekannt" with the number.
  if (outputType >= 0 && outputType < static_cast<std::int32_t>(std::size(kNames))) return kNames[outputType];
  return "Unbekannt (" + std::to_string(outputType) + ")";
}

Ref<ISoundSystem> CreateSoundSystem(bool silent, std::int32_t outputType, std::int32_t sampleRate,
                                    std::int32_t maxChannels, std::int32_t soundFormat, std::int32_t channels,
                                    std::int32_t resampler, const std::string& libraryPath, std::int32_t initFlags,
                                    std::int32_t reserved) {
  // Built with silent off so the library gets bound; the requested silence reaches Initialize,
  // which sets silent_. The system is returned whatever Initialize returned.
  Ref<TSoundSystem> system = Make<TSoundSystem>(libraryPath, false);
  system->Initialize(silent, outputType, sampleRate, maxChannels, soundFormat, channels, resampler, initFlags,
                     reserved);
  return Ref<ISoundSystem>(static_cast<ISoundSystem*>(system.get()));
}

Ref<ISoundSystem> GetSoundSystemService() { return GetService<ISoundSystem>(); }

namespace {

class TSoundSystemServiceCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TSoundSystemServiceCreator, TInterfaceImp)
 public:
  // The first call creates the system and later calls return the same one; the mutex covers
  // concurrent first calls. Resampler 1 is "Linear" in ResamplerName, and the zero arguments take
  // Initialize's defaults.
  Ref<IInterface> CreateInstance() override {
    std::lock_guard guard(lock_);
    if (!system_) system_ = CreateSoundSystem(false, kSoundOutputNoSound, 0, 0, 0, 0, 1, "", 0, 0);
    return system_.As<IInterface>();
  }

 private:
  std::mutex lock_;
  Ref<ISoundSystem> system_;
};

}  // namespace

// The creator builds the system only when the interface is first asked for.
void RegisterSoundSystemService() {
  RegisterOnDemandInterface<ISoundSystem>(Make<TSoundSystemServiceCreator>());
}

}  // namespace ost
