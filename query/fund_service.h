#pragma once
// Where the fund-data service answers. The real hosts are named here and
// nowhere else; tests and mirrors serve every path from one base.

#include "query/service_route.h"
#include "text/text_types.h"

namespace dalvex {

struct FundService {
  Text listBase;     // "/js/fundcode_search.js", the fund list script
  Text tableBase;    // "/f10/F10DataApi.aspx", the net-value table page
  Text historyBase;  // "/f10/lsjz", the JSON history service
  Text scriptBase;   // "/pingzhongdata/<code>.js", the fund's data script
  // The pages named in the Referer of the history request ("/jjjz_<code>.html")
  // and of the data script ("/<code>.html"). The Referer is part of the
  // service's contract, not of the host that answers: a mirror or a caching
  // proxy passes it on, so these stay the service's own pages.
  Text historyRefererBase;
  Text scriptRefererBase;
  // How requests reach these hosts (proxy, dead-service breaker).
  ServiceRoute route;
};

// The public service.
FundService RealFundService();

// Every path served from `base` (scheme and host, no trailing slash), e.g.
// "http://127.0.0.1:8080"; the Referers still name the service's own pages.
FundService FundServiceAt(const Text& base);

}  // namespace dalvex
