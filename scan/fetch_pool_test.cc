#include "scan/fetch_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace dalvex {
namespace {

using std::chrono::milliseconds;

// Takes every fetch the pool gives until it says it is done.
std::vector<PooledFetch> TakeAll(FetchPool& pool) {
  std::vector<PooledFetch> taken;
  for (;;) {
    bool timedOut = false;
    std::optional<PooledFetch> next = pool.Next(milliseconds(50), timedOut);
    if (next) {
      taken.push_back(std::move(*next));
    } else if (!timedOut) {
      return taken;
    }
  }
}

FetchedHistory HistoryOf(std::size_t index) {
  FetchedHistory history;
  history.kind = FetchedKind::kHistory;
  history.requests = static_cast<std::int64_t>(index);
  return history;
}

// Every item is fetched exactly once, never by more workers at a time than
// asked for, and the gate the fetches get is the pool's.
TEST(FetchPool, FetchesEveryItemOnceWithAtMostTheWorkersAtATime) {
  for (const int workers : {1, 3, 8}) {
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    std::atomic<bool> gated{true};
    FetchPool pool(50, workers, 0.0, [&](std::size_t index, const RetryPolicy& retry) {
      if (retry.gate == nullptr) gated = false;
      const int now = ++inFlight;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::yield();
      --inFlight;
      return HistoryOf(index);
    });
    const std::vector<PooledFetch> taken = TakeAll(pool);
    std::set<std::size_t> indices;
    for (const PooledFetch& fetch : taken) {
      EXPECT_EQ(fetch.history.requests, static_cast<std::int64_t>(fetch.index));
      indices.insert(fetch.index);
    }
    EXPECT_EQ(taken.size(), 50u) << workers;
    EXPECT_EQ(indices.size(), 50u) << workers;
    EXPECT_LE(most.load(), workers);
    EXPECT_TRUE(gated.load());
  }
}

TEST(FetchPool, AFetchThatThrowsIsAFailedHistoryAndTheOthersGoOn) {
  FetchPool pool(10, 3, 0.0, [](std::size_t index, const RetryPolicy&) {
    if (index == 4) throw std::runtime_error("broken");
    return HistoryOf(index);
  });
  const std::vector<PooledFetch> taken = TakeAll(pool);
  ASSERT_EQ(taken.size(), 10u);
  for (const PooledFetch& fetch : taken) {
    EXPECT_EQ(fetch.history.kind == FetchedKind::kFailed, fetch.index == 4) << fetch.index;
  }
}

TEST(FetchPool, NothingToFetchEndsAtOnce) {
  FetchPool pool(0, 4, 0.0, [](std::size_t, const RetryPolicy&) -> FetchedHistory {
    ADD_FAILURE() << "nothing should be fetched";
    return {};
  });
  bool timedOut = true;
  EXPECT_FALSE(pool.Next(milliseconds(10'000), timedOut).has_value());
  EXPECT_FALSE(timedOut);
}

// A consumer that leaves early (here after one item, with every worker
// blocked on the full queue) destroys the pool: the workers are released
// and joined, and no more items are fetched than were in hand.
TEST(FetchPool, AConsumerThatLeavesEarlyLeavesNoThreadBehind) {
  std::atomic<int> fetched{0};
  {
    FetchPool pool(1000, 4, 0.0, [&](std::size_t index, const RetryPolicy&) {
      ++fetched;
      return HistoryOf(index);
    });
    bool timedOut = false;
    std::optional<PooledFetch> first;
    while (!first) first = pool.Next(milliseconds(50), timedOut);
  }
  // The queue holds 8; each of the 4 workers may hold one more; one was taken.
  EXPECT_LE(fetched.load(), 1 + 8 + 4);
}

// Stop: the fetches in hand still arrive, nothing more is taken, and Next
// then says the pool is done.
TEST(FetchPool, StopEndsThePoolAfterTheFetchesInHand) {
  std::atomic<int> fetched{0};
  std::mutex hold;
  std::unique_lock<std::mutex> held(hold);
  FetchPool pool(100, 2, 0.0, [&](std::size_t index, const RetryPolicy&) {
    ++fetched;
    std::lock_guard<std::mutex> wait(hold);  // both workers wait here
    return HistoryOf(index);
  });
  while (fetched.load() < 2) std::this_thread::yield();
  pool.Stop();
  held.unlock();
  const std::vector<PooledFetch> taken = TakeAll(pool);
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(fetched.load(), 2);
}

}  // namespace
}  // namespace dalvex
