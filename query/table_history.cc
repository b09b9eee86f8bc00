#include "query/table_history.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "query/weekday_tally.h"
#include "text/markers.h"
#include "text/numbers.h"
#include "text/text_cut.h"
#include "text/text_scan.h"
#include "text/utf8_literal.h"
#include "web/percent_encode.h"

namespace dalvex {

namespace {

// The table request for `page` ("&per=40" is what the service expects; it may
// still answer with pages of its own size, and the page count it announces
// is what the loop follows). What the user typed is percent-encoded, which
// leaves a real code and ISO dates as they are.
Text TablePageAddress(const HistoryRequest& request, std::int64_t page) {
  Text address = ConcatText(request.service.tableBase,
                            "/f10/F10DataApi.aspx?type=lsjz&code=", PercentEncode(request.code),
                            "&page=", NumberToText(static_cast<std::int32_t>(page)), "&per=40");
  if (request.bounded) {
    address += ConcatText("&sdate=", PercentEncode(request.startDate),
                          "&edate=", PercentEncode(request.endDate));
  }
  return address;
}

Text PageName(std::int64_t page) {
  return ConcatText(Utf8Literal("净值表第 "), NumberToText(static_cast<std::int32_t>(page)),
                    Utf8Literal(" 页"));
}

// True when every row of `rows` is in `seen`; adds the rows to `seen`.
bool OnlyRepeats(const TextArray& rows, std::unordered_set<std::string>& seen) {
  bool anyNew = false;
  for (const Text& row : rows) anyNew = seen.emplace(row.data(), row.size()).second || anyNew;
  return !anyNew;
}

}  // namespace

PageAnswer FetchFirstTablePage(const HistoryRequest& request) {
  return FetchQueryPage(request.service.route, TablePageAddress(request, 1));
}

bool HasPageCount(const PageAnswer& firstPage) { return FindText(firstPage.page, "pages:") >= 1; }

std::int32_t AnnouncedPageCount(const PageAnswer& firstPage) {
  return ToInteger(TextBetween(firstPage.page, "pages:", ","));
}

void CutTableRows(const Text& page, TextArray& rows) {
  static const Text kRowPrefix = Utf8Literal("日期");
  AllTextsBetween(page, "<tr><td>", "</tr>", rows, false, 0, kRowPrefix);
}

void CollectTablePages(const HistoryRequest& request, const PageAnswer& firstPage,
                       QueryProgress& progress,
                       QueryResult& result) {
  result.source = HistorySource::kTablePages;
  // Nothing readable gives 0, and no page is fetched.
  const std::int64_t announced = AnnouncedPageCount(firstPage);
  result.announcedPages = announced;
  const std::int64_t last = std::min(announced, kMostPagesBelieved);
  // No history has more pages than that: such a count is followed only
  // while the pages bring new rows.
  const bool believed = announced <= kMostPagesBelieved;

  TextArray pageRows;
  // Under a count not believed: every row seen so far.
  std::unordered_set<std::string> seenRows;
  int fruitlessInARow = 0;
  std::int64_t page = 1;
  for (; page <= last; ++page) {
    if (fruitlessInARow >= kFruitlessPagesInARow) break;
    progress.OnStep(HistoryPageStep(HistorySource::kTablePages, page, announced));
    const PageAnswer answer = FetchQueryPageWithRetry(request.service.route, TablePageAddress(request, page));
    ++result.pagesFetched;
    if (!answer.ok) result.failedPages.push_back({PageName(page), answer.status});
    CutTableRows(answer.page, pageRows);
    // Under a count not believed, a page that only repeats rows already
    // counted is the service running on past its history: it ends the loop
    // and is not counted again, so a runaway count never multiplies days.
    // (Under a believed count a repeated row still counts each time.)
    if (!believed && pageRows.Size() > 0 && OnlyRepeats(pageRows, seenRows)) break;
    fruitlessInARow = pageRows.Size() == 0 ? fruitlessInARow + 1 : 0;
    for (const Text& row : pageRows) result.days.push_back(DayFromTableRow(row));
  }
  // A count beyond any history, or below zero, is not believed. (A negative
  // count still fetches no page, as any count below 1.)
  result.pageCountDisbelieved = page <= announced || announced < 0;
}

}  // namespace dalvex
