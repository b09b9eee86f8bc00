#pragma once
// The market's fund list, downloaded for a scan: asked again once when a
// request fails, as every query page is.

#include "base/status.h"
#include "query/fund_service.h"
#include "scan/fund_listing.h"

namespace dalvex {

enum class ListingErrorKind {
  kNone,
  kUnavailable,  // the service gave no list: its status line says why
  kUnreadable,   // an answer came, but it is no fund list
};

struct ListingFetch {
  FundListings listing;            // empty on error
  Status<ListingErrorKind> error;  // the detail in the user's words (UTF-8)
};

ListingFetch FetchFundListing(const FundService& service);

}  // namespace dalvex
