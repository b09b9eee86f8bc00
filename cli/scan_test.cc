// The market scan end to end, in-process, against the generated market.

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/fund_report.h"
#include "cli/interrupt.h"
#include "cli/run_cli.h"
#include "present/program_exit.h"
#include "testing/fake_market.h"
#include "testing/plot_file_checks.h"
#include "testing/scan_run.h"

namespace dalvex {
namespace {

using nlohmann::json;
using testing_support::FakeMarket;
using testing_support::FakeMarketOptions;
using testing_support::FakeMarketService;

using testing_support::RunScanOf;
using testing_support::ScanRun;

// Runs the scan command in-process against a fake market served over HTTP and checks its exit
// code, standard output and standard error. Each test builds a FakeMarketService from
// FakeMarketOptions, passes its BaseUrl to RunScanOf along with command-line arguments, and checks
// the parsed JSON, table or CSV output against the market's own per-index predicates (IsMoney,
// Fails, IsShort, IsPlanted) and against the service's request counters. The ScanStore tests reuse
// one store file across several runs to see which funds are asked for again. Market(n) is the
// mixed market of n funds that most tests start from.
FakeMarketOptions Market(int funds) { return testing_support::MixedMarket(funds); }

TEST(Scan, CountsEveryFundOnceAndSumsUp) {
  FakeMarketService service(Market(90));
  const ScanRun run = RunScanOf({"--service", service.BaseUrl(), "--no-store", "--rate", "0",
                                 "--jobs", "4", "--format", "json"});
  ASSERT_EQ(run.exitCode, kExitRequestFailed) << run.err;  // some funds fail
  const json document = json::parse(run.out);
  const json& summary = document["summary"];
  // 90 funds: money every 20th (4), failing every 25th (4), short every 30th (3).
  const FakeMarket& market = service.market();
  int money = 0, failing = 0, shortOnes = 0;
  for (int i = 0; i < 90; ++i) {
    money += market.IsMoney(i);
    // The three kinds are counted as exclusive in a fixed order: money first, then failing, then
    // short. Each fund lands in at most one bucket, and what remains is the expected "counted"
    // figure.
    failing += market.Fails(i) && !market.IsMoney(i);
    shortOnes += market.IsShort(i) && !market.IsMoney(i) && !market.Fails(i);
  }
  EXPECT_EQ(summary["asked"], 90);
  EXPECT_EQ(summary["money_funds"], money);
  EXPECT_EQ(summary["failed"], failing);
  EXPECT_EQ(summary["too_short"], shortOnes);
  EXPECT_EQ(summary["counted"], 90 - money - failing - shortOnes);
  EXPECT_EQ(summary["exit_code"], kExitRequestFailed);

  // Codes seen so far. A code that shows up twice makes insert report false on its second
  // appearance.
  std::set<std::string> codes;
  // Per-weekday rise totals over counted funds only, compared with the summary's pooled rows.
  // Index 0 is Monday, 4 is Friday.
  std::int64_t pooled[5] = {};
  double lastQ = 0;
  bool sortedByQ = true;
  for (const json& fund : document["funds"]) {
    EXPECT_TRUE(codes.insert(fund["code"].get<std::string>()).second) << fund["code"];
    if (fund["status"] == "counted") {
      for (int k = 0; k < 5; ++k) {
        pooled[k] += fund["weekdays"][k]["rises"].get<std::int64_t>();
      }
      if (!fund["q_value"].is_null()) {
        const double q = fund["q_value"];
        // Counted funds with a q-value must appear in non-decreasing q order. Funds with a null q
        // are skipped and do not break the chain.
        sortedByQ = sortedByQ && q >= lastQ;
        lastQ = q;
        // A Benjamini-Hochberg adjusted value is never below the raw p-value it came from.
        EXPECT_GE(q, fund["p_value"].get<double>());
      }
    }
  }
  EXPECT_TRUE(sortedByQ);
  // 90 distinct codes means every asked fund, whatever its status, appears exactly once in
  // "funds".
  EXPECT_EQ(codes.size(), 90u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(summary["pooled"][k]["rises"], pooled[k]) << k;
  // Every counted fund has its purchase plan: a best weekday with its
  // effect inside its interval, and q-values no smaller than its p-value
  // (Benjamini-Yekutieli's no smaller than Benjamini-Hochberg's).
  std::int64_t planBest[5] = {};
  for (const json& fund : document["funds"]) {
    // Any fund that is not counted must carry a null plan.
    if (fund["status"] != "counted") {
      EXPECT_TRUE(fund["plan"].is_null()) << fund["code"];
      continue;
    }
    const json& plan = fund["plan"];
    ASSERT_TRUE(plan.is_object()) << fund["code"];
    const int best = plan["best_weekday"];
    ASSERT_GE(best, 1);
    // best_weekday is 1-based (1 is Monday, as in WeekdayName), so it is shifted to the 0-based
    // tally.
    ++planBest[best - 1];
    ASSERT_TRUE(plan["effect_interval"][0].is_number()) << plan;
    // The effect must lie inside its interval: low end at most the effect, high end at least it.
    EXPECT_LE(plan["effect_interval"][0].get<double>(), plan["effect_percent"].get<double>());
    EXPECT_GE(plan["effect_interval"][1].get<double>(), plan["effect_percent"].get<double>());
    EXPECT_GE(plan["q_value"].get<double>(), plan["p_value"].get<double>());
    EXPECT_GE(plan["q_value_by"].get<double>(), plan["q_value"].get<double>());
  }
  for (int k = 0; k < 5; ++k) {
    // The summary's tally of best weekdays is keyed by the weekday's display name, not by its
    // number.
    EXPECT_EQ(summary["plan_best_weekday_of_funds"][WeekdayName(k + 1)], planBest[k]) << k;
    EXPECT_TRUE(summary["pooled"][k]["effect_interval"][0].is_number()) << k;
  }
  // One request for the list, then one script a fund (failing ones are
  // asked once more, then their JSON history page 1, twice).
  EXPECT_EQ(service.ListRequests(), 1u);
  // Every one of the 90 funds needs at least one script request. Retries for failing funds add
  // more, so only a lower bound is checked.
  EXPECT_GE(service.ScriptRequests(), 90u);
}

// A synthetic market where 5% of the funds have a strong planted Monday
// effect: the false discovery rate finds most of them and few others.
TEST(Scan, FindsPlantedEffectsAndFewFalseOnes) {
  // Options are built from scratch instead of through Market, so none of the mixed market's money,
  // failing or short funds are assumed.
  FakeMarketOptions options;
  options.funds = 200;
  options.tradingDays = 1000;
  options.plantedShare = 0.05;
  options.plantedRise = 0.75;
  FakeMarketService service(options);
  const ScanRun run = RunScanOf({"--service", service.BaseUrl(), "--no-store", "--rate", "0",
                                 "--jobs", "8", "--format", "json"});
  ASSERT_EQ(run.exitCode, kExitOk) << run.err;
  const json document = json::parse(run.out);
  int planted = 0, found = 0, falseFound = 0;
  for (const json& fund : document["funds"]) {
    // The JSON carries only the code, so it is mapped back to the market index to ask whether that
    // fund was planted.
    const int index = service.market().IndexOf(fund["code"]);
    const bool isPlanted = service.market().IsPlanted(index);
    planted += isPlanted;
    if (fund["effect"]) {
      (isPlanted ? found : falseFound) += 1;
      if (isPlanted) {
        EXPECT_EQ(fund["best_weekday"], 1) << fund["code"];
      }
    }
  }
  // 5% of 200 funds is 10 planted funds.
  EXPECT_EQ(planted, 10);
  // At least 8 of the 10 planted funds must be flagged, and at most 2 unplanted ones may be.
  EXPECT_GE(found, 8) << "found " << found << " of " << planted;
  EXPECT_LE(falseFound, 2);
  EXPECT_EQ(document["summary"]["with_effect"], found + falseFound);
  // Found planted funds all have Monday as their best weekday. Any false finds may add to the
  // Monday tally, so the check is a lower bound.
  EXPECT_EQ(document["summary"]["best_weekday_of_effects"]["周一"].get<int>() >= found, true);
}

TEST(Scan, AThrottlingServiceSlowsTheScanButLosesNoFund) {
  FakeMarketOptions options = Market(40);
  // Zero turns off money, failing and short funds, so every one of the 40 funds should be counted.
  options.moneyEvery = options.failEvery = options.shortEvery = 0;
  // Eight jobs at --rate 0 ask faster than 15 requests a second. The service must therefore
  // throttle, and the scan has to wait and retry rather than drop a fund.
  options.throttlePerSecond = 15;
  options.retryAfterSeconds = 1;
  FakeMarketService service(options);
  const ScanRun run = RunScanOf({"--service", service.BaseUrl(), "--no-store", "--rate", "0",
                                 "--jobs", "8", "--format", "json"});
  ASSERT_EQ(run.exitCode, kExitOk) << run.err;
  EXPECT_GT(service.ThrottledCount(), 0u);
  EXPECT_EQ(json::parse(run.out)["summary"]["counted"], 40);
}

// A scan of `asked` funds that all count, cut short: its JSON says so and
// holds at least `fewest` funds, all counted, and not all of them.
void ExpectCutShort(const std::string& out, int fewest, int asked) {
  const json document = json::parse(out);
  EXPECT_TRUE(document["summary"]["interrupted"]);
  // "counted" is read once and bounds the check from both sides: at least the number the
  // interruption allowed, and fewer than all asked.
  const int counted = document["summary"]["counted"];
  EXPECT_GE(counted, fewest);
  EXPECT_LT(counted, asked);
  // Only counted funds are listed, so an interrupted run leaves no partial or failed entries
  // behind.
  EXPECT_EQ(document["funds"].size(), static_cast<std::size_t>(counted));
  for (const json& fund : document["funds"]) EXPECT_EQ(fund["status"], "counted");
}

TEST(Scan, InterruptedItReportsWhatItCountedAndEndsWith130) {
  FakeMarketOptions options = Market(400);
  options.moneyEvery = options.failEvery = options.shortEvery = 0;
  FakeMarketService service(options);
  // The interrupt flag is process-wide, so it is cleared before the run and again after it.
  // Otherwise a stale flag would cut short this scan or a later test's scan.
  SetInterrupted(false);
  // The thread stands in for Ctrl-C. It polls the service until 20 scripts have been asked for,
  // then raises the flag while the scan is still running.
  std::thread pressCtrlC([&] {
    while (service.ScriptRequests() < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SetInterrupted(true);
  });
  const ScanRun run = RunScanOf({"--service", service.BaseUrl(), "--no-store", "--rate", "100",
                                 "--jobs", "2", "--format", "json"});
  pressCtrlC.join();
  SetInterrupted(false);
  ASSERT_EQ(run.exitCode, kExitInterrupted) << run.err;
  // 18 leaves room below the 20 script requests seen before the flag was raised.
  ExpectCutShort(run.out, 18, 400);
  // Standard error must carry the interrupted notice as well as the exit code.
  EXPECT_NE(run.err.find("已中断"), std::string::npos);
}

// The temporary folder fills up (the process's file size limit stands in
// for a full disk): the scan stops, writes what it had kept, says why and
// ends with 1.
TEST(Scan, WhenTheTemporaryFolderFillsItStopsAndTellsWhatItCounted) {
  FakeMarketOptions options = Market(200);
  options.moneyEvery = options.failEvery = options.shortEvery = 0;
  FakeMarketService service(options);
  testing_support::ScratchDirectory scratch;
  // The previous TMPDIR is copied into a string because the pointer getenv returns is not
  // guaranteed to survive the setenv that follows.
  const char* const previousTmp = std::getenv("TMPDIR");
  const std::string keptTmp = previousTmp == nullptr ? "" : previousTmp;
  ::setenv("TMPDIR", scratch.path().c_str(), 1);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 40'000;  // some 60 rows
  // With the default action, SIGXFSZ ends the process when a write passes RLIMIT_FSIZE. Ignoring
  // it makes the write fail with an error instead, so the scan itself sees the full disk.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  // The limit is lowered only after SIGXFSZ is ignored, so no write can hit the limit while the
  // signal would still kill the test.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const ScanRun run = RunScanOf({"--service", service.BaseUrl(), "--no-store", "--rate", "0",
                                 "--jobs", "2", "--format", "json"});
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  // An unset TMPDIR is unset again rather than set to an empty string, so later tests see the
  // environment as it was.
  if (previousTmp == nullptr) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", keptTmp.c_str(), 1);
  }

