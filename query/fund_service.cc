/*
 * Builds where requests go: the real service's hosts, or a single base for every fetched path
 * while both Referer bases keep naming the real pages.
 */
#include "query/fund_service.h"

namespace dalvex {

FundService RealFundService() {
  FundService service;
  service.listBase = "http://fund.eastmoney.com";
  service.tableBase = "http://fund.eastmoney.com";
  service.historyBase = "http://api.fund.eastmoney.com";
  service.scriptBase = "http://fund.eastmoney.com";
  service.historyRefererBase = "http://fundf10.eastmoney.com";
  service.scriptRefererBase = "http://fund.eastmoney.com";
  return service;
}

FundService FundServiceAt(const Text& base) {
  // Starting from the real service keeps both Referer bases and the default route; only the four
  // fetch bases are replaced.
  FundService service = RealFundService();
  service.listBase = base;
  service.tableBase = base;
  service.historyBase = base;
  service.scriptBase = base;
  return service;
}

}  // namespace dalvex
