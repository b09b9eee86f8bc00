#pragma once
// What a weekday chart is drawn from: plain numbers per weekday and two
// texts, with no dependency on the query or on any drawing library.

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace dalvex {

struct ChartWeekday {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  std::int64_t rises = 0;
  std::int64_t falls = 0;
  // The 95% interval of the rise share rises / (rises + falls), as fractions
  // in [0, 1]; NaN when there is none (no counted day).
  double intervalLow = kNaN;
  double intervalHigh = kNaN;
};

struct ChartInput {
  std::string titleUtf8;  // e.g. "易方达沪深300ETF联接A（110020）  成立以来"
  std::array<ChartWeekday, 5> weekdays;  // [0] Monday ... [4] Friday
  // Why no weekday has a counted day, shown in the empty chart (UTF-8);
  // ignored when some weekday has one.
  std::string emptyReasonUtf8;
  // The vertical axis spans only the shares and intervals there are (and
  // 50%), so that shares close together look apart; else 0% to 100%.
  bool zoomed = false;
};

}  // namespace dalvex
