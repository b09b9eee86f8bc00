#include "platform/proxy/proxy_exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace dalvex {
namespace {

ProxiedUrl Url(const std::string& url) {
  const auto parsed = ParseProxiedUrl(url);
  EXPECT_TRUE(parsed) << url;
  return parsed.value_or(ProxiedUrl{});
}

struct ListCase {
  const char* list;
  const char* url;
  bool matches;
};

TEST(NoProxy, MatchesAsCurlDoes) {
  const ListCase cases[] = {
      {"*", "http://anything.example/", true},
      {" * ", "http://anything.example/", true},
      {"example.com", "http://example.com/", true},
      {"example.com", "http://a.example.com/", true},
      {"example.com", "http://a.b.example.com:81/", true},
      {".example.com", "http://a.example.com/", true},
      {".example.com", "http://example.com/", true},
      {"example.com.", "http://a.example.com/", true},
      {"Example.COM", "http://A.example.com/", true},
      {"example.com", "http://badexample.com/", false},
      {"example.com", "http://example.com.evil.test/", false},
      {"a.example.com", "http://example.com/", false},
      {"other.test, example.com", "http://www.example.com/", true},
      {"other.test,example.com", "http://www.example.com/", true},
      {"  other.test ,\texample.com  ", "http://www.example.com/", true},
      {"other.test,,", "http://www.example.com/", false},
      {"", "http://example.com/", false},
      {",", "http://example.com/", false},
      {"*.example.com", "http://a.example.com/", false},  // no wildcards but the lone "*"
      {"a*", "http://a.example.com/", false},
      // Ports.
      {"example.com:8080", "http://example.com:8080/", true},
      {"example.com:8080", "http://a.example.com:8080/", true},
      {"example.com:8080", "http://example.com/", false},
      {"example.com:443", "https://example.com/", true},
      {"example.com:80", "https://example.com/", false},
      {"example.com:0", "http://example.com/", false},
      {"example.com:", "http://example.com/", false},
      {"example.com:x", "http://example.com/", false},
      // IP literals match whole.
      {"127.0.0.1", "http://127.0.0.1:9000/", true},
      {"127.0.0.1:9000", "http://127.0.0.1:9000/", true},
      {"127.0.0.1:9001", "http://127.0.0.1:9000/", false},
      {"0.0.1", "http://10.0.0.1/", false},
      {"10.0.0.1", "http://x.10.0.0.1/", false},
      {"::1", "http://[::1]:8080/", true},
      {"[::1]", "http://[::1]:8080/", true},
      {"[::1]:8080", "http://[::1]:8080/", true},
      {"[::1]:8081", "http://[::1]:8080/", false},
      {"[::1", "http://[::1]:8080/", false},
      {"10.0.0.0/8", "http://10.1.2.3/", false},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(NoProxyMatches(c.list, Url(c.url)), c.matches) << c.list << " / " << c.url;
  }
}

TEST(BypassList, MatchesAsWindowsDoes) {
  const ListCase cases[] = {
      {"*.example.com", "http://a.example.com/", true},
      {"*.example.com", "http://a.b.example.com/", true},
      {"*.example.com", "http://example.com/", false},
      {"*.EXAMPLE.com", "https://A.Example.COM/", true},
      {"example.com", "http://example.com/", true},
      {"example.com", "http://a.example.com/", false},
      {"10.*", "http://10.1.2.3:8080/", true},
      {"10.*", "http://110.1.2.3/", false},
      {"*", "http://anything/", true},
      {"a*b*c", "http://aXbYc/", true},
      {"a*b*c", "http://aXbYd/", false},
      {"*fund*", "http://www.fund.example/", true},
      {"<local>", "http://intranet/", true},
      {"<LOCAL>", "http://intranet:8080/", true},
      {"<local>", "http://intranet.corp/", false},
      {"<local>", "http://10.0.0.1/", false},
      {"<local>", "http://[::1]/", false},
      {"other.test;*.example.com;<local>", "http://www.example.com/", true},
      {"other.test; *.example.com", "http://www.example.com/", true},
      {"other.test *.example.com", "http://www.example.com/", true},
      {"other.test,*.example.com", "http://www.example.com/", true},
      {"other.test;;", "http://www.example.com/", false},
      {"", "http://example.com/", false},
      // A port or a scheme in the entry.
      {"intranet:8080", "http://intranet:8080/", true},
      {"intranet:8080", "http://intranet/", false},
      {"*:8080", "http://any.host:8080/", true},
      {"http://example.com", "http://example.com/", true},
      {"http://example.com", "https://example.com/", false},
      {"https://*.example.com/", "https://a.example.com/", true},
      {"[::1]", "http://[::1]/", true},
      {"::1", "http://[::1]/", true},
      {"[::1]:8080", "http://[::1]:8080/", true},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(BypassListMatches(c.list, Url(c.url)), c.matches) << c.list << " / " << c.url;
  }
}

TEST(BypassList, ManyStarsStayQuick) {
  // Patterns that would take exponential time with naive backtracking.
  const std::string host(2000, 'a');
  const std::string pattern = std::string(200, '*') + "a*" + std::string(100, '*') + "b";
  EXPECT_FALSE(BypassListMatches(pattern, Url("http://" + host + "/")));
  EXPECT_TRUE(
      BypassListMatches(pattern + ";" + std::string(50, '*') + "a", Url("http://" + host + "/")));
}

}  // namespace
}  // namespace dalvex
