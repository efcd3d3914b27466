/*
 * Keeps the names source behind a mutex. GetProductNames copies the function under the lock and
 * calls the copy outside it, so a slow source never runs under the lock and a concurrent
 * SetProductNamesSource does not wait for it.
 */
#include "platform/desktop/ProductNames.h"

#include <mutex>
#include <utility>

namespace ost {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

TProductNamesSource& Source() {
  static TProductNamesSource source;
  return source;
}

}  // namespace

void SetProductNamesSource(TProductNamesSource source) {
  ReportHookSet(kProductNamesSourceHook, static_cast<bool>(source));
  std::lock_guard lock(Lock());
  Source() = std::move(source);
}

bool GetProductNames(TProductNames& names) {
  TProductNamesSource source;
  {
    std::lock_guard lock(Lock());
    source = Source();
  }
  if (!source) return false;
  TProductNames answer = source();
  if (answer.CompanyName.empty() && answer.ProductName.empty()) return false;
  names = std::move(answer);
  return true;
}

}  // namespace ost
