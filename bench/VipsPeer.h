// What the benchmarks that measure against libvips share: a photograph-like source picture, a libvips
// view of a bitmap's memory, a run that writes the peer's result into memory, one switch for both
// sides' thread counts, the ratio table printed after a run, and the main that runs it all.
#pragma once

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/MultiThreadImp.h"
#include "RatioReporter.h"

namespace ost::bench {

inline const int kAllThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

// Smooth gradients with noise, opaque; made once per size.
inline const TBitmap32& Source(int w, int h) {
  static std::map<std::pair<int, int>, std::unique_ptr<TBitmap32>> cache;
  auto& slot = cache[{w, h}];
  if (!slot) {
    slot = std::make_unique<TBitmap32>(w, h);
    std::mt19937 random(1);
    for (int y = 0; y < h; ++y) {
      TColor32* row = slot->ScanLine(y);
      for (int x = 0; x < w; ++x) {
        auto n = static_cast<int>(random() % 24);
        row[x] = Color32(static_cast<std::uint8_t>((x * 200 / w + n) & 0xFF), static_cast<std::uint8_t>((y * 200 / h + n) & 0xFF),
                         static_cast<std::uint8_t>(((x + y) / 8 + n) & 0xFF));
      }
    }
  }
  return *slot;
}

inline VipsImage* VipsView(const TBitmap32& bitmap) {
  return vips_image_new_from_memory(bitmap.Bits(), static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 4,
                                    bitmap.Width(), bitmap.Height(), 4, VIPS_FORMAT_UCHAR);
}

// Runs the operation and writes its result into memory, so all of it is computed.
inline void VipsRun(VipsImage* out) {
  std::size_t size = 0;
  void* memory = vips_image_write_to_memory(out, &size);
  benchmark::DoNotOptimize(memory);
  g_free(memory);
  g_object_unref(out);
}

// Our worker count and the bitmap layer's threading switch, and the peer's concurrency.
inline void SetThreads(int threads) {
  SetProcessorCount(threads);
  MultiThreadingEnabled.store(threads > 1);
  vips_concurrency_set(threads);
}

inline double FindTime(const std::map<std::string, double>& times, const std::string& name) {
  auto it = times.find(name);
  return it == times.end() ? 0 : it->second;
}

inline void PrintRatioHeader() {
  std::printf("%-28s %10s %10s %8s | %10s %10s %8s | %8s %8s\n", "operation", "ours 1t", "peer 1t", "vs peer",
              "ours all", "peer all", "vs peer", "ours x", "peer x");
}

// One row: the benchmarks Ours + One, Peer + One (one thread) and Ours + All, Peer + All.
inline void PrintRatioLine(const std::map<std::string, double>& times, const std::string& label, const std::string& ours,
                           const std::string& peer, const std::string& one, const std::string& all) {
  double o1 = FindTime(times, ours + one), p1 = FindTime(times, peer + one), oa = FindTime(times, ours + all),
         pa = FindTime(times, peer + all);
  if (o1 == 0 || oa == 0) return;
  std::printf("%-28s %9.1fms %9.1fms %7.2fx | %9.1fms %9.1fms %7.2fx | %7.2fx %7.2fx\n", label.c_str(), o1, p1,
              o1 > 0 ? p1 / o1 : 0, oa, pa, oa > 0 ? pa / oa : 0, oa > 0 ? o1 / oa : 0, pa > 0 ? p1 / pa : 0);
}

// The whole main of a benchmark against the peer: starts libvips without its operation cache, runs
// the benchmarks, then prints the ratio table from their times.
inline int RunAgainstPeer(int argc, char** argv, void (*printRatios)(const std::map<std::string, double>&)) {
  if (VIPS_INIT(argv[0])) return 1;
  vips_cache_set_max(0);
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(reporter.times);
  benchmark::Shutdown();
  vips_shutdown();
  return 0;
}

}  // namespace ost::bench
