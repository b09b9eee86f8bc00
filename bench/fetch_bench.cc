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
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/loopback_server.h"
#include "web/fetch_page.h"

extern char** environ;

namespace dalvex {

namespace {

using testing_support::HttpRequest;
using testing_support::LoopbackServer;
using testing_support::ResponseScript;

constexpr int kSmallFetches = 200;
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

LoopbackServer& Server() {
  static LoopbackServer server([](const HttpRequest& request) -> ResponseScript {
    if (request.target == "/large") return {testing_support::Send(LargeResponse())};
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
    FetchOptions options;
    const Text page = FetchPage(text, options);
    if (page.size() != expectedSize) return false;
    benchmark::DoNotOptimize(page.data());
  }
  totals.oursSeconds += Seconds(Clock::now() - start);
  totals.oursCpuSeconds += ThreadCpuSeconds() - cpuStart;
  totals.oursConnections += Server().ConnectionCount() - connections;

  const double one = TimeCurl({url});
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

}  // namespace

}  // namespace dalvex

BENCHMARK_MAIN();
