#pragma once
// The market scan run in-process for the scan's tests: `dalvex-cli scan`
// with the given arguments, its exit code and what it wrote; and a
// generated market with some of every kind of fund. Header-only: only the
// terminal program's tests, which link it, include it.

#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "testing/fake_market.h"

namespace dalvex::testing_support {

struct ScanRun {
  int exitCode = -1;
  std::string out, err;
};

inline ScanRun RunScanOf(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"dalvex-cli", "scan"});
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out, err;
  ScanRun run;
  run.exitCode = RunCli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false});
  run.out = out.str();
  run.err = err.str();
  return run;
}

// `funds` funds of 250 trading days: every 20th a money fund, every 25th
// failing, every 30th short.
inline FakeMarketOptions MixedMarket(int funds) {
  FakeMarketOptions options;
  options.funds = funds;
  options.tradingDays = 250;
  options.moneyEvery = 20;
  options.failEvery = 25;
  options.shortEvery = 30;
  return options;
}

}  // namespace dalvex::testing_support
