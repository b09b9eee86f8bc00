#pragma once
// The history as the service's table pages give it: a first page asked for
// only for its "pages:" count, then pages 1 to that count, every row cut out
// with AllTextsBetween.

#include <cstdint>

#include "query/query_progress.h"
#include "query/history_request.h"
#include "query/page_fetch.h"
#include "query/query_result.h"

namespace dalvex {

// The first table page, fetched once (its rows are never used).
PageAnswer FetchFirstTablePage(const HistoryRequest& request);

// True when `firstPage` carries the page count ("pages:" is in it).
bool HasPageCount(const PageAnswer& firstPage);

// The count as the page writes it after "pages:": leading blanks skipped,
// leading digits read (in 32-bit arithmetic), 0 when nothing is readable.
std::int32_t AnnouncedPageCount(const PageAnswer& firstPage);

// The page's rows: each "<tr><td>" ... "</tr>" (tags in any ASCII case),
// trimmed, behind "日期". Empties `rows` first.
void CutTableRows(const Text& page, TextArray& rows);

// Fetches pages 1 to the count of `firstPage` and puts their rows, as days,
// into `result` (days, source, announcedPages, pagesFetched, failedPages,
// pageCountDisbelieved). A page that fails or arrives cut is asked for once
// more; when it fails again its rows count as they arrived and it is listed
// in failedPages.
void CollectTablePages(const HistoryRequest& request, const PageAnswer& firstPage,
                       QueryProgress& progress,
                       QueryResult& result);

}  // namespace dalvex
