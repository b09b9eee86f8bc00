#pragma once
// A regular purchase plan (定投) run over a fund's past, by the rules its
// sellers state: an order placed on a trading day before 15:00 is priced at
// that day's value; after 15:00, or on a day without a value (a weekend, a
// holiday), at the next trading day's. The fee is charged on top: of an
// amount A, A / (1 + fee/100) buys units. Values are the dividend-adjusted
// ones (trading_series.h), so dividends are reinvested.
//
// A weekly plan on weekday W places one order on W in every whole calendar
// week of the series (from the first Monday on or after its first trading
// day to the last Friday on or before its last), so every weekday gets the
// same number of orders. An order whose day has no value is priced at the
// next day that has one, even in the next week; it is never dropped, and
// two orders priced on one day both count. A monthly plan places one order
// on day N of every month whose day N lies in the series.

#include <array>
#include <cstdint>
#include <limits>

#include "plan/trading_series.h"

namespace dalvex {

struct PurchaseRules {
  double amount = 1000;     // per order, in yuan
  double feePercent = 0;    // the purchase fee, charged on top
  bool afterClose = false;  // orders placed after 15:00
};

struct PlanOutcome {
  std::int64_t orders = 0;
  double invested = 0;    // orders x amount, fees included
  double units = 0;       // in units of the adjusted value (1 on the first day)
  double finalValue = 0;  // units at the series' last trading day
  // invested / units: what a unit cost on average, fees included, on the
  // adjusted scale (the first day's value is 1); NaN without orders.
  double averageCost = std::numeric_limits<double>::quiet_NaN();
  // (finalValue - invested) / invested x 100; NaN without orders.
  double returnPercent = std::numeric_limits<double>::quiet_NaN();
};

struct WeeklyPlans {
  std::int64_t weeks = 0;                  // whole weeks with every order priced in the series
  std::array<PlanOutcome, 5> byWeekday{};  // index 0 Monday
};

// The five weekly plans, Monday to Friday. With `afterClose`, a week whose
// Friday order has no trading day after it in the series is left out for
// every weekday.
WeeklyPlans RunWeeklyPlans(const TradingSeries& series, const PurchaseRules& rules);

// A monthly plan on day `monthDay` (1 to 31; a month without that day
// orders on its last day).
PlanOutcome RunMonthlyPlan(const TradingSeries& series, const PurchaseRules& rules, int monthDay);

}  // namespace dalvex
