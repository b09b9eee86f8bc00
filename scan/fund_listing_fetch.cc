/*
 * Downloads the list script with the query-page retry, keeping only the body bytes, and parses it.
 * A failed request gives kUnavailable with the status line; an answer ReadFundListing rejects
 * gives kUnreadable. Either way the listing stays empty.
 */
#include "scan/fund_listing_fetch.h"

#include <optional>
#include <string_view>

#include "query/page_fetch.h"
#include "text/encoding.h"
#include "text/text_cut.h"
#include "web/fetch_status.h"

namespace dalvex {

ListingFetch FetchFundListing(const FundService& service) {
  const PageAnswer answer =
      FetchQueryPageWithRetry(service.route, ConcatText(service.listBase, "/js/fundcode_search.js"),
                              Text(), ResponseBodyUse::kBytesOnly);
  ListingFetch fetched;
  if (!answer.ok) {
    fetched.error = Failure(ListingErrorKind::kUnavailable,
                            "基金列表无法下载：" + AnsiToUtf8(StatusLineText(answer.status)));
    return fetched;
  }
  // This is a view over `answer`'s bytes, valid while parsing; the listing copies what it keeps.
  const std::string_view script(reinterpret_cast<const char*>(answer.bytes.data()),
                                answer.bytes.size());
  std::optional<FundListings> listing = ReadFundListing(script);
  if (!listing) {
    fetched.error = Failure(ListingErrorKind::kUnreadable, "基金列表不可读：应答不是基金列表");
    return fetched;
  }
  fetched.listing = std::move(*listing);
  return fetched;
}

}  // namespace dalvex
