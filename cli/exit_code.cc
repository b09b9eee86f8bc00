/*
 * Maps one fund's QueryResult to an exit code. Severity ranks the codes so that WorseExitCode can
 * keep the worse one when a call covers several funds.
 */
#include "cli/exit_code.h"

namespace dalvex {

namespace {

int Severity(ExitCode code) {
  switch (code) {
    case kExitOk:
      return 0;
    case kExitNoData:
      return 1;
    case kExitRequestFailed:
      return 2;
    case kExitUsage:
      return 3;
    case kExitFailure:
      return 4;
    case kExitInterrupted:
      return 5;
  }
  // A value outside the listed enumerators ranks with kExitFailure.
  return 4;
}

}  // namespace

ExitCode ExitCodeFor(const QueryResult& result) {
  switch (result.outcome) {
    case QueryOutcome::kDone:
      // Exit 0 only for a complete count.
      return result.Completeness() == Completeness::kComplete && !result.fundListFailed
                 ? kExitOk
                 : kExitRequestFailed;
    case QueryOutcome::kUnknownCode:
    case QueryOutcome::kNoRows:
    case QueryOutcome::kMoneyFund:
      // A failed fund list turns even the service's definite "no data" into kExitRequestFailed.
      return result.fundListFailed ? kExitRequestFailed : kExitNoData;
    case QueryOutcome::kRequestFailed:
      return kExitRequestFailed;
    case QueryOutcome::kBadRange:
      return kExitUsage;
  }
  return kExitRequestFailed;
}

// When the two severities are equal, a is returned.
ExitCode WorseExitCode(ExitCode a, ExitCode b) { return Severity(b) > Severity(a) ? b : a; }

}  // namespace dalvex
