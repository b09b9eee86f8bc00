#pragma once
// The words of the purchase plan's answer (plan/plan_answer.h), in UTF-8,
// the same in both windows and the terminal: the verdict line, which
// begins "定投：", and what the plan assumed.

#include <string>

#include "plan/plan_answer.h"

namespace dalvex {

// "定投：周四买入平均多得 0.05% 份额，但在随机波动范围内", or "...，超出随机
// 波动" when the best weekday's 95% interval lies above zero and the joint
// test finds the weekdays differ (p < 0.05); too few weeks or no weekday
// with orders say so instead.
std::string PlanVerdictText(const PlanAnswer& answer);

// "每周一次，每次 1000 元，申购费 0.15%（基金公布），15:00 前下单，节假日
// 顺延至下一交易日，分红再投资".
std::string PlanAssumptionsText(const PlanAnswer& answer);

// Why an early weekday's plan gains in a rising fund whatever the weekday
// pattern, and that the effect does not count that gain.
std::string TimeInMarketText();

// A percentage with two decimals and its sign when it has one, for
// effects: "+0.05%", "-0.12%", "--" for none.
std::string EffectPercentText(double percent);

}  // namespace dalvex
