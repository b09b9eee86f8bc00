// The market scan as a real process, killed with SIGKILL at random moments
// while it fetches and stores: a final run still counts every fund exactly
// once, and the store passes SQLite's integrity check.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_market.h"
#include "testing/plot_file_checks.h"

extern char** environ;

namespace dalvex {
namespace {

using testing_support::FakeMarketOptions;
using testing_support::FakeMarketService;

pid_t Start(const std::vector<std::string>& arguments, const std::string& outPath) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, DALVEX_CLI_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return verdict;
}

TEST(ScanProcess, KilledAtRandomMomentsAReRunCountsEveryFundOnce) {
  testing_support::ScratchDirectory scratch;
  const std::string store = scratch.File("history.sqlite");
  const std::string out = scratch.File("out.json");
  FakeMarketOptions options;
  options.funds = 300;
  options.tradingDays = 400;
  // Every script is held back 50 ms, so four workers store at most 80 funds
  // a second whatever the build: a kill within 300 ms of the first request
  // catches at most 24 new funds, and ten kills cannot finish the 300. A
  // slower machine only stores fewer.
  options.scriptDelayMilliseconds = 50;
  FakeMarketService service(options);
  const std::vector<std::string> arguments = {
      DALVEX_CLI_PROGRAM, "scan", "--service", service.BaseUrl(),
      "--store",          store,  "--rate",    "0",
      "--jobs",           "4",    "--format",  "json"};
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> delay(0, 300);
  int killsMidScan = 0;
  for (int kill = 0; kill < 10; ++kill) {
    const std::size_t scriptsBefore = service.ScriptRequests();
    const pid_t pid = Start(arguments, out);
    ASSERT_GT(pid, 0);
    // Each kill lands while funds are being fetched and stored, however slowly
    // the machine starts the process: first wait for its first fund request.
    int status = 0;
    bool ended = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (service.ScriptRequests() == scriptsBefore && std::chrono::steady_clock::now() < giveUp) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      if (WIFSIGNALED(status)) ++killsMidScan;
    }
    ASSERT_EQ(IntegrityCheck(store), "ok") << "after kill " << kill + 1;
  }
  // Every kill cut a scan short.
  EXPECT_EQ(killsMidScan, 10);
  const pid_t pid = Start(arguments, out);
  ASSERT_GT(pid, 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream file(out);
  std::stringstream text;
  text << file.rdbuf();
  const nlohmann::json document = nlohmann::json::parse(text.str());
  EXPECT_EQ(document["summary"]["counted"], 300);
  std::set<std::string> codes;
  for (const auto& fund : document["funds"]) codes.insert(fund["code"].get<std::string>());
  EXPECT_EQ(codes.size(), 300u);
  EXPECT_EQ(IntegrityCheck(store), "ok");
  // Nothing was fetched twice that was stored whole: at most one script a
  // fund beyond those a kill could catch unsaved, which are the 4 requests
  // in flight, the 8 fetched histories waiting in the scan's queue and the
  // one being saved.
  constexpr unsigned kUnsavedAtAKill = 4u + 2u * 4u + 1u;
  EXPECT_LE(service.ScriptRequests(), 300u + 10u * kUnsavedAtAKill);
}

}  // namespace
}  // namespace dalvex
