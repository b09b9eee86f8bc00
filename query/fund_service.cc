#include "query/fund_service.h"

namespace dalvex {

FundService RealFundService() {
  FundService service;
  service.listBase = "http://fund.eastmoney.com";
  service.tableBase = "http://fund.eastmoney.com";
  service.historyBase = "http://api.fund.eastmoney.com";
  service.refererBase = "http://fundf10.eastmoney.com";
  return service;
}

FundService FundServiceAt(const Text& base) { return FundService{base, base, base, base}; }

}  // namespace dalvex
