#include "query/query_fund.h"

#include "query/date_range.h"
#include "query/fund_list.h"
#include "query/fund_list_entry.h"
#include "query/history_fetch.h"
#include "query/page_fetch.h"
#include "query/table_history.h"
#include "query/weekday_tally.h"
#include "text/encoding.h"
#include "text/keep_non_ascii.h"
#include "text/markers.h"
#include "text/numbers.h"
#include "text/text_cut.h"
#include "text/text_scan.h"
#include "text/utf8_literal.h"

namespace dalvex {

namespace {

// The list holds every code as a quoted text ("110020"); a code found only
// inside another code or name is not in it.
bool ListHoldsCode(const Text& script, const Text& code) {
  return FindText(script, ConcatText("\"", code, "\"")) >= 1;
}

QueryOutcome OutcomeOf(const QueryResult& result, bool historyFailed, bool codeListed) {
  if (result.moneyFund && result.CountedDays() == 0) return QueryOutcome::kMoneyFund;
  if (!result.days.empty()) return QueryOutcome::kDone;
  if (result.fundListFailed) return QueryOutcome::kRequestFailed;
  if (historyFailed && result.pageCountDisbelieved) return QueryOutcome::kRequestFailed;
  // A code the list does not hold explains a history request that failed
  // for it (the service answers such a code with an error object).
  if (!codeListed) return QueryOutcome::kUnknownCode;
  if (historyFailed) return QueryOutcome::kRequestFailed;
  return QueryOutcome::kNoRows;
}

// The fund list: the name shown (the fund's entry runs from just after the
// code to the next "]"; its Chinese fields, decoded from UTF-8, are the
// name), the list's own name and type of the fund. Whether the list holds
// the code; true when the list could not be had.
bool ReadFundList(QueryProgress& progress, QuerySession& session, QueryResult& result) {
  FundList list = FetchFundList(session, progress);
  result.fundListFailed = !list.ok;
  if (!list.ok) result.failure = {Utf8Literal("基金列表"), list.status};
  Text name = TextBetween(*list.script, result.code, "]");
  name = UrlDecode(name, true);
  name = KeepNonAscii(name);
  result.name = name;
  QueryStep named;
  named.phase = QueryPhase::kFundNamed;
  named.fundName = name;
  progress.OnStep(named);
  const bool codeListed = !list.ok || ListHoldsCode(*list.script, result.code);
  if (const auto entry = FindFundListEntry(*list.script, result.code)) {
    // The list is UTF-8 (the name label decodes it the design's way).
    result.listName = Utf8ToAnsi(entry->name);
    result.listType = Utf8ToAnsi(entry->type);
  }
  // The script's megabytes go with `list` (the session may keep them).
  return codeListed;
}

QueryResult RunQuery(const FundQuery& query, QuerySession& session, QueryProgress& progress) {
  QueryResult result;
  result.code = query.code;

  const bool codeListed = ReadFundList(progress, session, result);

  // The range is read only now, after the script has arrived, so that a
  // change made in the window while it loaded still counts.
  const QueryRange range = query.range ? query.range() : QueryRange{};
  const bool bounded = !range.sinceInception;
  if (bounded) {
    result.startDate = range.start;
    result.endDate = range.end;
    result.rangeProblem = RangeProblem(result.startDate, result.endDate);
  }
  const HistoryRequest request{session.service,  result.code,    bounded,
                               result.startDate, result.endDate, session.retry};

  // The table pages while they answer with a page count; once the table page
  // answered without one, the fund's data script (the whole history in one
  // answer), for this query and every later one of the session, with the
  // JSON history pages when the script cannot be used.
  bool historyFailed = false;
  bool useTable = false;
  PageAnswer firstPage;
  if (!session.tablePageRetired) {
    firstPage = FetchFirstTablePage(request);
    useTable = HasPageCount(firstPage);
    // An HTTP answer without a count (the retired page's 404) retires it; a
    // failed fetch says nothing about the page and is tried again next time.
    if (!useTable && firstPage.status.IsHttp()) session.tablePageRetired = true;
  }
  if (useTable) {
    CollectTablePages(request, firstPage, progress, result);
    // A count below zero fetches no page; the service's answer is then
    // unbelievable, not a history without days.
    if (result.days.empty() && result.pageCountDisbelieved) {
      historyFailed = true;
      if (!result.fundListFailed) {
        result.failure = {
            Utf8Literal("净值表第 1 页"),
            StatusWords(ConcatText(Utf8Literal("服务给出的页数 "),
                                   NumberToText(static_cast<std::int32_t>(result.announcedPages)),
                                   Utf8Literal(" 不可信")))};
      }
    }
  } else if (!result.rangeProblem.empty()) {
    // The script's range is applied here, and a range that is none counts
    // nothing rather than the whole history; the user is told why.
    result.outcome = QueryOutcome::kBadRange;
    result.codeNotListed = !codeListed;
    return result;
  } else {
    const HistoryFetch fetched = FetchHistory(request, progress, result);
    historyFailed = fetched.pagesFailed;
    if (historyFailed && !result.fundListFailed) result.failure = fetched.failure;
  }

  result.tallies = TallyDays(result.days);
  result.outcome = OutcomeOf(result, historyFailed, codeListed);
  result.codeNotListed = !codeListed;
  return result;
}

}  // namespace

QueryResult UnexpectedQueryFailure(const Text& code) {
  QueryResult result;
  result.code = code;
  result.outcome = QueryOutcome::kRequestFailed;
  result.failure = {Utf8Literal("查询"), StatusWords(Utf8Literal("意外错误"))};
  return result;
}

QueryResult QueryFund(const FundQuery& query, QuerySession& session, QueryProgress* progress) {
  try {
    UnwatchedProgress unwatched;
    return RunQuery(query, session, progress != nullptr ? *progress : unwatched);
  } catch (...) {
    // Nothing escapes a query: memory exhaustion ends the program before it
    // gets here, and nothing else below throws.
    return UnexpectedQueryFailure(query.code);
  }
}

}  // namespace dalvex
