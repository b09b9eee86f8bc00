/*
 * Checks TallyWeekdays end to end. Each test builds table rows the way the query collects them,
 * tallies them, passes the tallies to a RecordingView through ShowWeekdays, and reads back the
 * rise, fall and day-count label texts of each weekday. Rows are dated from one fixed week, so a
 * weekday number 1 to 7 picks the date. The change class picks which of the rise and fall marks a
 * row carries.
 */
#include "query/weekday_tally.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/recording_view.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"

// The form's control names: 标签基金名称 the fund's name.
namespace dalvex {

namespace {

// Dates of one week: Monday 2020-08-31 ... Sunday 2020-09-06.
const char* const kWeekDates[] = {"2020-08-31", "2020-09-01", "2020-09-02", "2020-09-03",
                                  "2020-09-04", "2020-09-05", "2020-09-06"};
// Valid only for 1 to 7, since 6 and 7 give the weekend dates.
const char* WeekdayDate(int weekday) { return kWeekDates[weekday - 1]; }  // 1 = Monday

enum class Change { kRise, kFall, kNeither, kBoth };

// Maps each Change to the class text that DayFromTableRow looks for. Only the exact substrings
// "tor bold red" and "tor bold grn" set the marks.
const char* ChangeClass(Change change) {
  switch (change) {
    case Change::kRise:
      return "tor bold red";
    case Change::kFall:
      return "tor bold grn";
    case Change::kNeither:
      // Contains neither marked class, so the row dates a day but adds to no count.
      return "tor bold";
    case Change::kBoth:
      // Closes the change cell early and opens a second one, so a single row holds both a red and
      // a green cell and carries both marks.
      return "tor bold red'>0.10%</td><td class='tor bold grn";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

// A row as the query collects it: "日期", then the inner text of a table row
// whose first cell is `firstCell`, the change cell carrying `changeClass`.
Text RowWithCell(std::string_view firstCell, std::string_view changeClass) {
  // The date sits between "日期" and the first "</td>", which is where DayFromTableRow reads it. The
  // remaining cells mimic a real row, with two net values and a 0.52% change.
  return ConcatText(Utf8Literal("日期"), firstCell,
                    "</td><td class='tor bold'>1.2340</td><td class='tor bold'>2.3450</td>"
                    "<td class='",
                    changeClass, "'>0.52%</td><td>",
                    Utf8Literal("开放申购</td><td>开放赎回</td><td class='red unbold'>"));
}

Text Row(const char* date, Change change) { return RowWithCell(date, ChangeClass(change)); }

struct WeekdayFigures {
  std::string rise;
  std::string fall;
  std::string days;
};

WeekdayFigures FiguresOf(const RecordingView& view, int weekday) {
  return {std::string(view.LabelText(RiseLabel(weekday))),
          std::string(view.LabelText(FallLabel(weekday))),
          std::string(view.LabelText(DayCountLabel(weekday)))};
}

void ExpectFigures(const RecordingView& view, int weekday, const WeekdayFigures& expected) {
  const WeekdayFigures shown = FiguresOf(view, weekday);
  EXPECT_EQ(shown.rise, expected.rise) << "weekday " << weekday;
  EXPECT_EQ(shown.fall, expected.fall) << "weekday " << weekday;
  EXPECT_EQ(shown.days, expected.days) << "weekday " << weekday;
}

// What a weekday with no counted day shows: the NaN percentages become "--%", and the day count is
// 0.
const WeekdayFigures kNoDays = {"--%", "--%", "0"};

struct WorkedCase {
  int rises;
  int falls;
  WeekdayFigures figures;
};

// Percentages are rounded to two decimals and shown without trailing zeros. For example, 1 of 7 is
// 14.2857, shown as "14.29%", and 6 of 7 is 85.714, shown as "85.71%". The day count is rises plus
// falls.
const WorkedCase kWorkedCases[] = {
    {1, 2, {"33.33%", "66.67%", "3"}}, {1, 1, {"50%", "50%", "2"}},
    {4, 0, {"100%", "0%", "4"}},       {1, 7, {"12.5%", "87.5%", "8"}},
    {1, 6, {"14.29%", "85.71%", "7"}}, {5, 8, {"38.46%", "61.54%", "13"}},
    {0, 3, {"0%", "100%", "3"}},
};

TEST(TallyWeekdaysTest, WorkedValuesLandUnderTheirWeekdayOnly) {
  for (const WorkedCase& worked : kWorkedCases) {
    for (int weekday = 1; weekday <= 5; ++weekday) {
      SCOPED_TRACE(testing::Message() << worked.rises << " rises, " << worked.falls
                                      << " falls on weekday " << weekday);
      // Rises and falls interleaved, with a row of neither class among them.
      TextArray rows;
      // Runs max(rises, falls) times and adds an unmarked row on each pass. Those rows must not
      // change the day count, so 1/2 still shows "3".
      for (int i = 0; i < worked.rises || i < worked.falls; ++i) {
        if (i < worked.rises) rows.Append(Row(WeekdayDate(weekday), Change::kRise));
        rows.Append(Row(WeekdayDate(weekday), Change::kNeither));
        if (i < worked.falls) rows.Append(Row(WeekdayDate(weekday), Change::kFall));
      }
      RecordingView view;
      view.ShowWeekdays(TallyWeekdays(rows));
      // Every other weekday must stay at kNoDays, which proves the counts land under one weekday
      // only.
      for (int other = 1; other <= 5; ++other) {
        ExpectFigures(view, other, other == weekday ? worked.figures : kNoDays);
      }
    }
  }
}

TEST(TallyWeekdaysTest, WritesRisesThenFallsThenDayCountsMondayFirst) {
  TextArray rows;
  rows.Append(Row(WeekdayDate(3), Change::kRise));
  rows.Append(Row(WeekdayDate(1), Change::kFall));
  RecordingView view;
  view.ShowWeekdays(TallyWeekdays(rows));

  // Fifteen writes in this order: five rise labels, then five fall labels, then five day counts,
  // each from Monday to Friday.
  std::vector<ResultLabel> expected;
  for (int k = 1; k <= 5; ++k) expected.push_back(RiseLabel(k));
  for (int k = 1; k <= 5; ++k) expected.push_back(FallLabel(k));
  for (int k = 1; k <= 5; ++k) expected.push_back(DayCountLabel(k));
  std::vector<ResultLabel> written;
  for (const RecordingView::LabelWrite& write : view.writes()) written.push_back(write.label);
  EXPECT_EQ(written, expected);
  // Only the fifteen statistics labels: the name label is never touched.
  EXPECT_EQ(view.LabelWriteCount(ResultLabel::标签基金名称), 0);
  ExpectFigures(view, 1, {"0%", "100%", "1"});
  ExpectFigures(view, 3, {"100%", "0%", "1"});
}

TEST(TallyWeekdaysTest, EmptyInputShowsNoPercentagesAndZeroDays) {
  RecordingView view;
  view.ShowWeekdays(TallyWeekdays(TextArray()));
  // All fifteen labels are written even when there are no rows.
  ASSERT_EQ(view.writes().size(), 15u);
  for (int weekday = 1; weekday <= 5; ++weekday) ExpectFigures(view, weekday, kNoDays);
}

TEST(TallyWeekdaysTest, WeekendRowsAreIgnoredWhateverTheirClass) {
  TextArray rows;
  for (const char* date : {"2020-09-05", "2020-09-06"}) {
    // Even a row carrying both marks adds nothing when it falls on Saturday or Sunday.
    for (Change change : {Change::kRise, Change::kFall, Change::kBoth})
      rows.Append(Row(date, change));
  }
  RecordingView view;
  view.ShowWeekdays(TallyWeekdays(rows));
  for (int weekday = 1; weekday <= 5; ++weekday) ExpectFigures(view, weekday, kNoDays);
}

// A first cell that is no valid date dates the row 100-01-01, a Friday.
struct FirstCellCase {
  const char* name;
  Text row;
  int weekday;  // 1 = Monday ... 5 = Friday
};

TEST(TallyWeekdaysTest, RowsWithoutAValidDateCountUnderFriday) {
  // In the first six cases no valid date can be read. This includes the upper-case tags (no
  // lowercase "</td>" ends the date) and the missing "日期" prefix. The rise class is still found,
  // so each row counts under Friday. The last three cases expect a single trailing blank, slashes
  // and full-width digits to still date the row Tuesday.
  const FirstCellCase cases[] = {
      {"empty cell", RowWithCell("", ChangeClass(Change::kRise)), 5},
      {"30 February", RowWithCell("2020-02-30", ChangeClass(Change::kRise)), 5},
      {"date then text", RowWithCell("2020-09-01x", ChangeClass(Change::kRise)), 5},
      {"blank before date", RowWithCell(" 2020-09-01", ChangeClass(Change::kRise)), 5},
      {"upper-case end tags",
       ConcatText(Utf8Literal("日期"), "2020-09-01</TD><TD CLASS='tor bold red'>0.52%</TD><TD>"),
       5},
      {"no prefix", ConcatText("2020-09-01</td><td class='tor bold red'>0.52%</td><td>"), 5},
      {"date then one blank", RowWithCell("2020-09-01 ", ChangeClass(Change::kRise)), 2},
      {"slashes", RowWithCell("2020/9/1", ChangeClass(Change::kRise)), 2},
      {"full-width digits",
       RowWithCell(Utf8Literal("２０２０－０９－０１"), ChangeClass(Change::kRise)), 2},
  };
  for (const FirstCellCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextArray rows;
    rows.Append(c.row);
    RecordingView view;
    view.ShowWeekdays(TallyWeekdays(rows));
    for (int weekday = 1; weekday <= 5; ++weekday) {
      ExpectFigures(view, weekday,
                    weekday == c.weekday ? WeekdayFigures{"100%", "0%", "1"} : kNoDays);
    }
  }
}

TEST(TallyWeekdaysTest, ClassesAreTestedIndependently) {
  TextArray rows;
  rows.Append(Row(WeekdayDate(2), Change::kNeither));  // not a counted day
  rows.Append(Row(WeekdayDate(4), Change::kBoth));     // a rise and a fall
  RecordingView view;
  view.ShowWeekdays(TallyWeekdays(rows));
  ExpectFigures(view, 2, kNoDays);
  // The day count follows the marks, not the rows: one row carrying both marks shows 50%/50% over
  // 2 days.
  ExpectFigures(view, 4, {"50%", "50%", "2"});
}

// Rows are not de-duplicated. Two equal rise rows plus one fall give 2/1, shown as 66.67%/33.33%.
TEST(TallyWeekdaysTest, DuplicateRowsCountTwice) {
  TextArray rows;
  const Text row = Row(WeekdayDate(1), Change::kRise);
  rows.Append(row);
  rows.Append(row);
  rows.Append(Row(WeekdayDate(1), Change::kFall));
  RecordingView view;
  view.ShowWeekdays(TallyWeekdays(rows));
  ExpectFigures(view, 1, {"66.67%", "33.33%", "3"});
}

// Only the lowercase, single-spaced classes match. Every variant here leaves Friday unmarked, so
// the lone fall row alone gives 0%/100%.
TEST(TallyWeekdaysTest, ClassesMatchInExactCaseOnly) {
  TextArray rows;
  for (const char* cls : {"TOR BOLD RED", "Tor Bold Red", "tor bold Red", "TOR BOLD GRN",
                          "tor bold Grn", "tor  bold red", "tor bold"}) {
    rows.Append(RowWithCell(WeekdayDate(5), cls));
  }
  rows.Append(Row(WeekdayDate(5), Change::kFall));
  RecordingView view;
  view.ShowWeekdays(TallyWeekdays(rows));
  ExpectFigures(view, 5, {"0%", "100%", "1"});
}

// TallyWeekdays keeps nothing between calls. If the first tally leaked into the second, Monday
// would show 2 days instead of 1.
TEST(TallyWeekdaysTest, EveryQueryStartsFromZero) {
  TextArray rows;
  rows.Append(Row(WeekdayDate(1), Change::kRise));
  RecordingView first;
  first.ShowWeekdays(TallyWeekdays(rows));
  RecordingView second;
  second.ShowWeekdays(TallyWeekdays(rows));
  ExpectFigures(second, 1, {"100%", "0%", "1"});
}

}  // namespace

}  // namespace dalvex
