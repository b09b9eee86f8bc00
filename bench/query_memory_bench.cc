// How far a whole query raises the program's peak memory above its resting
// size, beside the largest body it reads. The query runs in a child process
// (see child_memory.h) against the fake service in this one. At rest the
// child has made one small fetch, so the network library's one-time set-up
// is part of the rest, as it is in a window that has been open a while.
//
// BM_QueryPeakMemory: the JSON history pages (the data script answering 404)
// and the table pages, 120 pages each, beside the fund list (2 MB).
//
// BM_DataScriptQueryPeakMemory: today's shape, the whole history from the
// fund's data script (about 1.4 MB for 14,500 days from 1971 on; the fake
// writes about 100 bytes a day), beside the fund list (3 MB), the largest
// body. The first query of a session fetches the list whole and keeps it
// for the next (it has validators), then the script. A later query finds the
// list kept (its rest includes it) and gets it answered 304: its largest
// body is the script. Before the rest is read the allocator gives back the
// memory it holds free, so what the warm-up or the first query left free
// does not hide what the measured query takes. The peak is also split at the
// script's status line: the list phase's peak, and what is held as the
// script phase starts. 7,000 days (a script about half the size) for
// comparison.

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/child_memory.h"
#include "bench/query_bench_support.h"
#include "present/form_query.h"
#include "present/status_text.h"
#include "query/query_fund.h"
#include "query/query_session.h"
#include "testing/fake_fund_service.h"
#include "testing/recording_view.h"
#include "web/fetch_page.h"

