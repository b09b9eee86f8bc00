#pragma once
// How far a query has got, as data: each step names its phase and the
// numbers that go with it, and each front end presents it as it will (the
// windows' status line through StepStatusText, the terminal's progress bar,
// nothing for the market scan).

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "query/query_result.h"
#include "text/text_types.h"

namespace dalvex {

enum class QueryPhase {
  kFundList,          // the fund list is being asked for
  kFundNamed,         // the fund list arrived: `fundName` is the name shown
  kHistoryPage,       // a history request: page `page` of `pageCount` from `source`
  kWaitingForService, // the service refused an answer: a pause of `pause` before asking again
};

struct QueryStep {
  QueryPhase phase = QueryPhase::kFundList;
  Text fundName;                                 // kFundNamed
  HistorySource source = HistorySource::kNone;  // kHistoryPage
  std::int64_t page = 0;                         // kHistoryPage, from 1
  std::int64_t pageCount = 0;                    // kHistoryPage; 0 while not known
  std::chrono::milliseconds pause{0};            // kWaitingForService
  std::size_t waitNumber = 0;                    // kWaitingForService, from 1
};

class QueryProgress {
 public:
  virtual ~QueryProgress() = default;
  virtual void OnStep(const QueryStep& step) = 0;
};

// The step before history page `page` of `pageCount` from `source`.
inline QueryStep HistoryPageStep(HistorySource source, std::int64_t page, std::int64_t pageCount) {
  QueryStep step;
  step.phase = QueryPhase::kHistoryPage;
  step.source = source;
  step.page = page;
  step.pageCount = pageCount;
  return step;
}

// A query nobody watches.
class UnwatchedProgress final : public QueryProgress {
 public:
  void OnStep(const QueryStep&) override {}
};

}  // namespace dalvex
