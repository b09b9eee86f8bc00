#pragma once
// The purchase plan's options, shared by the fund query and the market
// scan: --plan weekly|monthly, --plan-day N, --amount, --fee, --after-close.

#include <CLI/CLI.hpp>

#include <string>

#include "plan/plan_answer.h"

namespace dalvex {

// What CLI11 reads before it is settled into PlanOptions.
struct PlanArguments {
  std::string plan = "weekly";
  int planDay = 0;  // 0: not given
  double amount = 1000;
  double feePercent = std::nan("");  // not given: the fund's own rate
  bool afterClose = false;
};

void AddPlanOptions(CLI::App& app, PlanArguments& arguments);

// Fills `plan` from `arguments`; "" or what is wrong (a --plan-day without
// a monthly plan).
std::string SettlePlanOptions(const PlanArguments& arguments, PlanOptions& plan);

}  // namespace dalvex
