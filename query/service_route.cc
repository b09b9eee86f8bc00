/*
 * Keeps a mutex-guarded count of consecutive silent requests; Record updates it, and Refusal turns
 * a tripped count into an unsent failure.
 */
#include "query/service_route.h"

#include "text/utf8_literal.h"

namespace dalvex {

std::optional<FetchStatus> DeadServiceBreaker::Refusal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (silentInARow_ < kSilentRequestsToTrip) return std::nullopt;
  FetchStatus refusal = lastSilent_;
  refusal.notSent = true;
  const Text notAsked = Utf8Literal("连续两次请求都没有应答，未再请求");
  refusal.cause = refusal.cause.empty() ? notAsked : refusal.cause + Utf8Literal("；") + notAsked;
  return refusal;
}

void DeadServiceBreaker::Record(const FetchStatus& status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any status without noServerAnswered, failed or not, clears the count.
  if (status.noServerAnswered) {
    ++silentInARow_;
    lastSilent_ = status;
  } else {
    silentInARow_ = 0;
  }
}

}  // namespace dalvex
