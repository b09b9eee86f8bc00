#pragma once
// What the whole-query benchmarks share: the fund they ask for and the
// service's shape, the event pump the window runs (with the cost a real one
// has), the client thread's CPU clock and the process's peak memory.

#include <sys/resource.h>
#include <time.h>

#include <chrono>

#include "testing/fake_fund_service.h"
#include "text/pump_events.h"

namespace dalvex::bench_support {

// One fund, "000001", with `days` trading days from 2020-09-24 on.
inline testing_support::FakeFundData OneFund(int days) {
  testing_support::FakeFundData data;
  data.AddFund(testing_support::MakeFund("000001", "华夏成长混合", "混合型-灵活",
                                         testing_support::MakeTradingDays(days, 2020, 9, 24, 1)));
  return data;
}

// The service giving the history as JSON history pages (today's shape, with
// the fund's data script answering 404 so the query falls back to the pages)
// or as table pages (the old shape), with the given rows a page.
inline testing_support::FakeFundServiceOptions ServiceShaped(bool json, int tablePageSize,
                                                             int jsonPageSize) {
  testing_support::FakeFundServiceOptions options;
  options.shape = json ? testing_support::ServiceShape::kJsonHistory
                       : testing_support::ServiceShape::kTablePages;
  options.serveDataScript = !json;
  options.pageSize = tablePageSize;
  options.historyPageSize = jsonPageSize;
  return options;
}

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
