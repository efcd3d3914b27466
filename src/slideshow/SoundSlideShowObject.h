// The sound object ("Sound"): a playable object that plays one sound or music file while it runs,
// with its own volume, fade time and end behaviour, and that can turn the background music down
// around its sound. TSoundSlideShowObjectComponent is the same object as the sound part of a
// composite picture object. Also here: the property object that carries the sound settings for
// multi-object editing, the fade event of object sounds, and the event action "Sound ein/ausblenden".
//
// Timing: with the background music faded, the sound starts the music's object-sound fade F after
// the object's start and the object ends F after the sound, so the object lasts 2 F longer than its
// sound part (the show's music properties give F).
//
// Record, after the playable data: one sub-chunk holding the sound file (string), length (int32),
// duration from sound (byte), fade background music (byte), volume (int32), end mode (byte), fade
// time (int32), start offset (int32) and a nested sub-chunk holding the volume curve (empty without
// one). Documents below version 1024 store the same fields without the surrounding sub-chunk; the
// fade time only above version 769, the start offset and the curve only above version 771.
//
// A sound file that cannot be opened names itself in the sound log; the object then fails its
// preparation step and stays silent.
//
// Threads: the thread that owns the show; playback and fades run on the player's frame thread, and
// the sound lists are changed under the sound system's list lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/FileReferencesInt.h"
#include "persistence/Properties.h"
#include "persistence/PropertyImp.h"
#include "slideshow/FMODSound.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SoundHighPriorityEvents.h"

namespace ost {

class TMusicProperties;
class TSoundSlideShowObject;

// End modes of object sounds.
enum : std::uint8_t {
  kSoundEndFadeOut = 0,   // fade the sound out after the object's end
  kSoundEndStop = 1,      // stop it at the end
  kSoundEndPlayOn = 2,    // play it on after the end
};

// Fade modes of the fade event and the fade action.
enum : std::uint8_t {
  kFadeObjectSound = 0,
  kFadeSoundList = 1,
  kFadeMusicList = 2,
  kFadeBothLists = 3,
  kFadeListItem = 4,  // the tree item of a given sound list
};

// The property pages of sound objects.
inline constexpr TGUID kSoundPropertyPage{"{19D0C8F0-B0F5-4937-8F05-0DD037D77A0A}"};
inline constexpr TGUID kSoundPropertyPage2{"{3CC50157-115A-471E-9FA9-117E08C4F812}"};
inline constexpr TGUID kSoundSettingsPage{"{9ABF9E5C-A6CE-4B21-A451-D12F54C4C89D}"};

class ISlideShowSoundSettings : public IInterface {
  OST_INTERFACE(IInterface, "{3DAFE584-D0AE-422A-B3BF-3F97F3F1EC42}")
  virtual std::int32_t GetVolume() = 0;
  virtual void SetVolume(std::int32_t value) = 0;
  virtual bool GetFadeBackgroundMusic() = 0;
  virtual void SetFadeBackgroundMusic(bool value) = 0;
  virtual bool GetDurationFromSound() = 0;
  virtual void SetDurationFromSound(bool value) = 0;
  virtual std::uint8_t GetEndMode() = 0;
  virtual void SetEndMode(std::uint8_t value) = 0;
  virtual std::int32_t GetFadeTime() = 0;
  virtual void SetFadeTime(std::int32_t value) = 0;
  virtual std::int32_t GetStartOffset() = 0;
  virtual void SetStartOffset(std::int32_t value) = 0;
  // The settings the object has, as bits; 31: all five.
  virtual std::uint32_t GetSupportedSettings() = 0;
};

class ISoundObject : public ISlideShowObject {
  OST_INTERFACE(ISlideShowObject, "{82715B8F-3BE1-4E73-A42E-0000000001B0}")
  virtual TSlideShowSound* GetSound() = 0;
  // A new sound opened on the object's file; the caller owns it. nullptr when it cannot be opened.
  virtual TOwned<TSlideShowSound> CreateSound() = 0;
  virtual void StartFade(ISoundPlayer* player, std::int32_t volume, std::int32_t duration) = 0;
  virtual bool HasSoundFile() = 0;
  virtual std::string GetSoundFileName() = 0;
  virtual void SetSoundFile(const std::string& fileName) = 0;
};

class ISoundDurationSource : public IInterface {
  OST_INTERFACE(IInterface, "{4115005F-EC6F-4BFF-987B-0D471EC41460}")
  virtual bool GetDurationFromSound() = 0;
  virtual void SetDurationFromSound(bool value) = 0;
  virtual bool HasSoundFile() = 0;
};

class IMediaLength : public IInterface {
  OST_INTERFACE(IInterface, "{7BD12709-39F1-473E-BB8E-014323EEA8F7}")
  // Seconds.
  virtual double GetMediaLength() = 0;
  virtual double GetMediaStart() = 0;
  virtual void SetMediaStart(double value) = 0;
};

class ISetSoundFile : public IInterface {
  OST_INTERFACE(IInterface, "{84A2830A-2106-40B5-83B1-683069298A51}")
  virtual void SetSoundFileForced(const std::string& fileName, bool force) = 0;
};

// The sound settings of its controller for multi-object editing. An object identifier given at
// creation is reported as a further dependency.
class TSlideShowObjectSoundSettingsProperty : public Implements<TContainedProperty, IComparableProperty> {
  OST_CLASS(TSlideShowObjectSoundSettingsProperty, TContainedProperty)

