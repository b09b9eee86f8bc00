// The market scan over an emulated distant link, as a whole program:
// dalvex-cli scan against the generated market behind the delay relay, its
// wall time beside the concurrency floor and its peak resident size.
//
//   scan_bench [--funds N] [--jobs J] [--delay MS] [--rate BYTES_PER_S] [--days D]
//
// The floor is what no client can beat on that link with J requests in
// flight: one round trip per fund and J at a time, plus every byte at the
// link's rate (one connection's share of it, as each worker has its own).
// Prints one line of figures; run it with --jobs 1 and --jobs 8 side by side.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/delay_proxy.h"
#include "testing/fake_data_script.h"
#include "testing/fake_market.h"

extern char** environ;

namespace ts = dalvex::testing_support;

namespace {

struct Child {
  int status = -1;
  double seconds = 0;
  long peakKiB = 0;
};

Child RunCli(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Child child;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return child;
  rusage usage{};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  child.peakKiB = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  int funds = 3000, jobs = 8, delay = 20, days = 250;
  long long rate = 12'500'000;  // 100 Mbit/s
  std::string store;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const long long value = std::atoll(argv[i + 1]);
    if (name == "--funds") funds = static_cast<int>(value);
    if (name == "--jobs") jobs = static_cast<int>(value);
    if (name == "--delay") delay = static_cast<int>(value);
    if (name == "--rate") rate = value;
    if (name == "--days") days = static_cast<int>(value);
    if (name == "--store") store = argv[i + 1];
  }
  ts::FakeMarketOptions options;
  options.funds = funds;
  options.tradingDays = days;
  ts::FakeMarketService service(options);
  const std::uint16_t port = static_cast<std::uint16_t>(std::stoi(service.BaseUrl().substr(17)));
  ts::DelayProxy link(port, delay, static_cast<std::uint64_t>(rate));
  const double roundTrip = ts::MeasuredRoundTrip(delay, 20).count();

  // Every byte the scan will receive: the list and each fund's script.
  double bytes = static_cast<double>(service.market().FundListScript().size());
  for (int i = 0; i < funds; ++i) {
    bytes += static_cast<double>(ts::FundDataScript(service.market().Fund(i)).size()) + 200;
  }
  std::vector<std::string> arguments = {
      DALVEX_CLI_PROGRAM,   "scan",     "--service", link.BaseUrl(), "--rate", "0", "--jobs",
      std::to_string(jobs), "--format", "csv"};
  if (store.empty()) {
    arguments.push_back("--no-store");
  } else {
    arguments.insert(arguments.end(), {"--store", store});
  }
  const Child child = RunCli(arguments);
  // Each worker's connection carries its share of the bytes at the link rate.
  const double floor = (funds + 1) * roundTrip / jobs + (rate > 0 ? bytes / rate / jobs : 0) +
                       (rate > 0 ? service.market().FundListScript().size() / double(rate) : 0);
  std::printf(
      "funds %d jobs %d: exit %d, wall %.2f s, floor %.2f s (rtt %.1f ms, %.1f MB), "
      "wall/floor %.3f, peak RSS %.1f MB, requests %zu, connections %zu\n",
      funds, jobs, child.status, child.seconds, floor, roundTrip * 1000, bytes / 1e6,
      child.seconds / floor, child.peakKiB / 1024.0, service.RequestCount(),
      link.ConnectionCount());
  return child.status == 0 || child.status == 3 ? 0 : 1;
}
