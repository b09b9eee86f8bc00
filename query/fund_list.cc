#include "query/fund_list.h"

#include "query/page_fetch.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"
#include "web/response_headers.h"

namespace dalvex {

namespace {

FundList Kept(const QuerySession& session) {
  return FundList{true, FetchStatus{200, "200 OK", Text()}, session.fundList};
}

// "If-None-Match" and "If-Modified-Since" lines for the kept list's
// validators; empty when it has none.
Text ConditionalHeaders(const QuerySession& session) {
  Text lines;
  if (!session.fundListETag.empty()) lines = ConcatText("If-None-Match: ", session.fundListETag);
  if (!session.fundListLastModified.empty()) {
    if (!lines.empty()) lines += "\r\n";
    lines += ConcatText("If-Modified-Since: ", session.fundListLastModified);
  }
  return lines;
}

}  // namespace

bool LooksLikeFundList(const Text& script) {
  std::size_t first = 0;
  if (script.compare(0, 3, "\xEF\xBB\xBF") == 0) first = 3;
  while (first < script.size() && (script[first] == ' ' || script[first] == '\r' ||
                                   script[first] == '\n' || script[first] == '\t')) {
    ++first;
  }
  std::size_t last = script.size();
  while (last > first && (script[last - 1] == ' ' || script[last - 1] == '\r' ||
                          script[last - 1] == '\n' || script[last - 1] == '\t')) {
    --last;
  }
  static constexpr std::string_view kOpening = "var r = [";
  return last - first >= kOpening.size() + 2 &&
         std::string_view(script.data() + first, kOpening.size()) == kOpening &&
         script.compare(last - 2, 2, "];") == 0;
}

FundList FetchFundList(QuerySession& session, QueryProgress& progress) {
  if (session.keepFundList && session.fundList) return Kept(session);
  if (session.keepFundList && session.fundListFailure) {
    return FundList{false, *session.fundListFailure, session.failedFundList};
  }
  progress.OnStep(QueryStep{});  // kFundList
  const Text conditions = session.fundList ? ConditionalHeaders(session) : Text();
  PageAnswer answer =
      FetchQueryPage(session.service.route,
                     ConcatText(session.service.listBase, "/js/fundcode_search.js"), conditions);
  if (!conditions.empty() && answer.status.code == 304) return Kept(session);
  // A list that failed still gives what arrived of it: a cut list often holds
  // the fund's entry.
  // With keepFundList a list that failed is not asked for again in this
  // call: a dead or stalled service would cost every code its time-outs.
  const auto failed = [&session](FetchStatus status, Text page) {
    FundList list{false, std::move(status), std::make_shared<const Text>(std::move(page))};
    if (session.keepFundList) {
      session.fundListFailure = list.status;
      session.failedFundList = list.script;
    }
    return list;
  };
  if (!answer.ok) return failed(std::move(answer.status), std::move(answer.page));

  // A 200 answer that is no fund list (an error page, nothing, garbage) is
  // the list failing, never the user's code missing from it; it is not kept.
  if (!LooksLikeFundList(answer.page)) {
    return failed(StatusWords(Utf8Literal("应答不是基金列表")), std::move(answer.page));
  }
  auto script = std::make_shared<const Text>(std::move(answer.page));
  session.fundListETag = HeaderValue(answer.headers, "ETag").value_or(Text());
  session.fundListLastModified = HeaderValue(answer.headers, "Last-Modified").value_or(Text());
  // Without a validator the list is asked for whole every time: keeping it
  // would only hold megabytes for nothing.
  const bool keep = session.keepFundList || !session.fundListETag.empty() ||
                    !session.fundListLastModified.empty();
  session.fundList = keep ? script : nullptr;
  return FundList{true, std::move(answer.status), std::move(script)};
}

}  // namespace dalvex
