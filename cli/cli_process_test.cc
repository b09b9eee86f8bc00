// The real dalvex-cli program as a separate process against the fake
// fund-data service: exit codes, what goes to standard output and standard
// error, and the progress bar, which appears only when standard error is a
// terminal (a pseudo-terminal here) and never when it is a file.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/fake_fund_service.h"
#include "testing/hostile_service.h"
#include "testing/temporary_files.h"

extern char** environ;

namespace dalvex {

namespace {

using namespace testing_support;
using nlohmann::json;

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

enum class ErrTo { kFile, kTerminal };

// Runs the program with `arguments`; standard output goes to a file (or to
// `outPath` when given), standard error to a file or a pseudo-terminal.
// Gives up after 60 s.
ProgramRun RunProgram(const std::vector<std::string>& arguments, ErrTo errTo = ErrTo::kFile,
                      const std::string& outPath = "") {
  ProgramRun run;
  const std::string outFile = outPath.empty() ? NewTemporaryFile("dalvex_cli_test") : outPath;
  const std::string errFile = NewTemporaryFile("dalvex_cli_test");
  int master = -1;
  int slave = -1;
  if (errTo == ErrTo::kTerminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return run;
  }

  std::vector<std::string> all = {DALVEX_CLI_PROGRAM};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_TRUNC, 0);
  if (errTo == ErrTo::kTerminal) {
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, master);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_TRUNC,
                                     0);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (slave >= 0) close(slave);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    if (master >= 0) close(master);
    return run;
  }

  std::string terminalText;
  // A guard against a hang, far beyond any call's own time-outs (a stalled
  // service costs a call two 30-second time-outs).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  int status = 0;
  bool exited = false;
  while (!exited) {
    if (master >= 0) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) terminalText.append(buffer, static_cast<std::size_t>(n));
      }
    } else {
      usleep(20'000);
    }
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (!exited && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end within 240 s";
      exited = true;
    }
  }
  if (master >= 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(master, buffer, sizeof buffer)) > 0) {
      terminalText.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
  }

  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (outPath.empty()) run.out = ReadWholeFile(outFile);
  run.err = errTo == ErrTo::kTerminal ? terminalText : ReadWholeFile(errFile);
  if (outPath.empty()) std::remove(outFile.c_str());
  std::remove(errFile.c_str());
  return run;
}

FakeFundData TwoFunds() {
  FakeFundData data;
  data.AddFund(MakeFund("110020", "易方达沪深300ETF联接A", "指数型-股票",
                        MakeTradingDays(90, 2020, 9, 24, 3)));
  data.AddFund(
      MakeFund("000001", "华夏成长混合", "混合型-偏股", MakeTradingDays(30, 2020, 9, 24, 4)));
  return data;
}

FakeFundServiceOptions Options(ServiceShape shape) {
  FakeFundServiceOptions options;
  options.shape = shape;
  options.scriptBytes = 100'000;
  return options;
}

class CliProcessTest : public ::testing::TestWithParam<ServiceShape> {
 protected:
  CliProcessTest() : service_(TwoFunds(), Options(GetParam())) {}
  FakeFundService service_;
};

