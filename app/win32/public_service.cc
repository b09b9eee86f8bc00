/*
 * Answers ProgramFundService with the real fund service the shipped program asks.
 */
#include "app/win32/program_service.h"

namespace dalvex {

FundService ProgramFundService() { return RealFundService(); }

}  // namespace dalvex
