// The Unix side reads the environment on every call: each case sets the
// variables it names and unsets the others, and the original values are put
// back at the end.

#include "platform/proxy/system_proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace dalvex {
namespace {

constexpr const char* kVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                      "HTTPS_PROXY", "no_proxy",   "NO_PROXY"};

class SystemProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  // Only the variables in `set` are set.
  static void Environment(const std::map<std::string, std::string>& set) {
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : set) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(SystemProxyTest, ReadsTheVariablesCurlReads) {
  const struct {
    std::map<std::string, std::string> environment;
    const char* url;
    const char* expected;  // hostPort; "" for direct
  } cases[] = {
      {{}, "http://fund.example/", ""},
      {{}, "https://fund.example/", ""},
      {{{"http_proxy", "http://hp:3128"}}, "http://fund.example/", "hp:3128"},
      {{{"http_proxy", "http://hp:3128"}}, "https://fund.example/", ""},
      // The upper-case name is not trusted for http.
      {{{"HTTP_PROXY", "http://evil:1"}}, "http://fund.example/", ""},
      {{{"https_proxy", "sp:3129"}}, "https://fund.example/", "sp:3129"},
      {{{"HTTPS_PROXY", "SP:3129"}}, "https://fund.example/", "SP:3129"},
      {{{"https_proxy", "lower:1"}, {"HTTPS_PROXY", "upper:2"}},
       "https://fund.example/",
       "lower:1"},
      {{{"https_proxy", ""}, {"HTTPS_PROXY", "upper:2"}}, "https://fund.example/", "upper:2"},
      {{{"http_proxy", "hp:1"}, {"no_proxy", "fund.example"}}, "http://a.fund.example/", ""},
      {{{"http_proxy", "hp:1"}, {"NO_PROXY", "fund.example"}}, "http://a.fund.example/", ""},
      {{{"http_proxy", "hp:1"}, {"no_proxy", "other"}, {"NO_PROXY", "fund.example"}},
       "http://fund.example/",
       "hp:1"},
      {{{"http_proxy", "socks5://hp:1080"}}, "http://fund.example/", ""},
  };
  for (const auto& c : cases) {
    Environment(c.environment);
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(SystemProxyFor(c.url).hostPort, c.expected) << described << c.url;
  }
}

TEST_F(SystemProxyTest, CarriesTheCredentials) {
  Environment({{"http_proxy", "http://fund%40user:p%3Ass@hp:3128/"}});
  const SystemProxy proxy = SystemProxyFor("http://fund.example/js/list.js");
  EXPECT_EQ(proxy.hostPort, "hp:3128");
  EXPECT_EQ(proxy.userName, "fund@user");
  EXPECT_EQ(proxy.password, "p:ss");
}

TEST_F(SystemProxyTest, ChangesCountFromTheNextCall) {
  Environment({{"http_proxy", "first:1"}});
  EXPECT_EQ(SystemProxyFor("http://fund.example/").hostPort, "first:1");
  setenv("http_proxy", "second:2", 1);
  EXPECT_EQ(SystemProxyFor("http://fund.example/").hostPort, "second:2");
  unsetenv("http_proxy");
  EXPECT_EQ(SystemProxyFor("http://fund.example/").hostPort, "");
}

}  // namespace
}  // namespace dalvex
