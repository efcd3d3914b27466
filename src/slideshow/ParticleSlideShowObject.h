// The particle object ("Partikel"): small pictures (snowflakes, drops, bubbles) that cross the
// object's rectangle in one direction, with an optional sideways motion, drawn from one or more
// picture files. Its rectangle and turn come from the movement path, its fading from the
// transparency curve of the extended picture it derives from.
//
// Particles live in the unit square [-1, 1] x [-1, 1] of the object's area. Each starts a full
// diagonal before the border where it leaves, travels Speed diagonals a second and restarts once it
// has passed the square. Random choices come from the object's generator (TParticleRandom), which a
// caller may seed, so a replay or a test sees the same particles.
//
// Record, after the extended picture's data: one sub-chunk holding FileNames (string), Count
// (int32), Direction, Speed, Reserved, Size (Single), Mode (byte), Amplitude, Frequency (Single),
// ClipToArea (byte). Documents below version 1024 store the fields up to Frequency without a
// sub-chunk, then, above version 773, a sub-chunk with the ClipToArea byte.
//
// Threads: the thread that owns the show; Play runs on the player's frame thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/FileReferencesInt.h"
#include "persistence/PropertyImp.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/BitmapPreviewEditor.h"

namespace ost {

// Sideways motions.
enum : std::uint8_t {
  kParticleStraight = 0,
  kParticleSway = 1,
  kParticleCircle = 2,
  kParticleDriftAcross = 3,
  kParticleDriftBoth = 4,
};

// The particle page and the particle object's property identifiers.
inline constexpr TGUID kParticlePropertyPage{"{84A4A9AA-6D79-4332-BE9C-B9101C3103BA}"};

// A seedable source of the particles' random choices.
class TParticleRandom {
 public:
  explicit TParticleRandom(std::uint32_t seed = std::random_device{}()) : engine_(seed) {}
  void Seed(std::uint32_t seed) { engine_.seed(seed); }
  // Uniform in [0, 1), the same sequence with every standard library.
  double Next() { return static_cast<double>(engine_()) / 4294967296.0; }
  // Uniform over 0 to Count - 1 (0 for a count below 1).
  std::int32_t Below(std::int32_t count) {
    return count < 1 ? 0 : std::min(static_cast<std::int32_t>(Next() * count), count - 1);
  }

 private:
  std::mt19937 engine_;
};

class TParticle {
 public:
  virtual ~TParticle() = default;
  virtual std::int32_t GetWidth() const = 0;
  virtual std::int32_t GetHeight() const = 0;
  // Draws the particle into Target for Area; Bounds answers what it covers.
  virtual void Draw(TBitmap32& target, const TRect& area, TRect& bounds, bool merge, bool scaleToArea,
                    std::uint8_t alpha, float angle) = 0;
  // Zero motion at the origin, a new phase, scale 1.
  virtual void Reset(TParticleRandom& random);

  float VX = 0, VY = 0;
  float SideX = 0, SideY = 0;
  float X = 0, Y = 0;
  float StartX = 0, StartY = 0;
  // Travelled along the main direction; a negative value marks an inactive particle.
  float Distance = 0;
  float Phase = 0;
  float Scale = 1;
};

// A particle showing one picture of the object's list (not owned).
class TBitmapParticle : public TParticle {
 public:
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  void Draw(TBitmap32& target, const TRect& area, TRect& bounds, bool merge, bool scaleToArea, std::uint8_t alpha,
            float angle) override;

