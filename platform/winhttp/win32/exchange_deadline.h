#pragma once
// The whole-exchange limit the system's WinHTTP lacks: its time-outs bound
// each phase (a peer that goes quiet), not a peer that trickles a byte now
// and then. Each request gets a deadline of twice its longest phase limit,
// counted from the send; past it the exchange breaks like a cut connection.
// A transfer that broke otherwise (a time-out or reset while waiting for body
// bytes) is remembered here too, so it ends the same way.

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
  // True when the request was sent and its exchange has run past its limit,
  // or the exchange was marked broken.
  bool Passed(const void* request, Clock::time_point now = Clock::now()) const;
  // The transfer broke (the system's wait for body bytes failed): from now on
  // the exchange counts as past its limit.
  void MarkBroken(const void* request);
  // The request is a HEAD request (its answer has no body whatever its
  // Content-Length says).
  void MarkHead(const void* request);
  bool IsHead(const void* request) const;
  // Body bytes read so far.
  void AddBodyBytes(const void* request, unsigned long long bytes);
  unsigned long long BodyBytes(const void* request) const;
  void Closed(const void* request);

 private:
  struct Exchange {
    // The system's defaults: resolve unlimited, connect 60 s, send and
    // receive 30 s each.
    int longestPhaseMs = 60000;
    bool sent = false;
    bool broken = false;
    bool head = false;
    unsigned long long bodyBytes = 0;
    Clock::time_point deadline;
  };
  mutable std::mutex mutex_;
  std::unordered_map<const void*, Exchange> exchanges_;
};

}  // namespace dalvex::platform::winhttp
