/*
 * Keeps one process-wide generator behind a mutex, seeded once from std::random_device and
 * reseedable, along with an optional replacement function. BitmapFXRandom reads whichever source
 * is set, and SeedBitmapFXRandom and SetBitmapFXRandom change them under the same lock.
 */
#include "imaging/effects/BitmapFXRandom.h"

#include <mutex>
#include <random>

namespace ost {
namespace {

struct TRandomState {
  std::mutex Lock;
  std::mt19937_64 Generator{std::random_device{}()};
  TBitmapFXRandomFunc Func;
};

// The function-local static is built on first use with thread-safe initialisation, so no call
// order is needed.
TRandomState& State() {
  static TRandomState state;
  return state;
}

}  // namespace

std::int32_t BitmapFXRandom(std::int32_t range) {
  if (range <= 0) return 0;
  TRandomState& state = State();
  std::unique_lock lock(state.Lock);
  if (state.Func) {
    // The function is copied and the lock released before the call, so a replacement that itself
    // calls BitmapFXRandom or SetBitmapFXRandom cannot deadlock on the non-recursive mutex.
    const TBitmapFXRandomFunc func = state.Func;
    lock.unlock();
    const std::int32_t value = func(range);
    // A function that answers outside the range is held to it.
    return value < 0 || value >= range ? 0 : value;
  }
  // The generator is read only while the lock is held; for example, range 6 gives Generator() % 6,
  // a value from 0 to 5.
  return static_cast<std::int32_t>(state.Generator() % static_cast<std::uint64_t>(range));
}

void SeedBitmapFXRandom(std::uint64_t seed) {
  TRandomState& state = State();
  const std::lock_guard lock(state.Lock);
  state.Generator.seed(seed);
}

void SetBitmapFXRandom(TBitmapFXRandomFunc func) {
  ReportHookSet(kBitmapFXRandomHook, static_cast<bool>(func));
  TRandomState& state = State();
  const std::lock_guard lock(state.Lock);
  state.Func = std::move(func);
}

}  // namespace ost
