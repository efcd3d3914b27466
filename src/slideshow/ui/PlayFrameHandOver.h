// How the window player's frame thread hands finished frames to the window. The hand-over holds the
// newest frame and whether the window has taken it; a frame replaced before the window took it counts
// as dropped. The images go round: the frame thread draws into one the window does not hold (a frame
// the window never took, or the one the window gave back when it took a newer one), so that a
// running show makes no new image per frame. A new image is made only when none is free, that is
// when every image there is shows in the window or is the newest, so at most three exist.
//
// Threads: Recycled and Hand belong to the frame thread, TryTake to the GUI thread. The frame thread
// holds the lock only to swap frames; the GUI thread only tries to take it and never waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ost {

template <class TImage>
class TPlayFrameHandOver {
 public:
  using TFrame = std::shared_ptr<TImage>;
  enum class TTake { Nothing, Taken, Busy };

  // Room for every image there can be, so that giving one back never allocates under the lock.
  TPlayFrameHandOver() { free_.reserve(3); }

  // An image for the next frame that the window does not hold; null when there is none yet (the
  // frame thread makes one then). Frame thread.
  TFrame Recycled() {
    std::lock_guard<std::mutex> guard(lock_);
    if (free_.empty()) return nullptr;
    TFrame frame = std::move(free_.back());
    free_.pop_back();
    return frame;
  }

  // Frame becomes the newest frame. Frame thread.
  void Hand(TFrame frame) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      std::swap(newest_, frame);
      // A frame the window never took is free again; one it took comes back once the window takes
      // a newer one.
      if (!taken_) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        free_.push_back(std::move(frame));
      }
      taken_ = false;
    }
    presented_.fetch_add(1, std::memory_order_relaxed);
  }

  // Puts the newest frame into Shown when one came since the last take and gives Shown's frame
  // before back to the frame thread: Taken. Nothing when no new frame came; Busy when the frame
  // thread holds the lock just then (Shown stays; take again on the next paint). GUI thread.
  TTake TryTake(TFrame& shown) {
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) return TTake::Busy;
    if (taken_ || !newest_) return TTake::Nothing;
    if (shown) free_.push_back(std::move(shown));
    shown = newest_;
    taken_ = true;
    shown_.fetch_add(1, std::memory_order_relaxed);
    return TTake::Taken;
  }

  std::int64_t Presented() const { return presented_.load(std::memory_order_relaxed); }  // frames handed over
  std::int64_t Shown() const { return shown_.load(std::memory_order_relaxed); }          // frames taken
  std::int64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }      // frames replaced untaken

 private:
  std::mutex lock_;
  TFrame newest_;
  bool taken_ = true;
  std::vector<TFrame> free_;
  std::atomic<std::int64_t> presented_{0};
  std::atomic<std::int64_t> shown_{0};
  std::atomic<std::int64_t> dropped_{0};
};

}  // namespace ost
