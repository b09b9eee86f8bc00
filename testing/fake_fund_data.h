#pragma once
// The data of a fake fund-data service, shaped like the real one: a fund list
// script in UTF-8 JavaScript, net-value table pages that the service cuts
// into pages of its own size, and the JSON history service's pages, both
// newest day first, and each fund's data script (its whole history as
// JavaScript variables, oldest day first). Also the independent expectations
// a test compares the window's labels with.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "query/weekday_counts.h"

namespace dalvex::testing_support {

enum class DayChange { kRise, kFall, kFlat };

struct FundDay {
  int year = 0;
  int month = 0;
  int day = 0;
  // The table row's mark: red, green or black.
  DayChange change = DayChange::kFlat;
  double netValue = 1.0;
  // The change of the net value against the fund's previous trading day, in
  // hundredths of a percent (-381 is -3.81%); none for the fund's first day,
  // which has no day before it. MakeTradingDays keeps `change` in step with
  // its sign (a first day is flat), so both shapes of the service describe
  // the same days.
  std::optional<int> changeHundredths;

  // "YYYY-MM-DD"
  std::string DateText() const;
  // The change as the services write it, two decimals: "-3.81", "1.00",
  // "0.00"; empty when there is none.
  std::string ChangeText() const;
};

struct FakeFund {
  std::string code;
  std::string abbreviation;   // e.g. "HXCZHH"
  std::string nameUtf8;       // e.g. "华夏成长混合"
  std::string typeUtf8;       // e.g. "混合型-灵活"
  std::string pinyin;         // e.g. "HUAXIACHENGZHANGHUNHE"
  std::vector<FundDay> days;  // newest first, as the service lists them
  // A money-market fund publishes an income per 10,000 shares and a
  // seven-day annualised yield instead of a net value: its history rows
  // carry FundType "005" and a change of "0.00" on every day, and its data
  // script has no net-value series. For such a fund `netValue` stands for
  // the income per 10,000 shares.
  bool moneyMarket = false;
};

// A fund with the given code, name, type and days (abbreviation and pinyin
// filled in).
FakeFund MakeFund(const std::string& code, const std::string& nameUtf8, const std::string& typeUtf8,
                  std::vector<FundDay> days);

// `count` trading days (Monday to Friday) ending on the given date, newest
// first, with rises and falls of 0.01% to 4.00% and flat days drawn from
// `seed`. The net values follow the changes (the newest is 2.0); the oldest
// day is the fund's first: no change, flat.
std::vector<FundDay> MakeTradingDays(int count, int endYear, int endMonth, int endDay,
                                     std::uint32_t seed);

class FakeFundData {
 public:
  void AddFund(FakeFund fund);
  const FakeFund* Find(const std::string& code) const;

  // The fund list script: one entry per fund, then filler entries of
  // generated funds until the script is at least `minimumBytes` long.
  std::string FundListScript(std::size_t minimumBytes) const;

  // One table page as the service answers it. `sdate`/`edate` bound the days
  // when they are valid "YYYY-MM-DD" texts; otherwise the range is open.
  std::string TablePage(const std::string& code, int page, int pageSize, const std::string& sdate,
                        const std::string& edate) const;

  // One page of the JSON history service (plain JSON, UTF-8) as it answers a
  // request that passed its Referer check: page `pageIndex` (1-based) of
  // `pageSize` rows of the days in range. An unknown code answers ErrCode 0,
  // an empty list and TotalCount 0; a page past the end an empty list.
  std::string HistoryPage(const std::string& code, int pageIndex, int pageSize,
                          const std::string& startDate, const std::string& endDate) const;

  // The fund's data script ("/pingzhongdata/<code>.js", UTF-8 JavaScript):
  // see fake_data_script.h. Empty for an unknown code.
  std::string DataScript(const std::string& code) const;

  // The days of `code` inside the range, newest first. A bound that is not a
  // valid "YYYY-MM-DD" text (empty included) leaves that side open.
  std::vector<FundDay> DaysInRange(const std::string& code, const std::string& sdate,
                                   const std::string& edate) const;

 private:
  std::map<std::string, FakeFund> funds_;
};

// Midnight of the date in Beijing time (UTC+8) as milliseconds since
// 1970-01-01 UTC: the "x" of the date's point in a data script.
std::int64_t BeijingMidnightMilliseconds(int year, int month, int day);

// The fifteen statistics label texts (five rise, five fall, five day counts,
// in UTF-8) for `days`, computed without the program's own code, from the
// table rows' marks.
std::array<std::string, 15> ExpectedStatistics(const std::vector<FundDay>& days);

// The same from the JSON rows' view: a rise when the change is above 0, a
// fall when below, neither when 0 or absent. For days made by
// MakeTradingDays both give the same texts.
std::array<std::string, 15> ExpectedHistoryStatistics(const std::vector<FundDay>& days);

// The rises and falls per weekday behind ExpectedStatistics, from the table
// rows' marks.
WeekdayTallies ExpectedTallies(const std::vector<FundDay>& days);

}  // namespace dalvex::testing_support
