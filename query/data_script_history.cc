#include "query/data_script_history.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "query/data_script_reader.h"
#include "query/page_fetch.h"
#include "query/polite_wait.h"
#include "query/status_text.h"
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

bool IsBlankOnly(const Bytes& body) {
  std::size_t at = 0;
  if (body.size() >= 3 && body[0] == 0xEF && body[1] == 0xBB && body[2] == 0xBF) at = 3;
  for (; at < body.size(); ++at) {
    const std::uint8_t c = body[at];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// The whole days since the calendar's start of a date text, or nothing when
// it is no date.
std::optional<double> DayNumber(const Text& dateText) {
  const double ole = TextToDate(dateText).oleDate;
  if (ole == kMinimumOleDate) return std::nullopt;
  return std::floor(ole);
}

}  // namespace

HistoryDays DaysInRange(HistoryDays days, const Text& startDate, const Text& endDate) {
  const std::optional<double> first = DayNumber(startDate);
  const std::optional<double> last = DayNumber(endDate);
  if (!first && !last) return days;
  std::erase_if(days, [&](const HistoryDay& day) {
    const std::optional<double> number = DayNumber(day.dateText);
    if (!number) return true;
    return (first && *number < *first) || (last && *number > *last);
  });
  return days;
}

ScriptOutcome CollectDataScriptHistory(const HistoryRequest& request, FundView& view,
                                       QueryResult& result) {
  view.SetStatus(ScriptStatus());
  view.ReportProgress(1, 1);
  const Text address = ScriptAddress(request);
  const Text referer = ScriptReferer(request);
  DataScriptHistory history;
  {
    const PageAnswer answer = AskPolitely(
        request.retry, view,
        [&] { return FetchQueryPage(address, referer, ResponseBodyUse::kBytesOnly); },
        [&](const PageAnswer& answer) {
          // Any HTTP answer but a 200 stands (an unknown code answers 404);
          // a transfer that failed or arrived cut is tried once more.
          if (!IsHttpStatus(answer.status)) return TryVerdict::kFailed;
          if (!answer.ok) return TryVerdict::kGood;
          if (IsBlankOnly(answer.bytes)) {
            ++result.throttledAnswers;
            return TryVerdict::kThrottled;
          }
          return TryVerdict::kGood;
        });
    ++result.pagesFetched;
    if (!answer.ok || answer.status.compare(0, 3, "200") != 0) {
      result.scriptFailure = answer.status;
      return ScriptOutcome::kNotUsable;
    }
    const std::string_view body(reinterpret_cast<const char*>(answer.bytes.data()),
                                answer.bytes.size());
    history = ReadDataScript(body);
  }  // the script's bytes are let go before the days are counted

  switch (history.kind) {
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
      result.scriptFailure = std::move(history.error);
      return ScriptOutcome::kNotUsable;
  }
  result.source = HistorySource::kDataScript;
  result.days = request.bounded
                    ? DaysInRange(std::move(history.days), request.startDate, request.endDate)
                    : std::move(history.days);
  return ScriptOutcome::kCounted;
}

}  // namespace dalvex
