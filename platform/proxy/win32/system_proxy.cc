// The Windows side: the proxy the user set in the system's Internet settings
// ("Use a proxy server" with its address and exceptions), as
// WinHttpGetIEProxyConfigForCurrentUser reports it, read on every call.
// Winhttp.dll is loaded when first needed, as the WinHTTP call set loads it
// (platform/winhttp/win32/system_winhttp.cc): nothing links against
// winhttp.lib, and <winhttp.h> is not included (the structure below is the
// one the system documents).
//
// Automatic detection (WPAD) and a configuration script (PAC) are not
// handled: finding the proxy through them means downloading and running the
// script. When the settings use only those, the answer is a direct
// connection; when they also name a static proxy, that proxy is used.

#include "platform/proxy/system_proxy.h"

#include <windows.h>

#include <string>

#include "platform/proxy/proxy_settings.h"

namespace dalvex {

namespace {

// WINHTTP_CURRENT_USER_IE_PROXY_CONFIG.
struct IeProxyConfig {
  ::BOOL fAutoDetect;
  wchar_t* lpszAutoConfigUrl;
  wchar_t* lpszProxy;
  wchar_t* lpszProxyBypass;
};

using GetIeProxyConfigFn = ::BOOL(WINAPI*)(IeProxyConfig*);

// The function, resolved once per process; null when the library or the
// function cannot be had. The library stays loaded for the life of the
// process.
GetIeProxyConfigFn GetIeProxyConfig() {
  static const GetIeProxyConfigFn function = []() -> GetIeProxyConfigFn {
    HMODULE module = ::LoadLibraryW(L"Winhttp.dll");
    if (module == nullptr) return nullptr;
    return reinterpret_cast<GetIeProxyConfigFn>(
        reinterpret_cast<void*>(::GetProcAddress(module, "WinHttpGetIEProxyConfigForCurrentUser")));
  }();
  return function;
}

// The strings the call allocated, freed with GlobalFree as the system asks,
// on every path out.
class OwnedIeProxyConfig {
 public:
  OwnedIeProxyConfig() = default;
  ~OwnedIeProxyConfig() {
    for (wchar_t* text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
      if (text != nullptr) ::GlobalFree(text);
    }
  }
  OwnedIeProxyConfig(const OwnedIeProxyConfig&) = delete;
  OwnedIeProxyConfig& operator=(const OwnedIeProxyConfig&) = delete;

  IeProxyConfig config{};
};

// The settings' text in UTF-8; empty for none. (Proxy settings are ASCII in
// practice; anything else is carried over and then refused by the rules.)
std::string Utf8(const wchar_t* wide) {
  if (wide == nullptr || *wide == L'\0') return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<std::size_t>(size), '\0');
  if (::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr) != size) {
    return std::string();
  }
  text.resize(static_cast<std::size_t>(size - 1));  // without the NUL
  return text;
}

}  // namespace

SystemProxy SystemProxyFor(std::string_view url) {
  try {
    const GetIeProxyConfigFn get = GetIeProxyConfig();
    if (get == nullptr) return {};
    OwnedIeProxyConfig owned;
    if (!get(&owned.config)) return {};
    const std::string proxy = Utf8(owned.config.lpszProxy);
    const std::string bypass = Utf8(owned.config.lpszProxyBypass);
    WindowsProxySettings settings;
    settings.proxy = proxy;
    settings.bypass = bypass;
    return ProxyFromWindowsSettings(url, settings);
  } catch (...) {
    return {};
  }
}

}  // namespace dalvex