TEST_P(CliProcessTest, CountedFundsExitWithZeroAndNothingOnStandardError) {
  const ProgramRun run = RunProgram({"110020", "000001", "--service", service_.BaseUrl()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");  // a file: no progress bar, no trouble
  // The fund's own name from the list (which tells an A class from a C
  // class), not the window's label of Chinese characters only.
  EXPECT_NE(run.out.find("基金：110020  易方达沪深300ETF联接A\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("基金：000001  华夏成长混合\n"), std::string::npos) << run.out;
}

TEST_P(CliProcessTest, UnknownCodeAndEmptyRangeExitWithFour) {
  const ProgramRun unknown = RunProgram({"999999", "--service", service_.BaseUrl()});
  EXPECT_EQ(unknown.exitCode, 4);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("dalvex-cli: 999999: 基金列表中没有代码“999999”"), std::string::npos)
      << unknown.err;

  const ProgramRun empty = RunProgram(
      {"110020", "--service", service_.BaseUrl(), "--from", "2030-01-01", "--to", "2030-12-31"});
  EXPECT_EQ(empty.exitCode, 4);
  EXPECT_NE(empty.err.find("dalvex-cli: 110020: 服务已应答，但此范围内没有净值数据"),
            std::string::npos)
      << empty.err;

  // 0 and 4: the call ends with 4, the counted fund is still shown.
  const ProgramRun mixed = RunProgram({"110020", "999999", "--service", service_.BaseUrl()});
  EXPECT_EQ(mixed.exitCode, 4);
  EXPECT_NE(mixed.out.find("基金：110020"), std::string::npos);
}

TEST_P(CliProcessTest, ProgressBarOnlyOnATerminal) {
  const ProgramRun toFile = RunProgram({"110020", "--service", service_.BaseUrl()}, ErrTo::kFile);
  EXPECT_EQ(toFile.exitCode, 0);
  EXPECT_EQ(toFile.err, "");

  const ProgramRun toTerminal =
      RunProgram({"110020", "--service", service_.BaseUrl()}, ErrTo::kTerminal);
  EXPECT_EQ(toTerminal.exitCode, 0);
  if (GetParam() == ServiceShape::kTablePages) {
    // 90 days at 20 rows a page: 5 pages, each announced as "第 i / 5 页"
    // with a bar, redrawn in place, and the line erased at the end.
    for (int page = 1; page <= 5; ++page) {
      EXPECT_NE(toTerminal.err.find("第 " + std::to_string(page) + " / 5 页"), std::string::npos)
          << page << ": " << toTerminal.err;
    }
    EXPECT_NE(toTerminal.err.find("\r\x1b[K110020 [####"), std::string::npos) << toTerminal.err;
  } else {
    // Today's service: the whole history in one answer, the data script.
    EXPECT_NE(toTerminal.err.find("\r\x1b[K110020 [ "), std::string::npos) << toTerminal.err;
    EXPECT_NE(toTerminal.err.find("] 第 1 / 1 页"), std::string::npos) << toTerminal.err;
  }
  EXPECT_TRUE(toTerminal.err.ends_with("\r\x1b[K")) << toTerminal.err;
  // Standard output is unaffected by where standard error goes.
  EXPECT_EQ(toTerminal.out, toFile.out);
}

INSTANTIATE_TEST_SUITE_P(BothShapes, CliProcessTest,
                         ::testing::Values(ServiceShape::kTablePages, ServiceShape::kJsonHistory),
                         [](const ::testing::TestParamInfo<ServiceShape>& info) {
                           return info.param == ServiceShape::kTablePages ? "TablePages"
                                                                          : "JsonHistory";
                         });

TEST(CliProcessFailureTest, ServiceDownExitsWithThreeNamingTheRequest) {
  const ProgramRun run =
      RunProgram({"110020", "--service", UnreachableBaseUrl(), "--format", "json"});
  EXPECT_EQ(run.exitCode, 3);
  // "dalvex-cli: 110020: 请求失败（基金列表）：711 发送请求失败!" or the like:
  // the request named, then FetchPage's numbered error text.
  EXPECT_TRUE(
      std::regex_search(run.err, std::regex("dalvex-cli: 110020: 请求失败（[^）]+）：7[01][0-9] ")))
      << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document["exit_code"], 3);
  EXPECT_EQ(document["funds"][0]["outcome"], "request_failed");
  EXPECT_TRUE(document["funds"][0]["failure"]["request"].is_string());
}

// No server at the address: every code fails with the numbered text, then
// the server and why ("连接被拒绝"), with or without --keep-trying.
TEST(CliProcessFailureTest, NoServerIsToldWithTheAddressAndTheCause) {
  const std::string base = UnreachableBaseUrl();
  for (const bool keepTrying : {false, true}) {
    SCOPED_TRACE(keepTrying ? "--keep-trying" : "default");
    std::vector<std::string> args = {"110020",    "161725", "000001",   "000003",
                                     "--service", base,     "--format", "json"};
    if (keepTrying) args.push_back("--keep-trying");
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.exitCode, 3);
    const json document = json::parse(run.out);
    ASSERT_EQ(document["funds"].size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      const json& fund = document["funds"][i];
      EXPECT_EQ(fund["outcome"], "request_failed") << i;
      EXPECT_NE(fund["status"].get<std::string>().find("711 发送请求失败!（" + base.substr(7) +
                                                       "：连接被拒绝）"),
                std::string::npos)
          << i << ": " << fund["status"];
    }
    EXPECT_NE(run.err.find("dalvex-cli: 000003: "), std::string::npos) << run.err;
  }
}

// A service that sends the head of every answer and then nothing: the fund
// list is asked once, the first history request is the second to stall,
// and then nothing more is asked; every code is told failed with the time-
// out as its cause. (Each stall waits out the 30-second time-out, so this
// test takes about a minute.)
TEST(CliProcessFailureTest, AStalledServiceIsAskedTwiceForTheWholeCall) {
  HostileOptions options;
  options.target = HostileTarget::kEveryRequest;
  HostileService service(HostileCase::kStallAfterHeaders, options);
  ASSERT_TRUE(service.ok());
  const ProgramRun run = RunProgram(
      {"110020", "161725", "000001", "--service", service.BaseUrl(), "--format", "json"});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(service.RequestCount(), 2u);
  const std::vector<std::string> targets = service.RequestTargets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets[0], "/js/fundcode_search.js");
  const json document = json::parse(run.out);
  ASSERT_EQ(document["funds"].size(), 3u);
  for (const json& fund : document["funds"]) {
    EXPECT_EQ(fund["outcome"], "request_failed");
    EXPECT_NE(fund["status"].get<std::string>().find("：超时）"), std::string::npos)
        << fund["status"];
  }
}

