/*
 * Checks ParseProxiedUrl and IsIpLiteral against tables of inputs and expected results. Describe
 * flattens each parse into one string, so a single comparison covers scheme, host and port.
 */
#include "platform/proxy/proxied_url.h"

#include <gtest/gtest.h>

#include <string>

namespace dalvex {
namespace {

// "scheme host port", or "<none>".
std::string Describe(std::string_view url) {
  const auto parsed = ParseProxiedUrl(url);
  if (!parsed) return "<none>";
  return std::string(parsed->secure ? "https " : "http ") + parsed->host + " " +
         std::to_string(parsed->port);
}

// Accepted cases cover the defaults 80 and 443, case folding, a trailing dot, an empty port,
// cutting at "?" and "#", user information and brackets. Rejected ones cover a missing "//", an
// unknown scheme, an empty host, ports outside 1 to 65535, an unclosed bracket, text after "]" and
// non-hex text inside brackets.
TEST(ProxiedUrl, TakesSchemeHostAndPort) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://fund.example.com/js/list.js", "http fund.example.com 80"},
      {"https://fund.example.com/", "https fund.example.com 443"},
      {"HTTPS://Fund.Example.COM:8443/x", "https fund.example.com 8443"},
      {"http://fund.example.com.:81", "http fund.example.com 81"},
      {"http://fund.example.com:/x", "http fund.example.com 80"},
      {"http://fund.example.com?q=a/b", "http fund.example.com 80"},
      {"http://fund.example.com#top", "http fund.example.com 80"},
      {"http://user:pw@host:8080/", "http host 8080"},
      {"http://[::1]:8080/", "http ::1 8080"},
      {"https://[FE80::AB]/", "https fe80::ab 443"},
      {"http://127.0.0.1:1/", "http 127.0.0.1 1"},
      {"ftp://host/", "<none>"},
      {"host:80", "<none>"},
      {"http:/host", "<none>"},
      {"http://", "<none>"},
      {"http://:80/", "<none>"},
      {"http://user@/", "<none>"},
      {"http://host:0/", "<none>"},
      {"http://host:65536/", "<none>"},
      {"http://host:8o/", "<none>"},
      {"http://[::1/", "<none>"},
      {"http://[::1]x/", "<none>"},
      {"http://[host]/", "<none>"},
      {"", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.url), c.expected) << c.url;
}

// "example.1" and "1234" fail both tests: the IPv4 test wants exactly four all-digit octets of 0
// to 255, and the IPv6 test wants at least two colons.
TEST(ProxiedUrl, KnowsIpLiterals) {
  const struct {
    const char* host;
    bool literal;
  } cases[] = {
      {"10.0.0.1", true},    {"255.255.255.255", true}, {"::1", true},
      {"fe80::1:2", true},   {"::ffff:1.2.3.4", true},  {"10.0.0", false},
      {"10.0.0.256", false}, {"1.2.3.4.5", false},      {"10..0.1", false},
      {"a.example", false},  {"example.1", false},      {"1234", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsIpLiteral(c.host), c.literal) << c.host;
}

}  // namespace
}  // namespace dalvex
