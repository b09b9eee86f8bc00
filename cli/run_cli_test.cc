// The terminal program in-process against the fake fund-data service, in both
// of its shapes (the table pages, and the retired table page with the JSON
// history service): the three formats, several funds in one call, a range.
// Expected figures are computed here from the fake's own days, not by the
// program's code.

#include "cli/run_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/display_width.h"
#include "testing/fake_fund_service.h"

namespace dalvex {

namespace {

using namespace testing_support;
using nlohmann::json;

// What one in-process run left behind: its exit code, and everything written to each stream.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Puts the program name in front as argv[0], as a real command line would. The argv pointers point
// into `arguments`, which outlives the call. drawProgress is false, so standard error holds only
// messages and never progress-bar escape sequences.
CliRun RunWith(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "dalvex-cli");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  run.exitCode = RunCli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false});
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Independent figures per weekday (index 0 Monday) from the fake's days.
struct ExpectedWeekday {
  // Days are counted by their kind of change. Flat days are kept apart because they are not
  // counted as rises or falls.
  int rises = 0;
  int falls = 0;
  int flat = 0;
  // Percent changes of every day that carries a figure, flat days included. So a weekday can have
  // changes but no counted days.
  std::vector<double> changes;
  // NaN when no day carried a change figure, as happens on the weekdays with no days at all.
  double Mean() const {
    double sum = 0;
    for (const double c : changes) sum += c;
    return changes.empty() ? NAN : sum / static_cast<double>(changes.size());
  }
  double Median() const {
    std::vector<double> sorted = changes;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    if (n == 0) return NAN;
    // With an even count it averages the two middle values. Monday's {-2.00, +1.00} in the sparse
    // fund gives (-2 + 1) / 2 = -0.5.
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

std::array<ExpectedWeekday, 5> ExpectedWeekdays(const std::vector<FundDay>& days) {
  using namespace std::chrono;
  std::array<ExpectedWeekday, 5> expected;
  for (const FundDay& d : days) {
    // Gets the weekday of the civil date through std::chrono. iso_encoding numbers Monday 1
    // through Sunday 7, so 2020-08-30, a Sunday, gives 7 and is skipped below.
    const unsigned iso =
        weekday(sys_days(year_month_day(year(d.year), month(static_cast<unsigned>(d.month)),
                                        day(static_cast<unsigned>(d.day)))))
            .iso_encoding();
    if (iso < 1 || iso > 5) continue;
    ExpectedWeekday& w = expected[iso - 1];
    if (d.change == DayChange::kRise) ++w.rises;
    if (d.change == DayChange::kFall) ++w.falls;
    if (d.change == DayChange::kFlat) ++w.flat;
    // Hundredths become percent: -200 gives -2.00. A day without a figure (nullopt) still counts
    // in its tally but not in the mean or median.
    if (d.changeHundredths) w.changes.push_back(*d.changeHundredths / 100.0);
  }
  return expected;
}

// One fund day as the fake serves it. `hundredths` is the change in hundredths of a percent, or
// nullopt for none.
FundDay Day(int year, int month, int day, DayChange change, std::optional<int> hundredths) {
  FundDay d;
  d.year = year;
  d.month = month;
  d.day = day;
  d.change = change;
  d.changeHundredths = hundredths;
  return d;
}

// Half a unit of the fourth decimal, and a little for the expectation's own
// arithmetic.
constexpr double kHalfOfFourth = 0.5e-4 + 1e-12;

// The labels' number: "58.33%" is 58.33, "--%" null.
json LabelNumber(const std::string& label) {
  // "--%" stands for no figure, as in JSON null. Otherwise the trailing percent sign is dropped:
  // "58.33%" gives 58.33.
  if (label == "--%") return nullptr;
  return std::stod(label.substr(0, label.size() - 1));
}

// Splits `text` at each separator. A trailing separator adds no empty last element, because the
// loop stops at the text's end. So "a\r\nb\r\n" gives {"a", "b"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text, const std::string& separator = "\n") {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + separator.size();
  }
  return lines;
}

