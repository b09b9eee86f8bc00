#pragma once
// Asking again when the service throttles: it answers a client that asks
// fast with HTTP 200 and no data. Such an answer is a failed request, never
// an empty one; the query waits a growing pause, with the window handling
// its events, and asks once more.

#include <algorithm>
#include <chrono>
#include <vector>

#include "query/query_progress.h"

namespace dalvex {

// Shared by queries that run side by side (the market scan): every request
// waits its turn here, and a throttled answer slows them all, not only the
// query that met it. Implementations are safe to call from many threads.
class RequestGate {
 public:
  virtual ~RequestGate() = default;
  // Returns when the next request may go.
  virtual void BeforeRequest() = 0;
  // The service throttled a request: no request goes for `pause`, and the
  // pace slows down.
  virtual void Throttled(std::chrono::milliseconds pause) = 0;
};

struct RetryPolicy {
  // One pause before each further try after a throttled answer; when they
  // run out the request has failed.
  std::vector<std::chrono::milliseconds> throttlePauses{
      std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};
  // The pause before the one further try of a request that failed in
  // transfer (cut, refused, a 5xx), so no request is asked twice at once.
  std::chrono::milliseconds failurePause{250};
  // When set, every try passes it first, and a throttled answer's pause is
  // taken there, for every query that shares it.
  RequestGate* gate = nullptr;
};

// Waits `pause`, letting the window handle its events every few
// milliseconds, as it does between rows.
void WaitPumping(std::chrono::milliseconds pause);

// What one try of a request came to.
enum class TryVerdict { kGood, kThrottled, kFailed };

// Whether an answer (anything with a FetchStatus `status`) is a request that
// never went out.
template <typename Answer>
bool NotSent(const Answer& answer) {
  if constexpr (requires { answer.status.notSent; }) {
    return answer.status.notSent;
  } else {
    return false;
  }
}

// Calls `ask` (which returns an answer) until `verdict` of its answer is
// kGood, a kFailed answer has had its one further try, or the throttle pauses
// have run out; the last answer stands. Before each pause after a throttled
// answer the status line says the query is waiting for the service. The
// pause is the policy's, or longer when `askedPause` of the answer (the
// service's Retry-After) asks for more.
template <typename Ask, typename Verdict, typename AskedPause>
auto AskPolitely(const RetryPolicy& policy, QueryProgress& progress, Ask ask, Verdict verdict,
                 AskedPause askedPause) {
  const auto tryOnce = [&] {
    if (policy.gate != nullptr) policy.gate->BeforeRequest();
    return ask();
  };
  auto answer = tryOnce();
  std::size_t throttledTries = 0;
  bool failedOnce = false;
  for (;;) {
    const TryVerdict judged = verdict(answer);
    if (judged == TryVerdict::kGood) break;
    if (judged == TryVerdict::kThrottled) {
      if (throttledTries >= policy.throttlePauses.size()) break;
      const std::chrono::milliseconds pause =
          std::max(policy.throttlePauses[throttledTries++], askedPause(answer));
      QueryStep waiting;
      waiting.phase = QueryPhase::kWaitingForService;
      waiting.pause = pause;
      waiting.waitNumber = throttledTries;
      progress.OnStep(waiting);
      if (policy.gate != nullptr) {
        policy.gate->Throttled(pause);
      } else {
        WaitPumping(pause);
      }
    } else {
      if (failedOnce || NotSent(answer)) break;
      failedOnce = true;
      WaitPumping(policy.failurePause);
    }
    answer = tryOnce();
  }
  return answer;
}

template <typename Ask, typename Verdict>
auto AskPolitely(const RetryPolicy& policy, QueryProgress& progress, Ask ask, Verdict verdict) {
  return AskPolitely(policy, progress, ask, verdict,
                     [](const auto&) { return std::chrono::milliseconds(0); });
}

}  // namespace dalvex
