// A whole query over an emulated network link: 20 ms each way between the
// program and the fake fund-data service (a relay on loopback delays every
// byte and makes each new connection pay the round trip of its handshake).
//
// BM_QueryOverLink: the table pages for 26 and for 250 pages, and the JSON
// history pages (the data script answering 404) for 120 pages, each query
// with a session of its own. Beside it, curl fetching the same addresses
// through the same link in one invocation (reusing its connection), as a
// ratio.
//
// BM_HistorySourceOverLink: a since-inception query of a 6,000-day fund over
// the same link at 100 Mbit/s, from each of the three history sources: the
// data script (today's shape: the table page is retired and the whole history
// is one script), the JSON history pages (today's shape with the script
// answering 404) and the table pages (the old shape). Each iteration opens a
// new link and a new session and runs two queries: the first (fund list
// fetched whole, 2.5 MB; in today's shape the table page's 302 and 404 too)
// and a later one (the list answered 304 to its If-None-Match, the table page
// known retired). BM_HistorySourceRatios, run after it, gives the JSON
// pages' and the table pages' wall time over the script's, measured in this
// same run.
//
// The floor is what the link cannot give faster: for every request that
// crosses it, one round trip plus the service's own time to answer; and one
// round trip more for the connection the first query must open. With a
// bandwidth, also every byte that crossed (requests as sent, answers as the
// service wrote them) at the link's rate. The round trip is measured through
// a relay like the one used (an echo over a kept connection, median of 30):
// the relay's own forwarding, about 0.2 ms, is the emulation's, not the
// client's. The service's own time is what the fake service spent on each
// answer, from the request's arrival to the last byte handed to the network
// (the relay takes an answer in at loopback speed, so the part of it that
// overlaps the link carrying the first bytes is small). A client that reuses
// its connection and sends strictly one request after another can come close
// to the floor; one that opens a new connection per request pays a second
// round trip each time (wall / floor near 2). BM_QueryOverLink's counters
// also give the floor as the plain formula has it (40 ms and the service's
// time per request, no handshake), and wall / floor over the later queries
// alone, which find the connection open and so have no handshake to pay.
//
// In today's shape the retired table page answers 302 to the service's own
// loopback address (not the link's), so the 404 that follows is logged by the service
// but does not cross the link: one FetchPage call, two HTTP exchanges, one of
// them over the link. (A real service's other host would be a second
// connection over the link.)
//
// Linux's netem traffic shaper would be the usual tool, but the kernels this
// runs on may lack it, so the delay is applied in user space.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/query_bench_support.h"
#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/delay_proxy.h"
#include "testing/fake_fund_service.h"
#include "testing/recording_view.h"