  ASSERT_EQ(run.exitCode, kExitFailure) << run.err;
  EXPECT_NE(run.err.find("no room left for the results"), std::string::npos) << run.err;
  // At least 11 counted funds must have been written before the limit stopped the scan.
  ExpectCutShort(run.out, 11, 200);
}

TEST(Scan, TheTableAndTheCsvCarryTheSameNumbers) {
  FakeMarketService service(Market(30));
  const ScanRun csv = RunScanOf({"--service", service.BaseUrl(), "--no-store", "--rate", "0",
                                 "--format", "csv", "--type", "指数型"});
  const ScanRun table =
      RunScanOf({"--service", service.BaseUrl(), "--no-store", "--rate", "0", "--type", "指数型"});
  // The mixed market has failing funds, so only a usage error is ruled out here, not every nonzero
  // exit code.
  ASSERT_NE(csv.exitCode, kExitUsage) << csv.err;
  // Funds 0, 5, 10, ... are index funds; every one is in both, with its days.
  for (int i = 0; i < 30; i += 5) {
    const std::string code = FakeMarket::CodeOf(i);
    // CSV rows end in "\r\n", so a fund's row starts right after one with its code and a comma. In
    // the table, the code starts a line.
    EXPECT_NE(csv.out.find("\r\n" + code + ","), std::string::npos) << code;
    EXPECT_NE(table.out.find("\n" + code), std::string::npos) << code;
  }
  // Fund 1 is not an index fund, so the type filter must leave it out of the CSV entirely.
  EXPECT_EQ(csv.out.find(FakeMarket::CodeOf(1) + ","), std::string::npos);
  // The pooled row over all counted funds uses "*" in place of a code.
  EXPECT_NE(csv.out.find("\r\n*,全部已统计基金,,pooled"), std::string::npos);
}

TEST(Scan, BadArgumentsAndAnUnreadableListAreToldBeforeAnyFund) {
  FakeMarketService service(Market(5));
  // Every entry here must be refused as a usage error before the fund list is even asked for.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--jobs", "17"},
                                              {"--jobs", "0"},
                                              {"--from", "2020-13-01"},
                                              {"--from", "2021-01-01", "--to", "2020-01-01"},
                                              {"--store", "x", "--no-store"},
                                              {"--codes", "/nonexistent/codes.txt"},
                                              {"--fdr", "2"},
                                              {"--limit", "0"},
                                              {"--limit", "-1"},
                                              {"--limit", "x"},
                                              {"--proxy", "socks5://h:1"}}) {
    std::vector<std::string> arguments = bad;
    // The service URL is appended so that the entry under test is the only thing wrong with the
    // arguments.
    arguments.insert(arguments.end(), {"--service", service.BaseUrl()});
    const ScanRun run = RunScanOf(arguments);
    EXPECT_EQ(run.exitCode, kExitUsage) << bad[0] << " " << run.err;
  }
  // No request at all reached the service, for any of the bad arguments above.
  EXPECT_EQ(service.RequestCount(), 0u);
  // A type no fund has is told with the types the list has; nothing but the
  // list is asked for.
  const ScanRun noType =
      RunScanOf({"--type", "股票", "--service", service.BaseUrl(), "--no-store"});
  EXPECT_EQ(noType.exitCode, kExitUsage);
  EXPECT_NE(noType.err.find("no fund in the list is of type 股票"), std::string::npos)
      << noType.err;
  // The error must name the types that are present. Fund 0's type is one of them.
  EXPECT_NE(noType.err.find(FakeMarket::TypeOf(0, false)), std::string::npos) << noType.err;
  // The unknown type is only found out from the list, so exactly one request is made and no fund
  // is asked for.
  EXPECT_EQ(service.RequestCount(), 1u);
  // A service that answers the list with something else.
  const ScanRun dead = RunScanOf({"--service", "http://127.0.0.1:9", "--no-store"});
  EXPECT_EQ(dead.exitCode, kExitRequestFailed);
  // The failure must name the fund list as what could not be fetched.
  EXPECT_NE(dead.err.find("基金列表"), std::string::npos) << dead.err;
}

}  // namespace
}  // namespace dalvex

