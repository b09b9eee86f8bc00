// The terminal program's whole call beside the window's query, against the
// fake fund-data service in today's shape (table page retired, JSON history,
// the 2 MB fund list), with no added latency and with 20 ms per answer.
//
// One fund: the window's first query of a run (QueryFund on a recording
// view, a new session) beside `dalvex-cli CODE` run in-process (argument
// parsing, the same QueryFund, the statistics, table output). Ten funds: the
// window queried ten times in one run (one session, the fund list fetched
// for every query, as the window does) beside one `dalvex-cli` call with the
// ten codes (the fund list fetched once). Each iteration runs both, one after
// the other in alternating order, so drift hits both alike; the reported time is the terminal
// program's, with the window's time and the ratio terminal / window beside
// it. The floor is the terminal call's answers times the added latency: no
// sequential client can be faster, and a time below it would mean the
// benchmark measured nothing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/fake_fund_service.h"
#include "testing/recording_view.h"

// The form's control names: 编辑框_基金代码 the code box.
namespace dalvex {

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr int kFunds = 10;
constexpr int kDaysPerFund = 400;  // 20 history pages of 20 rows

std::string CodeOf(int fund) { return std::to_string(110020 + fund); }

FakeFundData BenchData() {
  FakeFundData data;
  for (int fund = 0; fund < kFunds; ++fund) {
    data.AddFund(MakeFund(CodeOf(fund), "易方达沪深300ETF联接A", "指数型-股票",
                          MakeTradingDays(kDaysPerFund, 2020, 9, 24, 100 + fund)));
  }
  return data;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The window: `funds` queries in one run of the program.
double WindowSeconds(const std::string& base, int funds, benchmark::State& state) {
  const auto start = Clock::now();
  QuerySession session;
  session.service = FundServiceAt(Text(base));
  for (int fund = 0; fund < funds; ++fund) {
    RecordingView view;
    view.SetInput(InputBox::编辑框_基金代码, Text(CodeOf(fund)));
    const QueryResult result = QueryFund(view, session);
    if (result.outcome != QueryOutcome::kDone) state.SkipWithError("window query failed");
  }
  return Seconds(Clock::now() - start);
}

// The terminal program: one call with `funds` codes.
double CliSeconds(const std::string& base, int funds, benchmark::State& state) {
  std::vector<std::string> arguments = {"dalvex-cli", "--service", base};
  for (int fund = 0; fund < funds; ++fund) arguments.push_back(CodeOf(fund));
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const auto start = Clock::now();
  const int exitCode =
      RunCli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false});
  const double seconds = Seconds(Clock::now() - start);
  if (exitCode != 0) state.SkipWithError("dalvex-cli call failed");
  benchmark::DoNotOptimize(out.str().size());
  return seconds;
}

void BM_WholeCall(benchmark::State& state) {
  const int funds = static_cast<int>(state.range(0));
  FakeFundServiceOptions options;
  options.shape = ServiceShape::kJsonHistory;
  options.latencyMilliseconds = static_cast<int>(state.range(1));
  FakeFundService service(BenchData(), options);
  const std::string base = service.BaseUrl();

  // One untimed round first: the process-wide connection cache and the fake
  // service's buffers are then warm for both sides alike. The order of the
  // two sides alternates from one iteration to the next, so neither always
  // runs on the connections the other left open.
  WindowSeconds(base, funds, state);
  CliSeconds(base, funds, state);

  double windowTotal = 0;
  double cliTotal = 0;
  std::size_t cliAnswers = 0;
  std::size_t windowAnswers = 0;
  bool windowFirst = true;
  for (auto _ : state) {
    double window = 0;
    double cli = 0;
    for (const bool runWindow : {windowFirst, !windowFirst}) {
      const std::size_t before = service.RequestCount();
      if (runWindow) {
        window = WindowSeconds(base, funds, state);
        windowAnswers = service.RequestCount() - before;
      } else {
        cli = CliSeconds(base, funds, state);
        cliAnswers = service.RequestCount() - before;
      }
    }
    windowFirst = !windowFirst;
    state.SetIterationTime(cli);
    windowTotal += window;
    cliTotal += cli;
  }

  const double iterations = static_cast<double>(state.iterations());
  const double floorSeconds = static_cast<double>(cliAnswers) * state.range(1) / 1000.0;
  if (cliTotal / iterations < floorSeconds) state.SkipWithError("faster than the latency floor");
  state.counters["window_s"] = windowTotal / iterations;
  state.counters["cli_over_window"] = cliTotal / windowTotal;
  state.counters["cli_requests"] = static_cast<double>(cliAnswers);
  state.counters["window_requests"] = static_cast<double>(windowAnswers);
  state.counters["latency_floor_s"] = floorSeconds;
}
BENCHMARK(BM_WholeCall)
    ->ArgNames({"funds", "latency_ms"})
    ->Args({1, 0})
    ->Args({kFunds, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(BM_WholeCall)
    ->ArgNames({"funds", "latency_ms"})
    ->Args({1, 20})
    ->Args({kFunds, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace

}  // namespace dalvex

BENCHMARK_MAIN();
