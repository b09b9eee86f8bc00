/*
 * Checks ExitCodeFor on each outcome and on each way a count ends up partial. Also checks that
 * WorseExitCode ranks the three fund exit codes.
 */
#include "cli/exit_code.h"

#include <gtest/gtest.h>

namespace dalvex {

namespace {

QueryResult ResultWith(QueryOutcome outcome, bool failedPage = false, bool listFailed = false) {
  QueryResult result;
  result.outcome = outcome;
  // Adds one failed page entry, which is enough to make a kDone result end with
  // kExitRequestFailed.
  if (failedPage) result.failedPages.push_back({"page 3", FetchStatus{712, "712", Text()}});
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

// Exit 0 only for a complete count: every way of being partial is 3.
TEST(ExitCodeTest, APartialCountIsNeverDone) {
  QueryResult rowsMissing = ResultWith(QueryOutcome::kDone);
  // 108 rows announced but only 17 days held makes the count partial.
  rowsMissing.rowsAnnounced = 108;
  rowsMissing.days.resize(17);
  QueryResult runaway = ResultWith(QueryOutcome::kDone);
  // A disbelieved page count is partial even without rowsAnnounced being set.
  runaway.pageCountDisbelieved = true;
  QueryResult whole = ResultWith(QueryOutcome::kDone);
  // 17 rows announced and 17 held is the complete case, which gives kExitOk.
  whole.rowsAnnounced = 17;
  whole.days.resize(17);
  for (const QueryResult* partial : {&rowsMissing, &runaway}) {
    EXPECT_EQ(partial->Completeness(), Completeness::kPartial);
    EXPECT_EQ(ExitCodeFor(*partial), kExitRequestFailed);
  }
  EXPECT_EQ(whole.Completeness(), Completeness::kComplete);
  EXPECT_EQ(ExitCodeFor(whole), kExitOk);
  // A failed request counts as neither complete nor partial.
  EXPECT_EQ(ResultWith(QueryOutcome::kRequestFailed).Completeness(), Completeness::kFailed);
}

TEST(ExitCodeTest, AMoneyFundHasNoDataToCount) {
  EXPECT_EQ(ExitCodeFor(ResultWith(QueryOutcome::kMoneyFund)), kExitNoData);
}

TEST(ExitCodeTest, WorstOfSeveralIsThreeThenFourThenZero) {
  const ExitCode order[] = {kExitOk, kExitNoData, kExitRequestFailed};
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t b = 0; b < 3; ++b) {
      // Every ordered pair, in both orders, must give whichever code comes later in order. For
      // example, kExitRequestFailed with kExitOk gives kExitRequestFailed.
      EXPECT_EQ(WorseExitCode(order[a], order[b]), order[std::max(a, b)]) << a << " " << b;
    }
  }
}

}  // namespace

}  // namespace dalvex
