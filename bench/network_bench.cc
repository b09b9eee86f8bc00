// A whole query over an emulated network link: 20 ms each way between the
// program and the fake fund-data service (a relay on loopback delays every
// byte and makes each new connection pay the round trip of its handshake).
// The table pages for 26 and for 250 pages, and today's JSON history for 120
// pages.
//
// Beside it, curl fetching the same addresses through the same link in one
// invocation (reusing its connection), as a ratio.
//
// The floor is what the link cannot give faster: for every request that
// crosses it, one round trip plus the service's own time to answer; and one
// round trip more for the connection the first query must open. The round
// trip is measured through a relay like the one used (an echo over a kept
// connection, median of 30): the relay's own forwarding, about 0.2 ms, is
// the emulation's, not the client's. The service's own time is what the
// fake service spent on each answer, from the request's arrival to the last
// byte handed to the network. A client that reuses its connection and sends
// strictly one request after another can come close to the floor; one that
// opens a new connection per request pays a second round trip each time
// (wall / floor near 2). The counters also give the floor as the plain
// formula has it (40 ms and the service's time per request, no handshake),
// and wall / floor over the later queries alone, which find the connection
// open and so have no handshake to pay.
//
// Linux's netem traffic shaper would be the usual tool, but the kernels this
// runs on may lack it, so the delay is applied in user space.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/query_bench_support.h"
#include "query/query_fund.h"
#include "testing/delay_proxy.h"
#include "testing/fake_fund_service.h"
#include "testing/recording_view.h"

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
    if (result.outcome != QueryOutcome::kDone || result.pagesFetched != pages) {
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
  if (warmFloorSeconds > 0) state.counters["warm_wall_over_floor"] = warmWallSeconds / warmFloorSeconds;
}
BENCHMARK(BM_QueryOverLink)
    ->ArgNames({"json", "pages"})
    ->Args({0, 26})
    ->Args({0, 250})
    ->Args({1, 120})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

}  // namespace dalvex

BENCHMARK_MAIN();
