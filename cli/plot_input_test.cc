// The numbers a chart is drawn from, taken from a query's result: the
// tally's counts, the rise share's interval, the title, and why a chart is
// empty.

#include "cli/plot_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "text/encoding.h"

namespace dalvex {
namespace {

QueryResult Counted() {
  QueryResult result;
  result.outcome = QueryOutcome::kDone;
  result.code = Utf8ToAnsi("110020");
  result.name = Utf8ToAnsi("易方达沪深300ETF联接A");
  result.tallies = {{{3, 1}, {0, 4}, {0, 0}, {7, 0}, {10, 10}}};
  return result;
}

TEST(PlotInputTest, CountsAndIntervalsComeFromTheTally) {
  const ChartInput input = ChartInputFor("110020", "", "", Counted());
  const std::int64_t rises[] = {3, 0, 0, 7, 10};
  const std::int64_t falls[] = {1, 4, 0, 0, 10};
  // 95% Wilson score intervals, worked out by hand:
  // (p + z²/2n ± z·sqrt(p(1-p)/n + z²/4n²)) / (1 + z²/n), z = 1.959964.
  const double low[] = {0.3006, 0.0, NAN, 0.6457, 0.2993};
  const double high[] = {0.9544, 0.4899, NAN, 1.0, 0.7007};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(input.weekdays[i].rises, rises[i]);
    EXPECT_EQ(input.weekdays[i].falls, falls[i]);
    if (std::isnan(low[i])) {
      EXPECT_TRUE(std::isnan(input.weekdays[i].intervalLow));
      EXPECT_TRUE(std::isnan(input.weekdays[i].intervalHigh));
    } else {
      EXPECT_NEAR(input.weekdays[i].intervalLow, low[i], 1e-4);
      EXPECT_NEAR(input.weekdays[i].intervalHigh, high[i], 1e-4);
    }
  }
  EXPECT_EQ(input.emptyReasonUtf8, "");
}

TEST(PlotInputTest, TheTitleNamesTheFundByItsListEntryAndTheRange) {
  const struct {
    const char* from;
    const char* to;
    const char* name;
    const char* expected;
  } cases[] = {
      {"", "", "易方达沪深300ETF联接A", "易方达沪深300ETF联接A（110020）  成立以来"},
      {"2020-01-01", "2020-12-31", "易方达沪深300ETF联接A",
       "易方达沪深300ETF联接A（110020）  2020-01-01 至 2020-12-31"},
      {"2020-01-01", "", "", "110020  2020-01-01 起"},
      {"", "2020-12-31", "", "110020  截至 2020-12-31"},
  };
  for (const auto& c : cases) {
    QueryResult result = Counted();
    result.listName = Utf8ToAnsi(c.name);
    // The form's label keeps only the Chinese characters of the name.
    result.name = Utf8ToAnsi(*c.name == '\0' ? "" : "易方达沪深联接指数型股票");
    EXPECT_EQ(ChartInputFor("110020", c.from, c.to, result).titleUtf8, c.expected);
  }
  // Without a list entry, the label's name stands.
  QueryResult unlisted = Counted();
  unlisted.name = Utf8ToAnsi("某基金");
  EXPECT_EQ(ChartInputFor("110020", "", "", unlisted).titleUtf8, "某基金（110020）  成立以来");
}

TEST(PlotInputTest, AResultWithoutCountedDaysSaysWhy) {
  const struct {
    const char* name;
    QueryOutcome outcome;
    int flatDays;
    const char* expected;  // part of the reason
  } cases[] = {
      {"no rows", QueryOutcome::kNoRows, 0, "此范围内没有净值数据"},
      {"unknown code", QueryOutcome::kUnknownCode, 0, "基金列表中没有代码“110020”"},
      {"money fund", QueryOutcome::kMoneyFund, 0, "货币基金"},
      {"only flat days", QueryOutcome::kDone, 3, "3 天净值数据"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueryResult result = Counted();
    result.outcome = c.outcome;
    result.tallies = {};
    result.days.resize(static_cast<std::size_t>(c.flatDays));
    const ChartInput input = ChartInputFor("110020", "", "", result);
    EXPECT_EQ(input.emptyReasonUtf8.rfind("没有可统计的涨跌日：", 0), 0u) << input.emptyReasonUtf8;
    EXPECT_NE(input.emptyReasonUtf8.find(c.expected), std::string::npos) << input.emptyReasonUtf8;
  }
}

}  // namespace
}  // namespace dalvex
