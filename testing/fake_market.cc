/*
 * Generates a deterministic fake market and serves it over a loopback HTTP server. FakeMarket maps
 * indices to six-digit codes, decides each fund's kind from the option periods, and rebuilds a
 * fund's days from a seed derived from its code on every call. FakeMarketService builds the fund
 * list once, then routes each request by path: the list script, per-fund data scripts (subject to
 * throttling, failure and delay), or JSON history pages sliced 20 rows at a time. Atomic counters
 * record each kind of request, and a mutex guards the per-second throttle window.
 */
#include "testing/fake_market.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "testing/fake_data_script.h"
#include "testing/fake_fund_service.h"
#include "testing/fake_history_json.h"

namespace dalvex::testing_support {

namespace {

using namespace std::chrono;

constexpr int kFirstCode = 100000;

// A fixed end day, so every run of a test sees the same market.
const sys_days kLastDay = sys_days(year(2026) / December / 11);

std::string Abbreviation(int index) { return "SC" + std::to_string(index); }

}  // namespace

std::string FakeMarket::CodeOf(int index) { return std::to_string(kFirstCode + index); }

// Accepts only six ASCII digits, e.g. "100042" gives 42 when there are more than 42 funds. Codes
// below 100000 or past the last fund give -1.
int FakeMarket::IndexOf(const std::string& code) const {
  if (code.size() != 6) return -1;
  int value = 0;
  for (const char c : code) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  const int index = value - kFirstCode;
  return index >= 0 && index < options_.funds ? index : -1;
}

// With moneyEvery 4 the money funds are indices 3, 7, 11 and so on.
bool FakeMarket::IsMoney(int index) const {
  return options_.moneyEvery > 0 && index % options_.moneyEvery == options_.moneyEvery - 1;
}
// With failEvery 4 the failing funds are indices 2, 6, 10 and so on.
bool FakeMarket::Fails(int index) const {
  return options_.failEvery > 0 && index % options_.failEvery == options_.failEvery / 2;
}
// With shortEvery 4 the short funds are indices 1, 5, 9 and so on. With shortEvery 1, 1 % 1 is 0,
// so every fund is short.
bool FakeMarket::IsShort(int index) const {
  return options_.shortEvery > 0 && index % options_.shortEvery == 1 % options_.shortEvery;
}
bool FakeMarket::IsPlanted(int index) const {
  if (IsMoney(index) || Fails(index) || IsShort(index) || options_.plantedShare <= 0) return false;
  // Spread evenly: fund i is planted when the running share crosses a whole
  // number at i.
  const auto before = static_cast<long long>(index * options_.plantedShare);
  // With plantedShare 0.25, index 3 gives 0 before and 1 after, so indices 3, 7, 11 are planted.
  // Excluded funds still take their turn, so they lower the actual count.
  const auto after = static_cast<long long>((index + 1) * options_.plantedShare);
  return after > before;
}

// Non-money funds cycle through five types by index; a money fund's type ignores the index.
std::string FakeMarket::TypeOf(int index, bool money) {
  if (money) return "货币型-普通货币";
  static const char* const kTypes[] = {"指数型-股票", "混合型-偏股", "债券型-长债", "股票型",
                                       "混合型-灵活"};
  return kTypes[index % 5];
}

// Each entry holds the code, abbreviation, name, type and a fixed last field. Entries are joined
// with commas, with no trailing comma.
std::string FakeMarket::FundListScript() const {
  std::string script = "var r = [";
  for (int i = 0; i < options_.funds; ++i) {
    if (i > 0) script += ",";
    script += "[\"" + CodeOf(i) + "\",\"" + Abbreviation(i) + "\",\"生成基金" + std::to_string(i) +
              "\",\"" + TypeOf(i, IsMoney(i)) + "\",\"SHENGCHENGJIJIN\"]";
  }
  return script + "];";
}

FakeFund FakeMarket::Fund(int index) const {
  // Seeded only from the code, so the same index always yields the same days within one build.
  std::mt19937 random(static_cast<std::uint32_t>(kFirstCode + index) * 2654435761u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> size(1, 300);
  const bool planted = IsPlanted(index);
  const int count = IsShort(index) ? 10 : options_.tradingDays;
  std::vector<FundDay> out;
  out.reserve(static_cast<std::size_t>(count));
  sys_days date = kLastDay;
  double value = 2.0;
  // Walks backwards from kLastDay, skipping Saturdays and Sundays, until count trading days are
  // collected.
  while (static_cast<int>(out.size()) < count) {
    const weekday w(date);
    if (w != Saturday && w != Sunday) {
      const year_month_day ymd(date);
      FundDay d;
      d.year = static_cast<int>(ymd.year());
      d.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
      d.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
      const double riseChance = planted && w == Monday ? options_.plantedRise : 0.5;
      const double roll = unit(random);
      // About 5% of days are flat. The second draw happens only on non-flat days, so the random
      // stream stays tied to the seed.
      const bool flat = roll > 0.95;
      const bool rise = !flat && unit(random) < riseChance;
      const int hundredths = size(random);
      d.change = flat ? DayChange::kFlat : rise ? DayChange::kRise : DayChange::kFall;
      d.changeHundredths = flat ? 0 : rise ? hundredths : -hundredths;
      d.netValue = value;
      // Values are derived backwards from 2.0 on the newest day. For example, a +150 change makes
      // the older day 2.0 / 1.015 ≈ 1.9704.
      value /= 1.0 + *d.changeHundredths / 10000.0;
      out.push_back(d);
    }
    date -= days(1);
  }
  if (!out.empty()) {
    // The oldest day has no earlier day in the series, so its change is cleared.
    out.back().change = DayChange::kFlat;
    out.back().changeHundredths.reset();
  }
  FakeFund fund = MakeFund(CodeOf(index), "生成基金" + std::to_string(index),
                           TypeOf(index, IsMoney(index)), std::move(out));
  fund.moneyMarket = IsMoney(index);
  return fund;
}

// The list script is built once here and reused for every list request.
FakeMarketService::FakeMarketService(FakeMarketOptions options)
    : market_(options),
      listScript_(market_.FundListScript()),
      server_([this](const HttpRequest& request) { return Answer(request); }) {}

// Counts slots within the current steady-clock second and resets the count when the second
// changes. With throttlePerSecond 3, the fourth call in one second returns false.
bool FakeMarketService::TakeThrottleSlot() {
  if (market_.options().throttlePerSecond <= 0) return true;
  const std::int64_t second =
      duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
  std::lock_guard<std::mutex> lock(throttleMutex_);
  if (second != throttleSecond_) {
    throttleSecond_ = second;
    throttleUsed_ = 0;
  }
  return ++throttleUsed_ <= market_.options().throttlePerSecond;
}

ResponseScript FakeMarketService::Answer(const HttpRequest& request) {
  ++requests_;
  const std::string& target = request.target;
  if (target.rfind("/js/fundcode_search.js", 0) == 0) {
    ++lists_;
    return SimpleResponse(200, "OK", {{"Content-Type", "application/javascript"}}, listScript_);
  }
  static const std::string kScriptPrefix = "/pingzhongdata/";
  // 9 is the six-character code plus ".js". Whether the code is digits is left to IndexOf.
  if (target.rfind(kScriptPrefix, 0) == 0 && target.size() == kScriptPrefix.size() + 9 &&
      target.compare(target.size() - 3, 3, ".js") == 0) {
    ++scripts_;
    const int index = market_.IndexOf(target.substr(kScriptPrefix.size(), 6));
    if (index < 0) return SimpleResponse(404, "Not Found", {}, "");
    // Throttling comes after the unknown-code check and before the failure check, so failing funds
    // use slots but unknown codes do not.
    if (!TakeThrottleSlot()) {
      ++throttled_;
      HeaderList headers;
      if (market_.options().retryAfterSeconds > 0) {
        headers.emplace_back("Retry-After", std::to_string(market_.options().retryAfterSeconds));
      }
      return SimpleResponse(200, "OK", headers, "");
    }
    if (market_.Fails(index)) return SimpleResponse(500, "Internal Server Error", {}, "");
    ResponseScript answer = SimpleResponse(200, "OK", {{"Content-Type", "application/javascript"}},
                                           FundDataScript(market_.Fund(index)));
    // Held back on the connection's own thread, so funds asked side by side
    // are delayed side by side.
    const int delay = market_.options().scriptDelayMilliseconds;
    // The pause is placed before the send in the response script.
    if (delay > 0) answer.insert(answer.begin(), Pause(delay));
    return answer;
  }
  if (PathOf(target) == "/f10/lsjz") {
    ++historyPages_;
    constexpr int kPageSize = 20;
    const int index = market_.IndexOf(QueryValue(target, "fundCode"));
    const int page = HistoryPageIndex(target);
    const HeaderList json = {{"Content-Type", "application/json; charset=utf-8"}};
    // Unknown and failing funds get the same empty answer, so no history page reveals their days.
    if (index < 0 || market_.Fails(index)) {
      return SimpleResponse(200, "OK", json, HistoryJsonUnknownCode(kPageSize, page));
    }
    const FakeFund fund = market_.Fund(index);
    std::vector<FundDay> rows;
    // Page 2 covers days 20 through 39. A page past the end gives no rows but still reports the
    // full day count.
    const std::size_t first = static_cast<std::size_t>(page - 1) * kPageSize;
    for (std::size_t i = first; i < fund.days.size() && i < first + kPageSize; ++i) {
      rows.push_back(fund.days[i]);
    }
    return SimpleResponse(200, "OK", json,
                          HistoryJsonBody(rows, static_cast<long long>(fund.days.size()), kPageSize,
                                          page, fund.moneyMarket));
  }
  return SimpleResponse(404, "Not Found", {}, "");
}

}  // namespace dalvex::testing_support
