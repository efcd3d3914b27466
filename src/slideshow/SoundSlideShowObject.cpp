/*
 * Implements the slide show's sound object: it keeps a sound file and timing settings (volume,
 * start offset, end mode, fade time, duration from the sound, fading of the background music) and
 * can keep a volume envelope. An init step opens the sound into the sound system's lists and
 * records how long that took in the benchmark. After that, each call to Play reaches PlayWith,
 * which starts, fades and stops the sound along the show clock. When background-music fading is
 * on, PlayWith also turns the music list down before the sound and up after it, using fade events
 * that the object owns and the player's high-priority list only borrows. A contained property
 * persists and compares the same settings through ISlideShowSoundSettings, and
 * TFadeSoundProperties/TFadeSoundAction store fade actions and pass them to the sound object or
 * the player.
 */
#include "slideshow/SoundSlideShowObject.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/ExternalPluginManager.h"
#include "framework/GUIDListImp.h"
#include "framework/OwnerTools.h"
#include "framework/StringListImp.h"
#include "persistence/ExternalPlugins.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/FailureReport.h"
#include "slideshow/Benchmark.h"
#include "slideshow/FMODEx.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SoundSystem.h"

namespace ost {

namespace {

// Used both as the id of the single open-sound init step and as the level at which AddInitSteps
// adds it.
constexpr std::int32_t kStepOpenSound = 0;
// The fallback the benchmark gets for opening a sound, used while it has no measured values.
constexpr std::int32_t kOpenSoundCost = 200;  // ms, until the benchmark knows better
constexpr const char* kBenchOpenSound = "OpenSound";
// Change kinds that SetSoundFileForced passes to NotifyChanged: the second is used when opening
// the file also produced its length.
constexpr std::int32_t kChangeSoundFile = 40;
constexpr std::int32_t kChangeSoundFileAndLength = 42;

// The size of the file for the benchmark; 0 when the file access cannot tell.
std::int64_t SoundFileSize(const std::function<std::int64_t()>& size) {
  // Any exception from the size callback becomes 0, and negative sizes are clamped to 0, so the
  // benchmark only sees sizes of 0 or more.
  try {
    return std::max<std::int64_t>(size(), 0);
  } catch (const std::exception&) {
    return 0;
  }
}

// With the default rounding mode, nearbyint rounds halves to even: 127.5 gives 128 and 126.5 gives
// 126.
std::int32_t RoundHalfEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Saturates 64-bit time sums at the int32 limits, so values such as duration plus two fades or a
// start minus the player time cannot wrap around.
std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

Ref<IStringList> ListOf(const std::string& name) {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  list->Add(name);
  return list;
}

// The file dialog's pairs of caption and mask, in the order the dialogs list them: the formats the
// sound backend decodes (libsndfile, FFmpeg's libraries, libopenmpt), and no other.
struct TSoundFormat {
  const char* Caption;
  const char* Masks;
};
// GetFileFilter puts these entries before the tracker formats, and GetSupportedExtensions walks
// both tables in the same order.
constexpr TSoundFormat kSoundFormats[] = {
    {"WAV-Dateien (*.wav)", "*.wav"},
    {"OGG-Vorbis-Dateien (*.ogg;*.oga)", "*.ogg;*.oga"},
    {"Opus-Dateien (*.opus)", "*.opus"},
    {"FLAC-Dateien (*.flac)", "*.flac"},
    {"MP3-Dateien (*.mp3)", "*.mp3"},
    {"MP2-Dateien (*.mp2)", "*.mp2"},
    {"AIFF-Dateien (*.aif;*.aiff)", "*.aif;*.aiff"},
    {"AAC- und MPEG-4-Audio (*.m4a;*.aac)", "*.m4a;*.aac"},
    {"Advanced Streaming Format (*.asf)", "*.asf"},
    {"Windows Media Audio (*.wma;*.wmv)", "*.wma;*.wmv"},
};
constexpr TSoundFormat kTrackerFormats[] = {
    {"XM/FastTracker-Musik (*.xm)", "*.xm"},
    {"IT/Impulse-Tracker-Musik (*.it)", "*.it"},
    {"MOD-Musik (*.mod)", "*.mod"},
    {"S3M/Scream-Tracker-Musik (*.s3m)", "*.s3m"},
};

// Joins caption and mask with '|', and the entries with '|' as well, e.g. "WAV-Dateien
// (*.wav)|*.wav|OGG-Vorbis-Dateien (*.ogg;*.oga)|*.ogg;*.oga".
template <std::size_t N>
std::string FilterOf(const TSoundFormat (&formats)[N]) {
  std::string filter;
  for (const TSoundFormat& f : formats) {
    if (!filter.empty()) filter += '|';
    filter += std::string(f.Caption) + '|' + f.Masks;
  }
  return filter;
}

// Documents of versions 1 to 771: the fade properties' volume is one byte.
bool ByteFadeVolume(IZirpStream& stream) { return stream.GetFormatVersion() < 772; }

}  // namespace

// ---- TSlideShowObjectSoundSettingsProperty

Ref<IGUIDList> TSlideShowObjectSoundSettingsProperty::GetDependencies() {
  // The object's GUID is added only when it differs from a default-constructed TGUID, and a list
  // is created only when the inherited call returned none.
  Ref<IGUIDList> list = TContainedProperty::GetDependencies();
  if (objectGUID_ != TGUID{}) {
    if (!list) list = Make<TGUIDList>();
    list->Add(objectGUID_);
  }
  return list;
}

// After the base data, writes one sub-chunk with a fixed field order: start offset, fade time, end
// mode as a byte, duration-from-sound, fade-background-music, volume. LoadData reads them back in
// exactly this order. The result is false when the controller is missing or lacks
// ISlideShowSoundSettings, or when the stream throws.
bool TSlideShowObjectSoundSettingsProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TContainedProperty::SaveData(stream, header)) return false;
  try {
    Ref<ISlideShowSoundSettings> settings = Controller() ? QueryAs<ISlideShowSoundSettings>(Controller()) : nullptr;
    if (!settings) return false;
    TWriteSubChunkScope chunk(stream);
    stream.WriteInteger(settings->GetStartOffset());
    stream.WriteInteger(settings->GetFadeTime());
    stream.WriteByte(settings->GetEndMode());
    stream.WriteBoolean(settings->GetDurationFromSound());
    stream.WriteBoolean(settings->GetFadeBackgroundMusic());
    stream.WriteInteger(settings->GetVolume());
    // Close is reached only after every write has succeeded.
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowObjectSoundSettingsProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TContainedProperty::LoadData(stream, header)) return false;
  try {
    Ref<ISlideShowSoundSettings> settings = Controller() ? QueryAs<ISlideShowSoundSettings>(Controller()) : nullptr;
    if (!settings) return false;
    // Each setting is applied as soon as it is read, so an exception part-way through leaves the
    // earlier settings applied and returns false.
    TReadSubChunkScope chunk(stream);
    settings->SetStartOffset(stream.ReadInteger());
    settings->SetFadeTime(stream.ReadInteger());
    settings->SetEndMode(stream.ReadByte());
    settings->SetDurationFromSound(stream.ReadBoolean());
    settings->SetFadeBackgroundMusic(stream.ReadBoolean());
    settings->SetVolume(stream.ReadInteger());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// False when either side lacks ISlideShowSoundSettings; otherwise true only when all six settings
// match.
bool TSlideShowObjectSoundSettingsProperty::Compare(const Ref<IInterface>& other) {
  Ref<ISlideShowSoundSettings> theirs = other ? other.As<ISlideShowSoundSettings>() : nullptr;
  Ref<ISlideShowSoundSettings> own = Controller() ? QueryAs<ISlideShowSoundSettings>(Controller()) : nullptr;
  if (!theirs || !own) return false;
  return own->GetVolume() == theirs->GetVolume() && own->GetFadeBackgroundMusic() == theirs->GetFadeBackgroundMusic() &&
         own->GetDurationFromSound() == theirs->GetDurationFromSound() && own->GetEndMode() == theirs->GetEndMode() &&
         own->GetFadeTime() == theirs->GetFadeTime() && own->GetStartOffset() == theirs->GetStartOffset();
}

// ---- THighPriorityFadeSoundEvent

bool THighPriorityFadeSoundEvent::Execute() {
  // Returns true (finished) without changing anything when the player, the sound system, the
  // object's sound or the list item is missing. The sound lists' lock is held for the whole step.
  ISoundPlayer* player = Player();
  Ref<ISoundSystem> system = GetSoundSystem();
  if (!player || !system) return true;
  Ref<ISoundListLock> lock = system->LockSoundLists();
  TSlideShowSound* sound = nullptr;
  if (Mode == kFadeObjectSound) {
    Ref<ISoundObject> obj = QueryAs<ISoundObject>(Object());
    sound = obj ? obj->GetSound() : nullptr;
    if (!sound) return true;
  }
  if (Mode == kFadeListItem && !List) return true;
  // A fade of no time reaches its target on its first step.
  const bool atOnce = Duration <= 0;
  // Duration is kept at 1 or more so that the division below cannot divide by zero; the field
  // itself is changed, so later steps see the raised value.
  Duration = std::max(Duration, 1);
  const std::int32_t now = player->GetTime();
  // A StartTime of -1 marks the first step, which captures the start volume. TurnMusicDown sets
  // StartTime and StartVolume beforehand, so its event skips this. In both-lists mode the start is
  // taken from the sound list alone.
  if (StartTime == -1) {
    StartTime = now;
    switch (Mode) {
      case kFadeObjectSound: StartVolume = sound->GetChannelVolume(); break;
      case kFadeSoundList:
      case kFadeBothLists: StartVolume = lock->GetSoundList()->GetVolume(); break;
      case kFadeMusicList: StartVolume = lock->GetMusicList()->GetVolume(); break;
      case kFadeListItem: StartVolume = GetSoundListVolume(List); break;
      default: break;
    }
  }
  // a is the elapsed part, clamped to [0, Duration]. A zero-length fade uses a = Duration, which
  // gives the target volume right away.
  const std::int64_t a = atOnce ? Duration : std::clamp<std::int64_t>(std::int64_t{now} - StartTime, 0, Duration);
  // Linear blend, e.g. start 200, target 0, Duration 1000, 250 ms elapsed: (750*200 + 250*0) /
  // 1000 = 150.
  const std::int32_t volume =
      RoundHalfEven(static_cast<double>((Duration - a) * StartVolume + a * TargetVolume) / Duration);
  switch (Mode) {
    case kFadeObjectSound: sound->SetVolume(volume); break;
    case kFadeSoundList: lock->GetSoundList()->SetVolume(volume); break;
    case kFadeMusicList: lock->GetMusicList()->SetVolume(volume); break;
    case kFadeBothLists:
      lock->GetSoundList()->SetVolume(volume);
      lock->GetMusicList()->SetVolume(volume);
      break;
    case kFadeListItem: SetSoundListVolume(List, volume); break;
    default: return true;
  }
  // Once finished the list drops the event, but the object still owns it through fadeEvent_ or
  // musicFadeEvent_.
  return a >= Duration;
}

// ---- TSoundSlideShowObject

TSoundSlideShowObject::TSoundSlideShowObject()
    : property_(Make<TSlideShowObjectSoundSettingsProperty>(
          static_cast<IInterface*>(static_cast<ISlideShowSoundSettings*>(this)))) {}

// The fade events point at this object and its sound. They leave the player's list first
// (RemoveFromPlayer waits for a step that is running), and only then is the sound closed. The
// sound holds the envelope pointer, so it is closed before FreeVolumeCurve.
void TSoundSlideShowObject::BeforeDestruction() {
  CancelMusicFade();
  CancelFade();
  try {
    CloseSound();
  } catch (const std::exception&) {
    // The object goes all the same; the log says why its sound did not close.
    ReportCaughtFailure("Ein Musikstück konnte nicht geschlossen werden");
  }
  FreeVolumeCurve();
  property_ = nullptr;
  TPlayableSlideShowObject::BeforeDestruction();
}

// Built from the stored file name, not from the resolved path.
std::string TSoundSlideShowObject::GetName() { return ExtractStoredName(soundFile_); }

std::string TSoundSlideShowObject::GetHint() { return "Sound: " + GetFileName(); }

std::string TSoundSlideShowObject::GetFileFilter() { return FilterOf(kSoundFormats) + '|' + FilterOf(kTrackerFormats); }

// Splits each mask at ';' and drops the leading '*', e.g. "*.ogg;*.oga" gives ".ogg" and ".oga".
// ".wmv" is left out even though the dialog filter lists it.
std::vector<std::string> TSoundSlideShowObject::GetSupportedExtensions() {
  std::vector<std::string> list;
  auto add = [&](const auto& formats) {
    for (const TSoundFormat& f : formats) {
      std::string masks = f.Masks;
      std::size_t start = 0;
      while (start <= masks.size()) {
        std::size_t end = masks.find(';', start);
        if (end == std::string::npos) end = masks.size();
        const std::string ext = masks.substr(start + 1, end - start - 1);  // "*.wav" -> ".wav"
        if (ext != ".wmv") list.push_back(ext);
        start = end + 1;
      }
    }
  };
  add(kSoundFormats);
  add(kTrackerFormats);
  return list;
}

std::uint32_t TSoundSlideShowObject::GetCapabilities() {
  // Clears the two lowest inherited bits and adds the 0x70000 bits.
  return (TPlayableSlideShowObject::GetCapabilities() & ~3u) | 0x70000u;
}

std::uint8_t TSoundSlideShowObject::GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                                 std::int32_t& valueType) {
  const std::uint8_t status = TPlayableSlideShowObject::GetAttribute(kind, buffer, bufferSize, valueType);
  // Only for kind 2, a successful base call and an object with a file: sets 0x20 in the first
  // 16-bit word of the buffer. memcpy reads and writes that word without assuming the buffer is
  // aligned.
  if (kind == 2 && status == 0 && HasSoundFile()) {
    std::uint16_t word = 0;
    std::memcpy(&word, buffer, 2);
    word |= 0x20;
    std::memcpy(buffer, &word, 2);
  }
  return status;
}

