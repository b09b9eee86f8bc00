#pragma once
// The scan's workers: threads that take the funds to fetch one after
// another, each fetch passing the shared rate gate, and hand the histories
// back through a small bounded queue, so a slow consumer holds the workers
// back instead of piling up histories. The pool owns its threads, its
// queue and the gate: its destructor stops them and joins every thread, so
// a consumer that leaves early (an interrupt, a full disk, an exception)
// never leaves a thread running or calls std::terminate.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "scan/fund_history_fetch.h"
#include "scan/rate_gate.h"

namespace dalvex {

// What a worker hands back: the fund's place in the pool's list and its
// history.
struct PooledFetch {
  std::size_t index = 0;
  FetchedHistory history;
};

class FetchPool {
 public:
  // Fetches item `index` (0 to count - 1); called on the workers, at most
  // `workers` at a time, each call after the gate let it go. An exception
  // it throws becomes a failed history.
  using FetchOne = std::function<FetchedHistory(std::size_t index, const RetryPolicy& retry)>;

  // Starts min(workers, count) threads (none for count 0) sharing a gate of
  // `requestsPerSecond` (0: no cap until the service throttles).
  FetchPool(std::size_t count, int workers, double requestsPerSecond, FetchOne fetch);
  ~FetchPool();
  FetchPool(const FetchPool&) = delete;
  FetchPool& operator=(const FetchPool&) = delete;

  // The next finished fetch, in the order they finish. Nothing when every
  // item is done (or the pool was stopped and the workers have finished
  // what they had in hand), or when nothing came within `wait` (then
  // `timedOut` is set, so the caller can look at an interrupt and call
  // again).
  std::optional<PooledFetch> Next(std::chrono::milliseconds wait, bool& timedOut);

  // No worker takes another item, and requests waiting at the gate go at
  // once; the fetches in hand still end and can be taken with Next.
  void Stop();

  std::size_t ThrottleCount() const { return gate_.ThrottleCount(); }

 private:
  void Work();

  const std::size_t count_;
  const FetchOne fetch_;
  RateGate gate_;
  RetryPolicy retry_;
  const std::size_t capacity_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};

  std::mutex mutex_;
  std::condition_variable arrived_, roomLeft_;
  std::deque<PooledFetch> queue_;
  int workersDone_ = 0;
  int workerCount_ = 0;
  bool consumerGone_ = false;  // the destructor runs: nobody takes from the queue

  std::vector<std::thread> threads_;  // last: started once everything above exists
};

}  // namespace dalvex
