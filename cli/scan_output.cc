/*
 * Writes a finished scan in one of three formats from the same two inputs: an EachScanRow callback
 * that hands over one ScanRow at a time, and the ScanSummary of totals. The table writes the
 * summary lines first and then one line per fund. The CSV writes five lines per fund, one for each
 * weekday, and then five pooled market lines after all the funds. The JSON streams the funds array
 * first and writes the summary object after it. Missing numbers become "--" in the table, empty
 * fields in the CSV and null in the JSON. All rounding goes through the shared kPValueDigits,
 * kShareDecimals and kChangeDecimals helpers, so the three formats agree.
 */
#include "cli/scan_output.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "cli/csv_output.h"
#include "cli/fund_report.h"
#include "cli/output_numbers.h"

namespace dalvex {

namespace {

using nlohmann::json;

// NaN becomes an empty field; other values use fmt's shortest form that reads back as the same
// double.
std::string CsvNumber(double value) { return std::isnan(value) ? "" : fmt::format("{}", value); }
// Both NaN and infinity become null, since JSON has no such numbers.
json JsonNumber(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }
// p- and q-values are rounded to significant digits, shares and changes to fixed decimals.
double PValue(double p) { return RoundedToDigits(p, kPValueDigits); }
double Share(double share) { return RoundedTo(share, kShareDecimals); }

// "0.0123", "--" for none: a p- or q-value in the table.
std::string TableP(double p) {
  // Three significant digits of the value already rounded to kPValueDigits, e.g. 0.012345 prints
  // "0.0123".
  return std::isnan(p) ? std::string("--") : fmt::format("{:.3g}", PValue(p));
}
// "53.1%", "--" for none.
std::string TableShare(double share) {
  // The share is a fraction: 0.531 prints "53.1%".
  return std::isnan(share) ? std::string("--") : fmt::format("{:.1f}%", share * 100);
}

// Rises over rises plus falls, so flat days are not counted, e.g. 530 rises and 470 falls give
// 0.53. A weekday with neither gives NaN, which each format writes as its "none".
double PooledShare(const ScanSummary& summary, std::size_t i) {
  const double total = static_cast<double>(summary.pooledRises[i] + summary.pooledFalls[i]);
  return total > 0 ? static_cast<double>(summary.pooledRises[i]) / total : WeekdayStatistics::kNaN;
}

std::string Dumped(const json& value) {
  // Two-space indentation with ensure_ascii off, so Chinese names stay UTF-8. Invalid UTF-8 is
  // replaced with U+FFFD instead of making dump throw.
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

// A value dumped at the top level, moved `spaces` to the right: its line
// breaks are all layout (a dump escapes a line break inside a string), so
// each is followed by the extra indentation.
std::string Indented(const std::string& dumped, std::size_t spaces) {
  std::string indented;
  indented.reserve(dumped.size() + dumped.size() / 8);
  for (const char c : dumped) {
    indented += c;
    // Only the text after a line break gets the extra spaces; the caller writes the first line
    // after its own indentation.
    if (c == '\n') indented.append(spaces, ' ');
  }
  return indented;
}

// The fund's purchase plan: the weekday whose orders get the most units
// against the trend, its effect and interval, and the test that the
// weekdays differ with its q-values over every fund.
json PlanObject(const ScanRowPlan& plan, double fdr) {
  // A best weekday of 0 means the fund has no plan, and the whole plan becomes null.
  if (plan.bestWeekday == 0) return nullptr;
  return {{"best_weekday", plan.bestWeekday},
          {"effect_percent", JsonNumber(RoundedTo(plan.effect, kChangeDecimals))},
          {"effect_interval",
           {JsonNumber(RoundedTo(plan.low, kChangeDecimals)),
            JsonNumber(RoundedTo(plan.high, kChangeDecimals))}},
          {"p_value", JsonNumber(PValue(plan.pValue))},
          {"q_value", JsonNumber(PValue(plan.qValue))},
          {"q_value_by", JsonNumber(PValue(plan.qValueBy))},
          {"weekdays_differ", !std::isnan(plan.qValue) && plan.qValue <= fdr}};
}

json FundObject(const ScanRow& row, double fdr) {
  json weekdays = json::array();
  // Weekdays run 1 (Monday) to 5 (Friday), stored at index k - 1.
  for (int k = 1; k <= 5; ++k) {
    const WeekdayStatistics& day = row.statistics.weekdays[static_cast<std::size_t>(k - 1)];
    weekdays.push_back(
        {{"weekday", k},
         {"rises", day.rises},
         {"falls", day.falls},
         {"flat_days", day.flatDays},
         {"rise_share", JsonNumber(Share(day.riseShare))},
         {"rise_share_low", JsonNumber(Share(day.riseShareLow))},
         {"rise_share_high", JsonNumber(Share(day.riseShareHigh))},
         {"mean_change_percent", JsonNumber(RoundedTo(day.meanChangePercent, kChangeDecimals))},
         {"median_change_percent",
          JsonNumber(RoundedTo(day.medianChangePercent, kChangeDecimals))}});
  }
  return {{"code", row.fund.code},
          {"name", row.fund.name},
          {"type", row.fund.type},
          {"status", ScanStatusKey(row.status)},
          {"failure", row.failure.empty() ? json(nullptr) : json(row.failure)},
          {"from_store", row.fromStore},
          {"days", row.countedDays},
          {"p_value", JsonNumber(PValue(row.pValue))},
          {"q_value", JsonNumber(PValue(row.qValue))},
          {"effect", !std::isnan(row.qValue) && row.qValue <= fdr},
          {"best_weekday", row.bestWeekday == 0 ? json(nullptr) : json(row.bestWeekday)},
          {"worst_weekday", row.worstWeekday == 0 ? json(nullptr) : json(row.worstWeekday)},
          {"weekdays", weekdays},
          {"plan", PlanObject(row.plan, fdr)}};
}

// The percentage of an effect for the table: "+0.05%", "--" for none.
std::string TableEffect(double percent) {
  // Signed with two decimals: 0.05 gives "+0.05%" and -0.1 gives "-0.10%"; NaN or infinity gives
  // "--".
  return std::isfinite(percent) ? fmt::format("{:+.2f}%", percent) : "--";
}

}  // namespace

// Writes five summary lines: the counts, the funds with an effect by best weekday, the pooled rise
// shares with their intervals, the pooled purchase-plan effects, and how the plans' best weekdays
// are spread. It then writes the column header and one line per fund. The result is eachRow's, so
// false means the fund lines stopped early.
bool WriteScanTable(const EachScanRow& eachRow, const ScanSummary& summary,
                    const ScanOptions& options, std::ostream& out) {
  out << fmt::format("扫描：{} 只基金，已统计 {}，失败 {}，货币基金 {}，天数不足 {}（少于 {} 天）",
                     summary.asked, summary.counted, summary.failed, summary.moneyFunds,
                     summary.tooShort, options.minimumDays);
  // The not-listed and from-store clauses appear only when their counts are above zero.
  if (summary.notListed > 0) out << fmt::format("，不在基金列表中 {}", summary.notListed);
  if (summary.fromStore > 0) out << fmt::format("，{} 只取自本地存储", summary.fromStore);
  if (summary.interrupted) out << "；已中断，只含中断前完成的基金";
  out << '\n';
  out << fmt::format("错误发现率 {:g} 下有星期效应：{} 只", summary.fdr, summary.withEffect);
  // The breakdown by best weekday is written only when at least one fund has an effect.
  if (summary.withEffect > 0) {
    out << "；最好的星期：";
    for (int k = 1; k <= 5; ++k) {
      out << fmt::format("{}{} {}", k > 1 ? "，" : "", WeekdayName(k),
                         summary.bestWeekdayOfEffects[static_cast<std::size_t>(k - 1)]);
    }
  }
  out << '\n';
  out << "全部已统计基金合计：";
  for (std::size_t i = 0; i < 5; ++i) {
    const ShareInterval& interval = summary.pooledInterval[i];
    out << fmt::format("{}{} 涨 {}（{}-{}，{} 天）", i > 0 ? "；" : "",
                       WeekdayName(static_cast<int>(i + 1)), TableShare(PooledShare(summary, i)),
                       TableShare(interval.low), TableShare(interval.high),
                       summary.pooledRises[i] + summary.pooledFalls[i]);
  }
  out << '\n';
  out << "定投份额效应（每周定投，全部已统计基金合计，按周聚类的 95% 区间）：";
  for (std::size_t i = 0; i < 5; ++i) {
    const PooledEffect& effect = summary.pooledEffects[i];
    out << fmt::format("{}{} {}（{}~{}）", i > 0 ? "；" : "", WeekdayName(static_cast<int>(i + 1)),
                       TableEffect(effect.effect), TableEffect(effect.low),
                       TableEffect(effect.high));
  }
  out << '\n';
  out << fmt::format("定投最划算的星期（基金数及占比）：");
  // The sum of planBestWeekdays is the denominator, so the shares are of funds that have a plan.
  // For example, 30 Monday funds out of 100 print "30.0%"; with no plans at all, every share is
  // "--".
  std::int64_t planned = 0;
  for (const std::int64_t funds : summary.planBestWeekdays) planned += funds;
  for (int k = 1; k <= 5; ++k) {
    const std::int64_t funds = summary.planBestWeekdays[static_cast<std::size_t>(k - 1)];
    out << fmt::format("{}{} {}（{}）", k > 1 ? "，" : "", WeekdayName(k), funds,
                       planned > 0 ? TableShare(static_cast<double>(funds) / planned) : "--");
  }
  out << fmt::format("；错误发现率 {:g} 下星期几之间有差异：{} 只", summary.fdr,
                     summary.planDiffering);
  out << "\n\n";
  // The widths here match the fund line's format below, so the columns line up.
  out << fmt::format(
      "{:<8}{:>8}{:>10}{:>10}  {:<6}{:<6}{:>8}{:>8}{:>8}{:>8}{:>8}  {:<6}{:>8}{:>10}  {}\n", "代码",
      "天数", "p", "q", "最好", "最差", "周一", "周二", "周三", "周四", "周五", "定投", "效应", "q",
      "名称");
  return eachRow([&](const ScanRow& row) {
    // Failed, unlisted and money-fund rows get one short line with no numbers and return early.
    if (row.status == ScanStatus::kFailed) {
      out << fmt::format("{:<8}失败：{}\n", row.fund.code, row.failure);
      return;
    }
    if (row.status == ScanStatus::kNotListed) {
      out << fmt::format("{:<8}不在基金列表中\n", row.fund.code);
      return;
    }
    if (row.status == ScanStatus::kMoneyFund) {
      out << fmt::format("{:<8}货币基金，没有涨跌数据  {}\n", row.fund.code, row.fund.name);
      return;
    }
    out << fmt::format("{:<8}{:>8}{:>10}{:>10}  {:<6}{:<6}", row.fund.code, row.countedDays,
                       TableP(row.pValue), TableP(row.qValue), WeekdayName(row.bestWeekday),
                       WeekdayName(row.worstWeekday));
    // The five rise shares, in weekday order.
    for (const WeekdayStatistics& day : row.statistics.weekdays) {
      out << fmt::format("{:>8}", TableShare(day.riseShare));
    }
    out << fmt::format("  {:<6}{:>8}{:>10}", WeekdayName(row.plan.bestWeekday),
                       TableEffect(row.plan.effect), TableP(row.plan.qValue));
    out << "  " << row.fund.name;
    // Rows that are too short still show their counts and are only marked as not tested.
    if (row.status == ScanStatus::kTooShort) out << "（天数不足，未检验）";
    out << '\n';
  });
}

namespace {

// Each field goes through CsvField, and each line ends with CRLF.
void WriteCsvRow(std::ostream& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out << ',';
    out << CsvField(fields[i]);
  }
  out << "\r\n";
}

// The order must match both FundCsvFields and PooledCsvFields, which each give exactly these 32
// fields.
const std::vector<std::string> kScanCsvHeader = {
    "code", "name", "type", "status", "failure", "from_store", "days", "p_value", "q_value",
    "effect", "best_weekday", "worst_weekday", "weekday", "weekday_name", "rises", "falls",
    "rise_share", "rise_share_low", "rise_share_high", "mean_change_percent",
    "median_change_percent", "flat_days",
    // The fund's purchase plan: its
    // best weekday and that test.
    "plan_best_weekday", "plan_effect_percent", "plan_effect_low", "plan_effect_high",
    "plan_p_value", "plan_q_value", "plan_q_value_by",
    // The weekday's own pooled effect
    // (pooled rows only).
    "pooled_effect_percent", "pooled_effect_low", "pooled_effect_high"};

// One fund's line for weekday k (1 = Monday ... 5 = Friday).
std::vector<std::string> FundCsvFields(const ScanRow& row, int k, double fdr) {
  // The same rule as the JSON "effect": a numeric q-value no larger than the rate.
  const bool effect = !std::isnan(row.qValue) && row.qValue <= fdr;
  const WeekdayStatistics& day = row.statistics.weekdays[static_cast<std::size_t>(k - 1)];
  return {row.fund.code,
          row.fund.name,
          row.fund.type,
          ScanStatusKey(row.status),
          row.failure,
          row.fromStore ? "true" : "false",
          std::to_string(row.countedDays),
          CsvNumber(PValue(row.pValue)),
          CsvNumber(PValue(row.qValue)),
          effect ? "true" : "false",
          std::to_string(row.bestWeekday),
          std::to_string(row.worstWeekday),
          std::to_string(k),
          WeekdayName(k),
          std::to_string(day.rises),
          std::to_string(day.falls),
          CsvNumber(Share(day.riseShare)),
          CsvNumber(Share(day.riseShareLow)),
          CsvNumber(Share(day.riseShareHigh)),
          CsvNumber(RoundedTo(day.meanChangePercent, kChangeDecimals)),
          CsvNumber(RoundedTo(day.medianChangePercent, kChangeDecimals)),
          std::to_string(day.flatDays),
          std::to_string(row.plan.bestWeekday),
          CsvNumber(RoundedTo(row.plan.effect, kChangeDecimals)),
          CsvNumber(RoundedTo(row.plan.low, kChangeDecimals)),
          CsvNumber(RoundedTo(row.plan.high, kChangeDecimals)),
          CsvNumber(PValue(row.plan.pValue)),
          CsvNumber(PValue(row.plan.qValue)),
          CsvNumber(PValue(row.plan.qValueBy)),
          "",
          "",
          ""};
}

// The market pooled, weekday k: every counted fund's days (`pooledDays` in
// all five weekdays).
std::vector<std::string> PooledCsvFields(const ScanSummary& summary, int k,
                                         std::int64_t pooledDays) {
  const auto i = static_cast<std::size_t>(k - 1);
  // The code "*" and the status "pooled" mark the market lines; the fund-only and plan columns are
  // left empty.
  return {"*",
          "全部已统计基金",
          "",
          "pooled",
          "",
          "false",
          std::to_string(pooledDays),
          "",
          "",
          "",
          "",
          "",
          std::to_string(k),
          WeekdayName(k),
          std::to_string(summary.pooledRises[i]),
          std::to_string(summary.pooledFalls[i]),
          CsvNumber(Share(PooledShare(summary, i))),
          CsvNumber(Share(summary.pooledInterval[i].low)),
          CsvNumber(Share(summary.pooledInterval[i].high)),
          "",
          "",
          "",
          "",
          "",
          "",
          "",
          "",
          "",
          "",
          CsvNumber(RoundedTo(summary.pooledEffects[i].effect, kChangeDecimals)),
          CsvNumber(RoundedTo(summary.pooledEffects[i].low, kChangeDecimals)),
          CsvNumber(RoundedTo(summary.pooledEffects[i].high, kChangeDecimals))};
}

}  // namespace

// Every fund row is written five times, one for each weekday, whatever its status. The pooled
// lines follow only when eachRow delivered every row. Otherwise the result is false, with the
// header and the rows so far already written.
bool WriteScanCsv(const EachScanRow& eachRow, const ScanSummary& summary, std::ostream& out) {
  WriteCsvRow(out, kScanCsvHeader);
  const bool whole = eachRow([&](const ScanRow& row) {
    for (int k = 1; k <= 5; ++k) WriteCsvRow(out, FundCsvFields(row, k, summary.fdr));
  });
  if (!whole) return false;
  std::int64_t pooledDays = 0;
  // Only rises and falls are summed, so flat days are not in the pooled day count.
  for (std::size_t i = 0; i < 5; ++i) pooledDays += summary.pooledRises[i] + summary.pooledFalls[i];
  for (int k = 1; k <= 5; ++k) WriteCsvRow(out, PooledCsvFields(summary, k, pooledDays));
  return true;
}

// The summary object is built before any fund is written, from the summary and the options alone;
// the caller must therefore know exitCode before writing starts.
bool WriteScanJson(const EachScanRow& eachRow, const ScanSummary& summary,
                   const ScanOptions& options, int exitCode, std::ostream& out) {
  json pooled = json::array();
  json best = json::object();
  json planBest = json::object();
  for (int k = 1; k <= 5; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    pooled.push_back({{"weekday", k},
                      {"weekday_name", WeekdayName(k)},
                      {"rises", summary.pooledRises[i]},
                      {"falls", summary.pooledFalls[i]},
                      {"rise_share", JsonNumber(Share(PooledShare(summary, i)))},
                      {"rise_share_low", JsonNumber(Share(summary.pooledInterval[i].low))},
                      {"rise_share_high", JsonNumber(Share(summary.pooledInterval[i].high))},
                      {"effect_percent",
                       JsonNumber(RoundedTo(summary.pooledEffects[i].effect, kChangeDecimals))},
                      {"effect_interval",
                       {JsonNumber(RoundedTo(summary.pooledEffects[i].low, kChangeDecimals)),
                        JsonNumber(RoundedTo(summary.pooledEffects[i].high, kChangeDecimals))}}});
    // Both breakdowns are objects keyed by weekday name instead of arrays.
    best[WeekdayName(k)] = summary.bestWeekdayOfEffects[i];
    planBest[WeekdayName(k)] = summary.planBestWeekdays[i];
  }
  const json summaryObject = {{"asked", summary.asked},
                              {"counted", summary.counted},
                              {"failed", summary.failed},
                              {"money_funds", summary.moneyFunds},
                              {"too_short", summary.tooShort},
                              {"not_listed", summary.notListed},
                              {"minimum_days", options.minimumDays},
                              {"from_store", summary.fromStore},
                              {"fdr", summary.fdr},
                              {"with_effect", summary.withEffect},
                              {"best_weekday_of_effects", best},
                              {"pooled", pooled},
                              {"plan_best_weekday_of_funds", planBest},
                              {"plan_differing", summary.planDiffering},
                              {"interrupted", summary.interrupted},
                              {"from", options.from.empty() ? json(nullptr) : json(options.from)},
                              {"to", options.to.empty() ? json(nullptr) : json(options.to)},
                              {"exit_code", exitCode}};
  // The document is {"funds": [...], "summary": {...}}, laid out as one
  // dump of it would be, but each fund is dumped on its own and written at
  // once: the funds are never all in memory as JSON values.
  out << "{\n  \"funds\": [";
  // first chooses the separator for each fund, and whether the array closes right after "[" (an
  // empty "[]") or on its own line.
  bool first = true;
  const bool whole = eachRow([&](const ScanRow& row) {
    out << (first ? "\n    " : ",\n    ") << Indented(Dumped(FundObject(row, summary.fdr)), 4);
    first = false;
  });
  // The summary and the closing brace are written even when rows were missing, so the output stays
  // parseable JSON; only the return value tells the caller the funds array is incomplete.
  out << (first ? "]" : "\n  ]") << ",\n  \"summary\": " << Indented(Dumped(summaryObject), 2)
      << "\n}\n";
  return whole;
}

}  // namespace dalvex
