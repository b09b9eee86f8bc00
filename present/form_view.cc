/*
 * Maps weekday numbers 1 to 5 onto the ResultLabel enum and writes FormView's results through the
 * derived view's SetLabel. Clearing empties all sixteen labels, and ShowWeekdays fills each row
 * with the texts from form_text.h. The label helpers rely on each row's five enumerators being
 * consecutive, with Monday first.
 */
#include "present/form_view.h"

#include <cstddef>

#include "present/form_text.h"

// The form's control names: 标签基金名称 the fund's name; 标签_k加, 标签_k减 and 标签1天数k weekday
// k's rise share, fall share and day count (k = 1 Monday ... 5 Friday).
namespace dalvex {

namespace {

ResultLabel Offset(ResultLabel monday, int weekday) {
  // Weekday 1 gives the row's Monday label itself; weekday 3 from 标签_1加 steps two places, to
  // 标签_3加.
  return static_cast<ResultLabel>(static_cast<int>(monday) + weekday - 1);
}

const WeekdayTally& TallyOf(const WeekdayTallies& tallies, int weekday) {
  // Weekday numbers start at 1 and the tallies' index at 0: weekday 5 reads tallies[4].
  return tallies[static_cast<std::size_t>(weekday - 1)];
}

}  // namespace

ResultLabel RiseLabel(int weekday) { return Offset(ResultLabel::标签_1加, weekday); }
ResultLabel FallLabel(int weekday) { return Offset(ResultLabel::标签_1减, weekday); }
ResultLabel DayCountLabel(int weekday) { return Offset(ResultLabel::标签1天数1, weekday); }

void FormView::ClearResults() {
  SetLabel(ResultLabel::标签基金名称, Text());
  for (int weekday = 1; weekday <= 5; ++weekday) SetLabel(RiseLabel(weekday), Text());
  for (int weekday = 1; weekday <= 5; ++weekday) SetLabel(FallLabel(weekday), Text());
  for (int weekday = 1; weekday <= 5; ++weekday) SetLabel(DayCountLabel(weekday), Text());
}

void FormView::ShowFundName(const Text& name) { SetLabel(ResultLabel::标签基金名称, name); }

void FormView::ShowWeekdays(const WeekdayTallies& tallies) {
  for (int k = 1; k <= 5; ++k) SetLabel(RiseLabel(k), RiseText(TallyOf(tallies, k)));
  for (int k = 1; k <= 5; ++k) SetLabel(FallLabel(k), FallText(TallyOf(tallies, k)));
  for (int k = 1; k <= 5; ++k) SetLabel(DayCountLabel(k), DayCountText(TallyOf(tallies, k)));
}

}  // namespace dalvex