TEST(CliProcessFailureTest, AFailedRequestIsWorseThanAnUnknownCode) {
  // Every answer for history page 2 is a server error: 110020 cannot be
  // counted whole, 999999 is not in the list. The call ends with 3.
  FakeFundServiceOptions options = Options(ServiceShape::kJsonHistory);
  options.serveDataScript = false;  // so the history comes from the JSON pages
  FakeFundService service(TwoFunds(), options);
  HistoryFault fault;
  fault.kind = HistoryFault::Kind::kServerError;
  service.SetHistoryFault(2, fault);
  const ProgramRun run =
      RunProgram({"999999", "110020", "--service", service.BaseUrl(), "--format", "json"});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document["exit_code"], 3);
  EXPECT_EQ(document["funds"][0]["exit_code"], 4);
  EXPECT_EQ(document["funds"][1]["exit_code"], 3);
  EXPECT_NE(run.err.find("dalvex-cli: 999999: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("dalvex-cli: 110020: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("500"), std::string::npos) << run.err;
}

// Each way the service can misbehave, told truly from outside: the exit
// code says whether the count is complete, partial or failed, and standard
// error names what went wrong in the status line's words.
TEST(CliProcessFailureTest, EachMisbehaviourIsToldAsWhatItIs) {
  const struct {
    HostileCase hostileCase;
    HostileTarget target;
    ServiceShape shape;
    int exitCode;
    std::string told;  // on standard error
  } cases[] = {
      // A runaway page count: what the real pages held, counted once, and
      // partial, not 175,000 days.
      {HostileCase::kPagesInt32Max, HostileTarget::kTablePages, ServiceShape::kTablePages, 3,
       "部分完成"},
      {HostileCase::kPagesNegative, HostileTarget::kTablePages, ServiceShape::kTablePages, 3,
       "服务给出的页数 -5 不可信"},
      // A fund list that is no list is not the user's unknown code.
      {HostileCase::kBinaryGarbage, HostileTarget::kFundList, ServiceShape::kTablePages, 3,
       "基金列表不可用（应答不是基金列表）"},
      // Four faults the numbered text alone would tell as one.
      {HostileCase::kRedirectLoop, HostileTarget::kEveryRequest, ServiceShape::kJsonHistory, 3,
       "712 服务器未响应!（重定向过多或无法跟随）"},
      {HostileCase::kHugeHeaderLine, HostileTarget::kEveryRequest, ServiceShape::kJsonHistory, 3,
       "712 服务器未响应!（应答头过长）"},
      {HostileCase::kNotHttpStatusLine, HostileTarget::kEveryRequest, ServiceShape::kJsonHistory, 3,
       "712 服务器未响应!（应答不是 HTTP）"},
      {HostileCase::kHugeBody, HostileTarget::kFundList, ServiceShape::kJsonHistory, 3,
       "713 读取数据失败!（应答超过 64 MiB）"},
  };
  for (const auto& c : cases) {
    HostileOptions options;
    options.target = c.target;
    options.shape = c.shape;
    options.hugeBodyBytes = 65ull << 20;
    HostileService service(c.hostileCase, options);
    ASSERT_TRUE(service.ok());
    const ProgramRun run =
        RunProgram({HostileService::kFundCode, "--service", service.BaseUrl(), "--format", "json"});
    const std::string name = HostileCaseName(c.hostileCase);
    EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << name << "\n" << run.err;
    const json document = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << name << "\n" << run.out;
    EXPECT_EQ(document["exit_code"], c.exitCode) << name;
  }
}

