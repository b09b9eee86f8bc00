#include "platform/winhttp/win32/exchange_deadline.h"

#include <algorithm>

namespace dalvex::platform::winhttp {

void ExchangeDeadlines::SetTimeouts(const void* request, int resolve, int connect, int send,
                                    int receive) {
  std::lock_guard lock(mutex_);
  exchanges_[request].longestPhaseMs = std::max({resolve, connect, send, receive, 0});
}

void ExchangeDeadlines::Sent(const void* request, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Exchange& exchange = exchanges_[request];
  exchange.sent = true;
  exchange.deadline = now + std::chrono::milliseconds(2LL * exchange.longestPhaseMs);
}

bool ExchangeDeadlines::Passed(const void* request, Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  const auto found = exchanges_.find(request);
  if (found == exchanges_.end() || !found->second.sent) return false;
  // No phase limit, no whole-exchange limit.
  if (found->second.longestPhaseMs == 0) return false;
  return now > found->second.deadline;
}

void ExchangeDeadlines::Closed(const void* request) {
  std::lock_guard lock(mutex_);
  exchanges_.erase(request);
}

}  // namespace dalvex::platform::winhttp