// The form's control names: 编辑框_基金代码 the code box.
namespace dalvex {

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr int kOneWayMilliseconds = 20;
constexpr int kPageSize = 20;

std::uint16_t PortOf(const std::string& base) {
  return static_cast<std::uint16_t>(std::stoi(base.substr(base.rfind(':') + 1)));
}

// curl fetching the same targets through the same link, one invocation, so
// it keeps its connection too: what a plain, well-tuned client achieves here.
double CurlSeconds(const std::string& linkBase, const std::vector<HttpRequest>& requests) {
  std::string command = "curl -s -H 'Referer: " + linkBase + "/jjjz_000001.html'";
  for (const HttpRequest& request : requests) {
    if (PathOf(request.target) == "/F10DataApi.aspx") continue;  // went around the link
    command += " '" + linkBase + request.target + "'";
  }
  command += " > /dev/null";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return status == 0 ? seconds : 0;
}

void BM_QueryOverLink(benchmark::State& state) {
  const bool json = state.range(0) == 1;
  const int pages = static_cast<int>(state.range(1));
  const FakeFundServiceOptions options = bench_support::ServiceShaped(json, kPageSize, kPageSize);
  FakeFundService service(bench_support::OneFund(pages * kPageSize), options);
  DelayProxy link(PortOf(service.BaseUrl()), kOneWayMilliseconds);
  if (!link.ok()) {
    state.SkipWithError("no relay");
    return;
  }
  const double roundTrip = MeasuredRoundTrip(kOneWayMilliseconds, 30).count();
  if (roundTrip <= 0) {
    state.SkipWithError("no round trip through the relay");
    return;
  }
  bench_support::InstallCostlyPump();

  double wallSeconds = 0;
  double floorSeconds = 0;
  double plainFloorSeconds = 0;
  double warmWallSeconds = 0;
  double warmFloorSeconds = 0;
  bool firstQuery = true;
  std::size_t requests = 0;
  std::size_t connections = 0;
  for (auto _ : state) {
    const std::size_t before = service.RequestCount();
    const std::size_t connectionsBefore = link.ConnectionCount();
    const double answeringBefore = service.AnsweringTime().count();
    const auto start = Clock::now();
    RecordingView view;
    view.SetInput(InputBox::编辑框_基金代码, "000001");
    const QueryResult result = QueryFund(view, Text(link.BaseUrl()));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    wallSeconds += wall;
    // The JSON pages come after the data script's 404, which counts as one.
    if (result.outcome != QueryOutcome::kDone || result.pagesFetched != pages + (json ? 1 : 0)) {
      state.SkipWithError("the query did not fetch every page");
    }
    const std::vector<HttpRequest> all = service.Requests();
    const std::vector<HttpRequest> mine(all.begin() + static_cast<long>(before), all.end());
    requests = mine.size();
    const std::size_t opened = link.ConnectionCount() - connectionsBefore;
    connections += opened;
    // The retired table page's redirect names the service itself, so its 404
    // does not cross the link: only what did is floored at a round trip.
    std::size_t crossed = 0;
    for (const HttpRequest& request : mine) crossed += PathOf(request.target) != "/F10DataApi.aspx";
    const double serviceSeconds = service.AnsweringTime().count() - answeringBefore;
    const double floor = static_cast<double>(crossed) * roundTrip + serviceSeconds;
    floorSeconds += floor;
    if (firstQuery) floorSeconds += roundTrip;  // its connection's handshake
    firstQuery = false;
    if (opened == 0) {
      warmWallSeconds += wall;
      warmFloorSeconds += floor;
    }
    plainFloorSeconds +=
        static_cast<double>(crossed) * 2 * kOneWayMilliseconds / 1000.0 + serviceSeconds;
  }
  InstallEventPump(nullptr);

  const double iterations = static_cast<double>(state.iterations());
  const std::vector<HttpRequest> all = service.Requests();
  const double curlSeconds = CurlSeconds(
      link.BaseUrl(), std::vector<HttpRequest>(all.end() - static_cast<long>(requests), all.end()));
  if (curlSeconds > 0) state.counters["wall_over_curl"] = wallSeconds / iterations / curlSeconds;
  state.counters["pages"] = pages;
  state.counters["requests"] = static_cast<double>(requests);
  // New connections over all iterations: the first query opens one, later
  // ones may reuse it.
  state.counters["connections"] = static_cast<double>(connections);
  state.counters["round_trip_ms"] = roundTrip * 1000.0;
  state.counters["floor_ms"] = floorSeconds / iterations * 1000.0;
  state.counters["wall_over_floor"] = wallSeconds / floorSeconds;
  state.counters["wall_over_plain_floor"] = wallSeconds / plainFloorSeconds;
  if (warmFloorSeconds > 0)
    state.counters["warm_wall_over_floor"] = warmWallSeconds / warmFloorSeconds;
}
BENCHMARK(BM_QueryOverLink)
    ->ArgNames({"json", "pages"})
    ->Args({0, 26})
    ->Args({0, 250})
    ->Args({1, 120})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The link of BM_HistorySourceOverLink: 100 Mbit/s.
constexpr std::uint64_t kLinkBytesPerSecond = 12'500'000;
constexpr int kSourceDays = 6000;
constexpr std::size_t kFundListBytes = 2'500'000;

enum class Source { kDataScript, kJsonPages, kTablePages };

const char* SourceName(Source source) {
  switch (source) {
    case Source::kDataScript:
      return "data script";
    case Source::kJsonPages:
      return "JSON pages";
    case Source::kTablePages:
      return "table pages";
  }
  return "";
}

FakeFundServiceOptions ServiceFor(Source source) {
  FakeFundServiceOptions options;
  options.scriptBytes = kFundListBytes;
  options.shape =
      source == Source::kTablePages ? ServiceShape::kTablePages : ServiceShape::kJsonHistory;
  options.serveDataScript = source != Source::kJsonPages;
  return options;
}

HistorySource ExpectedSource(Source source) {
  switch (source) {
    case Source::kDataScript:
      return HistorySource::kDataScript;
    case Source::kJsonPages:
      return HistorySource::kJsonHistory;
    case Source::kTablePages:
      return HistorySource::kTablePages;
  }
  return HistorySource::kNone;
}

// One query's figures; summed over iterations, then divided.
struct QueryFigures {
  double fetchCalls = 0;         // FetchPage calls (a redirect's hops are one)
  double exchanges = 0;          // HTTP exchanges in the service's log
  double exchangesOverLink = 0;  // of them, those that crossed the link
  double connectionsOpened = 0;  // new connections through the link
  double bytesOverLink = 0;      // requests as sent and answers as written
  double serviceSeconds = 0;     // the service's own answering time
  double clientCpuSeconds = 0;   // the query thread's CPU
  double wallSeconds = 0;
  double floorSeconds = 0;

