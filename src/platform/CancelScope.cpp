/*
 * Keeps one cancel flag per thread; each scope installs its own and restores the one before it, so
 * scopes nest.
 */
#include "platform/CancelScope.h"

namespace ost {

namespace {
thread_local const std::atomic<bool>* tCancel = nullptr;
}  // namespace

TCancelScope::TCancelScope(const std::atomic<bool>* cancel) : previous_(tCancel) { tCancel = cancel; }

TCancelScope::~TCancelScope() { tCancel = previous_; }

bool ThreadCancelled() { return tCancel && tCancel->load(std::memory_order_relaxed); }

const std::atomic<bool>* ThreadCancelFlag() { return tCancel; }

}  // namespace ost
