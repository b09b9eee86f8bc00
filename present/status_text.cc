/*
 * Builds the Chinese status-line texts of a query. StepStatusText picks a progress text from the
 * phase of a QueryStep, and FinalStatus picks one main clause from the result's outcome and then
 * adds each further fact the result records, after "；" or in parentheses. The helpers in the
 * anonymous namespace turn numbers, sources and failed pages into Text, which ConcatText joins. No
 * function keeps state between calls.
 */
#include "present/status_text.h"

#include <string>

#include "text/numbers.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"

namespace dalvex {

namespace {

// Decimal digits by std::to_string, so a negative count keeps its minus sign.
Text Number(std::int64_t value) { return Text(std::to_string(value).c_str()); }

// kNone, or a value no case names, falls out of the switch to empty text. FinalStatus would then
// end "数据来自" with nothing after it.
Text SourceName(HistorySource source) {
  switch (source) {
    case HistorySource::kTablePages:
      return Utf8Literal("净值表页");
    case HistorySource::kJsonHistory:
      return Utf8Literal("历史净值接口");
    case HistorySource::kDataScript:
      return Utf8Literal("基金数据脚本");
    case HistorySource::kNone:
      break;
  }
  return Text();
}

// "第 3 页（712 服务器未响应!）、第 5 页（...）"
Text FailedPagesText(const std::vector<FailedRequest>& pages) {
  // "、" goes only between entries, so one failed page has no separator and an empty vector gives
  // empty text. FinalStatus calls this only when the vector is not empty.
  Text out;
  for (const FailedRequest& page : pages) {
    if (!out.empty()) out += Utf8Literal("、");
    out += ConcatText(page.what, Utf8Literal("（"), StatusLineText(page.status), Utf8Literal("）"));
  }
  return out;
}

}  // namespace

Text FundListStatus() { return Utf8Literal("正在下载基金列表…"); }

Text ScriptStatus() { return Utf8Literal("正在下载基金数据脚本…"); }

Text ThrottledWaitStatus(std::chrono::milliseconds pause, std::size_t tryNumber) {
  // Whole seconds when the pause is one; tests use far shorter pauses.
  const std::int64_t ms = pause.count();
  // For example, 2000 ms gives "2 秒" and 1500 ms gives "1500 毫秒". A zero pause also counts as
  // whole and reads "0 秒".
  const Text length = ms % 1000 == 0 ? ConcatText(Number(ms / 1000), Utf8Literal(" 秒"))
                                     : ConcatText(Number(ms), Utf8Literal(" 毫秒"));
  return ConcatText(Utf8Literal("服务限流，等待 "), length, Utf8Literal("后第 "),
                    Number(static_cast<std::int64_t>(tryNumber)), Utf8Literal(" 次重试…"));
}

Text PageStatus(HistorySource source, std::int64_t page, std::int64_t pageCount) {
  Text out =
      ConcatText(Utf8Literal("正在查询"), SourceName(source), Utf8Literal("：第 "), Number(page));
  // A page count of zero or below leaves the total out. Page 3 reads "第 3 页…" when the count is
  // unknown and "第 3 / 10 页…" when it is 10.
  if (pageCount > 0) out += ConcatText(" / ", Number(pageCount));
  return ConcatText(out, Utf8Literal(" 页…"));
}

Text FinalStatus(const QueryResult& result) {
  Text out;
  switch (result.outcome) {
    case QueryOutcome::kDone:
      // Partial is never "done": the details of what is missing follow.
      out = ConcatText(result.Completeness() == Completeness::kPartial ? Utf8Literal("部分完成")
                                                                       : Utf8Literal("完成"),
                       Utf8Literal("：共统计 "), Number(result.CountedDays()),
                       Utf8Literal(" 天，数据来自"), SourceName(result.source));
      if (result.codeNotListed) {
        out += ConcatText(Utf8Literal("（基金列表中没有代码“"), result.code,
                          Utf8Literal("”，名称空缺）"));
      }
      break;
    case QueryOutcome::kUnknownCode:
      out = ConcatText(Utf8Literal("基金列表中没有代码“"), result.code, Utf8Literal("”"));
      break;
    case QueryOutcome::kNoRows:
      out = Utf8Literal("服务已应答，但此范围内没有净值数据");
      break;
    case QueryOutcome::kRequestFailed:
      out = ConcatText(Utf8Literal("请求失败（"), result.failure.what, Utf8Literal("）："),
                       StatusLineText(result.failure.status));
      break;
    case QueryOutcome::kMoneyFund:
      out = Utf8Literal("这是货币基金：净值不按日涨跌，没有可统计的数据");
      break;
    case QueryOutcome::kBadRange:
      out = ConcatText(Utf8Literal("日期有误："), result.rangeProblem, Utf8Literal("，未统计"));
      break;
  }
  // The table pages take the dates as typed; whatever they answered, the
  // user is told what is wrong with them.
  if (result.outcome != QueryOutcome::kBadRange && !result.rangeProblem.empty()) {
    out += ConcatText(Utf8Literal("；日期有误："), result.rangeProblem);
  }
  // For a code the list does not hold, how its history requests went says
  // nothing more.
  if (result.outcome == QueryOutcome::kUnknownCode) return out;
  // When the JSON pages counted, why the script did not; a failure is told
  // by the request that decided it.
  const bool counted = result.outcome == QueryOutcome::kDone ||
                       result.outcome == QueryOutcome::kNoRows ||
                       result.outcome == QueryOutcome::kMoneyFund;
  if (counted && !result.scriptFailure.empty()) {
    out +=
        ConcatText(Utf8Literal("（基金数据脚本不可用："), result.scriptFailure, Utf8Literal("）"));
  }
  if (result.throttledAnswers > 0) {
    out +=
        ConcatText(Utf8Literal("；服务限流 "), Number(result.throttledAnswers), Utf8Literal(" 次"));
  }
  if (!result.failedPages.empty()) {
    out += ConcatText(Utf8Literal("；统计不完整，失败的页："), FailedPagesText(result.failedPages));
  }
  const auto arrived = static_cast<std::int64_t>(result.days.size());
  // A shortfall in rows is reported only while the page count was believed. For example, 300 rows
  // announced and 256 kept adds "服务报告 300 条，只收到 256 条". When the count was disbelieved, the clause
  // below speaks instead.
  if (!result.pageCountDisbelieved && result.rowsAnnounced > arrived) {
    out += ConcatText(Utf8Literal("；统计不完整：服务报告 "), Number(result.rowsAnnounced),
                      Utf8Literal(" 条，只收到 "), Number(arrived), Utf8Literal(" 条"));
  }
  // (Unless the count's disbelief is the failure told first.)
  const bool disbeliefIsTheFailure =
      result.outcome == QueryOutcome::kRequestFailed && !result.fundListFailed;
  // Only a kRequestFailed outcome without a fund-list failure leaves this clause out, since the
  // main clause already tells that failure.
  if (result.pageCountDisbelieved && !disbeliefIsTheFailure) {
    out += ConcatText(Utf8Literal("；服务给出的页数 "), Number(result.announcedPages),
                      Utf8Literal(" 不可信，只取了 "), Number(result.pagesFetched),
                      Utf8Literal(" 页"));
  }
  // The list's clause shows result.failure.status, so outside kRequestFailed that field describes
  // the list. With kRequestFailed, the main clause already shows that status.
  if (result.fundListFailed && result.outcome != QueryOutcome::kRequestFailed) {
    out += ConcatText(Utf8Literal("；基金列表不可用（"), StatusLineText(result.failure.status),
                      Utf8Literal("），名称空缺"));
  }
  return out;
}

Text StepStatusText(const QueryStep& step) {
  switch (step.phase) {
    case QueryPhase::kFundList:
      return FundListStatus();
    case QueryPhase::kFundNamed:
      return Text();
    case QueryPhase::kHistoryPage:
      // The data script is a single request, so its status carries no page numbers; every other
      // source gets PageStatus.
      return step.source == HistorySource::kDataScript
                 ? ScriptStatus()
                 : PageStatus(step.source, step.page, step.pageCount);
    case QueryPhase::kWaitingForService:
      return ThrottledWaitStatus(step.pause, step.waitNumber);
  }
  // Reached only for a phase value no case names, which shows an empty status.
  return Text();
}

}  // namespace dalvex
