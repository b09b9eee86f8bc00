/*
 * Implements the fake fund data: generated trading-day histories, a store of funds keyed by code,
 * and the bodies the fake service answers with. MakeTradingDays produces days newest first, and
 * the page builders keep the stored order. DaysInRange filters a fund's days by optional ISO
 * dates, TablePage turns one page of them into an HTML table inside a script, HistoryPage hands
 * one page to the JSON writers, and DataScript passes the fund to FundDataScript. The Expected
 * functions recount the same days by weekday, so tests can compare computed statistics with what
 * the data implies.
 */
#include "testing/fake_fund_data.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "testing/fake_data_script.h"
#include "testing/fake_history_json.h"

namespace dalvex::testing_support {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::weekday;
using std::chrono::year;
using std::chrono::year_month_day;

sys_days ToSysDays(const FundDay& d) {
  return sys_days(year_month_day(year(d.year), month(static_cast<unsigned>(d.month)),
                                 day(static_cast<unsigned>(d.day))));
}

// A "YYYY-MM-DD" text as days, or false when it is not such a text.
bool ParseIsoDate(const std::string& text, sys_days& out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The size check and a %c that must stay unfilled reject anything but ten characters in the
  // exact shape: "2020-1-123" reads 2020, 1, 12 and then '3' for %c, returns 4, and fails.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) {
    return false;
  }
  const year_month_day date(year(y), month(static_cast<unsigned>(m)),
                            day(static_cast<unsigned>(d)));
  // ok() rejects dates such as month 13 or February 30.
  if (!date.ok()) return false;
  out = sys_days(date);
  return true;
}

// The CSS class of the rate cell; a flat day leaves the switch and takes the final class.
const char* ChangeClass(DayChange change) {
  switch (change) {
    case DayChange::kRise:
      return "tor bold red";
    case DayChange::kFall:
      return "tor bold grn";
    case DayChange::kFlat:
      break;
  }
  return "tor bold bck";
}

std::string FormatNumber(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The rate cell shows the same change as the JSON rows, with "%"; the
// fund's first day has none.
std::string Row(const FundDay& d) {
  // The first day's rate cell is empty because it has no change.
  const std::string rateText = d.changeHundredths ? d.ChangeText() + "%" : "";
  const std::string value = FormatNumber("%.4f", d.netValue);
  // The net value fills both the unit and the accumulated columns.
  return "<tr><td>" + d.DateText() + "</td><td class='tor bold'>" + value +
         "</td><td class='tor bold'>" + value + "</td><td class='" + ChangeClass(d.change) + "'>" +
         rateText + "</td><td>开放申购</td><td>开放赎回</td><td class='red unbold'></td></tr>";
}

std::string ScriptEntry(const FakeFund& f) {
  return "[\"" + f.code + "\",\"" + f.abbreviation + "\",\"" + f.nameUtf8 + "\",\"" + f.typeUtf8 +
         "\",\"" + f.pinyin + "\"]";
}

// Two decimals, half away from zero, written without trailing zeros.
std::string PercentText(int part, int total) {
  // A weekday with no counted days gets "--%".
  if (total == 0) return "--%";
  // Rounds to hundredths of a percent, half up: 1 of 3 gives 3333 and "33.33%", 1 of 2 gives
  // "50.00" then "50%", and 2 of 2 gives "100.00", trimmed to "100%"; "%.2f" always writes a
  // point, so integer zeros stay.
  const double hundredths = std::floor(static_cast<double>(part) * 10000.0 / total + 0.5);
  std::string text = FormatNumber("%.2f", hundredths / 100.0);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + "%";
}

WeekdayTallies CountDays(const std::vector<FundDay>& days,
                         const std::function<DayChange(const FundDay&)>& mark) {
  WeekdayTallies tallies{};
  for (const FundDay& d : days) {
    // ISO numbering runs from 1 (Monday) to 7, so Saturday (6) and Sunday (7) are skipped.
    const unsigned index = weekday(ToSysDays(d)).iso_encoding();  // 1 = Monday
    if (index < 1 || index > 5) continue;
    const DayChange change = mark(d);
    // Flat days count as neither, so each weekday's total is rises plus falls only.
    if (change == DayChange::kRise) ++tallies[index - 1].rises;
    if (change == DayChange::kFall) ++tallies[index - 1].falls;
  }
  return tallies;
}

std::array<std::string, 15> TallyLabels(const std::vector<FundDay>& days,
                                        const std::function<DayChange(const FundDay&)>& mark) {
  const WeekdayTallies tallies = CountDays(days, mark);
  std::array<std::string, 15> labels;
  // Labels 0 to 4 are the rise percentages from Monday to Friday, 5 to 9 the fall percentages, and
  // 10 to 14 the counted days.
  for (std::size_t k = 0; k < 5; ++k) {
    const int rises = tallies[k].rises;
    const int falls = tallies[k].falls;
    labels[k] = PercentText(rises, rises + falls);
    labels[5 + k] = PercentText(falls, rises + falls);
    labels[10 + k] = std::to_string(rises + falls);
  }
  return labels;
}

}  // namespace

