// Vector-text effects: they animate the characters of a vector text while a text object appears or
// disappears. Every character runs over a window of its own inside the effect's duration, so the
// characters of a text arrive one after another, in text order or shuffled.
//
//   TVectorTextEffect            the base: duration, the area and the text it was prepared for
//   TSimpleZoomVectorTextEffect  ("Zoomer") zooms, turns, fades and moves each character
//   TRandomVectorTextEffect      ("Zufällig") a zoom effect given random settings on every Prepare
//
// Character window: with n characters and overlap k, d = Duration / (n + k); character i animates
// over [i * d, (i + k) * d). Progress 0 is the character at rest, 1 the far end (zoomed, moved away,
// transparent).
//
// Stored form: int32 Duration; the zoom effect then int32 -2 and one sub-chunk holding its settings.
// Older layouts: -1 and the same fields up to Fade without a sub-chunk; any other value is the
// character overlap, followed by the zoom factors in 16.16 fixed point. The random effect stores its
// own duration, then its inner zoom effect. The random seeds are not stored.
//
// Random numbers come from TTextEffectRandom, seeded explicitly, so a seed gives the same characters
// the same moves in a test and in a replay. The random effect takes its seed from the seed source,
// the clock unless SetTextEffectSeedSource replaced it.
//
// Threads: an effect belongs to the thread that plays its text object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/Plugins.h"
#include "imaging/RectTools.h"
#include "imaging/TimeToValue.h"
#include "imaging/VectorTextExt.h"
#include "persistence/Properties.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/HookId.h"
#include "platform/Streams.h"

namespace ost {

// The format type and version of a plain stream wrapped for the effects.
inline constexpr std::int32_t kVectorTextEffectFormat = 1286;
inline constexpr std::int32_t kVectorTextEffectVersion = 256;
// The frame class that edits an effect's duration.
inline constexpr const char* kVectorTextEffectPropertyFrame = "TVectorTexteffectPropertyFrame";

// Runs Body over a headerless chunked stream of the effects' format and version on Stream; false when
// Body answers false or anything raises (the stream forms of single effects and of effect pairs).
bool WithVectorTextEffectStream(TStream& stream, const std::function<bool(IZirpStream&)>& body);

// A seedable generator: Random(k) is a whole number in 0..k-1 (0 for k <= 0).
class TTextEffectRandom {
 public:
  explicit TTextEffectRandom(std::uint32_t seed = 0) : seed_(seed) {}
  void Seed(std::uint32_t seed) { seed_ = seed; }
  std::int32_t Random(std::int32_t range);

 private:
  std::uint32_t seed_;
};

// Where the random effect takes its seeds from; nullptr restores the clock.
inline constexpr THookId kTextEffectSeedSourceHook{"SetTextEffectSeedSource"};
void SetTextEffectSeedSource(std::function<std::uint32_t()> source);
std::uint32_t NextTextEffectSeed();

using TTextEffectPath = TTimeToVector<TTimeVector2Df>;

class IVectorTextInEffect : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-000000000201}")
  virtual void MakeAppearing() = 0;
};

class IVectorTextOutEffect : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-000000000202}")
  virtual void MakeDisappearing() = 0;
};

class TVectorTextEffect : public TInterfacedPlugin {
  OST_CLASS(TVectorTextEffect, TInterfacedPlugin)

 public:
  std::int32_t GetDuration() const { return duration_; }
  virtual void SetDuration(std::int32_t value) { duration_ = value; }
  std::int32_t GetStartTime() const { return startTime_; }
  virtual std::string GetPropertyFrameClassName() { return {}; }
  // The frame class that edits every effect, by name (the frames belong to the user interface).
  virtual std::string GetPropertyFrameClass() { return kVectorTextEffectPropertyFrame; }
  // The frame class of this effect by name: GetPropertyFrameClassName unless that is empty, else
  // GetPropertyFrameClass.
  std::string GetFrameClass();
  // Keeps Area and the text (not owned); the next Draw fixes the start time.
  virtual void Prepare(const TRect& area, TVectorTextExt* vectorText);
  virtual void Reset() {}
  // Draws the text into Target at Time with the text block at (X, Y); the touched rectangles. The
  // base draws nothing and fixes the start time on its first call.
  virtual std::unique_ptr<TRectList> Draw(TBitmap32* target, std::int32_t time, float x, float y, bool boundsOnly);
  virtual bool SaveToZirpStream(IZirpStream& stream);
  virtual bool LoadFromZirpStream(IZirpStream& stream);
  bool SaveToStream(TStream& stream);
  bool LoadFromStream(TStream& stream);

  const TRect& GetArea() const { return area_; }
  TVectorTextExt* GetVectorText() const { return vectorText_; }

 protected:
  std::int32_t duration_ = 1000;
  std::int32_t startTime_ = -1;
  TRect area_{};
  TVectorTextExt* vectorText_ = nullptr;
};

// An oscillation of one quantity of the character transform.
struct TTextOscillation {
  std::int32_t Kind = 0;  // 1 on, anything else off
  float Frequency = 0;
  float Amplitude = 0;
  float Phase = 0;
  friend bool operator==(const TTextOscillation&, const TTextOscillation&) = default;
};

// What the zoom effect does to one character at a progress.
struct TCharTransform {
  float ScaleX = 1, ScaleY = 1;
  float Rotation = 0;  // degrees
  float OffsetX = 0, OffsetY = 0;
  float DirectionX = 0, DirectionY = 0;
};

