// The show settings as other code reaches them: resampler numbers, the default object duration, the
// end-of-show options, the aspect ratio and the player class. Resampler numbers are those of the
// bitmap layer (0 nearest, 1 draft, 2 linear, 3 to 6 the kernel resampler with the cosine, spline,
// Lanczos and Mitchell kernels). The setters store the value and tell nobody.
//
// Threads: no lock: the settings are changed on the main thread; players and preparing workers only
// read them while no one changes them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Interface.h"

namespace ost {

class ISlideShowProperties : public IInterface {
  OST_INTERFACE(IInterface, "{201AD2CC-2EB3-4BC4-8BA4-6BEC9DC5E3E3}")
  // By quality preset (see TSlideShowProperties); a custom preset (5 and above) answers the custom
  // drawing resampler.
  virtual std::uint8_t GetDrawResampler() = 0;
  // Stores the custom drawing resampler.
  virtual void SetDrawResampler(std::uint8_t value) = 0;
  // The resampler for scaling pictures while they are prepared, whatever the preset.
  virtual std::uint8_t GetPrepareResampler() = 0;
  virtual void SetPrepareResampler(std::uint8_t value) = 0;
  virtual std::uint8_t GetAnimationResampler() = 0;
  // Stores the custom animation resampler.
  virtual void SetAnimationResampler(std::uint8_t value) = 0;
  virtual std::uint8_t GetMotionResampler() = 0;
  // Milliseconds of every playable object whose own duration is -1.
  virtual std::int32_t GetDefaultObjectDuration() = 0;
  virtual void SetDefaultObjectDuration(std::int32_t value) = 0;
  // The player class's name; '' when the show has none.
  virtual std::string GetPlayerClassName() = 0;
  // 0 to 4 fixed presets, 5 and above custom resampler numbers.
  virtual std::uint8_t GetQualityPreset() = 0;
  virtual void SetQualityPreset(std::uint8_t value) = 0;
  // 0 repeat, 1 end, 2 and 3 ask the user.
  virtual std::uint8_t GetEndAction() = 0;
  virtual void SetEndAction(std::uint8_t value) = 0;
  // False: a player's end handling asked with its flag set ends the show without asking.
  virtual bool GetEndOption() = 0;
  virtual void SetEndOption(bool value) = 0;
  // True: picture-text-sound objects prepare no transition step.
  virtual bool GetNoTransitions() = 0;
  virtual void SetNoTransitions(bool value) = 0;
  virtual std::int32_t GetAspectWidth() = 0;
  virtual void SetAspectWidth(std::int32_t value) = 0;
  virtual std::int32_t GetAspectHeight() = 0;
  virtual void SetAspectHeight(std::int32_t value) = 0;
  // Stored and streamed; nothing reads it.
  virtual std::uint8_t GetSpareOption() = 0;
  virtual void SetSpareOption(std::uint8_t value) = 0;
  // The factor of the relative picture-size limit.
  virtual float GetSizeLimitFactor() = 0;
  virtual void SetSizeLimitFactor(float value) = 0;
  // True for the presets 0, 1, 2 and 4.
  virtual bool UsesKernelResampler() = 0;
  // "TKernelResampler" or "TLinearResampler".
  virtual std::string GetResamplerClassName() = 0;
  // "TLanczosKernel", "TLinearKernel" or ''.
  virtual std::string GetKernelClassName() = 0;
};

}  // namespace ost