  void Add(const QueryFigures& other) {
    fetchCalls += other.fetchCalls;
    exchanges += other.exchanges;
    exchangesOverLink += other.exchangesOverLink;
    connectionsOpened += other.connectionsOpened;
    bytesOverLink += other.bytesOverLink;
    serviceSeconds += other.serviceSeconds;
    clientCpuSeconds += other.clientCpuSeconds;
    wallSeconds += other.wallSeconds;
    floorSeconds += other.floorSeconds;
  }
};

// Runs one since-inception query in `session` through `link` and measures it
// against the floor; nothing when the query did not count the whole history
// from `source`. `newConnection`: the query must open its connection, one
// handshake round trip more in the floor.
std::optional<QueryFigures> MeasureQuery(Source source, const FakeFundService& service,
                                         const FakeFundServiceOptions& options,
                                         const std::string& fundList, const DelayProxy& link,
                                         QuerySession& session, double roundTrip,
                                         bool newConnection) {
  const std::size_t requestsBefore = service.RequestCount();
  const std::size_t connectionsBefore = link.ConnectionCount();
  const double answeringBefore = service.AnsweringTime().count();
  const double cpuBefore = bench_support::ThreadCpuSeconds();
  const auto start = Clock::now();
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, "000001");
  const QueryResult result = QueryFund(view, session);
  QueryFigures figures;
  figures.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  figures.clientCpuSeconds = bench_support::ThreadCpuSeconds() - cpuBefore;
  if (result.outcome != QueryOutcome::kDone || result.source != ExpectedSource(source) ||
      result.Completeness() != Completeness::kComplete) {
    return std::nullopt;
  }
  figures.serviceSeconds = service.AnsweringTime().count() - answeringBefore;
  figures.connectionsOpened = static_cast<double>(link.ConnectionCount() - connectionsBefore);
  const std::vector<HttpRequest> all = service.Requests();
  const std::uint16_t servicePort = PortOf(service.BaseUrl());
  for (auto request = all.begin() + static_cast<long>(requestsBefore); request != all.end();
       ++request) {
    ++figures.exchanges;
    // The retired table page's redirect names the service itself: that hop
    // is part of the same FetchPage call and does not cross the link.
    if (PathOf(request->target) == "/F10DataApi.aspx") continue;
    ++figures.fetchCalls;
    ++figures.exchangesOverLink;
    const FakeAnswer answer =
        WellBehavedAnswer(service.data(), fundList, options, servicePort, *request);
    figures.bytesOverLink += static_cast<double>(request->raw.size() + answer.Bytes().size());
  }
  figures.floorSeconds = figures.exchangesOverLink * roundTrip +
                         figures.bytesOverLink / static_cast<double>(kLinkBytesPerSecond) +
                         figures.serviceSeconds + (newConnection ? roundTrip : 0);
  return figures;
}

// Mean wall seconds of the first and of a later query per source, as
// BM_HistorySourceOverLink measured them in this run.
std::map<Source, std::pair<double, double>>& MeasuredWalls() {
  static std::map<Source, std::pair<double, double>> walls;
  return walls;
}

