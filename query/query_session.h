#pragma once
// What one run of the program carries from one query to the next. The window
// keeps one for its whole life; the terminal program keeps one per call.

#include <optional>

#include "query/fund_service.h"
#include "text/text_types.h"

namespace dalvex {

struct QuerySession {
  FundService service = RealFundService();
  // Set once the table page answered without a page count: later queries of
  // this run go straight to the JSON history service.
  bool tablePageRetired = false;
  // The window fetches the fund list anew for every query. The terminal
  // program sets this to fetch it once for all the codes of one call.
  bool keepFundList = false;
  std::optional<Text> fundList;  // the kept fund list script, when keepFundList
};

}  // namespace dalvex