  TBitmap32* Picture = nullptr;
  std::int32_t PictureIndex = -1;
};

// The distance from (X, Y) along the direction Angle (radians) to the border of the unit square;
// 0 where it cannot be computed.
double DistanceToSquareBorder(double angle, double x, double y);

class IParticleSlideShowObjectProperties : public IInterface {
  OST_INTERFACE(IInterface, "{049C5E49-1599-4B77-B9B3-10BF842E948A}")
  virtual float GetReserved() = 0;
  virtual float GetSpeed() = 0;
  virtual float GetDirection() = 0;
  virtual std::int32_t GetCount() = 0;
  virtual float GetSize() = 0;
  virtual std::uint8_t GetMode() = 0;
  virtual float GetAmplitude() = 0;
  virtual float GetFrequency() = 0;
  virtual bool GetClipToArea() = 0;
  virtual void SetDirection(float value) = 0;
  virtual void SetSpeed(float value) = 0;
  virtual void SetReserved(float value) = 0;
  virtual void SetCount(std::int32_t value) = 0;
  virtual void SetSize(float value) = 0;
  virtual void SetMode(std::uint8_t value) = 0;
  virtual void SetAmplitude(float value) = 0;
  virtual void SetFrequency(float value) = 0;
  virtual void SetClipToArea(bool value) = 0;
  virtual void DeleteFileName(std::int32_t index) = 0;
};

class IParticleSlideShowObjectProperty : public IInterface {
  OST_INTERFACE(IInterface, "{4387DBEC-6C73-45F3-8B9C-72A4AE43D239}")
};

// The particle settings of the controller, for multi-object editing; streams nothing of its own.
class TParticleSlideShowObjectProperty
    : public Implements<TContainedProperty, IComparableProperty, IParticleSlideShowObjectProperty> {
  OST_CLASS(TParticleSlideShowObjectProperty, TContainedProperty)

 public:
  static constexpr TGUID kItemGUID{"{4387DBEC-6C73-45F3-8B9C-72A4AE43D239}"};

  TParticleSlideShowObjectProperty() = default;
  explicit TParticleSlideShowObjectProperty(IInterface* controller) : Implements(controller, controller) {}

  TGUID GetItemGUID() override { return kItemGUID; }
  // True when Other has particle settings equal to the controller's.
  bool Compare(const Ref<IInterface>& other) override;
};

// The particle object's layout designer: the picture objects' editor, whose pan-mode option tells the
// host that the pan/zoom path is offered. Its content is the particles as the object has them
// prepared, in the object's area (the particle pictures have no one picture to show).
class TParticleObjectPreviewEditor : public TBaseExtBitmapPreviewEditor {
  OST_CLASS(TParticleObjectPreviewEditor, TBaseExtBitmapPreviewEditor)

 public:
  std::int32_t GetPanModeOption() override { return 1; }
  void PaintContent(TVisualDesignView& view) override;
};

class TParticleSlideShowObject
    : public Implements<TBaseExtBitmapSlideShowObject, IParticleSlideShowObjectProperties, IFileReferencesEx> {
  OST_CLASS(TParticleSlideShowObject, TBaseExtBitmapSlideShowObject)

 public:
  static std::string GetCaption() { return "Partikel"; }
  static std::string GetDescription() { return "Partikelsystem zum Darstellen von Schnee, Regen, Blasen etc."; }

  TParticleSlideShowObject();
  ~TParticleSlideShowObject() override;
  void BeforeDestruction() override;

  // ---- settings; the setters of the drawn ones signal change kind 8 on a change
  float GetReserved() override { return reserved_; }
  float GetSpeed() override { return speed_; }
  float GetDirection() override { return direction_; }
  std::int32_t GetCount() override { return count_; }
  float GetSize() override { return size_; }
  std::uint8_t GetMode() override { return mode_; }
  float GetAmplitude() override { return amplitude_; }
  float GetFrequency() override { return frequency_; }
  bool GetClipToArea() override { return clipToArea_; }
  void SetDirection(float value) override { SetSetting(direction_, value); }
  void SetSpeed(float value) override { SetSetting(speed_, value); }
  void SetReserved(float value) override { reserved_ = value; }
  void SetCount(std::int32_t value) override { SetSetting(count_, value); }
  void SetSize(float value) override { SetSetting(size_, value); }
  void SetMode(std::uint8_t value) override { SetSetting(mode_, value); }
  void SetAmplitude(float value) override { SetSetting(amplitude_, value); }
  void SetFrequency(float value) override { SetSetting(frequency_, value); }
  void SetClipToArea(bool value) override { clipToArea_ = value; }
  // Removes entry Index of the file names (when it exists) and signals change kind 8.
  void DeleteFileName(std::int32_t index) override;

  // ---- file references: the picture files, each stored followed by CR LF
  // The first file as the show finds it ("" when it cannot be found; the stored name outside a show).
  std::string GetFileName() override;
  // Appends Name (an empty name clears the list); change kind 8.
  void SetFileName(const std::string& name) override;
  // Every file as found, or as stored when it cannot be found.
  Ref<IStringList> GetFileNames() override;
  // Every entry equal to Old becomes New; no notification.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override { return GetFileList(); }
  std::string GetStoredFileName() override;
  void AddFileName(const std::string& name) override;
  std::int32_t GetFileCount() override { return -1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileList(); }
  const std::string& GetFileNamesText() const { return fileNames_; }
  // The file names, one entry a line.
  Ref<IStringList> GetFileList();

  // ---- object queries
  std::int32_t GetTypeIndex() override { return 4; }
  std::int32_t GetObjectKind() override { return 4; }
  std::uint32_t GetCapabilities() override { return Implements::GetCapabilities() | 0x280000; }
  std::int32_t GetMediaKind() override { return 0; }
  std::vector<std::string> GetSupportedExtensions() override;
  std::uint32_t GetSupportedMediaKinds() override { return 1; }
  std::int32_t GetMaxInitLevel() override { return 1; }
  bool SupportsTransition() override { return false; }
  bool NeedsBackground(std::int32_t, std::int32_t) override { return true; }
  bool IsPrepared() override { return !bitmaps_.empty() && GetLoadState() == kLoadStateOk; }
  std::string GetPropertyFrameClassName() override { return "TParticleSlideShowObjectPropertyEditorFrame"; }
  Ref<IGUIDList> GetSupportedProperties() override;
  bool GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) override;
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;
  Ref<IProperty> ParticleProperty() const { return particleProperty_; }

