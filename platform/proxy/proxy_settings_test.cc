#include "platform/proxy/proxy_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace dalvex {
namespace {

// "hostPort|user|password", or "direct".
std::string Describe(const SystemProxy& proxy) {
  if (proxy.hostPort.empty()) {
    EXPECT_TRUE(proxy.userName.empty() && proxy.password.empty()) << "credentials without a proxy";
    return "direct";
  }
  return proxy.hostPort + "|" + proxy.userName + "|" + proxy.password;
}

TEST(UnixProxySettings, ChoosesTheVariableOfTheUrlsScheme) {
  const struct {
    const char* url;
    const char* httpProxy;
    const char* httpsProxy;
    const char* noProxy;
    const char* expected;
  } cases[] = {
      {"http://fund.example/", "hp:3128", "sp:3129", "", "hp:3128||"},
      {"https://fund.example/", "hp:3128", "sp:3129", "", "sp:3129||"},
      {"HTTPS://fund.example/", "hp:3128", "sp:3129", "", "sp:3129||"},
      {"http://fund.example/", "", "sp:3129", "", "direct"},
      {"https://fund.example/", "hp:3128", "", "", "direct"},
      {"http://fund.example/", "http://u%20x:p%2Bw@hp:3128/", "", "", "hp:3128|u x|p+w"},
      {"http://fund.example/", "hp", "", "", "hp||"},
      {"http://fund.example/", "  ", "", "", "direct"},
      // A proxy we cannot speak to means a direct connection.
      {"http://fund.example/", "socks5://hp:1080", "", "", "direct"},
      {"https://fund.example/", "", "https://sp:443", "", "direct"},
      {"http://fund.example/", "hp:99999", "", "", "direct"},
      // no_proxy wins over both.
      {"http://fund.example/", "hp:1", "sp:2", "fund.example", "direct"},
      {"https://api.fund.example/", "hp:1", "sp:2", "other, .fund.example", "direct"},
      {"http://fund.example:8080/", "hp:1", "", "fund.example:8080", "direct"},
      {"http://fund.example/", "hp:1", "", "fund.example:8080", "hp:1||"},
      {"http://127.0.0.1:5000/", "hp:1", "", "localhost,127.0.0.1", "direct"},
      {"http://fund.example/", "hp:1", "", "*", "direct"},
      {"http://fund.example/", "hp:1", "", "notfund.example", "hp:1||"},
      // URLs the rules do not apply to.
      {"ftp://fund.example/", "hp:1", "sp:2", "", "direct"},
      {"fund.example", "hp:1", "sp:2", "", "direct"},
      {"", "hp:1", "sp:2", "", "direct"},
  };
  for (const auto& c : cases) {
    UnixProxySettings settings;
    settings.httpProxy = c.httpProxy;
    settings.httpsProxy = c.httpsProxy;
    settings.noProxy = c.noProxy;
    EXPECT_EQ(Describe(ProxyFromUnixSettings(c.url, settings)), c.expected)
        << c.url << " http_proxy=" << c.httpProxy << " https_proxy=" << c.httpsProxy
        << " no_proxy=" << c.noProxy;
  }
}

TEST(WindowsProxySettings, ChoosesTheEntryOfTheUrlsScheme) {
  const struct {
    const char* url;
    const char* proxy;
    const char* bypass;
    const char* expected;
  } cases[] = {
      {"http://fund.example/", "p:8080", "", "p:8080||"},
      {"https://fund.example/", "p:8080", "", "p:8080||"},
      {"http://fund.example/", "http=hp:81;https=sp:82;ftp=fp:21", "", "hp:81||"},
      {"https://fund.example/", "http=hp:81;https=sp:82;ftp=fp:21", "", "sp:82||"},
      {"https://fund.example/", "HTTP=hp:81 HTTPS=sp:82", "", "sp:82||"},
      {"https://fund.example/", "ftp=fp:21  https=sp:82", "", "sp:82||"},
      {"http://fund.example/", "http=http://hp:81/", "", "hp:81||"},
      {"http://fund.example/", "http=hp:81;http=other:82", "", "hp:81||"},
      // A named entry before one for every scheme, whatever their order.
      {"http://fund.example/", "all:1;http=hp:81", "", "hp:81||"},
      {"https://fund.example/", "all:1;http=hp:81", "", "all:1||"},
      // No entry for the scheme: direct.
      {"https://fund.example/", "http=hp:81", "", "direct"},
      {"http://fund.example/", "https=sp:82;socks=s:1080", "", "direct"},
      {"http://fund.example/", "=p:80", "", "direct"},
      {"http://fund.example/", "", "", "direct"},
      {"http://fund.example/", " ; ", "", "direct"},
      {"http://fund.example/", "http=", "", "direct"},
      {"http://fund.example/", "http=socks://s:1080", "", "direct"},
      {"http://fund.example/", "p:0", "", "direct"},
      // The bypass list.
      {"http://fund.example/", "p:8080", "*.example;fund.example", "direct"},
      {"http://www.fund.example/", "p:8080", "*.fund.example", "direct"},
      {"http://fund.example/", "p:8080", "*.fund.example", "p:8080||"},
      {"http://intranet/", "p:8080", "<local>", "direct"},
      {"http://fund.example/", "p:8080", "<local>", "p:8080||"},
      {"http://10.1.2.3/", "p:8080", "10.*", "direct"},
      {"https://fund.example/", "http=hp:81;https=sp:82", "FUND.EXAMPLE", "direct"},
      // URLs the rules do not apply to.
      {"ftp://fund.example/", "p:8080", "", "direct"},
      {"not a url", "p:8080", "", "direct"},
  };
  for (const auto& c : cases) {
    WindowsProxySettings settings;
    settings.proxy = c.proxy;
    settings.bypass = c.bypass;
    EXPECT_EQ(Describe(ProxyFromWindowsSettings(c.url, settings)), c.expected)
        << c.url << " proxy=" << c.proxy << " bypass=" << c.bypass;
  }
}

}  // namespace
}  // namespace dalvex
