#include "query/data_script_history.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "query/data_script_reader.h"
#include "query/page_fetch.h"
#include "query/polite_wait.h"
#include "text/dates.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"
#include "web/percent_encode.h"

namespace dalvex {

namespace {

Text ScriptAddress(const HistoryRequest& request) {
  return ConcatText(request.service.scriptBase, "/pingzhongdata/", PercentEncode(request.code),
                    ".js");
}

// The fund's own page on the service, which is where a browser asks for the
// script from.
Text ScriptReferer(const HistoryRequest& request) {
  return ConcatText("Referer: ", request.service.scriptRefererBase, "/",
                    PercentEncode(request.code), ".html");
}

// The day of a date text as days since 1970-01-01, or nothing when it is no
// date.
std::optional<std::int32_t> DayNumber(const Text& dateText) {
  const std::int32_t number = DayDatedBy(dateText).dayNumber;
  if (number == HistoryDay::kUndated) return std::nullopt;
  return number;
}

}  // namespace

HistoryDays DaysInRange(HistoryDays days, const Text& startDate, const Text& endDate) {
  const std::optional<std::int32_t> first = DayNumber(startDate);
  const std::optional<std::int32_t> last = DayNumber(endDate);
  if (!first && !last) return days;
  std::erase_if(days, [&](const HistoryDay& day) {
    if (day.dayNumber == HistoryDay::kUndated) return true;
    return (first && day.dayNumber < *first) || (last && day.dayNumber > *last);
  });
  return days;
}

ScriptOutcome CollectDataScriptHistory(const HistoryRequest& request, QueryProgress& progress,
                                       QueryResult& result) {
  progress.OnStep(HistoryPageStep(HistorySource::kDataScript, 1, 1));
  const Text address = ScriptAddress(request);
  const Text referer = ScriptReferer(request);
  // The script is read as it arrives, never held whole; each try starts a
  // reader of its own.
  DataScriptReader reader;
  const PageAnswer answer = AskPolitely(
      request.retry, progress,
      [&] {
        reader = DataScriptReader();
        return FetchQueryPageInto(request.service.route, address, referer,
                                  [&reader](std::string_view bytes) { reader.Feed(bytes); });
      },
      [&](const PageAnswer& answer) {
        // Any HTTP answer but a 200 stands (an unknown code answers 404),
        // save "too many requests" and "unavailable", which throttle; a
        // transfer that failed or arrived cut is tried once more.
        if (!answer.status.IsHttp()) return TryVerdict::kFailed;
        if (answer.status.code == 429 || answer.status.code == 503) {
          ++result.throttledAnswers;
          return TryVerdict::kThrottled;
        }
        if (!answer.ok) return TryVerdict::kGood;
        if (reader.SawOnlyBlanks()) {
          ++result.throttledAnswers;
          return TryVerdict::kThrottled;
        }
        return TryVerdict::kGood;
      },
      [](const PageAnswer& answer) { return RetryAfterPause(answer); });
  ++result.pagesFetched;
  if (!answer.ok || answer.status.code != 200) {
    result.scriptFailure = StatusLineText(answer.status);
    return ScriptOutcome::kNotUsable;
  }
  DataScriptSeries series = reader.Finish();
  result.purchaseFeePercent = series.summary.feePercent;

  switch (series.summary.kind) {
    case DataScriptKind::kHistory:
      break;
    case DataScriptKind::kMoneyFund:
      result.moneyFund = true;
      result.source = HistorySource::kDataScript;
      return ScriptOutcome::kMoneyFund;
    case DataScriptKind::kEmpty:
      result.scriptFailure = Utf8Literal("服务限流，数据脚本一直是空的");
      return ScriptOutcome::kNotUsable;
    case DataScriptKind::kNoHistory:
    case DataScriptKind::kUnreadable:
      result.scriptFailure = std::move(series.summary.error);
      return ScriptOutcome::kNotUsable;
  }
  result.source = HistorySource::kDataScript;
  // Only the days in the range are made; a bound that is no date leaves its
  // side open.
  const std::optional<std::int32_t> first =
      request.bounded ? DayNumber(request.startDate) : std::nullopt;
  const std::optional<std::int32_t> last =
      request.bounded ? DayNumber(request.endDate) : std::nullopt;
  result.days =
      DaysOfSeries(std::move(series), first.value_or(std::numeric_limits<std::int32_t>::min()),
                   last.value_or(std::numeric_limits<std::int32_t>::max()));
  return ScriptOutcome::kCounted;
}

}  // namespace dalvex