 public:
  static constexpr TGUID kItemGUID{"{4CF32168-C63B-4BE1-92D2-ED0BB3389602}"};

  TSlideShowObjectSoundSettingsProperty() = default;
  explicit TSlideShowObjectSoundSettingsProperty(IInterface* controller, const TGUID& objectGUID = TGUID{})
      : Implements(controller, controller), objectGUID_(objectGUID) {}

  TGUID GetItemGUID() override { return kItemGUID; }
  Ref<IGUIDList> GetDependencies() override;
  // One sub-chunk: start offset, fade time, end mode (byte), duration from sound, fade background
  // music, volume; read back through the controller's setters in that order.
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  // True when Other has sound settings equal to the controller's in all six values.
  bool Compare(const Ref<IInterface>& other) override;

 private:
  TGUID objectGUID_{};
};

// A fade of an object's sound, the sound list, the music list, both, or the tree item of one list,
// from the volume it finds on its first step to the target, on the show clock.
class THighPriorityFadeSoundEvent : public THighPrioritySlideShowObjectEvent {
 public:
  THighPriorityFadeSoundEvent(ISoundPlayer* player, TSlideShowObject* obj)
      : THighPrioritySlideShowObjectEvent(player, obj) {}

  bool Execute() override;

  std::int32_t Duration = -1;  // ms; taken as at least 1
  std::int32_t StartVolume = 0;
  std::int32_t TargetVolume = 0;
  std::int32_t StartTime = -1;  // show time of the first step; -1 until then
  std::uint8_t Mode = kFadeBothLists;
  TSoundList* List = nullptr;  // mode 4; not owned
};

class TSoundSlideShowObject
    : public Implements<TPlayableSlideShowObject, ISoundObject, ISlideShowSoundSettings, ISoundDurationSource,
                        IMediaLength, ISetSoundFile, IMediaFileFilter, IFileReferences> {
  OST_CLASS(TSoundSlideShowObject, TPlayableSlideShowObject)

 public:
  TSlideShowObject* GetObject() override { return this; }
  TSlideShowBase* GetSlideShow() override { return TSlideShowObject::GetSlideShow(); }
  static std::string GetCaption() { return "Sound"; }
  static std::string GetDescription() { return "Eine beliebige Sound- oder Musikdatei"; }

  TSoundSlideShowObject();
  void BeforeDestruction() override;

  // ---- identity
  // The sound file's name without its folder.
  std::string GetName() override;
  // "Sound: " and the located file.
  std::string GetHint() override;
  std::int32_t GetTypeIndex() override { return 7; }
  std::int32_t GetObjectKind() override { return 3; }
  std::int32_t GetMediaKind() override { return kMediaSound; }
  std::uint32_t GetSupportedMediaKinds() override { return 2; }
  std::string GetFileFilter() override;
  std::vector<std::string> GetSupportedExtensions() override;
  std::uint32_t GetCapabilities() override;
  std::uint8_t GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                            std::int32_t& valueType) override;
  std::string GetPropertyFrameClassName() { return "TSoundSlideShowObjectPropertyFrame"; }
  Ref<IGUIDList> GetSupportedProperties() override;
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;
  // Kind 1 (a record of at least 20 bytes) names the sound page whatever page is asked.
  bool GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) override;
  void GetFileDialogFilter(std::uint8_t flags, std::string& filter, const std::string& param) override;
  std::uint32_t GetMediaKinds() override { return GetSupportedMediaKinds(); }

  // ---- timing
  // The sound's part (its length past the start offset, or the own duration when the duration does
  // not come from the sound), plus twice the music's object-sound fade when the music is faded.
  std::int32_t GetDuration() override;
  // Takes off twice the object-sound fade first when the music is faded.
  void SetDuration(std::int32_t value) override;
  std::int32_t GetMaxInitLevel() override { return 0; }
  void AddInitSteps(TObject* player, std::int32_t level) override;
  // Level 0 keeps the player's sound system and opens the sound, timed for the benchmark.
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t id) override;
  // Plays with Player (as ISoundPlayer), or else with the player kept at preparation; -1 without one.
  std::int32_t Play(TObject* player, bool finalCall) override;
  // One frame of playback at the player's time; the milliseconds until the next call, -1 for none.
  virtual std::int32_t PlayWith(ISoundPlayer* player);
  void Reset() override;
  void ReleaseResources() override;
  // The sound's position follows the show time Time.
  void SeekTo(std::int32_t time) override;

  // ---- settings (ISlideShowSoundSettings, ISoundDurationSource)
  std::int32_t GetVolume() override { return volume_; }
  void SetVolume(std::int32_t value) override { volume_ = value; }
  bool GetFadeBackgroundMusic() override { return fadeBackgroundMusic_; }
  void SetFadeBackgroundMusic(bool value) override;
  bool GetDurationFromSound() override { return durationFromSound_; }
  void SetDurationFromSound(bool value) override;
  std::uint8_t GetEndMode() override { return endMode_; }
  void SetEndMode(std::uint8_t value) override;
  std::int32_t GetFadeTime() override { return fadeTime_; }
  void SetFadeTime(std::int32_t value) override;
  std::int32_t GetStartOffset() override { return startOffset_; }
  void SetStartOffset(std::int32_t value) override { startOffset_ = value; }
  std::uint32_t GetSupportedSettings() override { return 31; }
  std::int32_t GetSoundLength() const { return soundLength_; }
  TVolumeEnvelope* VolumeCurve() const { return volumeCurve_.get(); }
  virtual void CreateVolumeCurve();
  virtual void FreeVolumeCurve();

  // ---- the sound file
  // SetSoundFileForced with Force off.
  void SetSoundFile(const std::string& fileName) override { SetSoundFileForced(fileName, false); }
  // With Force off an unchanged name changes nothing. Otherwise the name is stored and the length
  // learnt by opening the file (-1 when it does not open); change kind 42 with a length, else 40.
  void SetSoundFileForced(const std::string& fileName, bool force) override;
  bool HasSoundFile() override { return !soundFile_.empty(); }
  std::string GetSoundFileName() override { return GetFileName(); }
  TSlideShowSound* GetSound() override { return sound_.get(); }
  TOwned<TSlideShowSound> CreateSound() override;
  void StartFade(ISoundPlayer* player, std::int32_t volume, std::int32_t duration) override;
  virtual void CancelFade();
  virtual void CancelMusicFade();
  // Closes what was open, takes the sound system (the kept one, else the registered service) and
  // opens the file into the object's sound list. True when the sound is open.
  virtual bool OpenSound();
  virtual void CloseSound();

  // ---- IFileReferences
  // The located file, else the stored name.
  std::string GetFileName() override;
  void SetFileName(const std::string& name) override { SetSoundFile(name); }
  Ref<IStringList> GetFileNames() override;
  // Stores New when Old is the stored or the located name.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override;
  std::string GetStoredFileName() override { return soundFile_; }
  void AddFileName(const std::string& name) override { SetSoundFile(name); }
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  // ---- IMediaLength
  double GetMediaLength() override { return soundLength_ / 1000.0; }
  double GetMediaStart() override { return 0.0; }
  void SetMediaStart(double) override {}

  // Copies the file, length, flags, volume, end mode, fade time, start offset and volume curve of
  // another sound object.
  void AssignSettings(TSlideShowObject* source) override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

  Ref<IProperty> SoundSettingsProperty() const { return property_; }
  THighPriorityFadeSoundEvent* FadeEvent() const { return fadeEvent_.get(); }
  THighPriorityFadeSoundEvent* MusicFadeEvent() const { return musicFadeEvent_.get(); }
  // -1 none, -2 the music is being turned up again, else the music's volume before the object
  // turned it down.
  std::int32_t SavedMusicVolume() const { return savedMusicVolume_; }
  // The object's own sound list while the show's music properties ask for own object lists.
  TSoundList* OwnSoundList() const { return ownList_; }
  // The show's music properties; nullptr outside a show.
  TMusicProperties* GetMusicProperties();

 private:
  bool ReadFields(IZirpStream& stream, bool withFadeTime, bool withOffsetAndCurve);
  // The music's object-sound fade; 0 outside a show.
  std::int32_t ObjectSoundFade();
  bool OwnObjectLists();
  void TurnMusicDown(ISoundPlayer* player, std::int32_t playerTime);
  void TurnMusicUp(ISoundPlayer* player, std::int32_t playerTime, std::int32_t duration);
  void RestoreMusicVolume();
  void StopSound();

  std::string soundFile_;
  std::int32_t soundLength_ = -1;
  bool durationFromSound_ = true;
  bool fadeBackgroundMusic_ = true;
  std::int32_t volume_ = 255;
  std::uint8_t endMode_ = kSoundEndStop;
  std::int32_t fadeTime_ = 1000;
  std::int32_t startOffset_ = 0;
  TOwned<TVolumeEnvelope> volumeCurve_;
  Ref<ISoundSystem> soundSystem_;
  ISoundPlayer* player_ = nullptr;  // not counted: kept from preparation until Reset
  std::int32_t savedMusicVolume_ = -1;
  TSoundList* ownList_ = nullptr;   // owned by its tree item in the sound system's tree
  TOwned<TSlideShowSound> sound_;
  std::unique_ptr<THighPriorityFadeSoundEvent> fadeEvent_;
  std::unique_ptr<THighPriorityFadeSoundEvent> musicFadeEvent_;
  bool started_ = false;
  bool faded_ = false;
  Ref<IProperty> property_;
};