Ref<IGUIDList> TSoundSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = TPlayableSlideShowObject::GetSupportedProperties();
  list->Add(kSoundPropertyPage);
  list->Add(kSoundPropertyPage2);
  return list;
}

std::string TSoundSlideShowObject::GetPageFrameClassName(const TGUID& page) {
  // Only kSoundPropertyPage maps to the sound frame; kSoundPropertyPage2 and every other page go
  // to the base class.
  return page == kSoundPropertyPage ? kSoundPropertyFrame : TPlayableSlideShowObject::GetPageFrameClassName(page);
}

void TSoundSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  TPlayableSlideShowObject::AddPropertySources(pageGUID, list);
  // The settings property becomes an editor source on the sound page and on the settings page.
  if (pageGUID == kSoundPropertyPage || pageGUID == kSoundSettingsPage) AddMultiPropEditorSource(list, property_);
}

bool TSoundSlideShowObject::GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) {
  if (kind == 1) {
    // For kind 1 the answer is kSoundPropertyPage for any page, but only when the caller's record
    // has a Size of at least 20.
    if (info.Size < 20) return false;
    info.Guid = kSoundPropertyPage;
    return true;
  }
  return TPlayableSlideShowObject::GetPropertyInfo(page, kind, info);
}

void TSoundSlideShowObject::GetFileDialogFilter(std::uint8_t flags, std::string& filter, const std::string&) {
  // Filters only when bit 0 of flags is set; otherwise the filter is cleared.
  filter = (flags & 1) ? GetFileFilter() : std::string();
}

