/*
 * Scopes form a per-thread stack through outer_, so they must end in reverse order of creation;
 * ReportSkippedPart appends to the top one.
 */
#include "persistence/SkippedParts.h"

namespace ost {

namespace {
thread_local TSkippedPartsScope* tInnermost = nullptr;
}

TSkippedPartsScope::TSkippedPartsScope() : outer_(tInnermost) { tInnermost = this; }

TSkippedPartsScope::~TSkippedPartsScope() { tInnermost = outer_; }

bool ReportSkippedPart(const std::string& part) {
  if (!tInnermost) return false;
  tInnermost->parts_.push_back(part);
  return true;
}

}  // namespace ost