std::string FundDay::ChangeText() const {
  // Always two decimals: -50 gives "-0.50", unlike EquityReturnText's "-0.5"; the first day gives
  // "".
  if (!changeHundredths) return "";
  const int value = *changeHundredths;
  const int magnitude = value < 0 ? -value : value;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%d.%02d", value < 0 ? "-" : "", magnitude / 100,
                magnitude % 100);
  return buffer;
}

std::string FundDay::DateText() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

FakeFund MakeFund(const std::string& code, const std::string& nameUtf8, const std::string& typeUtf8,
                  std::vector<FundDay> days) {
  FakeFund fund;
  fund.code = code;
  // The abbreviation and pinyin are fixed placeholders built from the code.
  fund.abbreviation = "ABBR" + code;
  fund.nameUtf8 = nameUtf8;
  fund.typeUtf8 = typeUtf8;
  fund.pinyin = "PINYIN";
  fund.days = std::move(days);
  return fund;
}

std::vector<FundDay> MakeTradingDays(int count, int endYear, int endMonth, int endDay,
                                     std::uint32_t seed) {
  // The same seed always yields the same days.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> size(1, 400);
  std::vector<FundDay> out;
  sys_days date = sys_days(year_month_day(year(endYear), month(static_cast<unsigned>(endMonth)),
                                          day(static_cast<unsigned>(endDay))));
  // An older day's value is the newer one divided by (1 + change / 10000): if the newest rose by
  // 100 hundredths, the day before it is 2.0 / 1.01, about 1.9802.
  double value = 2.0;  // the newest day's; older days are found by undoing each change
  while (static_cast<int>(out.size()) < count) {
    const weekday w(date);
    if (w != std::chrono::Saturday && w != std::chrono::Sunday) {
      const year_month_day ymd(date);
      FundDay d;
      d.year = static_cast<int>(ymd.year());
      d.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
      d.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
      const int roll = pick(random);
      // Rolls 0-4 give a rise (5 in 10), 5-8 a fall (4 in 10) and 9 a flat day.
      d.change = roll < 5 ? DayChange::kRise : roll < 9 ? DayChange::kFall : DayChange::kFlat;
      const int hundredths = size(random);
      d.changeHundredths = d.change == DayChange::kRise   ? hundredths
                           : d.change == DayChange::kFall ? -hundredths
                                                          : 0;
      d.netValue = value;
      // Dividing here makes each day's value over the value of the day before match its change
      // exactly.
      value /= 1.0 + *d.changeHundredths / 10000.0;
      out.push_back(d);
    }
    // Weekend dates are stepped over without counting, so count holds weekdays only, with no
    // holidays left out.
    date -= days(1);
  }
  if (!out.empty()) {
    // The fund's first day has no day before it to change from.
    out.back().change = DayChange::kFlat;
    out.back().changeHundredths.reset();
  }
  return out;
}

void FakeFundData::AddFund(FakeFund fund) {
  // The code is copied before fund is moved out; adding a code that is already stored replaces the
  // earlier fund.
  const std::string code = fund.code;
  funds_[code] = std::move(fund);
}

const FakeFund* FakeFundData::Find(const std::string& code) const {
  const auto it = funds_.find(code);
  return it == funds_.end() ? nullptr : &it->second;
}

std::string FakeFundData::FundListScript(std::size_t minimumBytes) const {
  std::string script = "var r = [";
  bool first = true;
  for (const auto& [code, fund] : funds_) {
    if (!first) script += ",";
    first = false;
    script += ScriptEntry(fund);
  }
  // Filler funds with codes starting at 900000, which tests do not use.
  for (int n = 0; script.size() < minimumBytes; ++n) {
    FakeFund filler;
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 900000 + n % 100000);
    filler.code = code;
    filler.abbreviation = "TJZQ" + std::to_string(n);
    filler.nameUtf8 = "天弘增强债券";
    filler.typeUtf8 = "债券型-混合债";
    filler.pinyin = "TIANHONGZENGQIANGZHAIQUAN";
    if (!first) script += ",";
    first = false;
    script += ScriptEntry(filler);
  }
  return script + "];";
}

