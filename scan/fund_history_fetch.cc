#include "scan/fund_history_fetch.h"

#include <utility>

#include "present/status_text.h"
#include "query/history_fetch.h"
#include "text/encoding.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"
#include "web/fetch_status.h"

namespace dalvex {

FetchedHistory FetchWholeHistory(const FundService& service, const RetryPolicy& retry,
                                 const std::string& code) {
  FetchedHistory fetched;
  try {
    UnwatchedProgress unwatched;
    const HistoryRequest request{service, Utf8ToAnsi(code), false, Text(), Text(), retry};
    QueryResult result;
    const HistoryFetch history = FetchHistory(request, unwatched, result);
    if (history.script == ScriptOutcome::kMoneyFund) {
      fetched.kind = FetchedKind::kMoneyFund;
    } else if (history.script == ScriptOutcome::kCounted) {
      fetched.kind = FetchedKind::kHistory;
    } else if (history.pagesFailed) {
      fetched.failure = AnsiToUtf8(ConcatText(history.failure.what, Utf8Literal("："),
                                              StatusLineText(history.failure.status)));
    } else if (result.moneyFund && result.CountedDays() == 0) {
      fetched.kind = FetchedKind::kMoneyFund;
    } else if (result.days.empty()) {
      // The script failed and the pages hold no day: nothing says the fund
      // has no history, so it is a failure, asked for again next time,
      // never an empty history kept as the truth.
      fetched.failure =
          AnsiToUtf8(ConcatText(Utf8Literal("基金数据脚本不可用："), result.scriptFailure,
                                Utf8Literal("；历史净值没有数据")));
    } else if (result.Completeness() != Completeness::kComplete) {
      // Partial is never a whole history: the scan neither counts nor keeps it.
      result.outcome = QueryOutcome::kDone;
      fetched.failure = AnsiToUtf8(FinalStatus(result));
    } else {
      fetched.kind = FetchedKind::kHistory;
    }
    fetched.source = result.source;
    fetched.throttledAnswers = result.throttledAnswers;
    fetched.requests = result.pagesFetched;
    if (fetched.kind == FetchedKind::kHistory) fetched.days = std::move(result.days);
  } catch (...) {
    // Out of memory ends the program before here; nothing else throws.
    fetched = FetchedHistory();
    fetched.failure = "意外错误";
  }
  return fetched;
}

}  // namespace dalvex
