#include "desktop/ProgramModules.h"

#include "platform/FailureReport.h"
#include "platform/LargeBlocks.h"
#include "platform/Streams.h"

namespace ost {

void InitProgramModules(const TStartupModule& set) {
  MapLargeBlocksAlways();
  // Every tool and the program start here, before they write: an interrupted or limited write
  // leaves no temporary file and the old file as it was.
  RemoveTemporaryFilesOnSignals();
  FailWritesPastFileSizeLimit();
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