namespace dalvex {
namespace {

// Returns the file's bytes unchanged, read in binary so no line ending is translated. Used to
// prove a file was left untouched.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ScanStore, ARerunWithNothingNewAsksOnlyForTheList) {
  testing_support::ScratchDirectory scratch;
  const std::string store = scratch.File("cache/history.sqlite");
  FakeMarketService service(Market(60));
  const ScanRun first = RunScanOf(
      {"--service", service.BaseUrl(), "--store", store, "--rate", "0", "--format", "json"});
  // The mixed market has failing funds, so even a successful first run ends with the
  // request-failed code.
  ASSERT_EQ(first.exitCode, kExitRequestFailed) << first.err;
  const ScanRun second = RunScanOf(
      {"--service", service.BaseUrl(), "--store", store, "--rate", "0", "--format", "json"});
  // Failed funds are asked again (nothing of them was kept); the rest not.
  const FakeMarket& market = service.market();
  std::size_t failing = 0;
  for (int i = 0; i < 60; ++i) failing += market.Fails(i) && !market.IsMoney(i);
  // Each run asks for the list once, and no more.
  EXPECT_EQ(service.ListRequests(), 2u);
  const json a = json::parse(first.out);
  const json b = json::parse(second.out);
  // Money and short funds are kept in the store too; only failing funds are not. For 60 funds, the
  // store serves 60 minus the failing count.
  EXPECT_EQ(b["summary"]["from_store"], 60 - static_cast<int>(failing));
  // The same figures either way, fund by fund.
  ASSERT_EQ(a["funds"].size(), b["funds"].size());
  // Reports from the store must match freshly fetched ones fund by fund, in the same order.
  for (std::size_t i = 0; i < a["funds"].size(); ++i) {
    EXPECT_EQ(a["funds"][i]["code"], b["funds"][i]["code"]);
    EXPECT_EQ(a["funds"][i]["q_value"], b["funds"][i]["q_value"]);
    EXPECT_EQ(a["funds"][i]["weekdays"], b["funds"][i]["weekdays"]);
    EXPECT_EQ(a["funds"][i]["status"], b["funds"][i]["status"]);
  }
  // The second time only the failing funds' scripts were asked again (their
  // "500" stands at once, so once a run).
  EXPECT_EQ(service.ScriptRequests(), 60 + failing);
}

// A fund whose script fails and whose history pages bring no day is a
// failure with its cause, counted under 失败 and never stored: the next run
// asks for it again.
TEST(ScanStore, AFundWithoutAnyHistoryIsToldFailedAndAskedAgain) {
  testing_support::ScratchDirectory scratch;
  const std::string store = scratch.File("history.sqlite");
  FakeMarketOptions options = Market(50);
  options.moneyEvery = options.shortEvery = 0;
  options.failEvery = 10;  // funds 5, 15, 25, 35, 45
  FakeMarketService service(options);
  const std::vector<std::string> arguments = {"--service", service.BaseUrl(), "--store",
                                              store,       "--rate",          "0"};
  const ScanRun first = RunScanOf(arguments);
  EXPECT_EQ(first.exitCode, kExitRequestFailed) << first.err;
  // The first run's summary: 50 funds asked, 45 counted, 5 failed.
  EXPECT_NE(first.out.find("扫描：50 只基金，已统计 45，失败 5，"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find(
                "100005  失败：基金数据脚本不可用：500 Internal Server Error；历史净值没有数据"),
            std::string::npos)
      << first.out;
  // The fetch failures are also summed up on standard error.
  EXPECT_NE(first.err.find("5 只基金的历史无法取得"), std::string::npos) << first.err;
  // One script a fund (a 500 stands at once), then each failing fund's
  // history page, which has no row.
  EXPECT_EQ(service.ScriptRequests(), 50u);
  // The page count from the first run is the yardstick for the second.
  const std::size_t pagesFirst = service.HistoryPageRequests();
  EXPECT_GE(pagesFirst, 5u);

  const ScanRun second = RunScanOf(arguments);
  EXPECT_EQ(second.exitCode, kExitRequestFailed) << second.err;
  EXPECT_NE(second.out.find("失败 5，"), std::string::npos) << second.out;
  // The 45 counted funds come from the store on the second run.
  EXPECT_NE(second.out.find("45 只取自本地存储"), std::string::npos) << second.out;
  // 50 scripts from the first run plus 5 for the failing funds asked again.
  EXPECT_EQ(service.ScriptRequests(), 55u);
  // The second run repeats exactly the first run's history pages for the failing funds, doubling
  // the count.
  EXPECT_EQ(service.HistoryPageRequests(), 2 * pagesFirst);
}

// Codes of a --codes file that the list does not hold are told as such and
// never asked for; with nothing worse the call ends with 4.
TEST(ScanStore, CodesNotInTheListAreToldAndEndTheCallWithFour) {
  testing_support::ScratchDirectory scratch;
  const std::string codes = scratch.File("codes.txt");
  {
    std::ofstream file(codes);
    // The market holds 5 funds, so 999999 is not in its list.
    file << "100001\n999999\n100002\n";
  }
  FakeMarketOptions options = Market(5);
  options.moneyEvery = options.failEvery = options.shortEvery = 0;
  FakeMarketService service(options);
  const ScanRun table = RunScanOf({"--codes", codes, "--service", service.BaseUrl(), "--no-store",
                                   "--rate", "0", "--min-days", "10"});
  EXPECT_EQ(table.exitCode, kExitNoData) << table.err;
  EXPECT_NE(table.out.find("扫描：3 只基金，已统计 2，失败 0，货币基金 0，天数不足 0（少于 10 "
                           "天），不在基金列表中 1"),
            std::string::npos)
      << table.out;
  // The unlisted code gets its own line with its status.
  EXPECT_NE(table.out.find("999999  不在基金列表中\n"), std::string::npos) << table.out;
  // Only the two listed codes are asked for. The unlisted one costs no request.
  EXPECT_EQ(service.ScriptRequests(), 2u);
  const ScanRun document = RunScanOf({"--codes", codes, "--service", service.BaseUrl(),
                                      "--no-store", "--rate", "0", "--format", "json"});
  const json parsed = json::parse(document.out);
  EXPECT_EQ(parsed["summary"]["not_listed"], 1);
  EXPECT_EQ(parsed["summary"]["exit_code"], kExitNoData);
  // The unlisted fund comes after the listed ones in the JSON.
  const json& last = parsed["funds"].back();
  EXPECT_EQ(last["code"], "999999");
  EXPECT_EQ(last["status"], "not_listed");
}

TEST(ScanStore, RefreshAsksForEveryFundAgain) {
  testing_support::ScratchDirectory scratch;
  const std::string store = scratch.File("history.sqlite");
  FakeMarketOptions options = Market(20);
  options.moneyEvery = options.failEvery = options.shortEvery = 0;
  FakeMarketService service(options);
  ASSERT_EQ(RunScanOf({"--service", service.BaseUrl(), "--store", store, "--rate", "0"}).exitCode,
            kExitOk);
  // The first run fetches every one of the 20 funds.
  EXPECT_EQ(service.ScriptRequests(), 20u);
  ASSERT_EQ(RunScanOf({"--service", service.BaseUrl(), "--store", store, "--rate", "0"}).exitCode,
            kExitOk);
  // A rerun with nothing new is served wholly from the store, so the script count does not move.
  EXPECT_EQ(service.ScriptRequests(), 20u);
  ASSERT_EQ(
      RunScanOf({"--service", service.BaseUrl(), "--store", store, "--rate", "0", "--refresh"})
          .exitCode,
      kExitOk);
  // --refresh fetches all 20 again despite the store.
  EXPECT_EQ(service.ScriptRequests(), 40u);
  ASSERT_EQ(
      RunScanOf({"--service", service.BaseUrl(), "--store", store, "--rate", "0", "--max-age", "0"})
          .exitCode,
      kExitOk);
  // --max-age 0 treats every stored fund as out of date, which costs another 20 scripts.
  EXPECT_EQ(service.ScriptRequests(), 60u);
}

TEST(ScanStore, AFileThatIsNotOursIsRefusedUntouchedBeforeAnyRequest) {
  testing_support::ScratchDirectory scratch;
  const std::string path = scratch.File("notes.sqlite");
  {
    std::ofstream file(path, std::ios::binary);
    file << "my own notes, not a database\n";
  }
  // A snapshot of the bytes, to show later that the scan never wrote to the file.
  const std::string before = ReadAll(path);
  FakeMarketService service(Market(5));
  const ScanRun run = RunScanOf({"--service", service.BaseUrl(), "--store", path});
  EXPECT_EQ(run.exitCode, kExitUsage);
  EXPECT_NE(run.err.find("cannot be used"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(service.RequestCount(), 0u);
  // The folder still holds only that file: no side file was created next to it.
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"notes.sqlite"});
}

}  // namespace
}  // namespace dalvex