// RFC 4180 fields of one record without line breaks inside quotes.
std::vector<std::string> CsvFields(const std::string& record) {
  // Starts with one empty field, so an empty record has one field and "a,,b" has three.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      // Inside quotes, two quotes in a row stand for one literal quote, and a single quote closes
      // the field. So "x""y" gives x"y.
      if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The name the window shows: the non-ASCII characters of the fund's entry in
// the list (its name, then its type).
std::string ShownName(const FakeFund& fund) {
  // Keeps only bytes of 0x80 and above. A UTF-8 multi-byte character passes whole and ASCII drops
  // out. "易方达沪深300ETF联接A" followed by "指数型-股票" gives "易方达沪深联接指数型股票".
  std::string shown;
  for (const char c : fund.nameUtf8 + fund.typeUtf8) {
    if (static_cast<unsigned char>(c) >= 0x80) shown += c;
  }
  return shown;
}

// Counts requests for the fund list script. One session serving several codes should ask for it
// only once.
int FundListRequests(const FakeFundService& service) {
  const std::vector<std::string> targets = service.RequestTargets();
  return static_cast<int>(std::count_if(
      targets.begin(), targets.end(),
      [](const std::string& target) { return PathOf(target) == "/js/fundcode_search.js"; }));
}

// Runs every test against both service shapes. gtest builds a new fixture, and so a new fake
// service, for each test.
class RunCliTest : public ::testing::TestWithParam<ServiceShape> {
 protected:
  RunCliTest() : service_(MakeData(), Options(GetParam())) {}

  static FakeFundServiceOptions Options(ServiceShape shape) {
    FakeFundServiceOptions options;
    options.shape = shape;
    options.scriptBytes = 200'000;
    return options;
  }

  static FakeFundData MakeData() {
    FakeFundData data;
    // 230 trading days: 12 table pages of 20 rows, 12 history pages.
    data.AddFund(MakeFund("110020", "易方达沪深300ETF联接A", "指数型-股票",
                          MakeTradingDays(230, 2020, 9, 24, 7)));
    data.AddFund(MakeFund("161725", "招商中证白酒指数（LOF）A", "指数型-股票",
                          MakeTradingDays(45, 2020, 12, 31, 8)));
    data.AddFund(
        MakeFund("000001", "华夏成长混合", "混合型-偏股", MakeTradingDays(61, 2021, 3, 5, 9)));
    // Four weekdays of two weeks and a first day on a Sunday, worked by hand
    // in SparseFundWorkedByHand.
    data.AddFund(
        MakeFund("000003", "小基金", "债券型",
                 {Day(2020, 9, 8, DayChange::kFlat, 0), Day(2020, 9, 7, DayChange::kFall, -200),
                  Day(2020, 9, 1, DayChange::kFall, -50), Day(2020, 8, 31, DayChange::kRise, 100),
                  Day(2020, 8, 30, DayChange::kFlat, std::nullopt)}));
    return data;
  }

  // `code` must name a fund added in MakeData, because the Find result is dereferenced without a
  // check.
  const std::vector<FundDay>& DaysOf(const std::string& code) const {
    return service_.data().Find(code)->days;
  }

  std::string NameOf(const std::string& code) const {
    return ShownName(*service_.data().Find(code));
  }

  std::string Base() const { return service_.BaseUrl(); }

  FakeFundService service_;
};

// Each figure is checked two ways. ExpectedStatistics gives the labels the window would show, and
// ExpectedWeekdays recounts the fake's days independently.
TEST_P(RunCliTest, JsonCarriesTheWindowsFiguresAndTheStatistics) {
  const CliRun run = RunWith({"110020", "--service", Base(), "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const json document = json::parse(run.out);
  EXPECT_EQ(document["exit_code"], 0);
  ASSERT_EQ(document["funds"].size(), 1u);
  const json& fund = document["funds"][0];
  EXPECT_EQ(fund["code"], "110020");
  EXPECT_EQ(fund["name"], NameOf("110020"));
  EXPECT_EQ(fund["outcome"], "done");
  EXPECT_EQ(fund["since_inception"], true);
  EXPECT_EQ(fund["from"], nullptr);
  // Today's service gives the whole history in the fund's data script.
  EXPECT_EQ(fund["source"],
            GetParam() == ServiceShape::kTablePages ? "table_pages" : "data_script");
  EXPECT_EQ(fund["fund_name"], "易方达沪深300ETF联接A");
  EXPECT_EQ(fund["fund_type"], "指数型-股票");
  // No figure carries binary noise: no number is written with more than six
  // decimals (the p-value's six significant digits at most).
  const std::regex noisy(R"([0-9]\.[0-9]{7,})");
  EXPECT_FALSE(std::regex_search(run.out, noisy)) << run.out;

  const std::array<std::string, 15> labels = ExpectedStatistics(DaysOf("110020"));
  const std::array<ExpectedWeekday, 5> expected = ExpectedWeekdays(DaysOf("110020"));
  ASSERT_EQ(fund["weekdays"].size(), 5u);
  int counted = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const json& day = fund["weekdays"][i];
    EXPECT_EQ(day["weekday"], i + 1);
    EXPECT_EQ(day["rise_percent"], LabelNumber(labels[i]));
    EXPECT_EQ(day["fall_percent"], LabelNumber(labels[5 + i]));
    EXPECT_EQ(day["days"], std::stoi(labels[10 + i]));
    EXPECT_EQ(day["rises"], expected[i].rises);
    EXPECT_EQ(day["falls"], expected[i].falls);
    EXPECT_EQ(day["flat_days"], expected[i].flat);
    // change_days counts every day with a figure, flat days included, so it can exceed rises plus
    // falls.
    EXPECT_EQ(day["change_days"], expected[i].changes.size());
    // Rounded to four decimals: within half a unit of the fourth.
    EXPECT_NEAR(day["mean_change_percent"].get<double>(), expected[i].Mean(), kHalfOfFourth);
    EXPECT_NEAR(day["median_change_percent"].get<double>(), expected[i].Median(), kHalfOfFourth);
    // The rise share leaves flat days out: rises / (rises + falls). The Wilson interval must lie
    // strictly on both sides of it.
    const double share =
        static_cast<double>(expected[i].rises) / (expected[i].rises + expected[i].falls);
    EXPECT_NEAR(day["rise_share"].get<double>(), share, kHalfOfFourth);
    EXPECT_LT(day["rise_share_interval"][0].get<double>(), share);
    EXPECT_GT(day["rise_share_interval"][1].get<double>(), share);
    counted += expected[i].rises + expected[i].falls;
  }
  // counted_days is rises plus falls over all five weekdays. Flat days are not part of the test.
  EXPECT_EQ(fund["counted_days"], counted);
  const json& test = fund["independence"];
  EXPECT_EQ(test["possible"], true);
  // Four degrees of freedom: (5 weekdays - 1) x (2 outcomes - 1).
  EXPECT_EQ(test["degrees_of_freedom"], 4);
  EXPECT_EQ(test["alpha"], 0.05);
  const double p = test["p_value"].get<double>();
  EXPECT_TRUE(p >= 0 && p <= 1) << p;
  EXPECT_EQ(test["significant"], p <= 0.05);
  const std::string verdict = test["verdict"];
  // The verdict's opening words must agree with the p-value compared against alpha 0.05.
  EXPECT_EQ(verdict.rfind(p <= 0.05 ? "差异显著，p " : "差异不显著，p ", 0), 0u) << verdict;
}

TEST_P(RunCliTest, CsvHasAHeaderAndOneRowPerWeekday) {
  const CliRun run = RunWith({"110020", "--service", Base(), "--format", "csv"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Every CSV record ends in CRLF, the last one included. Splitting on "\r\n" then gives the
  // header and one record per weekday.
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
  const std::vector<std::string> records = Lines(run.out, "\r\n");
  ASSERT_EQ(records.size(), 6u);
  const std::vector<std::string> header = CsvFields(records[0]);
  // Finds a column by its header name, so the checks do not depend on the column order.
  auto column = [&header](const std::string& name) {
    const auto at = std::find(header.begin(), header.end(), name);
    EXPECT_NE(at, header.end()) << name;
    return static_cast<std::size_t>(at - header.begin());
  };
  const std::array<std::string, 15> labels = ExpectedStatistics(DaysOf("110020"));
  const std::array<ExpectedWeekday, 5> expected = ExpectedWeekdays(DaysOf("110020"));
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const std::vector<std::string> fields = CsvFields(records[i + 1]);
    ASSERT_EQ(fields.size(), header.size());
    EXPECT_EQ(fields[column("code")], "110020");
    EXPECT_EQ(fields[column("name")], NameOf("110020"));
    EXPECT_EQ(fields[column("from")], "");
    EXPECT_EQ(fields[column("weekday")], std::to_string(i + 1));
    // The CSV writes the percentage without its sign. Adding "%" back must give the window's label
    // exactly.
    EXPECT_EQ(fields[column("rise_percent")] + "%", labels[i]);
    EXPECT_EQ(fields[column("fall_percent")] + "%", labels[5 + i]);
    EXPECT_EQ(fields[column("days")], labels[10 + i]);
    EXPECT_EQ(fields[column("flat_days")], std::to_string(expected[i].flat));
    EXPECT_NEAR(std::stod(fields[column("median_change_percent")]), expected[i].Median(),
                kHalfOfFourth);
    EXPECT_EQ(fields[column("degrees_of_freedom")], "4");
  }
}

TEST_P(RunCliTest, TableShowsTheGridAlignedByDisplayWidth) {
  const CliRun run = RunWith({"161725", "--service", Base()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 13u) << run.out;
  // The fund's own name as the list gives it, "(LOF)A" and all.
  EXPECT_EQ(lines[0], "基金：161725  " + service_.data().Find("161725")->nameUtf8);
  EXPECT_EQ(lines[1], "范围：成立以来");
  // The nine grid lines: every one is as wide as the others, and each
  // weekday's cell ends in the same column (right-aligned).
  const std::array<std::string, 15> labels = ExpectedStatistics(DaysOf("161725"));
  const std::vector<std::string> grid(lines.begin() + 2, lines.begin() + 11);
  EXPECT_EQ(grid[0].rfind("星期：", 0), 0u);
  EXPECT_EQ(grid[1].rfind("涨：", 0), 0u);
  EXPECT_EQ(grid[3].rfind("天数：", 0), 0u);
  for (const std::string& line : grid) {
    // Widths are compared with DisplayWidth rather than byte length, because the lines mix Chinese
    // and ASCII text.
    EXPECT_EQ(DisplayWidth(line), DisplayWidth(grid[0])) << line;
  }
  const std::string& rises = grid[1];
  for (int k = 0; k < 5; ++k) {
    // Each label appears, in weekday order, as the window writes it.
    EXPECT_NE(rises.find(labels[static_cast<std::size_t>(k)]), std::string::npos) << labels[k];
  }
  // Right alignment shows as each row ending in its Friday value.
  EXPECT_TRUE(rises.ends_with(labels[4])) << rises;
  EXPECT_TRUE(grid[2].ends_with(labels[9])) << grid[2];
  EXPECT_TRUE(grid[3].ends_with(labels[14])) << grid[3];
  EXPECT_TRUE(grid[0].ends_with("周五"));
  EXPECT_EQ(lines[11].rfind("检验：差异", 0), 0u) << lines[11];
  // Then the weekly plan: its assumptions, its own grid, the verdict.
  EXPECT_EQ(lines[12].rfind("定投回测：每周一次，每次 1000 元", 0), 0u) << lines[12];
  EXPECT_EQ(lines[13].rfind("星期：", 0), 0u) << lines[13];
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.rfind("定投：", 0) == 0; }),
            lines.end())
      << run.out;
  EXPECT_EQ(lines.back().rfind("状态：完成", 0), 0u) << lines.back();
}

TEST_P(RunCliTest, SeveralFundsShareOneFundListDownload) {
  const CliRun run =
      RunWith({"110020", "161725", "000001", "--service", Base(), "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // One fund list download serves all three codes, because the program runs every code through one
  // session that keeps the list.
  EXPECT_EQ(FundListRequests(service_), 1);
  const json document = json::parse(run.out);
  ASSERT_EQ(document["funds"].size(), 3u);
  const char* const codes[] = {"110020", "161725", "000001"};
  for (std::size_t f = 0; f < 3; ++f) {
    const json& fund = document["funds"][f];
    EXPECT_EQ(fund["code"], codes[f]);
    EXPECT_EQ(fund["outcome"], "done");
    const std::array<std::string, 15> labels = ExpectedStatistics(DaysOf(codes[f]));
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(fund["weekdays"][i]["days"], std::stoi(labels[10 + i])) << codes[f] << " " << i;
    }
  }
  EXPECT_EQ(document["funds"][2]["name"], NameOf("000001"));
}

TEST_P(RunCliTest, ARangeBoundsTheDaysAndTheRequests) {
  // 2020-06-01 .. 2020-07-31: 45 of 110020's 230 days.
  const CliRun run = RunWith({"110020", "--service", Base(), "--from", "2020-06-01", "--to",
                              "2020-07-31", "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<FundDay> inRange =
      service_.data().DaysInRange("110020", "2020-06-01", "2020-07-31");
  // The range must cut out 45 of the 230 days, or the comparison below would check nothing.
  ASSERT_EQ(inRange.size(), 45u);
  const std::array<std::string, 15> labels = ExpectedStatistics(inRange);
  const json fund = json::parse(run.out)["funds"][0];
  EXPECT_EQ(fund["from"], "2020-06-01");
  EXPECT_EQ(fund["to"], "2020-07-31");
  EXPECT_EQ(fund["since_inception"], false);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(fund["weekdays"][i]["rise_percent"], LabelNumber(labels[i])) << i;
    EXPECT_EQ(fund["weekdays"][i]["days"], std::stoi(labels[10 + i])) << i;
  }
  // Every paged history request carried the range; today's service answers
  // with the whole history in one script, cut to the range here.
  int historyRequests = 0;
  for (const std::string& target : service_.RequestTargets()) {
    const std::string path = PathOf(target);
    // The table-pages shape pages through F10DataApi with sdate and edate. Both shapes may use
    // lsjz with startDate and endDate. The data script holds the whole history in one request, so
    // it counts as three. Either way the check below holds for both shapes.
    if (path == "/f10/F10DataApi.aspx" && GetParam() == ServiceShape::kTablePages) {
      ++historyRequests;
      EXPECT_EQ(QueryValue(target, "sdate"), "2020-06-01") << target;
      EXPECT_EQ(QueryValue(target, "edate"), "2020-07-31") << target;
    } else if (path == "/f10/lsjz") {
      ++historyRequests;
      EXPECT_EQ(QueryValue(target, "startDate"), "2020-06-01") << target;
      EXPECT_EQ(QueryValue(target, "endDate"), "2020-07-31") << target;
    } else if (path == "/pingzhongdata/110020.js") {
      historyRequests += 3;
    }
  }
  EXPECT_GE(historyRequests, 3);
}

TEST_P(RunCliTest, OneBoundAloneLeavesTheOtherOpen) {
  const CliRun run =
      RunWith({"110020", "--service", Base(), "--from", "2020-09-01", "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // An empty end in DaysInRange leaves the range open, just as the program sends no --to.
  const std::vector<FundDay> inRange = service_.data().DaysInRange("110020", "2020-09-01", "");
  ASSERT_EQ(inRange.size(), 18u);
  const std::array<std::string, 15> labels = ExpectedStatistics(inRange);
  const json fund = json::parse(run.out)["funds"][0];
  EXPECT_EQ(fund["to"], nullptr);
  int days = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(fund["weekdays"][i]["days"], std::stoi(labels[10 + i])) << i;
    days += std::stoi(labels[10 + i]);
  }
  EXPECT_GT(days, 0);
  // Only --to, on a day before the fund's first listed day here, must still end with exit code 0.
  EXPECT_EQ(
      RunWith({"110020", "--service", Base(), "--to", "2020-01-31", "--format", "csv"}).exitCode,
      0);
}

TEST_P(RunCliTest, SparseFundWorkedByHand) {
  // Monday: +1.00 (rise), -2.00 (fall). Tuesday: -0.50 (fall), 0.00 (flat).
  // Sunday's first day is left out; Wednesday to Friday have no days.
  const CliRun run = RunWith({"000003", "--service", Base(), "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json fund = json::parse(run.out)["funds"][0];
  const json& monday = fund["weekdays"][0];
  // Monday: 2020-08-31 rises by 1.00 and 2020-09-07 falls by 2.00. That is 1 of 2 days rising
  // (50%), and a mean and median of (1 - 2) / 2 = -0.5.
  EXPECT_EQ(monday["rise_percent"], 50);
  EXPECT_EQ(monday["days"], 2);
  EXPECT_DOUBLE_EQ(monday["mean_change_percent"].get<double>(), -0.5);
  EXPECT_DOUBLE_EQ(monday["median_change_percent"].get<double>(), -0.5);
  EXPECT_EQ(monday["flat_days"], 0);
  const json& tuesday = fund["weekdays"][1];
  EXPECT_EQ(tuesday["rise_percent"], 0);
  EXPECT_EQ(tuesday["fall_percent"], 100);
  // Tuesday: 2020-09-01 falls by 0.50 and 2020-09-08 is flat. Only the fall is counted, so days is
  // 1 and the rise share is 0/1. The mean takes in both changes: (-0.5 + 0) / 2 = -0.25.
  EXPECT_EQ(tuesday["days"], 1);
  EXPECT_EQ(tuesday["flat_days"], 1);
  EXPECT_DOUBLE_EQ(tuesday["mean_change_percent"].get<double>(), -0.25);
  EXPECT_EQ(tuesday["rise_share"], 0);
  for (std::size_t i = 2; i < 5; ++i) {
    const json& empty = fund["weekdays"][i];
    EXPECT_EQ(empty["days"], 0) << i;
    for (const char* field : {"rise_percent", "fall_percent", "mean_change_percent",
                              "median_change_percent", "rise_share"}) {
      EXPECT_TRUE(empty[field].is_null()) << i << " " << field;
    }
    EXPECT_EQ(empty["rise_share_interval"], json::array({nullptr, nullptr})) << i;
  }
  // The 2 x 2 table Monday 1/1, Tuesday 0/1: expected counts 2/3, 4/3, 1/3,
  // 2/3, chi2 = 1/6 + 1/12 + 1/3 + 1/6 = 0.75 on 1 df, p = erfc(sqrt(0.375)).
  const json& test = fund["independence"];
  EXPECT_NEAR(test["chi_square"].get<double>(), 0.75, 1e-12);
  EXPECT_EQ(test["degrees_of_freedom"], 1);
  // Six significant digits, four decimals.
  EXPECT_NEAR(test["p_value"].get<double>(), std::erfc(std::sqrt(0.375)), 5e-7);
  // The smallest expected count, 1/3, is written rounded to four decimals.
  EXPECT_EQ(test["smallest_expected"], 0.3333);
  EXPECT_EQ(test["significant"], false);
}

TEST_P(RunCliTest, ServiceBaseMayEndInASlash) {
  const CliRun run = RunWith({"000001", "--service", Base() + "//", "--format", "csv"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& target : service_.RequestTargets()) {
    // No request target begins with "//". Slashes at the end of the base must not be doubled into
    // the request path.
    EXPECT_EQ(target.rfind("//", 0), std::string::npos) << target;
  }
}

TEST_P(RunCliTest, FundsInTroubleAreToldOnStandardErrorAndInJson) {
  // An unknown code between two good ones: its outcome is in the JSON and on
  // standard error, the others are counted, and the call ends with 4.
  const CliRun run =
      RunWith({"110020", "999999", "000001", "--service", Base(), "--format", "json"});
  // The call's exit code is the worst of its funds' codes, here the unknown code's 4. The JSON's
  // top-level exit_code matches it.
  EXPECT_EQ(run.exitCode, 4);
  const json document = json::parse(run.out);
  EXPECT_EQ(document["exit_code"], 4);
  EXPECT_EQ(document["funds"][0]["outcome"], "done");
  EXPECT_EQ(document["funds"][1]["outcome"], "unknown_code");
  EXPECT_EQ(document["funds"][1]["exit_code"], 4);
  EXPECT_EQ(document["funds"][2]["outcome"], "done");
  EXPECT_NE(run.err.find("dalvex-cli: 999999: "), std::string::npos) << run.err;
  // Only a fund in trouble is told on standard error. The good ones are not named there.
  EXPECT_EQ(run.err.find("110020"), std::string::npos) << run.err;
  // Table and CSV leave the fund out of standard output.
  const CliRun table = RunWith({"110020", "999999", "--service", Base()});
  EXPECT_EQ(table.exitCode, 4);
  EXPECT_EQ(table.out.find("999999"), std::string::npos);
  EXPECT_NE(table.out.find("110020"), std::string::npos);
}

TEST_P(RunCliTest, TheWeeklyPlanIsInTheJsonWithTheFundsOwnFee) {
  const CliRun run = RunWith({"110020", "--service", Base(), "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json plan = json::parse(run.out)["funds"][0]["plan"];
  ASSERT_TRUE(plan.is_object()) << run.out;
  EXPECT_EQ(plan["kind"], "weekly");
  // The data script names the seller's rate; the table pages name none.
  const bool fromScript = GetParam() == ServiceShape::kJsonHistory;
  // fee_from_fund is true only when the fund's own data gave the rate. Otherwise the fee falls
  // back to 0.
  EXPECT_EQ(plan["fee_from_fund"], fromScript);
  EXPECT_EQ(plan["fee_percent"], fromScript ? 0.15 : 0.0);
  const std::int64_t weeks = plan["weeks"];
  // 230 trading days make roughly 46 weeks. At least 44 leaves room for partial weeks at the ends.
  EXPECT_GE(weeks, 44);  // 230 trading days
  for (const json& day : plan["weekdays"]) {
    // Each weekday's plan orders once a week at the default 1000, so orders equal weeks and the
    // amount invested is 1000 x weeks.
    EXPECT_EQ(day["plan"]["orders"], weeks);
    EXPECT_EQ(day["plan"]["invested"], 1000.0 * weeks);
    EXPECT_GT(day["plan"]["final_value"].get<double>(), 0.0);
    ASSERT_TRUE(day["effect_interval"][0].is_number()) << day;
    EXPECT_LT(day["effect_interval"][0].get<double>(), day["effect_percent"].get<double>());
  }
  EXPECT_EQ(plan["verdict"].get<std::string>().rfind("定投：", 0), 0u);
  EXPECT_EQ(plan["bootstrap"]["resamples"], 2000);
  EXPECT_TRUE(plan["weekdays_differ_p_value"].is_number());
  EXPECT_TRUE(plan["mean_change_test"]["kruskal_wallis_p_value"].is_number());
}

TEST_P(RunCliTest, ThePlanOptionsAreTakenAndBadOnesRefused) {
  const CliRun monthly =
      RunWith({"110020", "--service", Base(), "--format", "json", "--plan", "monthly",
               "--plan-day", "15", "--amount", "500", "--fee", "1", "--after-close"});
  ASSERT_EQ(monthly.exitCode, 0) << monthly.err;
  const json plan = json::parse(monthly.out)["funds"][0]["plan"];
  EXPECT_EQ(plan["kind"], "monthly");
  EXPECT_EQ(plan["month_day"], 15);
  EXPECT_EQ(plan["amount"], 500.0);
  EXPECT_EQ(plan["fee_percent"], 1.0);
  EXPECT_EQ(plan["fee_from_fund"], false);
  EXPECT_EQ(plan["after_close"], true);
  EXPECT_GE(plan["monthly"]["orders"].get<int>(), 10);  // eleven months of days
  // A monthly plan has no week count, so weeks is null.
  EXPECT_TRUE(plan["weeks"].is_null());
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } refused[] = {
      {{"--plan-day", "3"}, "--plan-day is the day of a monthly plan"},
      {{"--plan", "daily"}, "--plan"},
      {{"--plan", "monthly", "--plan-day", "32"}, "--plan-day"},
      {{"--fee", "101"}, "--fee"},
      {{"--amount", "0"}, "--amount"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> arguments = {"110020", "--service", Base()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CliRun run = RunWith(arguments);
    // Each bad option ends the call with exit code 2 before any query, and nothing reaches
    // standard output.
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(BothShapes, RunCliTest,
                         ::testing::Values(ServiceShape::kTablePages, ServiceShape::kJsonHistory),
                         [](const ::testing::TestParamInfo<ServiceShape>& info) {
                           // Names each instance after its shape, so failures read as TablePages
                           // or JsonHistory.
                           return info.param == ServiceShape::kTablePages ? "TablePages"
                                                                          : "JsonHistory";
                         });

}  // namespace

}  // namespace dalvex
