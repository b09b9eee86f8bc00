// How far a whole query raises the program's peak memory above its resting
// size, beside the largest body it reads (the fund list, 2 MB). The query
// runs in a child process (see child_memory.h) against the fake service in
// this one, in both of the service's shapes, 120 pages each. At rest the
// child has made one small fetch, so the network library's one-time set-up
// is part of the rest, as it is in a window that has been open a while.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/child_memory.h"
#include "bench/query_bench_support.h"
#include "query/query_fund.h"
#include "testing/fake_fund_service.h"
#include "testing/recording_view.h"
#include "web/fetch_page.h"

namespace dalvex {

namespace {

using namespace testing_support;

constexpr int kPages = 120;
constexpr int kPageSize = 20;
constexpr const char* kChildFlag = "--query-child=";

// The child's side: rest, query once, print "<rest KiB> <peak KiB> <days>".
int QueryChild(const std::string& base) {
  FetchPage(Text(base + "/warm-up"));
  if (!testing_support::ResetPeakResident()) return 1;
  const long rest = bench_support::KiB(testing_support::ResidentBytes());
  if (rest < 0) return 1;
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, "000001");
  const QueryResult result = QueryFund(view, Text(base));
  if (result.outcome != QueryOutcome::kDone || result.pagesFetched != kPages) return 1;
  const long peak = bench_support::KiB(testing_support::PeakResidentBytes());
  if (peak < 0) return 1;
  std::printf("%ld %ld %zu\n", rest, peak, result.days.size());
  return 0;
}

void BM_QueryPeakMemory(benchmark::State& state) {
  const bool json = state.range(0) == 1;
  const FakeFundServiceOptions options = bench_support::ServiceShaped(json, kPageSize, kPageSize);
  FakeFundService service(bench_support::OneFund(kPages * kPageSize), options);
  double rise = 0, rest = 0;
  for (auto _ : state) {
    const auto printed = bench_support::RunSelf({kChildFlag + service.BaseUrl()});
    long restKiB = 0, peakKiB = 0;
    std::size_t days = 0;
    if (!printed || std::sscanf(printed->c_str(), "%ld %ld %zu", &restKiB, &peakKiB, &days) != 3) {
      state.SkipWithError("the child's query failed");
      return;
    }
    rise += static_cast<double>(peakKiB - restKiB) * 1024;
    rest += static_cast<double>(restKiB) * 1024;
  }
  const double n = static_cast<double>(state.iterations());
  const double largestBody = static_cast<double>(options.scriptBytes);
  state.counters["largest_body_MB"] = largestBody / 1e6;
  state.counters["rest_MB"] = rest / n / 1e6;
  state.counters["peak_rise_MB"] = rise / n / 1e6;
  state.counters["rise_per_largest_body"] = rise / n / largestBody;
}
BENCHMARK(BM_QueryPeakMemory)
    ->ArgName("json")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

}  // namespace dalvex

int main(int argc, char** argv) {
  return dalvex::bench_support::BenchmarkMainWithChild(
      argc, argv, dalvex::kChildFlag,
      [](const std::string& base, const std::string&) { return dalvex::QueryChild(base); });
}