TMusicProperties* TSoundSlideShowObject::GetMusicProperties() {
  // Null when the object does not belong to a TSlideShow; ObjectSoundFade then gives 0 and
  // OwnObjectLists gives false.
  auto* show = dynamic_cast<TSlideShow*>(GetSlideShow());
  return show ? show->MusicProperties() : nullptr;
}

std::int32_t TSoundSlideShowObject::ObjectSoundFade() {
  TMusicProperties* music = GetMusicProperties();
  return music ? music->ObjectSoundFade : 0;
}

bool TSoundSlideShowObject::OwnObjectLists() {
  TMusicProperties* music = GetMusicProperties();
  return music && music->OwnObjectLists;
}

// Example: inherited 10000, sound 8000, offset 1000, duration not from the sound. Here duration =
// 10000 and the length becomes 7000, so the result is 7000; with a 500 ms music fade it is 8000.
// The played part is capped by what remains after the offset. A sound length of -1 (unknown) falls
// back to the inherited value.
std::int32_t TSoundSlideShowObject::GetDuration() {
  const std::int64_t inherited = TPlayableSlideShowObject::GetDuration();
  std::int64_t length = soundLength_ == -1 ? inherited : soundLength_;
  const std::int64_t duration = durationFromSound_ ? length : inherited;
  length = std::max<std::int64_t>(length - startOffset_, 0);
  std::int64_t result = std::min(length, duration);
  if (fadeBackgroundMusic_) result += 2 * std::int64_t{ObjectSoundFade()};
  return Clamp32(result);
}

