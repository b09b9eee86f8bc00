/*
 * Checks the two date boxes by reading each text into a day number with DayDatedBy, and gives only
 * the first problem found as status words, or empty text when there is none.
 */
#include "query/date_range.h"

#include "query/history_day.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"

namespace dalvex {

Text RangeProblem(const Text& startDate, const Text& endDate) {
  const std::int32_t first = DayDatedBy(startDate).dayNumber;
  const std::int32_t last = DayDatedBy(endDate).dayNumber;
  // An empty box also reads as kUndated, so the empty test is what leaves that side open instead
  // of reporting it.
  if (!startDate.empty() && first == HistoryDay::kUndated) {
    return ConcatText(Utf8Literal("开始日期“"), startDate, Utf8Literal("”不是日期"));
  }
  if (!endDate.empty() && last == HistoryDay::kUndated) {
    return ConcatText(Utf8Literal("结束日期“"), endDate, Utf8Literal("”不是日期"));
  }
  // The message writes both days back with DateTextOf, so a start typed "2020/9/28" shows as
  // 2020-09-28.
  if (!startDate.empty() && !endDate.empty() && first > last) {
    return ConcatText(Utf8Literal("开始日期 "), DateTextOf(first), Utf8Literal(" 晚于结束日期 "),
                      DateTextOf(last));
  }
  return Text();
}

}  // namespace dalvex
