// Peak memory of one piece of work, measured in a fresh process of the benchmark: the growth of the
// resident set from before the work to the process's high-water mark after it, and the parent's
// side that runs such a process and reads the figure it prints.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace ost {

// The resident set now, in MB.
inline double ResidentMB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Prints how far the high-water mark lies above Before (MB), for the parent to read.
inline void PrintPeakGrowth(double before) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.1f\n", static_cast<double>(usage.ru_maxrss) * 1024 / 1e6 - before);
}

// Runs Command and reads the figure it prints; -1 when there is none.
inline double ReadPeakOf(const std::string& command) {
  double mb = -1;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &mb) != 1) mb = -1;
    pclose(p);
  }
  return mb;
}

}  // namespace ost
