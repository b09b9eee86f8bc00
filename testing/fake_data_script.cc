/*
 * Builds the text of a fake fund-data script for one FakeFund. FundDataScript first gathers every
 * day's x value so Head can write a short pair series from the newest three days. It then clears
 * that list and lets the net-value or money-market builder refill it with the x values of the
 * points that builder actually wrote, and Tail uses those for its trailing series. The net-value
 * builder walks the days oldest first, inserts a point for each weekend half-year end between
 * neighbouring days, and writes the points in three rotating layouts. All numbers go in as text
 * made by ShortNumber or EquityReturnText, so the script keeps the service's short number forms.
 */
#include "testing/fake_data_script.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace dalvex::testing_support {
namespace {

using std::chrono::sys_days;
using std::chrono::weekday;
using std::chrono::year_month_day;

// One point of a series, as written.
struct Point {
  // x is milliseconds at Beijing midnight; y and equityReturn are number text that is already
  // formatted and goes into the script unquoted.
  std::int64_t x = 0;
  std::string y;
  std::string equityReturn;
};

// FundDay keeps its date as three ints; here they become a calendar day, so dates can be compared
// and weekdays checked.
sys_days DateOf(const FundDay& d) {
  return sys_days(year_month_day(std::chrono::year(d.year),
                                 std::chrono::month(static_cast<unsigned>(d.month)),
                                 std::chrono::day(static_cast<unsigned>(d.day))));
}

// Goes back through year_month_day so that every x comes from BeijingMidnightMilliseconds, the
// function the header names for these values.
std::int64_t XOf(sys_days date) {
  const year_month_day ymd(date);
  return BeijingMidnightMilliseconds(static_cast<int>(ymd.year()),
                                     static_cast<int>(static_cast<unsigned>(ymd.month())),
                                     static_cast<int>(static_cast<unsigned>(ymd.day())));
}

// `decimals` places, then trailing zeros dropped but one decimal kept, as
// the service writes its numbers: 1.0, 0.998, 1.0234.
std::string ShortNumber(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

// The day's change in percent from hundredths: 123 -> "1.23", -50 -> "-0.5",
// 100 -> "1.0", 0 -> "0.0"; a day without a change (the fund's first)
// writes "0".
std::string EquityReturnText(const FundDay& d) {
  if (!d.changeHundredths) return "0";
  const int value = *d.changeHundredths;
  const int magnitude = value < 0 ? -value : value;
  std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / 100) + ".";
  const int fraction = magnitude % 100;
  // A fraction whose second digit is zero writes one decimal, and any other writes two: -50 gives
  // "-0.5", 105 gives "1.05" (fraction 5 writes "0" then "5"), and 0 gives "0.0".
  if (fraction % 10 == 0) {
    text += std::to_string(fraction / 10);
  } else {
    text += std::to_string(fraction / 10) + std::to_string(fraction % 10);
  }
  return text;
}

bool IsWeekend(sys_days date) {
  const weekday w(date);
  return w == std::chrono::Saturday || w == std::chrono::Sunday;
}

// The half-year ends strictly between `after` and `before` that fall on a
// weekend, in date order.
std::vector<sys_days> WeekendHalfYearEnds(sys_days after, sys_days before) {
  std::vector<sys_days> out;
  // Checks both half-year ends of every year from after's year through before's, so a gap spanning
  // several years gets each of its weekend ends; the strict comparisons keep out an end that is
  // itself one of the two days.
  const int first = static_cast<int>(year_month_day(after).year());
  const int last = static_cast<int>(year_month_day(before).year());
  for (int y = first; y <= last; ++y) {
    for (const unsigned month : {6u, 12u}) {
      // June ends on the 30th and December on the 31st.
      const unsigned lastDay = month == 6 ? 30u : 31u;
      const sys_days end{year_month_day{std::chrono::year{y}, std::chrono::month{month},
                                        std::chrono::day{lastDay}}};
      if (end > after && end < before && IsWeekend(end)) out.push_back(end);
    }
  }
  return out;
}

// fund.days is walked backwards, which yields oldest first for days stored newest first, as
// MakeTradingDays stores them; the pointers stay valid only while fund.days is left unchanged.
std::vector<const FundDay*> OldestFirst(const FakeFund& fund) {
  std::vector<const FundDay*> days;
  for (auto it = fund.days.rbegin(); it != fund.days.rend(); ++it) days.push_back(&*it);
  return days;
}

// The net-value series: every day, oldest first, with the weekend half-year
// points the service adds between them.
std::vector<Point> NetWorthPoints(const FakeFund& fund) {
  std::vector<Point> points;
  const FundDay* previous = nullptr;
  for (const FundDay* d : OldestFirst(fund)) {
    if (previous != nullptr) {
      // A half-year end that falls on a Saturday between a Friday and the following Monday gets
      // one extra point, and that point carries the Friday's net value.
      for (const sys_days end : WeekendHalfYearEnds(DateOf(*previous), DateOf(*d))) {
        points.push_back({XOf(end), ShortNumber(previous->netValue, 4), "0.0"});
      }
    }
    // The fund's first day has no changeHundredths, so its equityReturn is written as "0".
    points.push_back({XOf(DateOf(*d)), ShortNumber(d->netValue, 4), EquityReturnText(*d)});
    previous = d;
  }
  return points;
}

// One point object in the i-th of three layouts.
std::string PointObject(const Point& p, std::size_t i) {
  const std::string x = std::to_string(p.x);
  // The layout follows the point's index modulo 3, so the three forms repeat in turn along the
  // array.
  switch (i % 3) {
    case 0:
      return "{\"x\": " + x + ", \"y\": " + p.y + ", \"equityReturn\": " + p.equityReturn +
             ", \"unitMoney\": \"\"}";
    case 1:
      return "{\n    \"x\": " + x + ",\n    \"y\": " + p.y +
             ",\n    \"equityReturn\": " + p.equityReturn + ",\n    \"unitMoney\": \"\"\n}";
    default:
      return "{\"x\":" + x + ",\"y\":" + p.y + ",\"equityReturn\":" + p.equityReturn +
             ",\"unitMoney\":\"\"}";
  }
}

std::string NetWorthArray(const std::vector<Point>& points) {
  std::string out = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Points 2, 5, 8 and so on, which use the compact layout, are preceded by a bare comma; all
    // the others by a comma and a space.
    if (i > 0) out += i % 3 == 2 ? "," : ", ";
    out += PointObject(points[i], i);
  }
  return out + "]";
}