  void AssignSettings(TSlideShowObject* source) override;
  // Also frees the particles and their pictures and restarts the clock.
  void Reset() override;

  // ---- particles
  TParticleRandom& Random() { return random_; }
  // round(min(width, height) x Size) of Area.
  std::int32_t GetParticleSize(const TRect& area);
  // Loads FileName scaled so that its longer side is TargetSize; False (nothing added) on failure.
  // False (nothing added) when the picture cannot be loaded; GetParticleLoadError then says why ("" while
  // its decode is still under way elsewhere).
  virtual bool LoadParticleBitmap(const std::string& fileName, std::int32_t targetSize, std::uint8_t resampler);
  // Loads the pictures and places Count particles for Target; True when there are no files or any
  // loaded.
  virtual bool InitializeParticles(TBitmap32* target, std::uint8_t resampler);
  virtual void InitParticle(TBitmapParticle& particle, const TRect& area, bool restart);
  int GetParticleCount() const { return static_cast<int>(particles_.size()); }
  TBitmapParticle& Particle(int index) { return *particles_.at(static_cast<std::size_t>(index)); }
  int GetBitmapCount() const { return static_cast<int>(bitmaps_.size()); }
  // Why the last particle picture that failed to load did; "" when none failed.
  const std::string& GetParticleLoadError() const { return particleLoadError_; }
  TBitmap32* ParticleBitmap(int index) const { return bitmaps_.at(static_cast<std::size_t>(index)).get(); }
  float Diagonal() const { return diagonal_; }

  bool PrepareBitmap(const Ref<IBitmap32>& target) override;
  TVisualDesignHelperBase* CreatePreviewEditor() override { return New<TParticleObjectPreviewEditor>(); }
  // Every particle at its place in the current rectangle of Target, scaled to the area; the
  // placeholder without particles.
  bool PaintTo(const Ref<IBitmap32>& target) override;
  // Moves the particles on by the time since the last frame and draws them; always -1.
  std::int32_t PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                         bool finalCall) override;

  // One step of level 1, "LoadFiles".
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t level) override;

  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

 private:
  template <class T>
  void SetSetting(T& field, T value) {
    if (field == value) return;
    field = value;
    NotifyChanged(8, nullptr);
  }
  void FreeLists();
  std::string Located(const std::string& name);
  void DrawParticles(TBitmap32& target, const TRect& area, bool merge, bool scaleToArea, std::uint8_t alpha,
                     float angle, bool record);

  std::vector<std::unique_ptr<TBitmap32>> bitmaps_;
  std::string particleLoadError_;
  std::vector<std::unique_ptr<TBitmapParticle>> particles_;
  Ref<IProperty> particleProperty_;
  std::string fileNames_;
  float direction_ = 4.712389f;
  float speed_ = 0.1f;
  float reserved_ = 0;
  std::int32_t count_ = 20;
  float size_ = 0.1f;
  std::uint8_t mode_ = kParticleSway;
  float amplitude_ = 0.1f;
  float frequency_ = 0.5f;
  bool clipToArea_ = false;
  std::int32_t lastPlayTime_ = -1;
  float diagonal_ = 2.8284271f;
  float dirCos_ = 0, dirSin_ = 0, perpCos_ = 0, perpSin_ = 0;
  TParticleRandom random_;
};

void RegisterParticleSlideShowObject();
void UnregisterParticleSlideShowObject();

}  // namespace ost