// What the transform needs to know of the text and the target.
struct TCharTransformInput {
  float Progress = 0;
  std::int32_t Index = 0, Count = 1;
  float CharX = 0, CharY = 0;  // the character's layout position
  std::int32_t Width = 0, Height = 0;
  float BlockX = 0, BlockY = 0;
  float LineHeight = 0, MaxCharHeight = 0, TotalAdvance = 0;
};

class TPathTextEffectPlugin;

class TSimpleZoomVectorTextEffect : public Implements<TVectorTextEffect, IVectorTextInEffect, IVectorTextOutEffect> {
  OST_CLASS(TSimpleZoomVectorTextEffect, TVectorTextEffect)

 public:
  static std::string GetCaption() { return "Zoomer"; }

  // Seeds from the seed source (0..9 each).
  TSimpleZoomVectorTextEffect();
  ~TSimpleZoomVectorTextEffect() override;

  std::uint8_t Fade = 1;
  float ZoomX = 5, ZoomY = 5;
  std::int32_t CharacterOverlap = 8;
  std::uint8_t Appearing = 1;
  std::uint8_t Move = 0;
  // The start point of move kind 4 in percent of the target; stored as set (move kind 5 computes
  // its border points while drawing and never writes them here).
  float MoveXPercent = 0, MoveYPercent = 0;
  std::uint8_t MoveKind = 4;
  std::uint8_t Relative = 0;
  std::uint8_t RandomOrder = 0;
  std::int32_t PathPointCount = 5;
  std::int32_t OrderSeed = 0, PathSeed = 0;
  std::int32_t Rotations = 0;
  TClass PathShape = nullptr;  // TXPathTextEffectPlugin unless set
  std::uint8_t UsesPath = 0;
  std::uint8_t Pivot = 0;
  TTextOscillation Oscillations[4];  // horizontal scale, vertical scale, horizontal offset, vertical offset
  std::uint8_t TurnWithDirection = 0;

  void MakeAppearing() override { Appearing = 1; }
  void MakeDisappearing() override { Appearing = 0; }
  std::string GetPropertyFrameClassName() override { return "TExtZoomVectorTextEffectPropertyFrame"; }
  // Whether character Index is visible at Time and its progress.
  void GetCharProgress(std::int32_t time, std::int32_t index, bool& visible, float& progress);
  // The transform of a character at a progress (the path of move kinds 10 to 12 as last built).
  TCharTransform CalcCharTransform(const TCharTransformInput& in);
  // Builds the random path of move kinds 10 and 11 for the block at (X, Y) in W x H.
  void BuildRandomPath(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float lineHeight);
  TTextEffectPath* GetPath() const { return path_.get(); }
  std::unique_ptr<TRectList> Draw(TBitmap32* target, std::int32_t time, float x, float y, bool boundsOnly) override;
  // The character's place in the shuffled order (its index without RandomOrder).
  std::int32_t GetOrderIndex(std::int32_t index, std::int32_t count);
  bool SaveToZirpStream(IZirpStream& stream) override;
  // False also for a path shape stored by a name nobody registered: the effect would lose its path.
  bool LoadFromZirpStream(IZirpStream& stream) override;
  // Copies the settings (not the path) of Source.
  void AssignSettings(const TSimpleZoomVectorTextEffect& source);

 private:
  TOwned<TTextEffectPath> path_;
  std::vector<std::int32_t> order_;
  std::int32_t orderSeedUsed_ = -1;
};

class TRandomVectorTextEffect : public Implements<TVectorTextEffect, IVectorTextInEffect, IVectorTextOutEffect> {
  OST_CLASS(TRandomVectorTextEffect, TVectorTextEffect)

 public:
  static std::string GetCaption() { return "Zufällig"; }

  TRandomVectorTextEffect();
  ~TRandomVectorTextEffect() override;

  void MakeAppearing() override { inner_->MakeAppearing(); }
  void MakeDisappearing() override { inner_->MakeDisappearing(); }
  void SetDuration(std::int32_t value) override;
  // Prepares the inner effect, then gives it random settings from a new seed of the seed source.
  void Prepare(const TRect& area, TVectorTextExt* vectorText) override;
  // The random settings from Random (the generator as seeded).
  void Randomize(TTextEffectRandom& random);
  std::unique_ptr<TRectList> Draw(TBitmap32* target, std::int32_t time, float x, float y, bool boundsOnly) override;
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;
  TSimpleZoomVectorTextEffect& Inner() const { return *inner_; }

 private:
  TOwned<TSimpleZoomVectorTextEffect> inner_;
};

// Registers the two effects and the path shapes as streamable classes; the effect pairs find them
// by name.
void RegisterVectorTextEffectClasses();
void UnregisterVectorTextEffectClasses();

// The effects' settings in the program property list; none of their own yet.
class TVectorTextEffectProperties : public TProperties {
  OST_CLASS(TVectorTextEffectProperties, TProperties)
};

// The effects module's start-up: the streamable classes above, the two effects and the path shapes
// (in their order) in the program's plug-in class registry when it exists, and the settings class in
// the program property list (category "Grundeinstellungen", set again once the language is known)
// when that list exists. The end takes them out again.
void InitVectorTextEffectsModule();
void FinalizeVectorTextEffectsModule();

}  // namespace ost
