#pragma once
// The whole-exchange limit the system's WinHTTP lacks: its time-outs bound
// each phase (a peer that goes quiet), not a peer that trickles a byte now
// and then. Each request gets a deadline of twice its longest phase limit,
// counted from the send; past it the exchange breaks like a cut connection.

#include <chrono>
#include <mutex>
#include <unordered_map>

namespace dalvex::platform::winhttp {

class ExchangeDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  // The phase limits in milliseconds (0 or -1: none); a request starts with
  // the system's defaults.
  void SetTimeouts(const void* request, int resolve, int connect, int send, int receive);
  void Sent(const void* request, Clock::time_point now = Clock::now());
  // True when the request was sent and its exchange has run past its limit.
  bool Passed(const void* request, Clock::time_point now = Clock::now()) const;
  void Closed(const void* request);

 private:
  struct Exchange {
    // The system's defaults: resolve unlimited, connect 60 s, send and
    // receive 30 s each.
    int longestPhaseMs = 60000;
    bool sent = false;
    Clock::time_point deadline;
  };
  mutable std::mutex mutex_;
  std::unordered_map<const void*, Exchange> exchanges_;
};

}  // namespace dalvex::platform::winhttp
