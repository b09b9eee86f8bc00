#include "plan/trading_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dalvex {
namespace {

constexpr std::int32_t kMonday = 18631;  // 2021-01-04
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

HistoryDay Day(std::int32_t dayNumber, double change) {
  HistoryDay day = DayOfNumber(dayNumber);
  day.changePercent = change;
  return day;
}

TEST(TradingSeries, ChainsTheChangesInDateOrderAndPricesOnlyWeekdays) {
  // Newest first, as the service lists them; a Saturday valuation moves the
  // value but is no trading day; a repeated date keeps the first listed.
  const HistoryDays days = {
      Day(kMonday + 7, 1.0),   // next Monday
      Day(kMonday + 5, -2.0),  // Saturday
      Day(kMonday + 4, 10.0),  // Friday
      Day(kMonday + 4, 99.0),  // the same Friday again: left out
      Day(kMonday + 1, kNaN),  // Tuesday without a change
      Day(kMonday, 5.0),       // the first day: its own change is not applied
      Day(HistoryDay::kUndated, 3.0),
  };
  const TradingSeries series = MakeTradingSeries(days);
  ASSERT_EQ(series.days.size(), 4u);
  EXPECT_EQ(series.daysWithoutChange, 1);
  const double friday = std::log(1.10);
  const double expected[] = {0.0, 0.0, friday, friday + std::log(0.98) + std::log(1.01)};
  const std::int32_t dates[] = {kMonday, kMonday + 1, kMonday + 4, kMonday + 7};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(series.days[i].dayNumber, dates[i]);
    EXPECT_NEAR(series.days[i].logValue, expected[i], 1e-12) << i;
  }
  EXPECT_EQ(series.days[2].weekday, 4);
}

TEST(TradingSeries, ImpossibleChangesAreCarriedOverNotChained) {
  const HistoryDays days = {Day(kMonday + 3, -100.0), Day(kMonday + 2, -250.0),
                            Day(kMonday + 1, std::numeric_limits<double>::infinity()),
                            Day(kMonday, 1.0)};
  const TradingSeries series = MakeTradingSeries(days);
  ASSERT_EQ(series.days.size(), 4u);
  EXPECT_EQ(series.daysWithoutChange, 3);
  for (const TradingDay& day : series.days) EXPECT_EQ(day.logValue, 0.0);
}

TEST(TradingSeries, FindsTheFirstTradingDayFromADate) {
  const TradingSeries series =
      MakeTradingSeries({Day(kMonday + 7, 0), Day(kMonday + 2, 0), Day(kMonday, 0)});
  const struct {
    std::int32_t from;
    bool strictly;
    std::size_t expected;
  } cases[] = {
      {kMonday - 3, false, 0}, {kMonday, false, 0},      {kMonday, true, 1},
      {kMonday + 1, false, 1}, {kMonday + 2, true, 2},   {kMonday + 7, false, 2},
      {kMonday + 7, true, 3},  {kMonday + 30, false, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstTradingDayFrom(series, c.from, c.strictly), c.expected)
        << c.from - kMonday << (c.strictly ? " strictly" : "");
  }
}

}  // namespace
}  // namespace dalvex
