// FetchPage against the loopback server, side by side with the curl
// command-line tool fetching the same URLs from the same server in the same
// iteration, so a ratio compares like with like on a machine whose load may
// change between benchmarks.
//
// Fairness: both sides keep their connection alive. FetchPage keeps it
// between calls (the call set's shared connection cache); curl is given all
// N URLs in one process and keeps it between them. curl's own start-up is
// taken out by also running it with a single URL and subtracting:
//   curl per fetch = (time for N URLs - time for 1 URL) / (N - 1).
// Bodies from curl go to /dev/null; FetchPage's are decoded to Text. The
// server's connection count tells whether each side really reused one.
// Times are wall-clock, since curl works in a child process; FetchPage's CPU
// time is that of the calling thread (the server runs on threads of its own).
//
// Memory: a child process (this program again, started with
// --fetch-child=URL) warms up with a small fetch, notes its peak resident
// size at rest, fetches one large body and reports how far its peak rose,
// in multiples of the body's size. The server stays in the parent, so its
// copies of the body do not count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/child_memory.h"
#include "testing/loopback_server.h"
#include "web/fetch_page.h"

extern char** environ;

namespace dalvex {

namespace {

using testing_support::HttpRequest;
using testing_support::LoopbackServer;
using testing_support::ResponseScript;

constexpr int kSmallFetches = 1000;
// Under the 64 MiB limit on a body, and large enough to dwarf the rest.
constexpr std::size_t kHugeBodyBytes = 60u << 20;
constexpr int kLargeFetches = 10;
constexpr std::size_t kLargeBodyBytes = 2u << 20;  // the size of the fund list

const std::string& LargeResponse() {
  static const std::string response = [] {
    std::string body;
    body.reserve(kLargeBodyBytes);
    while (body.size() < kLargeBodyBytes) body += "<tr><td>2020-09-01</td><td>1.2345</td></tr>\n";
    body.resize(kLargeBodyBytes);
    return testing_support::ResponseBytes(200, "OK", {{"Content-Type", "text/html"}}, body);
  }();
  return response;
}

const std::string& HugeResponse() {
  static const std::string response = testing_support::ResponseBytes(
      200, "OK", {{"Content-Type", "text/html"}}, std::string(kHugeBodyBytes, 'h'));
  return response;
}

LoopbackServer& Server() {
  static LoopbackServer server([](const HttpRequest& request) -> ResponseScript {
    if (request.target == "/large") return {testing_support::Send(LargeResponse())};
    if (request.target == "/huge") return {testing_support::Send(HugeResponse())};
    return testing_support::OkResponse("<html><body>var r = [\"000001\",\"HXCZ\"];</body></html>");
  });
  return server;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs curl on `urls` in one process, its output thrown away; the wall time
// in seconds, or a negative value when it failed.
double TimeCurl(const std::vector<std::string>& urls) {
  std::vector<std::string> arguments = {"curl", "-s"};
  arguments.insert(arguments.end(), urls.begin(), urls.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "curl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(Clock::now() - start);
}

// N fetches of `path` by FetchPage and by curl in each iteration.
struct SideBySide {
  double oursSeconds = 0;
  double oursCpuSeconds = 0;
  double curlSeconds = 0;  // start-up taken out
  std::size_t oursConnections = 0;
  std::size_t curlConnections = 0;
};

bool RunSideBySide(const std::string& path, int fetches, std::size_t expectedSize,
                   SideBySide& totals) {
  const std::string url = Server().BaseUrl() + path;
  const Text text(url);

  std::size_t connections = Server().ConnectionCount();
  const double cpuStart = ThreadCpuSeconds();
  const auto start = Clock::now();
  for (int i = 0; i < fetches; ++i) {
    // As the query asks for its table pages and the fund list: the Text only.
    FetchOptions options;
    options.bodyUse = ResponseBodyUse::kTextOnly;
    const Text page = FetchPage(text, options);
    if (page.size() != expectedSize) return false;
    benchmark::DoNotOptimize(page.data());
  }
  totals.oursSeconds += Seconds(Clock::now() - start);
  totals.oursCpuSeconds += ThreadCpuSeconds() - cpuStart;
  totals.oursConnections += Server().ConnectionCount() - connections;

  // curl's start-up, the least of three runs: a run slowed by other work
  // would make curl's fetches look faster than they are.
  double one = TimeCurl({url});
  for (int i = 0; i < 2 && one >= 0; ++i) {
    const double again = TimeCurl({url});
    one = again < 0 ? again : std::min(one, again);
  }
  connections = Server().ConnectionCount();
  const double many =
      TimeCurl(std::vector<std::string>(static_cast<std::size_t>(fetches) + 1, url));
  totals.curlConnections += Server().ConnectionCount() - connections;
  if (one < 0 || many < 0) return false;
  totals.curlSeconds += many - one;
  return true;
}

void Report(benchmark::State& state, const SideBySide& totals, int fetches) {
  const double n = static_cast<double>(state.iterations()) * fetches;
  state.counters["ours_us_per_fetch"] = totals.oursSeconds / n * 1e6;
  state.counters["ours_cpu_us_per_fetch"] = totals.oursCpuSeconds / n * 1e6;
  state.counters["curl_us_per_fetch"] = totals.curlSeconds / n * 1e6;
  state.counters["ratio_ours_to_curl"] = totals.oursSeconds / totals.curlSeconds;
  state.counters["ours_connections_per_fetch"] = static_cast<double>(totals.oursConnections) / n;
  state.counters["curl_connections_per_fetch"] = static_cast<double>(totals.curlConnections) / n;
}

// Small pages, one after another to the same host: the cost of a request.
void BM_PerRequestSideBySideWithCurl(benchmark::State& state) {
  SideBySide totals;
  // A first fetch opens the connection both sides then keep.
  FetchPage(Text(Server().BaseUrl() + "/js/fundcode_search.js"));
  for (auto _ : state) {
    if (!RunSideBySide("/js/fundcode_search.js", kSmallFetches,
                       sizeof("<html><body>var r = [\"000001\",\"HXCZ\"];</body></html>") - 1,
                       totals)) {
      state.SkipWithError("a fetch failed");
      return;
    }
  }
  Report(state, totals, kSmallFetches);
}
BENCHMARK(BM_PerRequestSideBySideWithCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fund list's size, 2 MB: the cost of moving and decoding a large body.
void BM_FundListSideBySideWithCurl(benchmark::State& state) {
  SideBySide totals;
  for (auto _ : state) {
    if (!RunSideBySide("/large", kLargeFetches, kLargeBodyBytes, totals)) {
      state.SkipWithError("a fetch failed");
      return;
    }
  }
  Report(state, totals, kLargeFetches);
}
BENCHMARK(BM_FundListSideBySideWithCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

// The child's side: rest, fetch once (keeping the body in the forms `use`
// names), print "<rest KiB> <peak KiB> <bytes> <seconds>".
int FetchChild(const std::string& url, ResponseBodyUse use) {
  FetchPage(Text(url.substr(0, url.rfind('/')) + "/js/fundcode_search.js"));
  if (!testing_support::ResetPeakResident()) return 1;
  const long rest = bench_support::KiB(testing_support::ResidentBytes());
  if (rest < 0) return 1;
  std::size_t size = 0;
  const auto start = Clock::now();
  {
    FetchOptions options;
    options.bodyUse = use;
    const Text page = FetchPage(Text(url), options);
    size = page.size();
  }
  const double seconds = Seconds(Clock::now() - start);
  // The fourth figure, the fetch's wall time, is for a person comparing by
  // hand against another server; the benchmark reads the first three.
  const long peak = bench_support::KiB(testing_support::PeakResidentBytes());
  if (peak < 0) return 1;
  std::printf("%ld %ld %zu %.6f\n", rest, peak, size, seconds);
  return size > 0 ? 0 : 1;
}

// Runs the child on `url`; false when it failed.
bool MeasureChild(const std::string& url, bool textOnly, long& restKiB, long& peakKiB,
                  std::size_t& bytes) {
  const std::optional<std::string> printed =
      bench_support::RunSelf({"--fetch-child=" + url, textOnly ? "text" : "both"});
  return printed && std::sscanf(printed->c_str(), "%ld %ld %zu", &restKiB, &peakKiB, &bytes) == 3;
}

// How far one large fetch raises the peak resident size above the rest:
// with the body kept as Text and as bytes (FetchPage's default: twice the
// body at least), and as Text only (what the query asks for its pages).
void BM_PeakMemoryOfOneLargeFetch(benchmark::State& state) {
  const std::string url = Server().BaseUrl() + (state.range(0) == 0 ? "/large" : "/huge");
  const bool textOnly = state.range(1) == 1;
  double rise = 0, rest = 0, bodyBytes = 0;
  for (auto _ : state) {
    long restKiB = 0, peakKiB = 0;
    std::size_t bytes = 0;
    if (!MeasureChild(url, textOnly, restKiB, peakKiB, bytes)) {
      state.SkipWithError("the child failed");
      return;
    }
    rise += static_cast<double>(peakKiB - restKiB) * 1024;
    rest += static_cast<double>(restKiB) * 1024;
    bodyBytes += static_cast<double>(bytes);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["body_MB"] = bodyBytes / n / 1e6;
  state.counters["rest_MB"] = rest / n / 1e6;
  state.counters["peak_rise_MB"] = rise / n / 1e6;
  state.counters["rise_per_body"] = rise / bodyBytes;
}
BENCHMARK(BM_PeakMemoryOfOneLargeFetch)
    ->ArgNames({"body", "text_only"})  // body 0: the fund list's 2 MB; 1: 60 MB
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

}  // namespace dalvex

int main(int argc, char** argv) {
  return dalvex::bench_support::BenchmarkMainWithChild(
      argc, argv, "--fetch-child=", [](const std::string& url, const std::string& form) {
        return dalvex::FetchChild(url, form == "text" ? dalvex::ResponseBodyUse::kTextOnly
                                                      : dalvex::ResponseBodyUse::kTextAndBytes);
      });
}