void TSoundSlideShowObject::SetDuration(std::int32_t value) {
  // Takes the two music fades off again before storing, mirroring the addition in GetDuration,
  // e.g. 8000 with a 500 ms fade stores 7000; negative values pass through unchanged.
  if (fadeBackgroundMusic_ && value >= 0) value = Clamp32(std::int64_t{value} - 2 * std::int64_t{ObjectSoundFade()});
  TPlayableSlideShowObject::SetDuration(value);
}

void TSoundSlideShowObject::SetFadeBackgroundMusic(bool value) {
  // Each of these setters changes GetDuration or the play timing, so it reports kChangeTiming even
  // when the value stays the same.
  fadeBackgroundMusic_ = value;
  NotifyChanged(kChangeTiming, nullptr);
}

void TSoundSlideShowObject::SetDurationFromSound(bool value) {
  durationFromSound_ = value;
  NotifyChanged(kChangeTiming, nullptr);
}

void TSoundSlideShowObject::SetEndMode(std::uint8_t value) {
  endMode_ = value;
  NotifyChanged(kChangeTiming, nullptr);
}

void TSoundSlideShowObject::SetFadeTime(std::int32_t value) {
  fadeTime_ = value;
  NotifyChanged(kChangeTiming, nullptr);
}

void TSoundSlideShowObject::CreateVolumeCurve() {
  // Creates the envelope only once; further calls keep the existing one.
  if (!volumeCurve_) volumeCurve_ = MakeOwned<TVolumeEnvelope>();
}

void TSoundSlideShowObject::FreeVolumeCurve() { volumeCurve_.reset(); }

void TSoundSlideShowObject::SetSoundFileForced(const std::string& fileName, bool force) {
  // Without force, an unchanged name does nothing. OpenSound is used here only to learn the length
  // and then closed again. It also cancels fades, resets the play flags and can change the
  // inherited duration according to the end mode.
  if (!force && fileName == soundFile_) return;
  soundFile_ = fileName;
  soundLength_ = -1;
  std::uint16_t kind = kChangeSoundFile;
  if (OpenSound() && sound_ && sound_->IsOpen()) {
    soundLength_ = sound_->GetLength();
    kind = kChangeSoundFileAndLength;
  }
  CloseSound();
  NotifyChanged(kind, nullptr);
}

std::string TSoundSlideShowObject::GetFileName() {
  // An empty name stays empty. Otherwise the show, or without a show the program's paths, resolves
  // it; when nothing is found the stored name is returned.
  if (soundFile_.empty()) return soundFile_;
  std::string found;
  if (TSlideShowBase* show = GetSlideShow())
    show->FindFile(soundFile_, found);
  else
    ResolveProgramFile(soundFile_, std::string(), found);
  return found.empty() ? soundFile_ : found;
}

Ref<IStringList> TSoundSlideShowObject::GetFileNames() { return ListOf(GetFileName()); }

void TSoundSlideShowObject::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // Matches either the stored name or the resolved one, so renames given in either form are
  // applied.
  if (oldName == soundFile_ || oldName == GetFileName()) soundFile_ = newName;
}

Ref<IStringList> TSoundSlideShowObject::GetStoredFileNames() { return ListOf(soundFile_); }

TOwned<TSlideShowSound> TSoundSlideShowObject::CreateSound() {
  TOwned<TSlideShowSound> sound = MakeOwned<TSlideShowSound>();
  // Null when the file does not open; OpenSound then returns false.
  if (!sound->Open(soundSystem_, GetFileName(), true, true, true, false)) return nullptr;
  return sound;
}

void TSoundSlideShowObject::StartFade(ISoundPlayer* player, std::int32_t volume, std::int32_t duration) {
  // An object has at most one own fade, so a new fade replaces the old one, and without a player
  // the old one is still cancelled. The event stays owned by fadeEvent_ and the player's list only
  // borrows it.
  CancelFade();
  if (!player) return;
  fadeEvent_ = std::make_unique<THighPriorityFadeSoundEvent>(player, this);
  fadeEvent_->Mode = kFadeObjectSound;
  fadeEvent_->TargetVolume = volume;
  fadeEvent_->Duration = duration;
  player->AddHighPriorityEvent(fadeEvent_.get());
}

void TSoundSlideShowObject::CancelFade() {
  if (!fadeEvent_) return;
  // Taken out of the list before reset, because the list only forgets a borrowed event and waits
  // for its running step, after which freeing it is possible.
  fadeEvent_->RemoveFromPlayer();
  fadeEvent_.reset();
}

void TSoundSlideShowObject::CancelMusicFade() {
  if (!musicFadeEvent_) return;
  musicFadeEvent_->RemoveFromPlayer();
  musicFadeEvent_.reset();
}

