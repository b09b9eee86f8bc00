// The real dalvex-cli program behind a forwarding proxy on loopback: which
// proxy a call uses (--proxy, else http_proxy and no_proxy from the
// environment, else none), that every request of the call then goes through
// it, what a proxy that is not there costs, and which --proxy values are
// refused before anything is asked. The child's proxy variables are set by
// each case alone, whatever the test's own environment holds.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/fake_fund_service.h"
#include "testing/fake_market.h"
#include "testing/fake_proxy.h"
#include "testing/temporary_files.h"

extern char** environ;

namespace dalvex {
namespace {

using namespace testing_support;
using nlohmann::json;

using Environment = std::vector<std::pair<std::string, std::string>>;

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Every variable a proxy could be read from, in either case.
bool IsProxyVariable(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "http_proxy" || name == "https_proxy" || name == "no_proxy" ||
         name == "all_proxy" || name == "ftp_proxy";
}

// The test's own environment without any proxy variable, then `set`.
std::vector<std::string> ChildEnvironment(const Environment& set) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    if (!IsProxyVariable(variable.substr(0, variable.find('=')))) variables.push_back(variable);
  }
  for (const auto& [name, value] : set) variables.push_back(name + "=" + value);
  return variables;
}

// Runs the program with `arguments` in the environment ChildEnvironment(set)
// gives; standard output and standard error go to files. Gives up after
// 240 s, far beyond any call's own time-outs.
ProgramRun RunProgram(std::vector<std::string> arguments, const Environment& set) {
  ProgramRun run;
  const std::string outFile = NewTemporaryFile("dalvex_cli_proxy_test");
  const std::string errFile = NewTemporaryFile("dalvex_cli_proxy_test");
  arguments.insert(arguments.begin(), DALVEX_CLI_PROGRAM);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = ChildEnvironment(set);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end within 240 s";
        break;
      }
      usleep(20'000);
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.out = ReadWholeFile(outFile);
  run.err = ReadWholeFile(errFile);
  std::remove(outFile.c_str());
  std::remove(errFile.c_str());
  return run;
}