// [[x, y], [x, y], ...]
std::string PairArray(const std::vector<std::pair<std::int64_t, std::string>>& pairs) {
  std::string out = "[";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += ", ";
    out += "[" + std::to_string(pairs[i].first) + ", " + pairs[i].second + "]";
  }
  return out + "]";
}

// A JavaScript string literal.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Only quotes and backslashes are escaped; every other byte, UTF-8 names included, is copied
    // as it is.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Head(const FakeFund& fund, const std::vector<std::int64_t>& xs) {
  // The last few days' x values, so that later series hold points too.
  std::vector<std::pair<std::int64_t, std::string>> positions;
  // Starts three from the end, or at 0 when there are three days or fewer, so short histories give
  // fewer pairs; every pair gets the same y.
  for (std::size_t i = xs.size() > 3 ? xs.size() - 3 : 0; i < xs.size(); ++i) {
    positions.emplace_back(xs[i], "19.800");
  }
  // fund_note's string value holds text shaped like a Data_netWorthTrend assignment, and it comes
  // before the real series.
  return "/*2026-12-12 10:00:00*/\n"
         "var ishb = false;\n"
         "/*基金或股票信息*/\n"
         "var fS_name = " +
         Quoted(fund.nameUtf8) +
         ";\n"
         "var fS_code = " +
         Quoted(fund.code) +
         ";\n"
         "/*原费率*/\n"
         "var fund_sourceRate = \"1.50\";\n"
         "/*现费率*/\n"
         "var fund_Rate = \"0.15\";\n"
         "/*最小申购金额*/\n"
         "var fund_minsg = \"10\";\n"
         "/*基金持仓股票代码*/\n"
         "var stockCodes = [\"6000301\", \"3000592\"];\n"
         "/*基金持仓债券代码*/\n"
         "var zqCodes = \"1130131,1270052\";\n"
         "/*基金备注*/\n"
         "var fund_note = \"净值]; var Data_netWorthTrend = [1]\";\n"
         "/*股票仓位测算图*/\n"
         "    var Data_fundSharesPositions = " +
         PairArray(positions) + ";\n";
}

