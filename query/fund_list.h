#pragma once
// The fund list script (about 2 to 3 MB), which names every fund. It is
// asked for on every query; the last one that arrived is kept in the
// session, and asked for again conditionally when the service gave it an
// ETag or a Last-Modified date, so an unchanged list costs a 304 answer.

#include <memory>

#include "query/query_progress.h"
#include "query/query_session.h"
#include "text/text_types.h"
#include "web/fetch_status.h"

namespace dalvex {

struct FundList {
  bool ok = false;
  FetchStatus status;  // the answer's status, or FetchPage's numbered error
  // Never null; when !ok, what arrived of the list (often nothing).
  std::shared_ptr<const Text> script;
};

// The list's shape: "var r = [" at its start and "];" at its end (blanks and
// a byte order mark aside). Anything else is no fund list.
bool LooksLikeFundList(const Text& script);

// The list for this query: the kept one when the session keeps it unasked
// (keepFundList) or the service answered 304; else the answer as it arrived
// (kept in the session when it carries a validator or keepFundList is set).
FundList FetchFundList(QuerySession& session, QueryProgress& progress);

}  // namespace dalvex
