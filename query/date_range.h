#pragma once
// Whether the two date boxes make a range. An empty box leaves its side
// open; a box that holds something that is no date, or a start after the
// end, is a mistake the user is told of rather than a range quietly widened
// to the whole history.

#include "text/text_types.h"

namespace dalvex {

// The words for the status line ("开始日期“2020-13-01”不是日期", "开始日期
// 2021-01-01 晚于结束日期 2020-01-01"); empty when the boxes make a range.
// Dates are read as the history's days are (TextToDate).
Text RangeProblem(const Text& startDate, const Text& endDate);

}  // namespace dalvex
