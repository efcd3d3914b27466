// A program-wide interface reference (an installed service or backend) that any thread may read and
// replace. Keep one in a function-local static, so it exists before its first use.
#pragma once

#include <mutex>
#include <utility>

#include "platform/Interface.h"

namespace ost {

template <class I>
class TGlobalReference {
 public:
  Ref<I> Get() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reference_;
  }
  // The old reference is let go outside the lock: its object's destructor may call back in.
  void Set(Ref<I> reference) {
    Ref<I> old;
    std::lock_guard<std::mutex> guard(lock_);
    old = std::exchange(reference_, std::move(reference));
  }

 private:
  mutable std::mutex lock_;
  Ref<I> reference_;
};

}  // namespace ost
