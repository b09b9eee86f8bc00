// The Windows side asks the system for the user's Internet settings. On a
// machine with nothing set (Wine's default), every URL goes direct. Under
// Wine the test also writes a proxy into the current user's settings, as the
// Internet options dialog stores them, and sees it come back through the
// call; the user's own value is put back afterwards. That check is left out
// on Windows itself, where it would change a real user's settings.

#include "platform/proxy/system_proxy.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/running_under_wine.h"

namespace dalvex {
namespace {

using testing_support::RunningUnderWine;

constexpr const wchar_t* kConnectionsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t* kSettingsValue = L"DefaultConnectionSettings";

// A well-formed answer: direct with no credentials, or an ASCII "host" or
// "host:port" without blanks.
void ExpectWellFormed(const SystemProxy& proxy, const char* url) {
  if (proxy.hostPort.empty()) {
    EXPECT_TRUE(proxy.userName.empty()) << url;
    EXPECT_TRUE(proxy.password.empty()) << url;
    return;
  }
  for (const char c : proxy.hostPort) {
    EXPECT_TRUE(c > ' ' && c < 0x7F) << url << ": " << proxy.hostPort;
  }
}

TEST(SystemProxyWin32, AnswersForEveryUrl) {
  for (const char* url : {"http://fund.eastmoney.com/js/fundcode_search.js",
                          "https://fund.eastmoney.com/pingzhongdata/000001.js",
                          "http://127.0.0.1:8080/", "not a url", ""}) {
    ExpectWellFormed(SystemProxyFor(url), url);
  }
}

TEST(SystemProxyWin32, WineDefaultIsDirect) {
  if (!RunningUnderWine()) GTEST_SKIP() << "the settings of this machine's user are its own";
  for (const char* url : {"http://fund.eastmoney.com/", "https://fund.eastmoney.com/"}) {
    const SystemProxy proxy = SystemProxyFor(url);
    EXPECT_EQ(proxy.hostPort, "") << url;
    EXPECT_EQ(proxy.userName, "") << url;
    EXPECT_EQ(proxy.password, "") << url;
  }
}

// The current user's connection settings value, put back as it was when the
// scope ends.
class SavedConnectionSettings {
 public:
  SavedConnectionSettings() {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kConnectionsKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key_, kSettingsValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::vector<BYTE> data(size);
      if (RegQueryValueExW(key_, kSettingsValue, nullptr, &type, data.data(), &size) ==
          ERROR_SUCCESS) {
        data.resize(size);
        saved_ = data;
        savedType_ = type;
      }
    }
  }
  ~SavedConnectionSettings() {
    if (key_ == nullptr) return;
    if (saved_) {
      RegSetValueExW(key_, kSettingsValue, 0, savedType_, saved_->data(),
                     static_cast<DWORD>(saved_->size()));
    } else {
      RegDeleteValueW(key_, kSettingsValue);
    }
    RegCloseKey(key_);
  }
  SavedConnectionSettings(const SavedConnectionSettings&) = delete;
  SavedConnectionSettings& operator=(const SavedConnectionSettings&) = delete;

  bool ok() const { return key_ != nullptr; }

  // The settings as the Internet options dialog stores them: a header
  // (version, change counter, flags), then the proxy, the bypass list and
  // the configuration script's address, each a length and ASCII bytes.
  bool Write(std::uint32_t flags, const std::string& proxy, const std::string& bypass) {
    std::vector<BYTE> data;
    const auto put32 = [&data](std::uint32_t value) {
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<BYTE>(value >> (8 * i)));
    };
    const auto putText = [&](const std::string& text) {
      put32(static_cast<std::uint32_t>(text.size()));
      data.insert(data.end(), text.begin(), text.end());
    };
    put32(0x46);
    put32(++counter_);
    put32(flags);
    putText(proxy);
    putText(bypass);
    putText("");
    for (int i = 0; i < 8; ++i) put32(0);
    return RegSetValueExW(key_, kSettingsValue, 0, REG_BINARY, data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
  std::optional<std::vector<BYTE>> saved_;
  DWORD savedType_ = REG_BINARY;
  std::uint32_t counter_ = 0x100;
};

constexpr std::uint32_t kDirect = 0x1;
constexpr std::uint32_t kUseProxy = 0x2;

TEST(SystemProxyWin32, ReadsTheProxyTheUserSet) {
  if (!RunningUnderWine()) GTEST_SKIP() << "would change this machine's user's Internet settings";
  SavedConnectionSettings settings;
  ASSERT_TRUE(settings.ok());
  const struct {
    std::uint32_t flags;
    const char* proxy;
    const char* bypass;
    const char* url;
    const char* expected;  // hostPort; "" for direct
  } cases[] = {
      {kDirect | kUseProxy, "proxy.corp:3128", "", "http://fund.eastmoney.com/", "proxy.corp:3128"},
      {kDirect | kUseProxy, "proxy.corp:3128", "", "https://fund.eastmoney.com/",
       "proxy.corp:3128"},
      {kDirect | kUseProxy, "http=hp:81;https=sp:82", "", "https://fund.eastmoney.com/", "sp:82"},
      {kDirect | kUseProxy, "http=hp:81;https=sp:82", "", "http://fund.eastmoney.com/", "hp:81"},
      {kDirect | kUseProxy, "proxy.corp:3128", "*.eastmoney.com;<local>",
       "http://fund.eastmoney.com/", ""},
      {kDirect | kUseProxy, "proxy.corp:3128", "*.eastmoney.com;<local>", "http://intranet/", ""},
      {kDirect | kUseProxy, "proxy.corp:3128", "*.eastmoney.com;<local>", "http://other.test/",
       "proxy.corp:3128"},
      // The proxy is named but not switched on.
      {kDirect, "proxy.corp:3128", "", "http://fund.eastmoney.com/", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(settings.Write(c.flags, c.proxy, c.bypass));
    EXPECT_EQ(SystemProxyFor(c.url).hostPort, c.expected)
        << "flags " << c.flags << " proxy " << c.proxy << " bypass " << c.bypass << " " << c.url;
  }
}

}  // namespace
}  // namespace dalvex
