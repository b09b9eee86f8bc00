// A whole query against the fake fund-data service on loopback, in both of
// the service's shapes, 120 pages each: the table pages (4,800 days at 40
// rows a page, 122 requests) and today's JSON history service (2,400 days at
// its cap of 20 rows a page, after the fund list and the retired table
// page's redirect and 404: 123 requests). With no added latency and with
// 20 ms before every answer. The window's event pump runs at its real cost.
//
// Reported beside the wall time: the floor, the service's own answering
// time summed over the requests (the added latency included), which no
// sequential client can beat, and the ratio wall / floor; the plain floor,
// requests x the added latency, and its ratio; the
// client thread's CPU time per page; the process's peak resident memory (the
// in-process fake service's 2 MB script included).

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/query_bench_support.h"
#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/fake_fund_service.h"
#include "testing/recording_view.h"

// The form's control names: 编辑框_基金代码 the code box.
namespace dalvex {

namespace {

using namespace testing_support;

constexpr int kPages = 120;
constexpr int kTablePageSize = 40;
constexpr int kJsonPageSize = 20;

void BM_WholeQuery(benchmark::State& state) {
  const bool json = state.range(0) == 1;
  FakeFundServiceOptions options =
      bench_support::ServiceShaped(json, kTablePageSize, kJsonPageSize);
  options.latencyMilliseconds = static_cast<int>(state.range(1));
  FakeFundService service(bench_support::OneFund(kPages * (json ? kJsonPageSize : kTablePageSize)),
                          options);
  const Text base(service.BaseUrl());
  bench_support::InstallCostlyPump();

  double wallSeconds = 0;
  double cpuSeconds = 0;
  double answeringSeconds = 0;
  std::size_t requests = 0;
  for (auto _ : state) {
    const std::size_t before = service.RequestCount();
    const double answeringBefore = service.AnsweringTime().count();
    const double cpuStart = bench_support::ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RecordingView view;
    view.SetInput(InputBox::编辑框_基金代码, "000001");
    const QueryResult result = QueryFund(view, base);  // a new session: the first query of a run
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpuSeconds += bench_support::ThreadCpuSeconds() - cpuStart;
    answeringSeconds += service.AnsweringTime().count() - answeringBefore;
    requests = service.RequestCount() - before;
    // In today's shape the data script (answering 404 here) is one request
    // before the pages.
    if (result.outcome != QueryOutcome::kDone || result.pagesFetched != kPages + (json ? 1 : 0)) {
      state.SkipWithError("the query did not fetch every page");
    }
  }
  InstallEventPump(nullptr);

  const double iterations = static_cast<double>(state.iterations());
  const double plainFloorSeconds = static_cast<double>(requests) * state.range(1) / 1000.0;
  state.counters["pages"] = kPages;
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["floor_ms"] = answeringSeconds / iterations * 1000.0;
  state.counters["wall_over_floor"] = wallSeconds / answeringSeconds;
  if (plainFloorSeconds > 0) {
    state.counters["wall_over_plain_floor"] = wallSeconds / iterations / plainFloorSeconds;
  }
  state.counters["cpu_us_per_page"] = cpuSeconds / iterations / kPages * 1e6;
  state.counters["peak_rss_MB"] = bench_support::PeakResidentMegabytes();
}
BENCHMARK(BM_WholeQuery)
    ->ArgNames({"json", "latency_ms"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The client thread's CPU time for one whole query of `pages` table pages
// (a new session: the fund list is fetched too).
double QueryCpuSeconds(const FakeFundService& service, int pages) {
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, "000001");
  const double start = bench_support::ThreadCpuSeconds();
  const QueryResult result = QueryFund(view, Text(service.BaseUrl()));
  const double seconds = bench_support::ThreadCpuSeconds() - start;
  return result.outcome == QueryOutcome::kDone && result.pagesFetched == pages ? seconds : -1;
}

// Ten times the rows: a fund of 25 pages and one of 250 (1,000 and 10,000
// days), each queried in turn in every iteration so both see the same
// machine. The fund list is fetched by both, so a linear query grows a
// little less than tenfold; one that moves its rows on every page grows more.
void BM_WholeQueryTenfoldRows(benchmark::State& state) {
  constexpr int kFewPages = 25;
  const FakeFundServiceOptions options =
      bench_support::ServiceShaped(false, kTablePageSize, kJsonPageSize);
  FakeFundService few(bench_support::OneFund(kFewPages * kTablePageSize), options);
  FakeFundService many(bench_support::OneFund(10 * kFewPages * kTablePageSize), options);
  bench_support::InstallCostlyPump();
  double fewSeconds = 0, manySeconds = 0;
  for (auto _ : state) {
    const double one = QueryCpuSeconds(few, kFewPages);
    const double ten = QueryCpuSeconds(many, 10 * kFewPages);
    if (one < 0 || ten < 0) {
      state.SkipWithError("a query did not fetch every page");
      break;
    }
    fewSeconds += one;
    manySeconds += ten;
  }
  InstallEventPump(nullptr);
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_25_pages"] = fewSeconds / n * 1e3;
  state.counters["cpu_ms_250_pages"] = manySeconds / n * 1e3;
  state.counters["ratio_10x_to_1x"] = manySeconds / fewSeconds;
}
BENCHMARK(BM_WholeQueryTenfoldRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

}  // namespace dalvex

BENCHMARK_MAIN();
