// A process killed (SIGKILL) at any moment while it saves leaves a store
// that opens again, passes integrity_check, and holds each fund either as
// one whole Save made it or not at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "store/history_store.h"
#include "testing/plot_file_checks.h"
#include "testing/store_files.h"
#include "testing/stored_days.h"

namespace dalvex {
namespace {

using testing_support::DaysDifference;
using testing_support::ScratchDirectory;
using testing_support::SeededNumbers;
using testing_support::SqliteAnswer;
using testing_support::TradingDays;

constexpr int kFunds = 300;

std::string CodeOf(int fund) { return std::to_string(300000 + fund); }

// A fund's days follow from its number and day count alone, so the parent
// can tell what any Save of the child held.
HistoryDays DaysOf(int fund, int count) {
  return TradingDays(
      15000 + fund, count,
      static_cast<std::uint64_t>(fund) * 100'003u + static_cast<std::uint64_t>(count));
}

// The child: saves (and now and then removes) funds until it is killed,
// writing a byte down `progress` after each operation.
[[noreturn]] void SaveUntilKilled(const std::string& path, std::uint64_t seed, int progress) {
  StoreOpen opened = OpenHistoryStore(path);
  if (!opened.error.ok()) ::_exit(3);
  SeededNumbers numbers(seed);
  for (;;) {
    const int fund = static_cast<int>(numbers.Below(kFunds));
    if (numbers.Below(10) == 0) {
      if (!opened.store->Remove(CodeOf(fund)).ok()) ::_exit(4);
    } else {
      StoredFund saved;
      saved.code = CodeOf(fund);
      saved.source = HistorySource::kDataScript;
      const int count = static_cast<int>(numbers.Below(700));
      saved.fetchedAt = count;
      saved.days = DaysOf(fund, count);
      if (!opened.store->Save(saved).ok()) ::_exit(5);
    }
    const char tick = 1;
    if (::write(progress, &tick, 1) < 0) {
      // The pipe is full: the parent counts at least what it holds.
    }
  }
}

// Waits up to five seconds for the child's first operation.
bool FirstOperationWithin(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 5000) == 1 && (ready.revents & POLLIN) != 0;
}

std::size_t DrainedBytes(int fd) {
  std::size_t total = 0;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) total += static_cast<std::size_t>(n);
  return total;
}

TEST(HistoryStoreCrash, EveryFundIsWholeOrAbsentAfterAKill) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("store/history.sqlite");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The first rounds' kills land anywhere from the fork on: in the
  // store's making or opening, or among the first saves. The later rounds
  // wait for the child's first operation, so their kills land among saves
  // however slowly the machine makes and opens the file.
  std::uniform_int_distribution<int> killAfterMicroseconds(0, 30'000);

  std::size_t operations = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int progress[2];
    ASSERT_EQ(::pipe2(progress, O_CLOEXEC | O_NONBLOCK), 0);
    // No SQLite connection is open in this process across the fork.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      SaveUntilKilled(path, seed + static_cast<unsigned>(round), progress[1]);
    }
    ::close(progress[1]);
    if (round >= 3) {
      EXPECT_TRUE(FirstOperationWithin(progress[0])) << "the child saved nothing in 5 s";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(killAfterMicroseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    operations += DrainedBytes(progress[0]);
    ::close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself, status " << status;

    if (::access(path.c_str(), F_OK) != 0) continue;  // killed before the store was linked in
    StoreOpen opened = OpenHistoryStore(path);
    ASSERT_TRUE(opened.error.ok()) << StoreErrorText(opened.error);
    EXPECT_EQ(SqliteAnswer(path, "PRAGMA integrity_check"), "ok");
    const StoreList list = opened.store->List();
    ASSERT_TRUE(list.error.ok()) << StoreErrorText(list.error);
    for (const StoredFundSummary& summary : list.funds) {
      SCOPED_TRACE(summary.code);
      const StoreLoad loaded = opened.store->Load(summary.code);
      ASSERT_TRUE(loaded.error.ok()) << StoreErrorText(loaded.error);
      ASSERT_TRUE(loaded.fund.has_value());
      ASSERT_EQ(static_cast<std::int64_t>(loaded.fund->days.size()), summary.dayCount);
      EXPECT_EQ(loaded.fund->fetchedAt, summary.dayCount);
      const int fund = std::stoi(summary.code) - 300000;
      EXPECT_EQ(DaysDifference(loaded.fund->days, DaysOf(fund, static_cast<int>(summary.dayCount))),
                "");
    }
  }
  // The kills fell among saves, not only before them.
  EXPECT_GT(operations, 100u);
}

}  // namespace
}  // namespace dalvex
