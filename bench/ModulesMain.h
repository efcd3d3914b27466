// The main of a benchmark whose code runs with a set of the start-up module started, as the program
// and the tools start it, so that what it measures finds the services the program registers.
#pragma once

#include <benchmark/benchmark.h>

#include "desktop/ProgramModules.h"

namespace ost::bench {

inline int RunWithModules(int argc, char** argv, const TStartupModule& set) {
  const TProgramModulesScope modules(set);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace ost::bench