// `text` with each "{name}" replaced by its value.
std::string Filled(std::string text, const Environment& values) {
  for (const auto& [name, value] : values) {
    const std::string placeholder = "{" + name + "}";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

std::string RequestLine(const std::string& absoluteTarget) {
  return "GET " + absoluteTarget + " HTTP/1.1";
}

// Every request the service answered came through the proxy, in the same
// order, in absolute form, naming the service; and the proxy sent nothing
// anywhere else.
void ExpectEveryRequestProxied(const FakeProxy& proxy,
                               const std::vector<std::string>& serviceTargets,
                               const std::string& serviceBase) {
  ASSERT_FALSE(serviceTargets.empty());
  EXPECT_EQ(serviceTargets.front(), "/js/fundcode_search.js");
  const std::vector<ProxiedRequest> proxied = proxy.Requests();
  std::vector<std::string> expected;
  for (const std::string& target : serviceTargets) {
    expected.push_back(RequestLine(serviceBase + target));
  }
  EXPECT_EQ(proxy.RequestLines(), expected);
  for (const ProxiedRequest& request : proxied) {
    EXPECT_TRUE(request.forwarded) << request.requestLine;
  }
}

FakeFundData OneFund() {
  FakeFundData data;
  data.AddFund(MakeFund("110020", "易方达沪深300ETF联接A", "指数型-股票",
                        MakeTradingDays(60, 2020, 9, 24, 7)));
  return data;
}

FakeFundServiceOptions ServiceOptions() {
  FakeFundServiceOptions options;
  // Today's service: the table page moves away by a redirect to an absolute
  // URL, so a redirect is followed through the proxy too.
  options.shape = ServiceShape::kJsonHistory;
  options.scriptBytes = 100'000;
  return options;
}

// The days the fund's count must hold: its rises and falls, counted here
// without the program's code.
int ExpectedCountedDays(const FakeFundData& data) {
  int days = 0;
  for (const WeekdayTally& tally : ExpectedTallies(data.Find("110020")->days)) {
    days += tally.rises + tally.falls;
  }
  return days;
}

enum class Route {
  kProxied,    // counted, every request through the proxy
  kDirect,     // counted, the proxy saw nothing
  kNoProxy,    // the proxy named is not there: exit 3, nothing asked of the service
  kBadOption,  // exit 2 before any request
};

struct ProxyCase {
  const char* name;
  std::vector<std::string> options;  // after the code and --service
  Environment environment;
  Route route;
};

// Placeholders: {proxy} the proxy's "127.0.0.1:<port>", {proxy-url} its
// "http://127.0.0.1:<port>", {dead} a "127.0.0.1:<port>" where nothing listens.
const ProxyCase kCases[] = {
    {"Option", {"--proxy", "{proxy}"}, {}, Route::kProxied},
    {"OptionAsUrl", {"--proxy", "http://{proxy}/"}, {}, Route::kProxied},
    {"HttpProxyVariable", {}, {{"http_proxy", "{proxy-url}"}}, Route::kProxied},
    {"OptionBeforeTheEnvironment",
     {"--proxy", "{proxy}"},
     {{"http_proxy", "http://{dead}"}},
     Route::kProxied},
    // The option sends every request through the proxy; no_proxy is the
    // environment's exception list for the environment's proxy.
    {"OptionIgnoresNoProxy", {"--proxy", "{proxy}"}, {{"no_proxy", "127.0.0.1"}}, Route::kProxied},
    {"NoProxyExemptsTheService",
     {},
     {{"http_proxy", "{proxy-url}"}, {"no_proxy", "127.0.0.1"}},
     Route::kDirect},
    {"UpperCaseNoProxy",
     {},
     {{"http_proxy", "{proxy-url}"}, {"NO_PROXY", "localhost,127.0.0.1"}},
     Route::kDirect},
    // Only the lower-case name is trusted for http (HTTP_PROXY may be a CGI
    // request's header).
    {"UpperCaseHttpProxyIsNotRead", {}, {{"HTTP_PROXY", "{proxy-url}"}}, Route::kDirect},
    {"HttpsProxyIsNotForHttp", {}, {{"https_proxy", "{proxy-url}"}}, Route::kDirect},
    {"NothingConfigured", {}, {}, Route::kDirect},
    {"OptionNamesNoProxy", {"--proxy", "{dead}"}, {}, Route::kNoProxy},
    {"VariableNamesNoProxy", {}, {{"http_proxy", "http://{dead}"}}, Route::kNoProxy},
    {"SocksUrl", {"--proxy", "socks5://x:1"}, {}, Route::kBadOption},
    {"PortTooLarge", {"--proxy", "host:99999"}, {}, Route::kBadOption},
    {"PortZero", {"--proxy", "127.0.0.1:0"}, {}, Route::kBadOption},
    {"NoHost", {"--proxy", ":80"}, {}, Route::kBadOption},
    {"NoPort", {"--proxy", "127.0.0.1:"}, {}, Route::kBadOption},
    {"Blank", {"--proxy", "a b:80"}, {}, Route::kBadOption},
};

// A failing case is named by its name, not by its bytes.
void PrintTo(const ProxyCase& c, std::ostream* out) { *out << c.name; }

class CliProxyTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(CliProxyTest, UsesTheProxyTheCallNames) {
  const ProxyCase& c = GetParam();
  FakeFundService service(OneFund(), ServiceOptions());
  FakeProxy proxy;
  ASSERT_TRUE(proxy.ok());
  const std::string dead = "127.0.0.1:" + std::to_string(loopback_socket::UnusedLoopbackPort());
  const Environment values = {
      {"proxy", proxy.HostPort()}, {"proxy-url", proxy.Url()}, {"dead", dead}};

  std::vector<std::string> arguments = {"110020", "--service", service.BaseUrl(), "--format",
                                        "json"};
  for (const std::string& option : c.options) arguments.push_back(Filled(option, values));
  Environment environment;
  for (const auto& [name, value] : c.environment) {
    environment.emplace_back(name, Filled(value, values));
  }
  const ProgramRun run = RunProgram(arguments, environment);

  switch (c.route) {
    case Route::kProxied:
    case Route::kDirect: {
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, "");
      const json document = json::parse(run.out);
      ASSERT_EQ(document["funds"].size(), 1u);
      const json& fund = document["funds"][0];
      EXPECT_EQ(fund["outcome"], "done");
      EXPECT_EQ(fund["fund_name"], "易方达沪深300ETF联接A");
      EXPECT_EQ(fund["counted_days"], ExpectedCountedDays(service.data()));
      if (c.route == Route::kProxied) {
        ExpectEveryRequestProxied(proxy, service.RequestTargets(), service.BaseUrl());
      } else {
        EXPECT_GT(service.RequestCount(), 0u);
        EXPECT_EQ(proxy.RequestCount(), 0u) << ::testing::PrintToString(proxy.RequestLines());
      }
      break;
    }
    case Route::kNoProxy: {
      EXPECT_EQ(run.exitCode, 3) << run.err;
      // The numbered text, then the address that could not be reached: the
      // proxy's, not the service's.
      EXPECT_NE(run.err.find("dalvex-cli: 110020: "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("711 发送请求失败!（代理 " + dead + "：连接被拒绝）"),
                std::string::npos)
          << "the proxy is at " << dead << ", the service at " << service.BaseUrl() << ":\n"
          << run.err;
      const json document = json::parse(run.out);
      EXPECT_EQ(document["funds"][0]["outcome"], "request_failed");
      EXPECT_EQ(service.RequestCount(), 0u);
      EXPECT_EQ(proxy.RequestCount(), 0u);
      break;
    }
    case Route::kBadOption:
      EXPECT_EQ(run.exitCode, 2) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find("--proxy"), std::string::npos) << run.err;
      EXPECT_EQ(service.RequestCount(), 0u);
      EXPECT_EQ(proxy.RequestCount(), 0u);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliProxyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProxyCase>& info) {
                           return std::string(info.param.name);
                         });

// The scan asks the fund list and one data script a fund, several at once:
// each of them goes through the proxy too.
TEST(CliProxyScanTest, EveryRequestOfTheScanGoesThroughTheProxy) {
  FakeMarketOptions options;
  options.funds = 6;
  options.tradingDays = 250;  // enough for each fund's test
  FakeMarketService service(options);
  FakeProxy proxy;
  ASSERT_TRUE(proxy.ok());
  const ProgramRun run =
      RunProgram({"scan", "--service", service.BaseUrl(), "--proxy", proxy.HostPort(), "--no-store",
                  "--rate", "0", "--format", "json"},
                 {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document["summary"]["counted"], 6);
  ASSERT_EQ(document["funds"].size(), 6u);
  for (const json& fund : document["funds"]) EXPECT_EQ(fund["status"], "counted") << fund["code"];

  EXPECT_EQ(service.ListRequests(), 1u);
  EXPECT_EQ(service.ScriptRequests(), 6u);
  EXPECT_EQ(proxy.RequestCount(), service.RequestCount());
  std::vector<std::string> lines = proxy.RequestLines();
  std::vector<std::string> expected = {RequestLine(service.BaseUrl() + "/js/fundcode_search.js")};
  for (int i = 0; i < 6; ++i) {
    expected.push_back(
        RequestLine(service.BaseUrl() + "/pingzhongdata/" + FakeMarket::CodeOf(i) + ".js"));
  }
  // The scripts are asked in parallel, so in any order.
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  for (const ProxiedRequest& request : proxy.Requests()) {
    EXPECT_TRUE(request.forwarded) << request.requestLine;
    EXPECT_EQ(request.status, 200) << request.requestLine;
  }
}

}  // namespace
}  // namespace dalvex
