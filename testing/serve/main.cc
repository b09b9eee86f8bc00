// A fake fund-data service to try the program against by hand: starts the
// service on loopback with a few funds of known shape, prints its base URL
// and answers until it is killed.
//
//   serve_fake_service [table|json] [throttle N]
//   serve_fake_service market FUNDS [throttle PER_SECOND] [days D] [rise P]
//
//   dalvex-cli 110020 --service "$(head -1 out)"   # or DALVEX_SERVICE for the window
//
// Funds: 110020 (230 trading days), 161725 (45), 000001 (61), 000009 (a
// money-market fund, 40 days), 000004 (listed, no published day). The
// market instead serves a generated list of FUNDS funds (see
// fake_market.h: 2% money funds, 1% failing, 1% short, 5% with a planted
// Monday effect, rising with P instead of one half) for `dalvex-cli scan`.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "testing/fake_fund_service.h"
#include "testing/fake_market.h"

namespace ts = dalvex::testing_support;

namespace {

[[noreturn]] void ServeForever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

int ServeMarket(int argc, char** argv) {
  ts::FakeMarketOptions options;
  options.funds = argc > 2 ? std::atoi(argv[2]) : 1000;
  options.moneyEvery = 50;
  options.failEvery = 100;
  options.shortEvery = 100;
  options.plantedShare = 0.05;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "throttle") options.throttlePerSecond = std::atoi(argv[i + 1]);
    if (name == "days") options.tradingDays = std::atoi(argv[i + 1]);
    if (name == "rise") options.plantedRise = std::atof(argv[i + 1]);
  }
  ts::FakeMarketService service(options);
  std::printf("%s\n", service.BaseUrl().c_str());
  std::fflush(stdout);
  ServeForever();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "market") return ServeMarket(argc, argv);
  ts::FakeFundServiceOptions options;
  options.scriptBytes = 200'000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "json") {
      options.shape = ts::ServiceShape::kJsonHistory;
    } else if (arg == "table") {
      options.shape = ts::ServiceShape::kTablePages;
    } else if (arg == "throttle" && i + 1 < argc) {
      options.throttleEvery = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [table|json] [throttle N]\n", argv[0]);
      return 2;
    }
  }
  ts::FakeFundData data;
  data.AddFund(ts::MakeFund("110020", "易方达沪深300ETF联接A", "指数型-股票",
                            ts::MakeTradingDays(230, 2020, 9, 24, 7)));
  data.AddFund(ts::MakeFund("161725", "招商中证白酒指数（LOF）A", "指数型-股票",
                            ts::MakeTradingDays(45, 2020, 12, 31, 8)));
  data.AddFund(ts::MakeFund("000001", "华夏成长混合", "混合型-偏股",
                            ts::MakeTradingDays(61, 2021, 3, 5, 9)));
  ts::FakeFund money = ts::MakeFund("000009", "易方达天天理财货币A", "货币型-普通货币",
                                    ts::MakeTradingDays(40, 2021, 3, 5, 10));
  money.moneyMarket = true;
  data.AddFund(std::move(money));
  data.AddFund(ts::MakeFund("000004", "新基金", "债券型", {}));

  ts::FakeFundService service(std::move(data), options);
  std::printf("%s\n", service.BaseUrl().c_str());
  std::fflush(stdout);
  ServeForever();
}
