// The random source of the effects that make random choices (a picture picked from a list, an
// angle from a range). It is one shared, seedable generator, so that a test or a reproducible
// rendering can fix the choices; a function of the caller's may take its place.
#pragma once

#include "platform/HookId.h"

#include <cstdint>
#include <functional>

namespace ost {

// Range whole numbers from 0 to Range - 1; the answer for Range 0 or less is 0.
using TBitmapFXRandomFunc = std::function<std::int32_t(std::int32_t range)>;

// A number in 0 .. Range - 1 from the injected function, else from the shared generator; 0 when
// Range is 0 or less. Safe to call from several threads.
std::int32_t BitmapFXRandom(std::int32_t range);
// Restarts the shared generator with Seed: the same seed gives the same sequence.
void SeedBitmapFXRandom(std::uint64_t seed);
// Makes Func the source of BitmapFXRandom; an empty function returns to the shared generator.
inline constexpr THookId kBitmapFXRandomHook{"SetBitmapFXRandom"};
void SetBitmapFXRandom(TBitmapFXRandomFunc func);

}  // namespace ost
