#pragma once
// Where the fund-data service answers. The real hosts are named here and
// nowhere else; tests and mirrors serve every path from one base.

#include "text/text_types.h"

namespace dalvex {

struct FundService {
  Text listBase;     // "/js/fundcode_search.js", the fund list script
  Text tableBase;    // "/f10/F10DataApi.aspx", the net-value table page
  Text historyBase;  // "/f10/lsjz", the JSON history service
  Text refererBase;  // the service's page named in the history request's Referer
};

// The public service.
FundService RealFundService();

// Every path served from `base` (scheme and host, no trailing slash), e.g.
// "http://127.0.0.1:8080".
FundService FundServiceAt(const Text& base);

}  // namespace dalvex
