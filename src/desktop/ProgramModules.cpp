#include "desktop/ProgramModules.h"

#include "platform/FailureReport.h"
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
  } catch (...) {
    // An end routine that fails leaves its registrations behind; nothing leaves a destructor.
    ReportCaughtFailure("Ein Programmmodul konnte nicht beendet werden");
  }
}

}  // namespace ost
