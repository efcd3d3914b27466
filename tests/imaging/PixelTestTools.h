// Helpers of the pixel tests: reproducible random pictures, guards that force a routine path and a
// thread count, and the run of an operation on every path.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <random>
#include <sstream>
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

// The four ways a pixel operation runs: the plain or the SSE2 routines, in the calling thread or split
// over four workers (whatever the machine's processor count).
struct TPath {
  bool SSE2;
  bool Threads;
  const char* Name;
};
inline constexpr TPath kEveryPath[] = {
    {false, false, "plain, one thread"},
    {false, true, "plain, four threads"},
    {true, false, "SSE2, one thread"},
    {true, true, "SSE2, four threads"},
};

// What an operation gave on every path, in the order of kEveryPath.
struct TPathResults {
  std::array<std::vector<TColor32>, std::size(kEveryPath)> Results;

  // Success when every path gave the bytes of the first; otherwise names each path that did not, with
  // its first differing pixel.
  ::testing::AssertionResult Agree() const {
    const std::vector<TColor32>& first = Results[0];
    std::ostringstream differences;
    for (std::size_t i = 1; i < Results.size(); ++i) {
      const std::vector<TColor32>& other = Results[i];
      if (other == first) continue;
      differences << kEveryPath[i].Name << " differs from " << kEveryPath[0].Name;
      auto mismatch = std::mismatch(first.begin(), first.end(), other.begin(), other.end());
      if (mismatch.first == first.end() || mismatch.second == other.end()) {
        differences << ": " << other.size() << " pixels instead of " << first.size() << "; ";
      } else {
        differences << " at pixel " << (mismatch.first - first.begin()) << std::hex << ": 0x" << *mismatch.second
                    << " instead of 0x" << *mismatch.first << std::dec << "; ";
      }
    }
    if (differences.tellp() == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences.str();
  }
};

// Runs `draw` (which answers the pixels it made) on every path: the results must agree byte for byte.
template <class F>
TPathResults RunOnEveryPath(F&& draw) {
  TPathResults r;
  for (std::size_t i = 0; i < std::size(kEveryPath); ++i) {
    TSIMDGuard simd(kEveryPath[i].SSE2);
    TThreadingGuard threads(4, kEveryPath[i].Threads);
    r.Results[i] = draw();
  }
  return r;
}

}  // namespace ost::test
