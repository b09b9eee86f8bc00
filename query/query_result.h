#pragma once
// What a query found out, beyond the labels it wrote: the days it counted,
// where they came from, and what went wrong. The window turns this into its
// status line; the terminal program into its output and exit code.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "query/history_day.h"
#include "query/weekday_tally.h"
#include "text/text_types.h"
#include "web/fetch_status.h"

// The form's control names: 标签基金名称 the fund's name.
namespace dalvex {

enum class HistorySource {
  kNone,         // no history request answered
  kTablePages,   // the table pages with their "pages:" count
  kJsonHistory,  // the JSON history service
  kDataScript,   // the fund's data script, the whole history in one answer
};

enum class QueryOutcome {
  kDone,           // rows arrived and were counted
  kUnknownCode,    // the fund list arrived but does not hold the code
  kNoRows,         // the service answered, but with no row in the range
  kRequestFailed,  // a request the result depends on failed
  kMoneyFund,      // a money-market fund: its value does not rise and fall daily
  kBadRange,       // the dates typed make no range: no history was asked for
};

// Whether the counted days are the whole history the query asked for.
enum class Completeness {
  kComplete,  // every day the service has for the range was counted
  kPartial,   // days are missing: pages failed or were refused to the end,
              // fewer rows arrived than announced, or the page count was
              // not believed and the loop stopped early
  kFailed,    // a request the result depends on failed; nothing was counted
};

// A request that failed, named for the user, with its status: FetchPage's
// numbered error ("712 ...") or the HTTP status ("404 Not Found"), or only
// words for an answer that arrived but was wrong.
struct FailedRequest {
  Text what;  // e.g. "基金列表", "净值表第 3 页", "历史净值第 2 页" (code page 936)
  FetchStatus status;
  bool operator==(const FailedRequest&) const = default;
};

struct QueryResult {
  QueryOutcome outcome = QueryOutcome::kNoRows;
  HistorySource source = HistorySource::kNone;
  Text code;  // as typed
  Text name;  // as shown in 标签基金名称
  // The fund's own name and type from its fund list entry (empty when the
  // list has no entry for the code), which tell an A from a C class.
  Text listName, listType;
  Text startDate, endDate;  // the range asked for; both empty for "成立以来"
  // Why the dates typed make no range (a box that is no date, a start after
  // the end), in the status line's words; empty when they do.
  Text rangeProblem;
  // Every day collected, in the order the service listed them (newest first).
  HistoryDays days;
  // The counts behind the fifteen statistics labels (index 0 Monday).
  std::array<WeekdayTally, 5> tallies{};
  // The request that decided a kRequestFailed outcome.
  FailedRequest failure;
  // Pages that still failed after one retry: the statistics are incomplete.
  std::vector<FailedRequest> failedPages;
  // The page count the service announced and how many pages were fetched;
  // pageCountDisbelieved when the loop stopped before the announced count
  // because no real history is that long or pages stopped bringing rows.
  std::int64_t announcedPages = 0;
  std::int64_t pagesFetched = 0;
  bool pageCountDisbelieved = false;
  // The rows the JSON history service announced (its TotalCount); -1 for the
  // table pages, which announce pages, not rows. Fewer days than announced
  // (pages stopped bringing new rows early) makes the statistics incomplete.
  std::int64_t rowsAnnounced = -1;
  // The fund list request failed (the name is then empty).
  bool fundListFailed = false;
  // Why the fund's data script did not give the history, when the JSON
  // history pages were asked instead (empty otherwise).
  Text scriptFailure;
  // Answers the service refused (throttled) before it answered or the tries
  // ran out.
  std::int64_t throttledAnswers = 0;
  // The service says the fund is a money-market fund.
  bool moneyFund = false;
  // The seller's purchase fee in percent, from the fund's data script; NaN
  // when the history came from elsewhere or the script names none.
  double purchaseFeePercent = std::numeric_limits<double>::quiet_NaN();

  // The fund list arrived and does not hold the code (its history may still
  // have arrived: then it is counted, and the status says so).
  bool codeNotListed = false;

  // Rises plus falls over Monday to Friday.
  std::int64_t CountedDays() const;
  // How complete the count is (see Completeness).
  dalvex::Completeness Completeness() const;
};

}  // namespace dalvex
