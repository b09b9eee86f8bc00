#pragma once
// One request of a query, with what the query needs to know of its outcome:
// the page, the raw body and FetchPage's status text. A failed or cut page is
// asked for once more before the query gives up on it.

#include <chrono>
#include <functional>
#include <string_view>

#include "query/service_route.h"
#include "text/text_types.h"
#include "web/fetch_page.h"
#include "web/fetch_status.h"

namespace dalvex {

struct PageAnswer {
  Text page;           // the body as FetchPage returns it (code page 936)
  Bytes bytes;         // the body as it arrived (only when asked for)
  FetchStatus status;  // "200 OK", "404 Not Found", or a numbered error, with its cause
  Text headers;        // the response header lines as they arrived
  bool ok = false;     // a 2xx answer whose body arrived whole
};

// A GET with FetchPage's defaults; `extraHeaders` (lines without a trailing
// line break) go before the default header lines. `body` says which form of
// the body the caller reads: `page` (the default), `bytes`, or both; a page
// read in one form only is held in memory once.
//
// Every request goes the way `route` says: through the user's proxy or the
// system's, and not at all once its breaker found the service dead (the
// answer then fails at once with the cause the breaker gives).
PageAnswer FetchQueryPage(const ServiceRoute& route, const Text& url,
                          const Text& extraHeaders = Text(),
                          ResponseBodyUse body = ResponseBodyUse::kTextOnly);

// A GET whose body goes to `sink` as it arrives and is kept nowhere (`page`
// and `bytes` stay empty); the status and headers as FetchQueryPage gives.
PageAnswer FetchQueryPageInto(const ServiceRoute& route, const Text& url, const Text& extraHeaders,
                              const std::function<void(std::string_view)>& sink);

// How long the answer's Retry-After asks the client to wait (a number of
// seconds; an HTTP date or anything else counts as no wish), at most ten
// minutes.
std::chrono::milliseconds RetryAfterPause(const PageAnswer& answer);

// FetchQueryPage, and once more when the first answer was not ok. The second
// answer stands, whatever it is.
PageAnswer FetchQueryPageWithRetry(const ServiceRoute& route, const Text& url,
                                   const Text& extraHeaders = Text(),
                                   ResponseBodyUse body = ResponseBodyUse::kTextOnly);

}  // namespace dalvex