// The sound part of a composite picture object.
class TSoundSlideShowObjectComponent : public Implements<TSoundSlideShowObject, IObjectComponent> {
  OST_CLASS(TSoundSlideShowObjectComponent, TSoundSlideShowObject)

 public:
  TSoundSlideShowObjectComponent() = default;
  // Composite: the object the part belongs to (not owned).
  explicit TSoundSlideShowObjectComponent(TSlideShowObject* composite) : composite_(composite) {}

  TSlideShowObject* GetComposite() const { return composite_; }
  TSlideShowObject* GetCompositeOwner() override { return composite_; }
  void SetComposite(TSlideShowObject* composite) { composite_ = composite; }
  // Also takes the composite of another component.
  void AssignSettings(TSlideShowObject* source) override;
  static std::string GetCaptionPlayAfterEnd() { return "Sound nach Bildende weiterspielen"; }
  static std::string GetCaptionBlendAfterEnd() { return "Sound nach Bildende ausblenden"; }

 private:
  TSlideShowObject* composite_ = nullptr;
};

// The settings of the fade action: target volume, duration and fade mode.
class TFadeSoundProperties : public TProperties {
  OST_CLASS(TFadeSoundProperties, TProperties)

 public:
  std::string GetEditorFrameClassNames() const override;
  // Volume (int32; one byte in streams of versions below 772), duration (int32), mode (byte).
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  std::int32_t Volume = 255;
  std::int32_t Duration = 2000;  // ms
  std::uint8_t Mode = kFadeBothLists;
};

// "Sound ein/ausblenden": fades the object's sound (mode 0) or the player's sound list, music list or
// both (modes 1 to 3) to the settings' volume.
class TFadeSoundAction : public TSlideShowObjectEventAction {
  OST_CLASS(TFadeSoundAction, TSlideShowObjectEventAction)

 public:
  static std::string GetCaption() { return "Sound ein/ausblenden"; }
  static std::string GetDescription() {
    return "Blendet den Sound über eine einstellbare Dauer auf die Angegebene Lautstärke.";
  }
  static TPluginVersion GetVersion() { return {"1.0", {}}; }

  TClass GetPropertiesClass() const override { return TFadeSoundProperties::StaticClass(); }
  // Every registered event class but the base event class.
  std::vector<TClass> GetEventClasses() const override;
  // Player must answer ISoundPlayer; nothing otherwise.
  void Execute(TObject* player, TSlideShowObject* obj, TSlideShowObjectEvent* event) override;

  TFadeSoundProperties* FadeSettings() const { return static_cast<TFadeSoundProperties*>(Settings()); }
};

// The sound object kind (with its part's class, known by name to the readers) and the fade action.
void RegisterSoundSlideShowObjectClasses();
void UnregisterSoundSlideShowObjectClasses();

}  // namespace ost