// The JSON history pages misbehaving one way each: a count with pages
// missing is partial (exit 3), never "done", and a refused request is told
// as refused.
TEST(CliProcessFailureTest, AHistoryWithPagesMissingIsPartial) {
  const struct {
    const char* what;
    HistoryFault fault;
    std::string told;
    const char* completeness;
  } cases[] = {
      {"a page that repeats the one before",
       {HistoryFault::Kind::kRepeatPreviousPage, "", -1},
       "部分完成",
       "partial"},
      {"a page cut mid-body on every try",
       {HistoryFault::Kind::kCloseMidBody, "", -1},
       "部分完成",
       "partial"},
      {"the service refusing the request",
       {HistoryFault::Kind::kBody, R"({"Data":"","ErrCode":-999,"ErrMsg":"","TotalCount":0})", -1},
       "服务拒绝了请求（ErrCode -999）",
       "partial"},
  };
  for (const auto& c : cases) {
    FakeFundServiceOptions options = Options(ServiceShape::kJsonHistory);
    options.serveDataScript = false;
    FakeFundService service(TwoFunds(), options);
    service.SetHistoryFault(2, c.fault);
    const ProgramRun run =
        RunProgram({"110020", "--service", service.BaseUrl(), "--format", "json"});
    EXPECT_EQ(run.exitCode, 3) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << c.what << "\n" << run.err;
    const json document = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << c.what << "\n" << run.out;
    EXPECT_EQ(document["funds"][0]["completeness"], c.completeness) << c.what << "\n" << run.out;
  }
}

TEST(CliProcessFailureTest, BadArgumentsPrintUsageAndExitWithTwo) {
  FakeFundService service(TwoFunds(), Options(ServiceShape::kTablePages));
  const std::string base = service.BaseUrl();
  const std::vector<std::vector<std::string>> cases = {
      {},                                                                           // no code
      {"--service", base},                                                          // still no code
      {"1100201", "--service", base},                                               // 7 characters
      {"110020", "--from", "2020-13-01", "--service", base},                        // no such month
      {"110020", "--to", "2021-02-29", "--service", base},                          // no such day
      {"110020", "--from", "2020/01/01", "--service", base},                        // not the form
      {"110020", "--from", "2020-12-01", "--to", "2020-01-01", "--service", base},  // reversed
      {"110020", "--format", "xml", "--service", base},
      {"110020", "--service", "ftp://127.0.0.1"},
      {"110020", "--bogus", "--service", base},
      {"110020", "--from", "--service", base},  // a missing value
  };
  for (const std::vector<std::string>& arguments : cases) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    const ProgramRun run = RunProgram(arguments);
    EXPECT_EQ(run.exitCode, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find("Usage: dalvex-cli"), std::string::npos) << shown << run.err;
  }
  EXPECT_EQ(service.RequestCount(), 0u);
}

TEST(CliProcessFailureTest, HelpAndVersionExitWithZero) {
  const ProgramRun help = RunProgram({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: dalvex-cli"), std::string::npos);
  for (const char* option : {"--from", "--to", "--format", "--service", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  const ProgramRun version = RunProgram({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("dalvex-cli [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

TEST(CliProcessFailureTest, OutputThatCannotBeWrittenExitsWithOne) {
  FakeFundService service(TwoFunds(), Options(ServiceShape::kTablePages));
  const ProgramRun run =
      RunProgram({"110020", "--service", service.BaseUrl()}, ErrTo::kFile, "/dev/full");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("could not be written"), std::string::npos) << run.err;
}

}  // namespace

}  // namespace dalvex
