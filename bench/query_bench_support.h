#pragma once
// What the whole-query benchmarks share: the event pump the window runs
// (with the cost a real one has), the client thread's CPU clock and the
// process's peak memory.

#include <sys/resource.h>
#include <time.h>

#include <chrono>

#include "text/pump_events.h"

namespace dalvex::bench_support {

// The window's pump handles pending events at every pump point: about a
// microsecond a call when nothing is waiting (three calls a table row, one a
// JSON row). A benchmark without it would flatter the query.
inline void InstallCostlyPump() {
  InstallEventPump([] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
  });
}

inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace dalvex::bench_support
