#pragma once
// What one run of the program carries from one query to the next. The window
// keeps one for its whole life; the terminal program keeps one per call.

#include <memory>
#include <optional>

#include "query/fund_service.h"
#include "query/polite_wait.h"
#include "text/text_types.h"
#include "web/fetch_status.h"

namespace dalvex {

struct QuerySession {
  FundService service = RealFundService();
  // Set once the table page answered without a page count: later queries of
  // this run go straight to the fund's data script.
  bool tablePageRetired = false;
  // The terminal program sets this to fetch the fund list once for all the
  // codes of one call and never ask again. Otherwise the list is asked for
  // on every query, conditionally when the kept one has a validator.
  bool keepFundList = false;
  // The last fund list that arrived, kept when keepFundList is set or when
  // the service gave it a validator (ETag or Last-Modified), with those
  // validators as sent; a 304 answer reuses it. Shared, so a query reads
  // the list it got even when a nested query replaces the kept one.
  std::shared_ptr<const Text> fundList;
  // With keepFundList: the list failed once in this call, and how (with what
  // arrived of it); it is not asked for again.
  std::optional<FetchStatus> fundListFailure;
  std::shared_ptr<const Text> failedFundList;
  Text fundListETag;
  Text fundListLastModified;
  // How throttled and failed history requests are asked again.
  RetryPolicy retry;
};

}  // namespace dalvex
