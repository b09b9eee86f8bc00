#include "query/weekday_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "text/utf8_literal.h"

namespace dalvex {

namespace {

// Dates of one week: Monday 2020-08-31 ... Sunday 2020-09-06.
const char* const kWeekDates[] = {"2020-08-31", "2020-09-01", "2020-09-02", "2020-09-03",
                                  "2020-09-04", "2020-09-05", "2020-09-06"};

HistoryDay Day(int weekday, bool rise, bool fall, double change) {
  HistoryDay day = DayDatedBy(kWeekDates[weekday - 1]);  // 1 = Monday ... 7 = Sunday
  day.rise = rise;
  day.fall = fall;
  day.changePercent = change;
  return day;
}

WeekdayTallies Tallies(std::array<std::array<int, 2>, 5> counts) {
  WeekdayTallies tallies{};
  for (std::size_t i = 0; i < 5; ++i) tallies[i] = {counts[i][0], counts[i][1]};
  return tallies;
}

// The upper tail for 4 degrees of freedom in closed form: e^(-x/2) (1 + x/2).
double UpperTailFourDf(double x) { return std::exp(-x / 2) * (1 + x / 2); }

TEST(WeekdayStatisticsTest, ChiSquareOfAHandWorkedTable) {
  // Rises/falls Monday..Friday: 6/4, 5/5, 4/6, 7/3, 3/7. Every row has 10
  // days and the columns 25 each, so every expected count is 5 and
  // chi2 = (1+1 + 0 + 1+1 + 4+4 + 4+4) / 5 = 4.0 on 4 degrees of freedom.
  const IndependenceTest test =
      TestIndependence(Tallies({{{6, 4}, {5, 5}, {4, 6}, {7, 3}, {3, 7}}}));
  ASSERT_TRUE(test.possible);
  EXPECT_NEAR(test.chiSquare, 4.0, 1e-12);
  EXPECT_EQ(test.degreesOfFreedom, 4);
  EXPECT_NEAR(test.pValue, UpperTailFourDf(4.0), 1e-12);  // 3 e^-2 = 0.40601
  EXPECT_NEAR(test.smallestExpected, 5.0, 1e-12);
  EXPECT_FALSE(test.significant);
  EXPECT_EQ(VerdictText(test),
            Utf8Literal("差异不显著，p = 0.406（卡方 4.00，自由度 4，α = 0.05）"));
}

TEST(WeekdayStatisticsTest, UpperTailMatchesPublishedCriticalValues) {
  // Critical values of the chi-square distribution at alpha 0.05 and 0.01 as
  // printed in the standard tables (e.g. NIST/SEMATECH e-Handbook 1.3.6.7.4).
  struct Case {
    int degreesOfFreedom;
    double criticalValue;
    double alpha;
  };
  const Case cases[] = {
      {1, 3.841, 0.05}, {2, 5.991, 0.05}, {4, 9.488, 0.05}, {4, 13.277, 0.01}, {10, 18.307, 0.05}};
  for (const Case& c : cases) {
    EXPECT_NEAR(ChiSquareUpperTail(c.criticalValue, c.degreesOfFreedom), c.alpha, 1e-4)
        << c.degreesOfFreedom << " df at " << c.criticalValue;
  }
  // Closed forms: 1 df is erfc(sqrt(x / 2)), 2 df is e^(-x / 2).
  for (const double x : {0.1, 1.0, 7.5, 30.0}) {
    EXPECT_NEAR(ChiSquareUpperTail(x, 1), std::erfc(std::sqrt(x / 2)), 1e-12) << x;
    EXPECT_NEAR(ChiSquareUpperTail(x, 2), std::exp(-x / 2), 1e-12) << x;
    EXPECT_NEAR(ChiSquareUpperTail(x, 4), UpperTailFourDf(x), 1e-12) << x;
  }
  EXPECT_DOUBLE_EQ(ChiSquareUpperTail(0.0, 4), 1.0);
  EXPECT_TRUE(std::isnan(ChiSquareUpperTail(-1.0, 4)));
  EXPECT_TRUE(std::isnan(ChiSquareUpperTail(NAN, 4)));
  EXPECT_TRUE(std::isnan(ChiSquareUpperTail(INFINITY, 4)));
  EXPECT_TRUE(std::isnan(ChiSquareUpperTail(3.0, 0)));
}

TEST(WeekdayStatisticsTest, EmptyWeekdaysLeaveTheTableAndItsDegreesOfFreedom) {
  // Only Monday (10 rises) and Wednesday (10 falls) have days: a 2 x 2 table
  // with every expected count 5, chi2 = 4 x 25 / 5 = 20 on 1 degree of freedom.
  const IndependenceTest test =
      TestIndependence(Tallies({{{10, 0}, {0, 0}, {0, 10}, {0, 0}, {0, 0}}}));
  ASSERT_TRUE(test.possible);
  EXPECT_NEAR(test.chiSquare, 20.0, 1e-12);
  EXPECT_EQ(test.degreesOfFreedom, 1);
  EXPECT_NEAR(test.pValue, std::erfc(std::sqrt(10.0)), 1e-15);
  EXPECT_TRUE(test.significant);
  EXPECT_EQ(VerdictText(test),
            Utf8Literal("差异显著，p < 0.001（卡方 20.00，自由度 1，α = 0.05）"));
}

TEST(WeekdayStatisticsTest, SignificanceSwitchesAtAlpha) {
  // Two weekdays, 2 x 2: Monday a/b, Tuesday b/a with 20 days each. chi2 on
  // 1 df; 13/7 vs 7/13 gives chi2 = 3.6 (p 0.058), 14/6 vs 6/14 gives 6.4
  // (p 0.011). The small cell counts also carry the caution.
  const IndependenceTest near =
      TestIndependence(Tallies({{{13, 7}, {7, 13}, {0, 0}, {0, 0}, {0, 0}}}));
  EXPECT_NEAR(near.chiSquare, 3.6, 1e-12);
  EXPECT_FALSE(near.significant);
  const IndependenceTest clear =
      TestIndependence(Tallies({{{14, 6}, {6, 14}, {0, 0}, {0, 0}, {0, 0}}}));
  EXPECT_NEAR(clear.chiSquare, 6.4, 1e-12);
  EXPECT_TRUE(clear.significant);
  EXPECT_EQ(VerdictText(clear),
            Utf8Literal("差异显著，p = 0.0114（卡方 6.40，自由度 1，α = 0.05）"));
  const IndependenceTest sparse =
      TestIndependence(Tallies({{{3, 1}, {1, 3}, {0, 0}, {0, 0}, {0, 0}}}));
  EXPECT_LT(sparse.smallestExpected, 5.0);
  EXPECT_NE(VerdictText(sparse).find(Utf8Literal("仅供参考")), Text::npos);
}

TEST(WeekdayStatisticsTest, NoTestWithoutSomethingToCompare) {
  const WeekdayTallies cases[] = {
      Tallies({{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}),  // nothing
      Tallies({{{5, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}),  // one weekday
      Tallies({{{5, 0}, {2, 0}, {7, 0}, {1, 0}, {9, 0}}}),  // rises only
      Tallies({{{0, 5}, {0, 2}, {0, 7}, {0, 1}, {0, 9}}}),  // falls only
  };
  for (const WeekdayTallies& tallies : cases) {
    const IndependenceTest test = TestIndependence(tallies);
    EXPECT_FALSE(test.possible);
    EXPECT_FALSE(test.significant);
    EXPECT_TRUE(std::isnan(test.pValue));
    EXPECT_EQ(VerdictText(test).find(Utf8Literal("差异")), Text::npos);
  }
}

TEST(WeekdayStatisticsTest, WilsonIntervalMatchesHandComputation) {
  // 6 of 10, z = 1.959964: centre (0.6 + z^2/20) / (1 + z^2/10), half-width
  // z sqrt(0.024 + z^2/400) / (1 + z^2/10): 0.312674 .. 0.831820.
  const ShareInterval six = WilsonInterval(6, 10);
  EXPECT_NEAR(six.low, 0.312674, 1e-6);
  EXPECT_NEAR(six.high, 0.831820, 1e-6);
  // 0 of 10: from 0 to (z^2/10) / (1 + z^2/10) = 0.277533.
  const ShareInterval none = WilsonInterval(0, 10);
  EXPECT_DOUBLE_EQ(none.low, 0.0);
  EXPECT_NEAR(none.high, 0.277533, 1e-6);
  // Symmetric: k of n mirrors n-k of n.
  const ShareInterval four = WilsonInterval(4, 10);
  EXPECT_NEAR(four.low, 1 - six.high, 1e-12);
  EXPECT_NEAR(four.high, 1 - six.low, 1e-12);
  for (const auto& [k, n] : {std::pair<int, int>{0, 0}, {-1, 5}, {6, 5}}) {
    const ShareInterval bad = WilsonInterval(k, n);
    EXPECT_TRUE(std::isnan(bad.low) && std::isnan(bad.high)) << k << " of " << n;
  }
}

TEST(WeekdayStatisticsTest, PerWeekdayFiguresFromTheDays) {
  const double nan = NAN;
  HistoryDays days = {
      // Monday: changes 1.5, -0.5, 2.0, 0 (flat), one without a change (flat).
      Day(1, true, false, 1.5),
      Day(1, false, true, -0.5),
      Day(1, true, false, 2.0),
      Day(1, false, false, 0.0),
      Day(1, false, false, nan),
      // Tuesday: two changes -1 and -3; a day without marks but with a
      // change is not flat.
      Day(2, false, true, -1.0),
      Day(2, false, true, -3.0),
      Day(2, false, false, 0.7),
      // Saturday and Sunday: left out entirely.
      Day(6, true, false, 9.0),
      Day(7, false, false, 0.0),
  };
  // A day without a valid date is the tally's Friday.
  HistoryDay undated = DayDatedBy("no date");
  undated.rise = true;
  undated.changePercent = 4.25;
  days.push_back(undated);

  const WeekdayTallies tallies = TallyDays(days);
  const FundStatistics statistics = ComputeWeekdayStatistics(days, tallies);

  const WeekdayStatistics& monday = statistics.weekdays[0];
  EXPECT_EQ(monday.rises, 2);
  EXPECT_EQ(monday.falls, 1);
  EXPECT_EQ(monday.flatDays, 2);
  EXPECT_EQ(monday.changeDays, 4);
  EXPECT_DOUBLE_EQ(monday.meanChangePercent, 0.75);    // (1.5 - 0.5 + 2 + 0) / 4
  EXPECT_DOUBLE_EQ(monday.medianChangePercent, 0.75);  // between 0 and 1.5
  EXPECT_DOUBLE_EQ(monday.riseShare, 2.0 / 3.0);
  const ShareInterval mondayInterval = WilsonInterval(2, 3);
  EXPECT_DOUBLE_EQ(monday.riseShareLow, mondayInterval.low);
  EXPECT_DOUBLE_EQ(monday.riseShareHigh, mondayInterval.high);

  const WeekdayStatistics& tuesday = statistics.weekdays[1];
  EXPECT_EQ(tuesday.falls, 2);
  EXPECT_EQ(tuesday.flatDays, 0);
  EXPECT_DOUBLE_EQ(tuesday.meanChangePercent, (-1.0 - 3.0 + 0.7) / 3);
  EXPECT_DOUBLE_EQ(tuesday.medianChangePercent, -1.0);
  EXPECT_DOUBLE_EQ(tuesday.riseShare, 0.0);

  const WeekdayStatistics& wednesday = statistics.weekdays[2];
  EXPECT_EQ(wednesday.changeDays, 0);
  EXPECT_TRUE(std::isnan(wednesday.meanChangePercent));
  EXPECT_TRUE(std::isnan(wednesday.medianChangePercent));
  EXPECT_TRUE(std::isnan(wednesday.riseShare));
  EXPECT_TRUE(std::isnan(wednesday.riseShareLow));

  const WeekdayStatistics& friday = statistics.weekdays[4];
  EXPECT_EQ(friday.rises, 1);
  EXPECT_DOUBLE_EQ(friday.meanChangePercent, 4.25);
  EXPECT_DOUBLE_EQ(friday.medianChangePercent, 4.25);

  // Monday 2/1, Tuesday 0/2, Friday 1/0 feed the test: 3 rows, 2 df.
  EXPECT_TRUE(statistics.independence.possible);
  EXPECT_EQ(statistics.independence.degreesOfFreedom, 2);
  EXPECT_DOUBLE_EQ(statistics.independence.chiSquare, TestIndependence(tallies).chiSquare);
}

}  // namespace

}  // namespace dalvex
