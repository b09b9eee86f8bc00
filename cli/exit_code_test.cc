#include "cli/exit_code.h"

#include <gtest/gtest.h>

namespace dalvex {

namespace {

QueryResult ResultWith(QueryOutcome outcome, bool failedPage = false, bool listFailed = false) {
  QueryResult result;
  result.outcome = outcome;
  if (failedPage) result.failedPages.push_back({"page 3", "712"});
  result.fundListFailed = listFailed;
  return result;
}

TEST(ExitCodeTest, OneFund) {
  EXPECT_EQ(ExitCodeFor(ResultWith(QueryOutcome::kDone)), kExitOk);
  EXPECT_EQ(ExitCodeFor(ResultWith(QueryOutcome::kUnknownCode)), kExitNoData);
  EXPECT_EQ(ExitCodeFor(ResultWith(QueryOutcome::kNoRows)), kExitNoData);
  EXPECT_EQ(ExitCodeFor(ResultWith(QueryOutcome::kRequestFailed)), kExitRequestFailed);
  // Counted, but incomplete: a request failed.
  EXPECT_EQ(ExitCodeFor(ResultWith(QueryOutcome::kDone, true)), kExitRequestFailed);
  EXPECT_EQ(ExitCodeFor(ResultWith(QueryOutcome::kDone, false, true)), kExitRequestFailed);
  EXPECT_EQ(ExitCodeFor(ResultWith(QueryOutcome::kNoRows, false, true)), kExitRequestFailed);
}

TEST(ExitCodeTest, WorstOfSeveralIsThreeThenFourThenZero) {
  const ExitCode order[] = {kExitOk, kExitNoData, kExitRequestFailed};
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t b = 0; b < 3; ++b) {
      EXPECT_EQ(WorseExitCode(order[a], order[b]), order[std::max(a, b)]) << a << " " << b;
    }
  }
}

}  // namespace

}  // namespace dalvex
