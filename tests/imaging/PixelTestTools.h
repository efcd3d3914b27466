// Helpers of the pixel tests: reproducible random pictures and guards that force a routine path.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/bitmap/MultiThreadImp.h"
#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/Blend.h"

namespace ost::test {

// Pixels with every alpha: a third clear, a third opaque, the rest in between.
inline void FillRandom(TBitmap32& bitmap, std::uint32_t seed, bool opaque = false) {
  std::mt19937 random(seed);
  TColor32* p = bitmap.Bits();
  std::size_t count = static_cast<std::size_t>(bitmap.Width()) * bitmap.Height();
  for (std::size_t i = 0; i < count; ++i) {
    TColor32 c = random();
    if (opaque) {
      c |= 0xFF000000u;
    } else {
      switch (random() % 3) {
        case 0: c &= 0x00FFFFFFu; break;
        case 1: c |= 0xFF000000u; break;
        default: break;
      }
    }
    p[i] = c;
  }
}

// A smooth picture (gradients with some texture), closer to photographs than noise.
inline void FillPicture(TBitmap32& bitmap, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      bitmap.SetPixel(x, y, Color32(static_cast<std::uint8_t>(x * 255 / std::max(1, bitmap.Width() - 1)),
                                    static_cast<std::uint8_t>(y * 255 / std::max(1, bitmap.Height() - 1)),
                                    static_cast<std::uint8_t>((x * y + random() % 16) & 0xFF),
                                    static_cast<std::uint8_t>(128 + (x + y) % 128)));
}

inline std::vector<TColor32> Pixels(const TBitmap32& bitmap) {
  return {bitmap.Bits(), bitmap.Bits() + static_cast<std::size_t>(bitmap.Width()) * bitmap.Height()};
}

// Chooses the plain or the SSE2 routines for the guard's lifetime.
class TSIMDGuard {
 public:
  explicit TSIMDGuard(bool sse2) { SetSIMDMode(true, sse2); }
  ~TSIMDGuard() { SetSIMDMode(true, true); }
};

// Sets the processor count and the multi-threading switch for the guard's lifetime.
class TThreadingGuard {
 public:
  TThreadingGuard(int processors, bool enabled) {
    SetProcessorCount(processors);
    MultiThreadingEnabled.store(enabled);
  }
  ~TThreadingGuard() {
    ResetProcessorCount();
    MultiThreadingEnabled.store(true);
  }
};

// What Draw gives with the plain routines, with SSE2 on one thread and with SSE2 on four threads:
// the three must agree byte for byte.
struct TPathResults {
  std::vector<TColor32> Plain, Single, Multi;
};
template <class F>
TPathResults RunOnEveryPath(F&& draw) {
  TPathResults r;
  {
    TSIMDGuard simd(false);
    r.Plain = draw();
  }
  {
    TThreadingGuard threads(4, false);
    r.Single = draw();
  }
  {
    TThreadingGuard threads(4, true);
    r.Multi = draw();
  }
  return r;
}

}  // namespace ost::test