// The series after the history: more x/y points (objects and pairs) that a
// reader running past the history's end would pick up.
std::string Tail(const FakeFund& fund, const std::vector<std::int64_t>& xs) {
  // Uses the last five x values, or all of them when there are fewer; the cumulative pairs get y =
  // 0.0, 0.25, 0.5, 0.75, 1.0 from ShortNumber, and the rank objects get 341, 342 and so on.
  const std::size_t from = xs.size() > 5 ? xs.size() - 5 : 0;
  std::string total = "[";
  std::string ranks = "[";
  for (std::size_t i = from; i < xs.size(); ++i) {
    const std::string x = std::to_string(xs[i]);
    const std::string rank = std::to_string(341 + static_cast<int>(i - from));
    if (i > from) {
      total += ", ";
      ranks += ", ";
    }
    total += "[" + x + ", " + ShortNumber(0.25 * static_cast<double>(i - from), 2) + "]";
    ranks += "{\"x\": " + x + ", \"y\": " + rank + ", \"sc\": \"365\"}";
  }
  total += "]";
  ranks += "]";
  return "/*累计收益率走势*/\n"
         "var Data_grandTotal = [{\n    \"name\": " +
         Quoted(fund.nameUtf8) + ",\n    \"data\": " + total +
         "\n}];\n"
         "/*同类排名走势*/\n"
         "var Data_rateInSimilarType = " +
         ranks +
         ";\n"
         "/*规模变动 mom-较上期环比*/\n"
         "var Data_fluctuationScale = {\"categories\":[\"2020-03-31\"],\"series\":[{\"y\":0.5,"
         "\"mom\":\"-1%\"}]};\n"
         "/*同类型基金涨幅榜（页面底部通栏）*/\n"
         "var swithSameType = [['006030_南方昌元转债A_9.70','006031']];\n"
         "/*2026-12-12*/";
}

std::string NetWorthSeries(const FakeFund& fund, std::vector<std::int64_t>& xs) {
  // xs gets the x of every written point, weekend half-year points included, so Tail's last five
  // follow this series' own end.
  const std::vector<Point> points = NetWorthPoints(fund);
  std::vector<std::pair<std::int64_t, std::string>> accumulated;
  for (const Point& p : points) {
    xs.push_back(p.x);
    accumulated.emplace_back(p.x, p.y);
  }
  return "/*单位净值走势 equityReturn-净值回报 unitMoney-每份派送金 [ ] { } */\n"
         "var Data_netWorthTrend = " +
         NetWorthArray(points) +
         ";\n"
         "/*累计净值走势*/\n"
         "var Data_ACWorthTrend = " +
         PairArray(accumulated) + ";\n";
}

// No weekend points are added here; a netValue of 1.2 gives a yield of 1.2 * 365 / 100 = 4.38,
// written "4.38" after "4.380" loses its trailing zero.
std::string MoneyMarketSeries(const FakeFund& fund, std::vector<std::int64_t>& xs) {
  std::vector<std::pair<std::int64_t, std::string>> income, yield;
  for (const FundDay* d : OldestFirst(fund)) {
    const std::int64_t x = XOf(DateOf(*d));
    xs.push_back(x);
    income.emplace_back(x, ShortNumber(d->netValue, 4));
    // A day's income per 10,000 shares over a year, in percent.
    yield.emplace_back(x, ShortNumber(d->netValue * 365.0 / 100.0, 3));
  }
  return "/*每万份收益*/\n"
         "var Data_millionCopiesIncome = " +
         PairArray(income) +
         ";\n"
         "/*7日年化收益率*/\n"
         "var Data_sevenDaysYearIncome = " +
         PairArray(yield) + ";\n";
}

}  // namespace

std::string FundDataScript(const FakeFund& fund) {
  std::vector<std::int64_t> xs;
  // Head needs the x values before any series is built, so they are computed from the days alone.
  for (const FundDay* d : OldestFirst(fund)) xs.push_back(XOf(DateOf(*d)));
  const std::string head = Head(fund, xs);
  // Cleared so the chosen series builder refills it with the x values of its own points, which
  // Tail then reads.
  xs.clear();
  const std::string series =
      fund.moneyMarket ? MoneyMarketSeries(fund, xs) : NetWorthSeries(fund, xs);
  return head + series + Tail(fund, xs);
}

}  // namespace dalvex::testing_support