bool TSoundSlideShowObject::OpenSound() {
  CancelMusicFade();
  CancelFade();
  CloseSound();
  // savedMusicVolume_: -1 means the music has not been turned down, 0 or more is the saved music
  // volume, and -2 means TurnMusicUp has started.
  savedMusicVolume_ = -1;
  started_ = false;
  faded_ = false;
  try {
    if (!soundSystem_) soundSystem_ = GetSoundSystemService();
    // A file that does not open names itself in the sound log; the object stays silent.
    TOwned<TSlideShowSound> sound = CreateSound();
    if (!sound) return false;
    // The envelope is passed as a raw pointer; BeforeDestruction closes the sound before freeing
    // the curve.
    sound->SetEnvelope(volumeCurve_.get());
    {
      Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
      // An own list sits below the sound list's item, so the sound list's fades reach it too.
      if (OwnObjectLists()) {
        // The own list is created only when the sound list has a tree item; otherwise the sound
        // joins the shared sound list.
        if (TSoundListTreeItem* parent = lock->GetSoundList()->TreeItem()) {
          ownList_ = parent->AddChild()->GetSoundList();
          ownList_->SetVolume(volume_);
        }
      }
      (ownList_ ? ownList_ : lock->GetSoundList())->AddSound(sound.get());
    }
    // sound_ is set only after the sound has joined a list, so CloseSound never finds it outside a
    // list.
    sound_ = std::move(sound);
    soundLength_ = sound_->GetLength();
    // Only with a known length and a duration not taken from the sound. Fade-out adds fadeTime_ to
    // the inherited duration (e.g. 5000 with a 1000 ms fade becomes 6000); play-on stretches it to
    // at least the sound's length.
    if (!durationFromSound_ && soundLength_ >= 0) {
      if (endMode_ == kSoundEndFadeOut)
        TPlayableSlideShowObject::SetDuration(Clamp32(std::int64_t{TPlayableSlideShowObject::GetDuration()} + fadeTime_));
      else if (endMode_ == kSoundEndPlayOn)
        TPlayableSlideShowObject::SetDuration(std::max(GetDuration(), soundLength_));
    }
    return sound_->IsOpen();
  } catch (const std::exception&) {
    return false;
  }
}

void TSoundSlideShowObject::CloseSound() {
  // Takes the lock from the sound's own system when there is a sound, else from soundSystem_. The
  // lock is held until the function returns, and the own list leaves the tree after the sound has
  // left it.
  if (!sound_ && !ownList_) return;
  Ref<ISoundSystem> system = sound_ ? sound_->GetSoundSystem() : soundSystem_;
  Ref<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
  if (sound_) {
    if (ownList_)
      ownList_->RemoveSound(sound_.get());
    else if (lock)
      lock->GetSoundList()->RemoveSound(sound_.get());
    sound_.reset();
  }
  if (ownList_) {
    RemoveSoundListFromTree(ownList_);
    ownList_ = nullptr;
  }
}

void TSoundSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  TPlayableSlideShowObject::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  // The step is added at its own level, or when all levels are asked for and the list has no level
  // yet. Its cost comes from the benchmark for this file size, with kOpenSoundCost as the
  // fallback.
  if (level == kStepOpenSound || (level == kInitAllLevels && list->GetLevel() < 0)) {
    const std::int64_t size =
        SoundFileSize([&] { return GetAccessFileSizeInPaths(soundFile_, Ref<IInterface>(ObjectInterface())); });
    const std::int32_t cost =
        GetGlobalBenchmark().EstimateTime(kBenchOpenSound, TFileSizeBenchmarkValue::Create(size), kOpenSoundCost);
    list->Add({kStepOpenSound, kStepOpenSound, cost});
  }
}

bool TSoundSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t id) {
  const bool inherited = TPlayableSlideShowObject::InitializeStep(target, player, id);
  if (id != kStepOpenSound) return inherited;
  // The player and its sound system are remembered before opening, so the sound opens in the
  // player's system and Play can later run without a player.
  if (Ref<ISoundPlayer> soundPlayer = ObjectAs<ISoundPlayer>(player)) {
    player_ = soundPlayer.get();
    if (Ref<ISoundSystem> system = soundPlayer->GetSoundSystem()) soundSystem_ = system;
  }
  // A sound that is already open skips the opening and the benchmark sample.
  if (sound_ && sound_->IsOpen()) return true;
  TStopWatch watch;
  if (!OpenSound()) return false;
  const std::int32_t elapsed = watch.Stop();
  // The measured open time is stored against the file size, so AddInitSteps can estimate better
  // later.
  BenchmarkValuePtr value = TFileSizeBenchmarkValue::Create(SoundFileSize([&] { return GetAccessFileSize(GetFileName()); }));
  value->SetTime(elapsed);
  GetGlobalBenchmark().AddValue(kBenchOpenSound, std::move(value));
  return true;
}

std::int32_t TSoundSlideShowObject::Play(TObject* player, bool /*finalCall*/) {
  // A given player that offers ISoundPlayer wins; otherwise the one remembered in InitializeStep
  // is used; -1 when there is neither.
  if (Ref<ISoundPlayer> given = player ? ObjectAs<ISoundPlayer>(player) : nullptr) return PlayWith(given.get());
  return player_ ? PlayWith(player_) : -1;
}

void TSoundSlideShowObject::StopSound() {
  // Does nothing without a sound or without a sound system; the stop happens under the sound
  // lists' lock.
  Ref<ISoundSystem> system = sound_ ? sound_->GetSoundSystem() : nullptr;
  if (!system) return;
  Ref<ISoundListLock> lock = system->LockSoundLists();
  if (sound_->IsPlaying()) sound_->Stop();
}

