// The market scan's --plot, in-process against the generated market. (Kept
// apart from the threaded scan tests: it draws on the main thread after the
// workers are done, and pango's own font-loading thread is outside what
// ThreadSanitizer can see.)

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "present/program_exit.h"
#include "testing/fake_market.h"
#include "testing/plot_file_checks.h"
#include "testing/scan_run.h"

namespace dalvex {
namespace {

using nlohmann::json;
using testing_support::FakeMarketOptions;
using testing_support::FakeMarketService;

using testing_support::RunScanOf;
using testing_support::ScanRun;

FakeMarketOptions Market(int funds) { return testing_support::MixedMarket(funds); }

}  // namespace
}  // namespace dalvex

namespace dalvex {
namespace {

TEST(ScanPlot, DrawsThePooledWeekdaysAndTheHistogramOfPValues) {
  testing_support::ScratchDirectory scratch;
  const std::string svg = scratch.File("market.svg");
  FakeMarketOptions options = Market(60);
  FakeMarketService service(options);
  const ScanRun run = RunScanOf({"--service", service.BaseUrl(), "--no-store", "--rate", "0",
                                 "--format", "json", "--plot", svg});
  ASSERT_NE(run.exitCode, kExitUsage) << run.err;
  const json document = json::parse(run.out);
  const std::string text = testing_support::ReadWholeFile(svg);
  // Two panels: the pooled weekday chart's five red bars, and twenty bins
  // whose heights follow the funds' p-values.
  const auto red = testing_support::FilledBoxes(text, {0xd6, 0x27, 0x28});
  EXPECT_GE(red.size(), 5u);
  const auto bins = testing_support::FilledBoxes(text, {0x4c, 0x72, 0xb0});
  int counts[20] = {};
  int tested = 0;
  for (const json& fund : document["funds"]) {
    if (fund["p_value"].is_null()) continue;
    const double p = fund["p_value"];
    ++counts[std::min(19, static_cast<int>(p * 20))];
    ++tested;
  }
  int nonEmpty = 0;
  for (int count : counts) nonEmpty += count > 0;
  ASSERT_EQ(static_cast<int>(bins.size()), nonEmpty);
  // Left to right, each drawn bin is as high as its count in one same unit.
  ASSERT_GT(tested, 0);
  std::vector<int> filled;
  for (int count : counts) {
    if (count > 0) filled.push_back(count);
  }
  const double unit = bins[0].Height() / filled[0];
  for (std::size_t i = 0; i < bins.size(); ++i) {
    EXPECT_NEAR(bins[i].Height(), unit * filled[i], 0.02) << i;
  }
  // A name it cannot write is refused before any request.
  FakeMarketService quiet(Market(3));
  const ScanRun bad =
      RunScanOf({"--service", quiet.BaseUrl(), "--no-store", "--plot", scratch.File("market.bmp")});
  EXPECT_EQ(bad.exitCode, kExitUsage);
  EXPECT_EQ(quiet.RequestCount(), 0u);
}

}  // namespace
}  // namespace dalvex