void ReportQuery(benchmark::State& state, const std::string& prefix, const QueryFigures& sum,
                 double iterations) {
  state.counters[prefix + "fetch_calls"] = sum.fetchCalls / iterations;
  state.counters[prefix + "http_exchanges"] = sum.exchanges / iterations;
  state.counters[prefix + "exchanges_over_link"] = sum.exchangesOverLink / iterations;
  state.counters[prefix + "connections_opened"] = sum.connectionsOpened / iterations;
  state.counters[prefix + "MB_over_link"] = sum.bytesOverLink / iterations / 1e6;
  state.counters[prefix + "service_ms"] = sum.serviceSeconds / iterations * 1000.0;
  state.counters[prefix + "client_cpu_ms"] = sum.clientCpuSeconds / iterations * 1000.0;
  state.counters[prefix + "wall_ms"] = sum.wallSeconds / iterations * 1000.0;
  state.counters[prefix + "floor_ms"] = sum.floorSeconds / iterations * 1000.0;
  state.counters[prefix + "wall_over_floor"] = sum.wallSeconds / sum.floorSeconds;
}

void BM_HistorySourceOverLink(benchmark::State& state) {
  const Source source = static_cast<Source>(state.range(0));
  state.SetLabel(SourceName(source));
  const FakeFundServiceOptions options = ServiceFor(source);
  FakeFundData data;
  data.AddFund(MakeFund("000001", "华夏成长混合", "混合型-灵活",
                        MakeTradingDays(kSourceDays, 2026, 12, 11, 1)));
  const std::string fundList = data.FundListScript(options.scriptBytes);
  FakeFundService service(data, options);
  const double roundTrip = MeasuredRoundTrip(kOneWayMilliseconds, 30).count();
  if (roundTrip <= 0) {
    state.SkipWithError("no round trip through the relay");
    return;
  }
  bench_support::InstallCostlyPump();

  QueryFigures first, later;
  for (auto _ : state) {
    // A new link and a new session: the first query opens its connection and
    // fetches the whole fund list, as in a window just opened.
    DelayProxy link(PortOf(service.BaseUrl()), kOneWayMilliseconds, kLinkBytesPerSecond);
    if (!link.ok()) {
      state.SkipWithError("no relay");
      break;
    }
    QuerySession session;
    session.service = FundServiceAt(Text(link.BaseUrl()));
    const auto firstQuery =
        MeasureQuery(source, service, options, fundList, link, session, roundTrip, true);
    const auto laterQuery =
        MeasureQuery(source, service, options, fundList, link, session, roundTrip, false);
    if (!firstQuery || !laterQuery) {
      state.SkipWithError("a query did not count the whole history from its source");
      break;
    }
    first.Add(*firstQuery);
    later.Add(*laterQuery);
  }
  InstallEventPump(nullptr);

  const double iterations = static_cast<double>(state.iterations());
  if (iterations == 0 || first.floorSeconds == 0) return;
  ReportQuery(state, "first_", first, iterations);
  ReportQuery(state, "later_", later, iterations);
  state.counters["round_trip_ms"] = roundTrip * 1000.0;
  state.counters["data_script_MB"] = static_cast<double>(data.DataScript("000001").size()) / 1e6;
  MeasuredWalls()[source] = {first.wallSeconds / iterations, later.wallSeconds / iterations};
}
BENCHMARK(BM_HistorySourceOverLink)
    ->ArgName("source")
    ->Arg(static_cast<int>(Source::kDataScript))
    ->Arg(static_cast<int>(Source::kJsonPages))
    ->Arg(static_cast<int>(Source::kTablePages))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The other sources' wall time over the data script's, first and later query.
void BM_HistorySourceRatios(benchmark::State& state) {
  for (auto _ : state) {
  }
  const auto& walls = MeasuredWalls();
  for (const Source source : {Source::kDataScript, Source::kJsonPages, Source::kTablePages}) {
    if (walls.count(source) == 0) {
      state.SkipWithError("run BM_HistorySourceOverLink for every source first");
      return;
    }
  }
  const auto script = walls.at(Source::kDataScript);
  const auto json = walls.at(Source::kJsonPages);
  const auto table = walls.at(Source::kTablePages);
  state.counters["json_pages_over_script_first"] = json.first / script.first;
  state.counters["json_pages_over_script_later"] = json.second / script.second;
  state.counters["table_pages_over_script_first"] = table.first / script.first;
  state.counters["table_pages_over_script_later"] = table.second / script.second;
}
BENCHMARK(BM_HistorySourceRatios)->Iterations(1);

}  // namespace

}  // namespace dalvex

BENCHMARK_MAIN();