void TSoundSlideShowObject::RestoreMusicVolume() {
  // Only a saved volume (0 or more) is restored, so after TurnMusicUp (-2) or before any turning
  // down (-1) this does nothing.
  if (savedMusicVolume_ < 0 || !soundSystem_) return;
  Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
  SetSoundListVolume(lock->GetMusicList(), savedMusicVolume_);
}

// Does not cancel a running music fade: PlayWith calls it only while musicFadeEvent_ is empty.
void TSoundSlideShowObject::TurnMusicDown(ISoundPlayer* player, std::int32_t playerTime) {
  Ref<ISoundSystem> system = player->GetSoundSystem();
  if (!system) system = soundSystem_;
  if (!system) return;
  TMusicProperties* music = GetMusicProperties();
  TSoundList* musicList = nullptr;
  {
    Ref<ISoundListLock> lock = system->LockSoundLists();
    musicList = lock->GetMusicList();
    savedMusicVolume_ = GetSoundListVolume(musicList);
  }
  // The list's lock comes before the sound lists' lock (events take it while the list runs them), so
  // the event joins with the sound lists let go.
  musicFadeEvent_ = std::make_unique<THighPriorityFadeSoundEvent>(player, this);
  musicFadeEvent_->Mode = kFadeListItem;
  musicFadeEvent_->List = musicList;
  // StartTime and StartVolume are preset, so the first step does not capture them and the fade is
  // counted from the object's start. The duration is the fade minus the time already past, e.g.
  // fade 1000, start 5000, call at 5200 gives 800.
  musicFadeEvent_->StartTime = GetShowStartTime();
  musicFadeEvent_->Duration = Clamp32(std::int64_t{ObjectSoundFade()} + GetShowStartTime() - playerTime);
  musicFadeEvent_->StartVolume = savedMusicVolume_;
  // Without music properties the target is 255.
  musicFadeEvent_->TargetVolume = music ? music->ObjectSoundMusicVolume : 255;
  player->AddHighPriorityEvent(musicFadeEvent_.get());
}

void TSoundSlideShowObject::TurnMusicUp(ISoundPlayer* player, std::int32_t playerTime, std::int32_t duration) {
  Ref<ISoundSystem> system = player->GetSoundSystem();
  if (!system) system = soundSystem_;
  if (!system) return;
  // Replaces the down fade. The sound lists' lock is only a temporary in the next statement and
  // ends there, before the event joins the list, which keeps the lock order.
  CancelMusicFade();
  TSoundList* musicList = system->LockSoundLists()->GetMusicList();
  musicFadeEvent_ = std::make_unique<THighPriorityFadeSoundEvent>(player, this);
  musicFadeEvent_->Mode = kFadeListItem;
  musicFadeEvent_->List = musicList;
  // The time left until the object's end, e.g. start 5000, duration 8000, now 12500 gives 500.
  // StartTime stays -1, so the current music volume is taken on the first step.
  musicFadeEvent_->Duration = Clamp32(std::int64_t{GetShowStartTime()} + duration - playerTime);
  musicFadeEvent_->TargetVolume = 255;
  player->AddHighPriorityEvent(musicFadeEvent_.get());
  // -2 sends later PlayWith calls to waiting and stops RestoreMusicVolume from overwriting the
  // fade.
  savedMusicVolume_ = -2;
}

