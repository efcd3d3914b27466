// The settings of one slide-show document: the default duration of objects, the picture quality
// preset and the resampler numbers it gives, the end-of-show options, the aspect ratio, the
// transitions that random transitions leave out, the player class and the limit on the pixel size of
// prepared pictures. The document keeps one in its property list and answers ISlideShowProperties
// with it.
//
// Resampler numbers by quality preset:
//   preset  draw    motion  animation  resampler class     kernel class
//   0       6       6       6          "TKernelResampler"  "TLanczosKernel"
//   1       6       0       0          "TKernelResampler"  "TLanczosKernel"
//   2       1       0       0          "TKernelResampler"  "TLinearKernel"
//   3       0       0       0          "TLinearResampler"  ''
//   4       6       1       0          "TKernelResampler"  "TLanczosKernel"
//   5 up    custom  0       custom     "TLinearResampler"  ''
//
// Stored form, after the data of TProperties, four sub-chunks without identifier:
//   1: int32 default object duration; bytes quality preset, custom drawing resampler, prepare
//      resampler, end action, end option; int32 aspect width; int32 aspect height
//   2: byte spare option
//   3: byte no transitions; int32 count; count strings, the excluded transitions' class names
//   4: string, the player class's name ('' for none)
// The custom animation resampler and the size limit are not stored, and the stored prepare resampler
// is not read: a read keeps the object's own. Copies, which go through the stored form, therefore
// start with those fields as a new object has them.
//
// Threads: as ISlideShowProperties. Construction and reading look classes up in the program's
// plug-in class registry (GetExternalPluginClasses), which only changes during start-up and shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/Properties.h"
#include "slideshow/SlideShowPropertiesInt.h"

namespace ost {

class TSlideShowProperties : public Implements<TProperties, ISlideShowProperties> {
  OST_CLASS(TSlideShowProperties, TProperties)

 public:
  // The absolute limit of mode 0 in pixels.
  static constexpr std::int64_t kPictureSizeLimit = 4194304;

  // The defaults; the exclusions start with every registered transition class that is not in random
  // choice by default, the player class with GetPlayerClass.
  TSlideShowProperties();

  std::string GetEditorFrameClassNames() const override;
  // Any error answers False.
  bool SaveToZirpStream(TZirpStream& stream) override;
  // Any error answers False and leaves the object as it was. Excluded transitions whose names name
  // no registered class are dropped; a stored player name that names no registered player class
  // gives GetPlayerClass.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Class function: among the player classes registered with the plug-in class registry, the first
  // that implements IPreferredSlideShowPlayer, else the first; nullptr when none is registered.
  static TClass GetPlayerClass();

  std::uint8_t GetDrawResampler() override;
  void SetDrawResampler(std::uint8_t value) override { stored_.CustomDrawResampler = value; }
  std::uint8_t GetPrepareResampler() override { return prepareResampler_; }
  void SetPrepareResampler(std::uint8_t value) override { prepareResampler_ = value; }
  std::uint8_t GetAnimationResampler() override;
  void SetAnimationResampler(std::uint8_t value) override { customAnimationResampler_ = value; }
  std::uint8_t GetMotionResampler() override;
  std::int32_t GetDefaultObjectDuration() override { return stored_.DefaultObjectDuration; }
  void SetDefaultObjectDuration(std::int32_t value) override { stored_.DefaultObjectDuration = value; }
  std::string GetPlayerClassName() override;
  std::uint8_t GetQualityPreset() override { return stored_.QualityPreset; }
  void SetQualityPreset(std::uint8_t value) override { stored_.QualityPreset = value; }
  std::uint8_t GetEndAction() override { return stored_.EndAction; }
  void SetEndAction(std::uint8_t value) override { stored_.EndAction = value; }
  bool GetEndOption() override { return stored_.EndOption; }
  void SetEndOption(bool value) override { stored_.EndOption = value; }
  bool GetNoTransitions() override { return stored_.NoTransitions; }
  void SetNoTransitions(bool value) override { stored_.NoTransitions = value; }
  std::int32_t GetAspectWidth() override { return stored_.AspectWidth; }
  void SetAspectWidth(std::int32_t value) override { stored_.AspectWidth = value; }
  std::int32_t GetAspectHeight() override { return stored_.AspectHeight; }
  void SetAspectHeight(std::int32_t value) override { stored_.AspectHeight = value; }
  std::uint8_t GetSpareOption() override { return stored_.SpareOption; }
  void SetSpareOption(std::uint8_t value) override { stored_.SpareOption = value; }
  float GetSizeLimitFactor() override { return sizeLimitFactor_; }
  void SetSizeLimitFactor(float value) override { sizeLimitFactor_ = value; }
  bool UsesKernelResampler() override;
  std::string GetResamplerClassName() override;
  std::string GetKernelClassName() override;

  // The class that plays the show; nullptr for none.
  TClass GetShowPlayerClass() const { return stored_.PlayerClass; }
  void SetShowPlayerClass(TClass value) { stored_.PlayerClass = value; }
  // The transition classes that random transitions do not pick.
  const std::vector<TClass>& GetTransitionExclusions() const { return stored_.TransitionExclusions; }
  void SetTransitionExclusions(std::vector<TClass> value) { stored_.TransitionExclusions = std::move(value); }
  // 0 the absolute limit of kPictureSizeLimit pixels, 1 the relative limit by the factor, other
  // values no limit.
  std::uint8_t GetSizeLimitMode() const { return sizeLimitMode_; }
  void SetSizeLimitMode(std::uint8_t value) { sizeLimitMode_ = value; }

  // Keeps a picture of Width x Height prepared for a target of TargetWidth x TargetHeight from
  // growing far beyond the target: a picture larger in area than the target is scaled down
  // proportionally to the absolute limit (mode 0; a target above that limit gives the target's own
  // size) or to the target's area times the factor squared (mode 1); each side stays at least 1.
  // An empty picture, or a target with a negative side, is left alone; under mode 1 so is a picture
  // for a target with a side of 0.
  void LimitPictureSize(std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t& width,
                        std::int32_t& height) const;

 private:
  // The fields of the stored form; a read takes them over as a whole.
  struct TStoredFields {
    std::int32_t DefaultObjectDuration = 5000;
    std::uint8_t QualityPreset = 1;
    std::uint8_t CustomDrawResampler = 1;
    std::uint8_t EndAction = 0;
    bool EndOption = true;
    std::int32_t AspectWidth = 4;
    std::int32_t AspectHeight = 3;
    std::uint8_t SpareOption = 0;
    bool NoTransitions = false;
    std::vector<TClass> TransitionExclusions;
    // Excluded class names no registered class answers (a transition of a plug-in not installed
    // here): kept so that saving the document again does not lose them.
    std::vector<std::string> UnknownTransitionExclusions;
    TClass PlayerClass = nullptr;
  };
  TStoredFields stored_;
  // Stored but not read:
  std::uint8_t prepareResampler_ = 2;
  // Not stored:
  std::uint8_t customAnimationResampler_ = 0;
  float sizeLimitFactor_ = 4.0f;
  std::uint8_t sizeLimitMode_ = 0;
};

}  // namespace ost
