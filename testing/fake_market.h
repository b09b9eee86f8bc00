#pragma once
// A generated market for the scan's tests and benchmarks: a fund list of any
// size and, for each fund, a data script made on demand from the fund's
// code (the same code always gives the same days), served on loopback.
//
// Fund i (0-based) has the code 100000 + i. Some funds are made to differ:
// every moneyEvery-th is a money-market fund (no net-value series), every
// failEvery-th answers its data script with "500 Internal Server Error"
// and its JSON history pages with no row (so no source gives its history),
// every shortEvery-th has only 10 trading days. A share of the others has a
// planted weekday effect: their Mondays rise with plantedRise instead of
// one half. The service can throttle: past throttlePerSecond data-script
// requests in one second, the rest of that second get 200 with an empty
// body (and Retry-After when retryAfterSeconds is set). The JSON history
// service ("/f10/lsjz") answers every other fund with its days, 20 a page.
// Each data script can be held back scriptDelayMilliseconds before it is
// sent, so a scan takes a known least time however fast the machine is.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "testing/fake_fund_data.h"
#include "testing/loopback_server.h"

namespace dalvex::testing_support {

struct FakeMarketOptions {
  int funds = 100;
  int tradingDays = 250;  // per fund, ending on Friday 2026-12-11
  int moneyEvery = 0;     // 0: none
  int failEvery = 0;
  int shortEvery = 0;
  double plantedShare = 0.0;  // of the funds that are none of the above
  double plantedRise = 0.7;   // a planted fund's Monday rise probability
  int throttlePerSecond = 0;  // 0: never throttles
  int retryAfterSeconds = 0;
  int scriptDelayMilliseconds = 0;
};

class FakeMarket {
 public:
  explicit FakeMarket(FakeMarketOptions options) : options_(options) {}

  const FakeMarketOptions& options() const { return options_; }
  static std::string CodeOf(int index);
  // The fund's index, or -1 for a code not in the market.
  int IndexOf(const std::string& code) const;
  bool IsMoney(int index) const;
  bool Fails(int index) const;
  bool IsShort(int index) const;
  bool IsPlanted(int index) const;
  // The list's type field of the fund, e.g. "指数型-股票".
  static std::string TypeOf(int index, bool money);

  // "var r = [[...],...];" with every fund (UTF-8).
  std::string FundListScript() const;
  // The fund with its days (newest first).
  FakeFund Fund(int index) const;

 private:
  FakeMarketOptions options_;
};

class FakeMarketService {
 public:
  explicit FakeMarketService(FakeMarketOptions options);

  std::string BaseUrl() const { return server_.BaseUrl(); }
  const FakeMarket& market() const { return market_; }
  // Requests answered so far: all, data scripts, throttled data scripts.
  std::size_t RequestCount() const { return requests_.load(); }
  std::size_t ScriptRequests() const { return scripts_.load(); }
  std::size_t ThrottledCount() const { return throttled_.load(); }
  std::size_t ListRequests() const { return lists_.load(); }
  std::size_t HistoryPageRequests() const { return historyPages_.load(); }

 private:
  ResponseScript Answer(const HttpRequest& request);
  bool TakeThrottleSlot();

  FakeMarket market_;
  std::string listScript_;
  std::atomic<std::size_t> requests_{0}, scripts_{0}, throttled_{0}, lists_{0}, historyPages_{0};
  std::mutex throttleMutex_;
  std::int64_t throttleSecond_ = -1;
  int throttleUsed_ = 0;
  LoopbackServer server_;  // last: it answers through the members above
};

}  // namespace dalvex::testing_support
