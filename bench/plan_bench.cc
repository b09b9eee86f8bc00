// What the purchase plan adds to a query: for a fund of 6,000 trading days
// (24 years), the weekly plans, the weekday effects with 2,000 block
// resamples, and the mean-change tests, beside what every query already
// does with the same days (the tally and the weekday statistics). The
// plan's time should stay far under 50 ms; the tally row shows the scale.

#include <benchmark/benchmark.h>

#include "plan/plan_answer.h"
#include "plan/weekday_returns.h"
#include "query/weekday_statistics.h"
#include "query/weekday_tally.h"
#include "testing/synthetic_fund.h"

namespace dalvex {

namespace {

HistoryDays Days(int count) {
  return testing_support::MakeSyntheticDays({10959, count, 0.04, 1.2, -1, 0, 0.03, 17});
}

void BM_QueryStatistics(benchmark::State& state) {
  const HistoryDays days = Days(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const WeekdayTallies tallies = TallyDays(days);
    benchmark::DoNotOptimize(ComputeWeekdayStatistics(days, tallies));
  }
}
BENCHMARK(BM_QueryStatistics)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_PlanAnswer(benchmark::State& state) {
  const HistoryDays days = Days(static_cast<int>(state.range(0)));
  PlanOptions options;
  options.bootstrap.resamples = static_cast<int>(state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnswerPlan(days, 0.15, options));
    benchmark::DoNotOptimize(ComputeWeekdayReturns(days));
  }
}
BENCHMARK(BM_PlanAnswer)->Args({6000, 2000})->Args({6000, 0})->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace dalvex

BENCHMARK_MAIN();
