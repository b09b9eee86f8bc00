#include "query/json_history.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "query/history_json_page.h"
#include "query/page_fetch.h"
#include "query/polite_wait.h"
#include "text/numbers.h"
#include "text/pump_events.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"
#include "web/percent_encode.h"

namespace dalvex {

namespace {

// The service cuts pages to 20 rows whatever is asked; asking for its own
// size keeps the request what its own pages send.
constexpr int kPageSize = 20;

Text Decimal(std::int64_t value) { return Text(std::to_string(value).c_str()); }

Text HistoryPageAddress(const HistoryRequest& request, std::int64_t page) {
  Text address =
      ConcatText(request.service.historyBase, "/f10/lsjz?fundCode=", PercentEncode(request.code),
                 "&pageIndex=", Decimal(page), "&pageSize=", Decimal(kPageSize));
  if (request.bounded) {
    address += ConcatText("&startDate=", PercentEncode(request.startDate),
                          "&endDate=", PercentEncode(request.endDate));
  }
  return address;
}

// The service answers only requests that come from one of its own pages.
Text RefererHeader(const HistoryRequest& request) {
  return ConcatText("Referer: ", request.service.historyRefererBase, "/jjjz_",
                    PercentEncode(request.code), ".html");
}

Text PageName(std::int64_t page) {
  return ConcatText(Utf8Literal("历史净值第 "), Decimal(page), Utf8Literal(" 页"));
}

// Pages needed for `total` rows at `perPage` rows a page.
std::int64_t PagesFor(std::int64_t total, std::int64_t perPage) {
  if (total <= 0 || perPage <= 0) return 0;
  return (total - 1) / perPage + 1;
}

// A page as read, with the status of its request: the transfer's own when
// it failed, else the words on what was wrong with the answer.
struct PageTry {
  HistoryJsonPage parsed;
  FetchStatus status;
};

PageTry FetchHistoryPage(const ServiceRoute& route, const Text& address, const Text& referer) {
  const PageAnswer answer = FetchQueryPage(route, address, referer, ResponseBodyUse::kBytesOnly);
  if (!answer.ok) return {HistoryJsonPage(), answer.status};
  PageTry page{ParseHistoryJsonPage(answer.bytes), answer.status};
  if (!page.parsed.ok) page.status = StatusWords(page.parsed.error);
  return page;
}

// One page, asked again after a pause when the service throttles, and once
// more after a short pause when it fails in transfer or cannot be read.
PageTry FetchHistoryPagePolitely(const HistoryRequest& request, std::int64_t page,
                                 const Text& referer, QueryProgress& progress,
                                 QueryResult& result) {
  const Text address = HistoryPageAddress(request, page);
  return AskPolitely(
      request.retry, progress,
      [&] { return FetchHistoryPage(request.service.route, address, referer); },
      [&](const PageTry& answer) {
        if (answer.parsed.ok) return TryVerdict::kGood;
        if (!answer.parsed.throttled) return TryVerdict::kFailed;
        ++result.throttledAnswers;
        return TryVerdict::kThrottled;
      });
}

}  // namespace

bool CollectJsonHistory(const HistoryRequest& request, QueryProgress& progress, QueryResult& result,
                        FailedRequest& failure) {
  result.source = HistorySource::kJsonHistory;
  const Text referer = RefererHeader(request);
  // Dates already counted: a page that only repeats them brings nothing new
  // (the service repeats its last page past the end, and shifts its pages
  // by a row when a day is published mid-query).
  std::unordered_set<std::string> seenDates;
  std::int64_t totalCount = 0;
  std::int64_t pageCount = 0;  // 0 until page 1 has told
  std::int64_t newRows = 0;
  int fruitlessInARow = 0;

  for (std::int64_t page = 1; page <= std::max<std::int64_t>(pageCount, 1); ++page) {
    progress.OnStep(HistoryPageStep(HistorySource::kJsonHistory, page, pageCount));
    PageTry tried = FetchHistoryPagePolitely(request, page, referer, progress, result);
    HistoryJsonPage& parsed = tried.parsed;
    ++result.pagesFetched;
    if (!parsed.ok) {
      if (page == 1) {
        failure = {PageName(page), std::move(tried.status)};
        return false;
      }
      result.failedPages.push_back({PageName(page), std::move(tried.status)});
      if (++fruitlessInARow >= kFruitlessPagesInARow) break;
      continue;
    }

    if (page == 1) {
      result.moneyFund = parsed.moneyFund;
      totalCount = parsed.totalCount;
      result.rowsAnnounced = totalCount;
      result.announcedPages = PagesFor(totalCount, static_cast<std::int64_t>(parsed.days.size()));
      pageCount = std::min(result.announcedPages, kMostPagesBelieved);
    }
    std::int64_t fresh = 0;
    for (std::size_t row = 0; row < parsed.days.size(); ++row) {
      // The window handles its events between rows, as it does while table
      // rows are cut.
      PumpEvents();
      const Text& dateText = parsed.dateTexts[row];
      if (!dateText.empty() && !seenDates.emplace(dateText.data(), dateText.size()).second) {
        continue;
      }
      result.days.push_back(parsed.days[row]);
      ++fresh;
    }
    newRows += fresh;
    if (fresh == 0 || newRows >= totalCount) break;
    fruitlessInARow = 0;
  }
  // TotalCount asked for more pages than any real history has.
  result.pageCountDisbelieved = result.announcedPages > kMostPagesBelieved;
  return true;
}

}  // namespace dalvex