// Called per frame; returns the ms until it wants to be called again, or -1 when there is no sound
// or the object has ended. t is the time within the object, and the file position adds
// startOffset_.
std::int32_t TSoundSlideShowObject::PlayWith(ISoundPlayer* player) {
  if (!player || !sound_ || GetState() == kPlayEnded) return -1;
  SetPlayState(kPlayPlaying);
  const std::int32_t now = player->GetTime();
  const std::int64_t t = std::int64_t{now} - GetShowStartTime();
  const std::int64_t d = GetDuration();
  const std::int64_t g = fadeTime_;
  const bool fadeOutAtEnd = !durationFromSound_ && endMode_ == kSoundEndFadeOut;
  const std::int64_t position = t + startOffset_;

  // Example without music fade: d 10000, fade-out 1000, so e = 9000. At t 2000 the sound starts
  // and 7000 is returned; at 9000 the fade starts and 1000 is returned; at 9500, 500 is returned;
  // at 10000 the sound stops and -1 is returned.
  if (!fadeBackgroundMusic_) {
    const std::int64_t e = d - (fadeOutAtEnd ? g : 0);
    if (t < e) {
      // started_ keeps a stopped sound from being started again on later calls; play, position and
      // volume are set under one lock.
      if (!started_ && !sound_->IsPlaying()) {
        Ref<ISoundListLock> lock = sound_->GetSoundSystem()->LockSoundLists();
        sound_->Play();
        sound_->SetPosition(Clamp32(position));
        sound_->SetVolume(volume_);
        started_ = true;
      }
      return Clamp32(e - t);
    }
    // Without fade-out the sound ends at e, which equals d; with fade-out it ends at d.
    if (!fadeOutAtEnd || t >= d) {
      StopSound();
      SetPlayState(kPlayEnded);
      return -1;
    }
    // faded_ starts the fade-out only once.
    if (!faded_) {
      faded_ = true;
      StartFade(player, 0, fadeTime_);
      return fadeTime_;
    }
    return Clamp32(d - t);
  }

  // With the music faded: the music goes down over the first F ms, the sound plays from F to D - F,
  // and the music comes up again over the last F ms.
  const std::int64_t f = ObjectSoundFade();
  std::int32_t answer = -1;
  // Example with music fade: f 1000, d 10000. t 0 turns the music down and returns 1000; t 1000
  // starts the sound and returns 8000; t 9000 turns the music up and returns 1000; t 9500 returns
  // 500; t 10000 ends.
  if (t >= d) {
    // The object's time is over, however the frames fell.
    StopSound();
    SetPlayState(kPlayEnded);
  } else if (t < f && savedMusicVolume_ == -1 && !musicFadeEvent_) {
    TurnMusicDown(player, now);
    answer = Clamp32(f - t);
  } else if (t < d - f || savedMusicVolume_ < 0) {
    // While the music is still going down (t < f) or coming up (-2), the sound does not play, and
    // the answer is the time until f or until d.
    if (t < f || savedMusicVolume_ == -2) {
      answer = Clamp32((t < f ? f : d) - t);
    } else {
      const std::int64_t e = d - f - (fadeOutAtEnd ? g : 0);
      if (t < e) {
        // The down fade is dropped when the sound starts, so the music stays where it got to. An
        // own list already carries volume_, so the sound itself plays at 255. The position
        // subtracts f, so the file starts at startOffset_ at t = f.
        if (!started_ && !sound_->IsPlaying()) {
          CancelMusicFade();
          started_ = true;
          Ref<ISoundListLock> lock = sound_->GetSoundSystem()->LockSoundLists();
          sound_->SetVolume(OwnObjectLists() ? 255 : volume_);
          sound_->Play();
          sound_->SetPosition(Clamp32(position - f));
        }
        answer = Clamp32(e - t);
      } else if (!fadeOutAtEnd || t >= e + g) {
        StopSound();
        answer = Clamp32(std::max<std::int64_t>(d - f - t, 1));
      } else {
        // fadeEvent_ stays set after its fade has finished (the list only forgets it), so the
        // fade-out starts once.
        if (!fadeEvent_) StartFade(player, 0, fadeTime_);
        answer = Clamp32(std::max<std::int64_t>(e + g - t, 1));
      }
    }
  } else {
    // The sound's part is over: it stops, and the music comes up over the rest of the object.
    StopSound();
    // The event's duration is taken from d itself, with the show start and now, as TurnMusicUp
    // reckons.
    TurnMusicUp(player, now, Clamp32(d));
    answer = Clamp32(std::max<std::int64_t>(d - t, 1));
  }
  // On the end, a saved music volume is put back; after TurnMusicUp the -2 marker leaves the music
  // alone.
  if (GetState() == kPlayEnded) RestoreMusicVolume();
  return answer;
}

void TSoundSlideShowObject::SeekTo(std::int32_t time) {
  if (!sound_) return;
  Ref<ISoundSystem> system = sound_->GetSoundSystem();
  Ref<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
  // Maps show time to file time, e.g. start 5000, offset 2000, time 6000 gives position 3000.
  sound_->SetPosition(Clamp32(std::int64_t{time} + startOffset_ - GetShowStartTime()));
}

void TSoundSlideShowObject::Reset() {
  // The fade events leave the player's list before the sound closes, as in BeforeDestruction.
  TPlayableSlideShowObject::Reset();
  started_ = false;
  faded_ = false;
  CancelFade();
  CancelMusicFade();
  CloseSound();
}

void TSoundSlideShowObject::ReleaseResources() {
  // Only drops the remembered system and player; InitializeStep sets them again.
  soundSystem_ = nullptr;
  player_ = nullptr;
  TPlayableSlideShowObject::ReleaseResources();
}

void TSoundSlideShowObject::AssignSettings(TSlideShowObject* source) {
  TPlayableSlideShowObject::AssignSettings(source);
  // Copies settings only: the open sound, the own list and the fade events stay with each object.
  // The self check keeps FreeVolumeCurve from freeing the curve that is about to be copied.
  auto* other = dynamic_cast<TSoundSlideShowObject*>(source);
  if (!other || other == this) return;
  soundFile_ = other->soundFile_;
  soundLength_ = other->soundLength_;
  durationFromSound_ = other->durationFromSound_;
  fadeBackgroundMusic_ = other->fadeBackgroundMusic_;
  volume_ = other->volume_;
  endMode_ = other->endMode_;
  fadeTime_ = other->fadeTime_;
  startOffset_ = other->startOffset_;
  FreeVolumeCurve();
  // A fresh curve gets the source's keys; a source without a curve leaves this object without one.
  if (other->volumeCurve_) {
    CreateVolumeCurve();
    volumeCurve_->AssignKeys(*other->volumeCurve_);
  }
}

// The field order must match ReadFields. The curve sub-chunk is written even without a curve; it
// is then empty, which ReadFields detects through ContentSize.
bool TSoundSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!TPlayableSlideShowObject::WriteToStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteString(soundFile_);
    stream.WriteInteger(soundLength_);
    stream.WriteBoolean(durationFromSound_);
    stream.WriteBoolean(fadeBackgroundMusic_);
    stream.WriteInteger(volume_);
    stream.WriteByte(endMode_);
    stream.WriteInteger(fadeTime_);
    stream.WriteInteger(startOffset_);
    bool result = true;
    {
      TWriteSubChunkScope curve(stream);
      if (volumeCurve_) result = volumeCurve_->SaveToStream(stream);
      curve.Close();
    }
    chunk.Close();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

