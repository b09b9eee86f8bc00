/*
 * Builds the purchase plan's UTF-8 words: the verdict line, the assumptions, a fixed
 * time-in-market note and signed effect percentages. Every number passes through Decimals, which
 * formats with snprintf and turns a rounded "-0.00" into "0.00", so a tiny loss never shows a
 * minus sign.
 */
#include "present/plan_text.h"

#include <cmath>
#include <cstdio>

namespace dalvex {

namespace {

// Indexed by effects.best, so 0 names Monday and 4 names Friday.
const char* const kWeekdayNames[] = {"周一", "周二", "周三", "周四", "周五"};

std::string Decimals(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // "-0.00" reads as a loss of nothing.
  return std::string(text) == "-0.00" ? "0.00" : text;
}

}  // namespace

std::string EffectPercentText(double percent) {
  if (!std::isfinite(percent)) return "--";
  const std::string digits = Decimals(percent, 2);
  // The plus sign is added only when the rounded text is positive: 0.05 gives +0.05%, while -0.001
  // rounds to 0.00% and gets no sign.
  return (digits[0] == '-' || digits == "0.00" ? "" : "+") + digits + "%";
}

std::string PlanVerdictText(const PlanAnswer& answer) {
  const WeekdayEffects& effects = answer.effects;
  // A negative best means no weekday could be chosen; it is checked before it indexes any array.
  if (effects.best < 0) return "定投：数据太少，无法比较星期几买入";
  if (!effects.HasIntervals()) {
    return "定投：只有 " + std::to_string(effects.weeks) + " 周数据，不足以判断星期几买入更划算";
  }
  const double effect = effects.effect[effects.best];
  // Gain or loss is judged on the rounded text, so -0.001 reads as 多得 0.00% rather than 少得.
  std::string text = std::string("定投：") + kWeekdayNames[effects.best] + "买入平均" +
                     (Decimals(effect, 2)[0] == '-' ? "少得 " : "多得 ") +
                     Decimals(std::fabs(effect), 2) + "% 份额";
  // Both conditions must hold: a lower bound above zero is not enough unless the joint p-value is
  // also below 0.05.
  const bool beyondChance = effects.low[effects.best] > 0 && effects.jointPValue < 0.05;
  return text + (beyondChance ? "，超出随机波动" : "，但在随机波动范围内");
}

std::string PlanAssumptionsText(const PlanAnswer& answer) {
  std::string text = answer.kind == PlanKind::kWeekly ? "每周一次" : "每月一次";
  const double amount = answer.rules.amount;
  // Whole amounts print without decimals: 1000 gives 1000, and 500.5 gives 500.50.
  text += "，每次 " + Decimals(amount, amount == std::floor(amount) ? 0 : 2) + " 元";
  text += "，申购费 " + Decimals(answer.rules.feePercent, 2) + "%";
  if (answer.feeFromFund) text += "（基金公布）";
  text += answer.rules.afterClose ? "，15:00 后下单按下一交易日净值" : "，15:00 前下单按当日净值";
  text += "，节假日顺延至下一交易日，分红再投资";
  return text;
}

std::string TimeInMarketText() {
  return "周一的定投每周比周五早四天买入：上涨的基金里，仅因持有更久，靠前的星期几期末市值就更高"
         "（约为每次四个交易日的平均涨幅），与星期几无关。份额效应比较的是买入价与前后五个交易日"
         "的平均水平，已除去这一趋势。";
}

}  // namespace dalvex