std::vector<FundDay> FakeFundData::DaysInRange(const std::string& code, const std::string& sdate,
                                               const std::string& edate) const {
  std::vector<FundDay> out;
  const FakeFund* fund = Find(code);
  if (fund == nullptr) return out;
  sys_days from{}, to{};
  // A date that does not parse leaves that side unbounded; both bounds are inclusive.
  const bool hasFrom = ParseIsoDate(sdate, from);
  const bool hasTo = ParseIsoDate(edate, to);
  for (const FundDay& d : fund->days) {
    const sys_days at = ToSysDays(d);
    if (hasFrom && at < from) continue;
    if (hasTo && at > to) continue;
    out.push_back(d);
  }
  return out;
}

std::string FakeFundData::TablePage(const std::string& code, int page, int pageSize,
                                    const std::string& sdate, const std::string& edate) const {
  const std::vector<FundDay> inRange = DaysInRange(code, sdate, edate);
  const int records = static_cast<int>(inRange.size());
  // A pageSize below 1 becomes 20; pages rounds up, so 45 records at 20 per page give 3.
  if (pageSize < 1) pageSize = 20;
  const int pages = (records + pageSize - 1) / pageSize;
  std::string rows;
  if (records == 0) {
    rows = "<tr><td colspan='7' align='center'>暂无数据!</td></tr>";
  } else {
    const long long first = static_cast<long long>(page - 1) * pageSize;
    // A page of 0 or less makes first negative, and a page past the end starts beyond records, so
    // both give no rows; curpage still echoes the page that was asked for.
    for (long long i = first; i >= 0 && i < first + pageSize && i < records; ++i) {
      rows += Row(inRange[static_cast<std::size_t>(i)]);
    }
  }
  return "var apidata={ content:\"<table class='w782 comm lsjz'><thead><tr>"
         "<th class='first'>净值日期</th><th>单位净值</th><th>累计净值</th><th>日增长率</th>"
         "<th>申购状态</th><th>赎回状态</th><th class='tor last'>分红送配</th></tr></thead>"
         "<tbody>" +
         rows + "</tbody></table>\",records:" + std::to_string(records) +
         ",pages:" + std::to_string(pages) + ",curpage:" + std::to_string(page) + "};";
}

std::string FakeFundData::HistoryPage(const std::string& code, int pageIndex, int pageSize,
                                      const std::string& startDate,
                                      const std::string& endDate) const {
  // HistoryPage clamps pageIndex to 1, unlike TablePage.
  if (pageIndex < 1) pageIndex = 1;
  if (pageSize < 1) pageSize = 20;
  // An unknown code gets its own body, chosen before any date filtering.
  if (Find(code) == nullptr) return HistoryJsonUnknownCode(pageSize, pageIndex);
  const std::vector<FundDay> inRange = DaysInRange(code, startDate, endDate);
  const long long first = static_cast<long long>(pageIndex - 1) * pageSize;
  std::vector<FundDay> rows;
  for (long long i = first; i < first + pageSize && i < static_cast<long long>(inRange.size());
       ++i) {
    rows.push_back(inRange[static_cast<std::size_t>(i)]);
  }
  // The total is the count of days in range, not the count on this page.
  return HistoryJsonBody(rows, static_cast<long long>(inRange.size()), pageSize, pageIndex,
                         Find(code)->moneyMarket);
}

std::string FakeFundData::DataScript(const std::string& code) const {
  const FakeFund* fund = Find(code);
  // An unknown code gives an empty string.
  return fund == nullptr ? std::string() : FundDataScript(*fund);
}

std::int64_t BeijingMidnightMilliseconds(int y, int m, int d) {
  const sys_days date(
      year_month_day(year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))));
  constexpr std::int64_t kDay = 86'400'000;
  constexpr std::int64_t kBeijingOffset = 8 * 3'600'000;
  // Days since the epoch times a day's milliseconds, less eight hours, since Beijing midnight is
  // 16:00 UTC the day before: day 1 gives 86,400,000 - 28,800,000 = 57,600,000.
  return static_cast<std::int64_t>(date.time_since_epoch().count()) * kDay - kBeijingOffset;
}

WeekdayTallies ExpectedTallies(const std::vector<FundDay>& days) {
  // Counts each day by its stored change flag.
  return CountDays(days, [](const FundDay& d) { return d.change; });
}

std::array<std::string, 15> ExpectedStatistics(const std::vector<FundDay>& days) {
  return TallyLabels(days, [](const FundDay& d) { return d.change; });
}

std::array<std::string, 15> ExpectedHistoryStatistics(const std::vector<FundDay>& days) {
  return TallyLabels(days, [](const FundDay& d) {
    // Classifies by the sign of changeHundredths, so the first day and any zero change count as
    // flat; this matches the flag for days from MakeTradingDays but can differ for days built by
    // hand.
    if (!d.changeHundredths || *d.changeHundredths == 0) return DayChange::kFlat;
    return *d.changeHundredths > 0 ? DayChange::kRise : DayChange::kFall;
  });
}

}  // namespace dalvex::testing_support