// The form's control names: 编辑框_基金代码 the code box.
namespace dalvex {

namespace {

using namespace testing_support;

constexpr int kPages = 120;
constexpr int kPageSize = 20;
constexpr const char* kChildFlag = "--query-child=";
constexpr std::size_t kLargeFundListBytes = 3'000'000;

// The child's side: rest, query once, print "<rest KiB> <peak KiB> <days>".
int QueryChild(const std::string& base, bool json) {
  FetchPage(Text(base + "/warm-up"));
  if (!testing_support::ResetPeakResident()) return 1;
  const long rest = bench_support::KiB(testing_support::ResidentBytes());
  if (rest < 0) return 1;
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, "000001");
  const QueryResult result = QueryFund(view, Text(base));
  // The JSON pages come after the data script's 404, which counts as one.
  if (result.outcome != QueryOutcome::kDone || result.pagesFetched != kPages + (json ? 1 : 0)) {
    return 1;
  }
  const long peak = bench_support::KiB(testing_support::PeakResidentBytes());
  if (peak < 0) return 1;
  std::printf("%ld %ld %zu\n", rest, peak, result.days.size());
  return 0;
}

// The child's side of the data script query: with `later`, one query first
// in the same session; then rest, query, and print "<rest KiB> <peak KiB>
// <days> <list phase peak KiB> <script phase start KiB>". The list phase runs
// from the start to the script's status line (the fund list, and in a first
// query the retired table page); the script phase from there to the end
// (the script, its reading, the tally). The peak is reset between them, so
// each phase's peak is its own.
int ScriptQueryChild(const std::string& base, bool later) {
  FetchPage(Text(base + "/warm-up"));
  QuerySession session;
  session.service = FundServiceAt(Text(base));
  long listPeak = -1, scriptStart = -1;
  auto query = [&] {
    RecordingView view;
    view.SetInput(InputBox::编辑框_基金代码, "000001");
    view.OnStatus([&](const Text& status) {
      if (status != ScriptStatus()) return;
      listPeak = bench_support::KiB(testing_support::PeakResidentBytes());
      scriptStart = bench_support::KiB(testing_support::ResidentBytes());
      testing_support::ResetPeakResident();
    });
    const QueryResult result = QueryFund(view, session);
    const bool whole = result.outcome == QueryOutcome::kDone &&
                       result.source == HistorySource::kDataScript &&
                       result.Completeness() == Completeness::kComplete;
    return whole ? result.days.size() : 0;
  };
  if (later && query() == 0) return 1;
  // What the allocator holds free (the first query's buffers, the staging of
  // every fetch) goes back first, so the rise is what this query takes, not
  // what it is lucky enough to find left free.
  malloc_trim(0);
  if (!testing_support::ResetPeakResident()) return 1;
  const long rest = bench_support::KiB(testing_support::ResidentBytes());
  if (rest < 0) return 1;
  const std::size_t days = query();
  if (days == 0) return 1;
  const long scriptPeak = bench_support::KiB(testing_support::PeakResidentBytes());
  if (scriptPeak < 0 || listPeak < 0 || scriptStart < 0) return 1;
  std::printf("%ld %ld %zu %ld %ld\n", rest, std::max(listPeak, scriptPeak), days, listPeak,
              scriptStart);
  return 0;
}

void BM_QueryPeakMemory(benchmark::State& state) {
  const bool json = state.range(0) == 1;
  const FakeFundServiceOptions options = bench_support::ServiceShaped(json, kPageSize, kPageSize);
  FakeFundService service(bench_support::OneFund(kPages * kPageSize), options);
  double rise = 0, rest = 0;
  for (auto _ : state) {
    const auto printed =
        bench_support::RunSelf({kChildFlag + service.BaseUrl(), json ? "json" : "table"});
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

void BM_DataScriptQueryPeakMemory(benchmark::State& state) {
  const int fundDays = static_cast<int>(state.range(0));
  const bool later = state.range(1) == 1;
  FakeFundServiceOptions options;
  options.shape = ServiceShape::kJsonHistory;
  options.scriptBytes = kLargeFundListBytes;
  FakeFundData data;
  data.AddFund(MakeFund("000001", "华夏成长混合", "混合型-灵活",
                        MakeTradingDays(fundDays, 2026, 12, 11, 1)));
  const double fundListBytes = static_cast<double>(data.FundListScript(options.scriptBytes).size());
  const double dataScriptBytes = static_cast<double>(data.DataScript("000001").size());
  FakeFundService service(data, options);
  double rise = 0, rest = 0, listPhaseRise = 0, scriptPhaseStartRise = 0;
  std::size_t days = 0;
  for (auto _ : state) {
    const auto printed =
        bench_support::RunSelf({kChildFlag + service.BaseUrl(), later ? "later" : "first"});
    long restKiB = 0, peakKiB = 0, listPeakKiB = 0, scriptStartKiB = 0;
    if (!printed || std::sscanf(printed->c_str(), "%ld %ld %zu %ld %ld", &restKiB, &peakKiB, &days,
                                &listPeakKiB, &scriptStartKiB) != 5) {
      state.SkipWithError("the child's query failed");
      return;
    }
    rise += static_cast<double>(peakKiB - restKiB) * 1024;
    rest += static_cast<double>(restKiB) * 1024;
    listPhaseRise += static_cast<double>(listPeakKiB - restKiB) * 1024;
    scriptPhaseStartRise += static_cast<double>(scriptStartKiB - restKiB) * 1024;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["days"] = static_cast<double>(days);
  state.counters["fund_list_MB"] = fundListBytes / 1e6;
  state.counters["data_script_MB"] = dataScriptBytes / 1e6;
  state.counters["rest_MB"] = rest / n / 1e6;
  state.counters["peak_rise_MB"] = rise / n / 1e6;
  state.counters["rise_per_fund_list"] = rise / n / fundListBytes;
  state.counters["rise_per_data_script"] = rise / n / dataScriptBytes;
  // Where the peak is: the list phase's own peak above rest, and what is
  // held above rest as the script phase starts (the kept list); the rest of
  // the peak, when it is the script phase's, is that phase's own.
  state.counters["list_phase_rise_MB"] = listPhaseRise / n / 1e6;
  state.counters["held_when_script_starts_MB"] = scriptPhaseStartRise / n / 1e6;
}
BENCHMARK(BM_DataScriptQueryPeakMemory)
    ->ArgNames({"days", "later"})
    ->Args({14500, 0})
    ->Args({14500, 1})
    ->Args({7000, 0})
    ->Args({7000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

}  // namespace dalvex

int main(int argc, char** argv) {
  return dalvex::bench_support::BenchmarkMainWithChild(
      argc, argv, dalvex::kChildFlag, [](const std::string& base, const std::string& mode) {
        if (mode == "json" || mode == "table") return dalvex::QueryChild(base, mode == "json");
        return dalvex::ScriptQueryChild(base, mode == "later");
      });
}
