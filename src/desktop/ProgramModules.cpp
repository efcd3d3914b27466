#include "desktop/ProgramModules.h"

#include <cstdio>
#include <exception>

#include "platform/LargeBlocks.h"

namespace ost {

void InitProgramModules(const TStartupModule& set) {
  MapLargeBlocksAlways();
  StartModules(set);
}

void FinalizeProgramModules(const TStartupModule& set) { FinishModules(set); }

TProgramModulesScope::~TProgramModulesScope() {
  try {
    FinalizeProgramModules(set_);
  } catch (const std::exception& e) {
    // Nothing leaves a destructor: an end routine that failed leaves its registrations behind, and
    // says so.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(set_.Name.size()), set_.Name.data(), e.what());
  }
}

}  // namespace ost
