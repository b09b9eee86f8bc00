// Which fund-data service the program under test asks: every path served from
// the base in DALVEX_SERVICE_BASE (e.g. "http://127.0.0.1:8080"), the public
// service when it is unset. Linked only into dalvex_under_test.exe, never into
// dalvex.exe.

#include <cstdlib>

#include "app/win32/program_service.h"

namespace dalvex {

FundService ProgramFundService() {
  const char* base = std::getenv("DALVEX_SERVICE_BASE");
  if (base == nullptr || *base == '\0') return RealFundService();
  return FundServiceAt(Text(base));
}

}  // namespace dalvex
