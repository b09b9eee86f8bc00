#pragma once
// Which proxy a setting names for one URL, from the setting's own text and
// without the operating system, so both rules are tested on any machine. The
// system sides (system_proxy.cc, win32/system_proxy.cc) only read the texts.
// Every answer for a URL that is not an absolute http or https URL, and for a
// setting that cannot be understood, is a direct connection (an empty
// SystemProxy).

#include <string_view>

#include "platform/proxy/system_proxy.h"

namespace dalvex {

// The Unix environment's variables, as curl reads them; empty when unset.
struct UnixProxySettings {
  std::string_view httpProxy;   // http_proxy: for http URLs
  std::string_view httpsProxy;  // https_proxy: for https URLs
  std::string_view noProxy;     // no_proxy: the hosts reached directly
};

// The proxy of the URL's scheme (ParseProxyValue), unless no_proxy names the
// URL's host (NoProxyMatches).
SystemProxy ProxyFromUnixSettings(std::string_view url, const UnixProxySettings& settings);

// Windows' Internet settings, as WinHttpGetIEProxyConfigForCurrentUser gives
// them (in UTF-8); empty when not set.
struct WindowsProxySettings {
  // "host:port" for every scheme, or a list "http=host:port;https=host:port;
  // ftp=..." separated by ";" or blanks. An entry for the URL's scheme is
  // used before one without a scheme; there is none for https URLs in a list
  // that names only "http=".
  std::string_view proxy;
  std::string_view bypass;  // the hosts reached directly (BypassListMatches)
};

SystemProxy ProxyFromWindowsSettings(std::string_view url, const WindowsProxySettings& settings);

}  // namespace dalvex
