#include "platform/proxy/proxy_value.h"

#include <gtest/gtest.h>

#include <string>

namespace dalvex {
namespace {

// "hostPort|user|password", or "<none>".
std::string Describe(std::string_view text) {
  const auto proxy = ParseProxyValue(text);
  if (!proxy) return "<none>";
  return proxy->hostPort + "|" + proxy->userName + "|" + proxy->password;
}

TEST(ProxyValue, ReadsEveryWayOfWritingAnAddress) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"proxy", "proxy||"},
      {"proxy:3128", "proxy:3128||"},
      {"proxy.corp.example:08080", "proxy.corp.example:8080||"},
      {"proxy:", "proxy||"},
      {"http://proxy:3128", "proxy:3128||"},
      {"HTTP://proxy:3128/", "proxy:3128||"},
      {"http://proxy/some/path?x=1", "proxy||"},
      {"  http://proxy:1  \n", "proxy:1||"},
      {"http://user:pass@proxy:8080/", "proxy:8080|user|pass"},
      {"http://us%65r:p%40ss%3Aw%2fd@proxy:8080", "proxy:8080|user|p@ss:w/d"},
      {"http://user@proxy", "proxy|user|"},
      {"http://:secret@proxy", "proxy||secret"},
      {"http://a@b@proxy:1", "proxy:1|a@b|"},     // the last "@" ends the user information
      {"http://u:50%@proxy:1", "proxy:1|u|50%"},  // a bare "%" stays
      {"http://u:%4@proxy:1", "proxy:1|u|%4"},
      {"http://u:%zz@proxy:1", "proxy:1|u|%zz"},
      {"user:pass@proxy:1", "proxy:1|user|pass"},
      {"[::1]:3128", "[::1]:3128||"},
      {"http://[fe80::1]", "[fe80::1]||"},
      {"10.0.0.1:80", "10.0.0.1:80||"},
      {"proxy_1-a.example", "proxy_1-a.example||"},
      // Nothing usable.
      {"", "<none>"},
      {"   ", "<none>"},
      {"socks5://proxy:1080", "<none>"},
      {"socks5h://proxy:1080", "<none>"},
      {"https://proxy:443", "<none>"},
      {"://proxy", "<none>"},
      {"proxy:0", "<none>"},
      {"proxy:65536", "<none>"},
      {"proxy:99999999999999999999", "<none>"},
      {"proxy:80x", "<none>"},
      {"proxy:-1", "<none>"},
      {":8080", "<none>"},
      {"http://", "<none>"},
      {"http://user@", "<none>"},
      {"[::1", "<none>"},
      {"[]:80", "<none>"},
      {"[::1]x", "<none>"},
      {"[zz::1]:80", "<none>"},
      {"pro xy:80", "<none>"},
      {"prox\xE4.example", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.text), c.expected) << c.text;
}

TEST(ProxyValue, AnyByteStringIsSafe) {
  // Every two-byte string over the characters the parser looks at.
  const std::string alphabet = std::string("[]:@/%?#.= a1") + '\0' + "\xFF";
  for (const char a : alphabet) {
    for (const char b : alphabet) {
      for (const char c : alphabet) {
        const std::string text = {a, b, c};
        const auto proxy = ParseProxyValue(text);
        if (proxy) {
          EXPECT_FALSE(proxy->hostPort.empty()) << text;
        }
      }
    }
  }
}

}  // namespace
}  // namespace dalvex
