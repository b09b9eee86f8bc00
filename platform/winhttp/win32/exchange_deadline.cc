/*
 * Keeps per-request exchange state keyed by the request's address: the longest phase timeout,
 * whether it was sent and its deadline, a broken flag, a HEAD flag and a body byte count. Every
 * method takes the same mutex. Setters create an entry on first use, readers report defaults for
 * unknown requests, and Closed erases the entry so a reused address starts fresh.
 */
#include "platform/winhttp/win32/exchange_deadline.h"

#include <algorithm>

namespace dalvex::platform::winhttp {

void ExchangeDeadlines::SetTimeouts(const void* request, int resolve, int connect, int send,
                                    int receive) {
  std::lock_guard lock(mutex_);
  // The extra 0 in the max turns negative timeouts into 0, which Passed treats as no limit.
  exchanges_[request].longestPhaseMs = std::max({resolve, connect, send, receive, 0});
}

void ExchangeDeadlines::Sent(const void* request, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Exchange& exchange = exchanges_[request];
  exchange.sent = true;
  // Timeouts must be set before this call because the deadline is fixed here at twice the longest
  // phase. For example, a 30000 ms phase gives a deadline 60 s after sending.
  exchange.deadline = now + std::chrono::milliseconds(2LL * exchange.longestPhaseMs);
}

bool ExchangeDeadlines::Passed(const void* request, Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  const auto found = exchanges_.find(request);
  if (found == exchanges_.end()) return false;
  // A broken exchange counts as past its deadline even before it is sent.
  if (found->second.broken) return true;
  if (!found->second.sent) return false;
  // No phase limit, no whole-exchange limit.
  if (found->second.longestPhaseMs == 0) return false;
  return now > found->second.deadline;
}

void ExchangeDeadlines::MarkBroken(const void* request) {
  std::lock_guard lock(mutex_);
  exchanges_[request].broken = true;
}

void ExchangeDeadlines::MarkHead(const void* request) {
  std::lock_guard lock(mutex_);
  exchanges_[request].head = true;
}

bool ExchangeDeadlines::IsHead(const void* request) const {
  std::lock_guard lock(mutex_);
  const auto found = exchanges_.find(request);
  return found != exchanges_.end() && found->second.head;
}

void ExchangeDeadlines::AddBodyBytes(const void* request, unsigned long long bytes) {
  std::lock_guard lock(mutex_);
  exchanges_[request].bodyBytes += bytes;
}

unsigned long long ExchangeDeadlines::BodyBytes(const void* request) const {
  std::lock_guard lock(mutex_);
  const auto found = exchanges_.find(request);
  return found != exchanges_.end() ? found->second.bodyBytes : 0;
}

void ExchangeDeadlines::Closed(const void* request) {
  std::lock_guard lock(mutex_);
  exchanges_.erase(request);
}

}  // namespace dalvex::platform::winhttp
