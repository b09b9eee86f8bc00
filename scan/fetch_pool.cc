/*
 * Workers claim item indices from a shared atomic counter and run the fetch outside the lock. Each
 * result then goes into a deque capped at twice the worker count, and a worker waits on roomLeft_
 * while the deque is full. Next pops results in arrival order and signals roomLeft_. arrived_
 * wakes Next after each push and again when a worker exits.
 */
#include "scan/fetch_pool.h"

#include <algorithm>
#include <utility>

namespace dalvex {

FetchPool::FetchPool(std::size_t count, int workers, double requestsPerSecond, FetchOne fetch)
    : count_(count),
      fetch_(std::move(fetch)),
      gate_(requestsPerSecond),
      capacity_(static_cast<std::size_t>(std::max(1, workers)) * 2) {
  retry_.gate = &gate_;
  // With count 0 no thread starts, and workersDone_ (0) already reaches workerCount_ (0), so Next
  // returns nothing at once.
  workerCount_ = count == 0 ? 0 : std::max(1, std::min<int>(workers, static_cast<int>(count)));
  threads_.reserve(static_cast<std::size_t>(workerCount_));
  for (int w = 0; w < workerCount_; ++w) threads_.emplace_back([this] { Work(); });
}

FetchPool::~FetchPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before waking the workers, so any worker blocked on a full queue leaves instead of
    // waiting forever before the join.
    consumerGone_ = true;
  }
  roomLeft_.notify_all();
  Stop();
  for (std::thread& thread : threads_) thread.join();
}

void FetchPool::Stop() {
  stopped_ = true;
  gate_.Stop();
}

void FetchPool::Work() {
  for (;;) {
    if (stopped_.load()) break;
    // fetch_add gives each index to exactly one worker.
    const std::size_t index = next_.fetch_add(1);
    if (index >= count_) break;
    PooledFetch done{index, {}};
    try {
      done.history = fetch_(index, retry_);
    } catch (...) {
      done.history = FetchedHistory();
      done.history.failure = "意外错误";
    }
    std::unique_lock<std::mutex> lock(mutex_);
    roomLeft_.wait(lock, [this] { return queue_.size() < capacity_ || consumerGone_; });
    // When the consumer is gone, the finished history is dropped.
    if (consumerGone_) break;
    queue_.push_back(std::move(done));
    arrived_.notify_one();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Counting exits lets Next tell "all done" from "nothing yet".
  ++workersDone_;
  arrived_.notify_all();
}

std::optional<PooledFetch> FetchPool::Next(std::chrono::milliseconds wait, bool& timedOut) {
  std::unique_lock<std::mutex> lock(mutex_);
  // timedOut is true only when the wait ended with the queue empty and some worker still running.
  timedOut = !arrived_.wait_for(lock, wait,
                                [this] { return !queue_.empty() || workersDone_ >= workerCount_; });
  if (queue_.empty()) return std::nullopt;
  PooledFetch fetched = std::move(queue_.front());
  queue_.pop_front();
  roomLeft_.notify_one();
  return fetched;
}

}  // namespace dalvex