// Shared by both readers. The flags leave out fields that older formats lack, and those fields
// keep their current values.
bool TSoundSlideShowObject::ReadFields(IZirpStream& stream, bool withFadeTime, bool withOffsetAndCurve) {
  soundFile_ = stream.ReadString();
  soundLength_ = stream.ReadInteger();
  durationFromSound_ = stream.ReadBoolean();
  fadeBackgroundMusic_ = stream.ReadBoolean();
  volume_ = stream.ReadInteger();
  endMode_ = stream.ReadByte();
  if (withFadeTime) fadeTime_ = stream.ReadInteger();
  if (!withOffsetAndCurve) return true;
  startOffset_ = stream.ReadInteger();
  // The curve is freed first, so an empty curve chunk leaves the object without a curve.
  FreeVolumeCurve();
  TReadSubChunkScope curve(stream);
  if (curve.ContentSize() == 0) return true;
  CreateVolumeCurve();
  return volumeCurve_->LoadFromStream(stream);
}

bool TSoundSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!TPlayableSlideShowObject::ReadFromStream(stream, header)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    return ReadFields(stream, true, true);
  } catch (const std::exception&) {
    return false;
  }
}

bool TSoundSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  if (!TPlayableSlideShowObject::ReadFromOldStream(stream)) return false;
  try {
    const std::int32_t version = stream.GetFormatVersion();
    // Version 770 or 771 reads the fade time but keeps the offset and the curve; 772 and later
    // read everything; 769 and below stop after the end mode.
    return ReadFields(stream, version > 769, version > 771);
  } catch (const std::exception&) {
    return false;
  }
}

// ---- TSoundSlideShowObjectComponent

void TSoundSlideShowObjectComponent::AssignSettings(TSlideShowObject* source) {
  TSoundSlideShowObject::AssignSettings(source);
  // Besides the sound settings, copies composite_ from another component.
  if (auto* other = dynamic_cast<TSoundSlideShowObjectComponent*>(source); other && other != this)
    composite_ = other->composite_;
}

// ---- TFadeSoundProperties

std::string TFadeSoundProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TProperties::GetEditorFrameClassNames(), {"TSoundFadeEventPropertyEditorFrame"});
}

bool TFadeSoundProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    // Older formats store Volume in one byte, narrowed with static_cast; LoadFromZirpStream reads
    // with the same width decision.
    if (ByteFadeVolume(stream))
      stream.WriteByte(static_cast<std::uint8_t>(Volume));
    else
      stream.WriteInteger(Volume);
    stream.WriteInteger(Duration);
    stream.WriteByte(Mode);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TFadeSoundProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    Volume = ByteFadeVolume(stream) ? stream.ReadByte() : stream.ReadInteger();
    Duration = stream.ReadInteger();
    Mode = stream.ReadByte();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- TFadeSoundAction

std::vector<TClass> TFadeSoundAction::GetEventClasses() const {
  // Collects every registered class that derives from TSlideShowObjectEvent, leaving out null
  // entries and the base class itself.
  std::vector<TClass> classes;
  TPlugins& registry = SlideShowObjectEventClasses();
  for (int i = 0; i < registry.GetCount(); ++i) {
    const TClass cls = registry.GetItem(i)->PluginClass();
    if (cls && cls != TSlideShowObjectEvent::StaticClass() && cls->InheritsFrom(TSlideShowObjectEvent::StaticClass()))
      classes.push_back(cls);
  }
  return classes;
}

void TFadeSoundAction::Execute(TObject* player, TSlideShowObject* obj, TSlideShowObjectEvent*) {
  // Does nothing without an ISoundPlayer or settings. The single-sound mode goes to the object's
  // own StartFade (only when the object offers ISoundObject), list modes go to the player, and
  // unknown modes are ignored.
  Ref<ISoundPlayer> soundPlayer = ObjectAs<ISoundPlayer>(player);
  TFadeSoundProperties* settings = FadeSettings();
  if (!soundPlayer || !settings) return;
  switch (settings->Mode) {
    case kFadeObjectSound:
      if (Ref<ISoundObject> sound = QueryAs<ISoundObject>(obj))
        sound->StartFade(soundPlayer.get(), settings->Volume, settings->Duration);
      break;
    case kFadeSoundList: soundPlayer->FadeSounds(settings->Volume, settings->Duration); break;
    case kFadeMusicList: soundPlayer->FadeMusic(settings->Volume, settings->Duration); break;
    case kFadeBothLists: soundPlayer->FadeAllSounds(settings->Volume, settings->Duration); break;
    default: break;
  }
}

// ---- registration

void RegisterSoundSlideShowObjectClasses() {
  // The fade action is registered both with the event classes and, when present, with the external
  // plugin registry.
  RegisterSlideShowObjectClass(TSoundSlideShowObject::StaticClass());
  RegisterClass(TSoundSlideShowObjectComponent::StaticClass());
  SlideShowObjectEventClasses().RegisterPlugin(TFadeSoundAction::StaticClass());
  if (TPlugins* registry = GetExternalPluginClasses()) registry->RegisterPlugin(TFadeSoundAction::StaticClass());
}

void UnregisterSoundSlideShowObjectClasses() {
  // Undoes RegisterSoundSlideShowObjectClasses in reverse order.
  if (TPlugins* registry = GetExternalPluginClasses()) registry->UnregisterPlugin(TFadeSoundAction::StaticClass());
  SlideShowObjectEventClasses().UnregisterPlugin(TFadeSoundAction::StaticClass());
  UnRegisterClass(TSoundSlideShowObjectComponent::StaticClass());
  UnregisterSlideShowObjectClass(TSoundSlideShowObject::StaticClass());
}

}  // namespace ost
