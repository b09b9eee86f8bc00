#pragma once
// The fund-data service this program asks. The program itself asks the
// public service; the build the end-to-end tests drive links another answer
// (testing/wine/service_from_environment.cc), so the shipped program reads
// nothing but its window.

#include "query/fund_service.h"

namespace dalvex {

FundService ProgramFundService();

}  // namespace dalvex
