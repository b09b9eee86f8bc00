#pragma once
// Asking again when the service throttles: it answers a client that asks
// fast with HTTP 200 and no data. Such an answer is a failed request, never
// an empty one; the query waits a growing pause, with the window handling
// its events, and asks once more.

#include <chrono>
#include <vector>

#include "query/fund_view.h"
#include "query/status_text.h"

namespace dalvex {

struct RetryPolicy {
  // One pause before each further try after a throttled answer; when they
  // run out the request has failed.
  std::vector<std::chrono::milliseconds> throttlePauses{std::chrono::seconds(1),
                                                        std::chrono::seconds(2),
                                                        std::chrono::seconds(4)};
  // The pause before the one further try of a request that failed in
  // transfer (cut, refused, a 5xx), so no request is asked twice at once.
  std::chrono::milliseconds failurePause{250};
};

// Waits `pause`, letting the window handle its events every few
// milliseconds, as it does between rows.
void WaitPumping(std::chrono::milliseconds pause);

// What one try of a request came to.
enum class TryVerdict { kGood, kThrottled, kFailed };

// Calls `ask` (which returns an answer) until `verdict` of its answer is
// kGood, a kFailed answer has had its one further try, or the throttle pauses
// have run out; the last answer stands. Before each pause after a throttled
// answer the status line says the query is waiting for the service.
template <typename Ask, typename Verdict>
auto AskPolitely(const RetryPolicy& policy, FundView& view, Ask ask, Verdict verdict) {
  auto answer = ask();
  std::size_t throttledTries = 0;
  bool failedOnce = false;
  for (;;) {
    const TryVerdict judged = verdict(answer);
    if (judged == TryVerdict::kGood) break;
    if (judged == TryVerdict::kThrottled) {
      if (throttledTries >= policy.throttlePauses.size()) break;
      const std::chrono::milliseconds pause = policy.throttlePauses[throttledTries++];
      view.ShowStatus(ThrottledWaitStatus(pause, throttledTries));
      WaitPumping(pause);
    } else {
      if (failedOnce) break;
      failedOnce = true;
      WaitPumping(policy.failurePause);
    }
    answer = ask();
  }
  return answer;
}

}  // namespace dalvex
