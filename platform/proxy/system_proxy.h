#pragma once
// The proxy the user's system names for one URL. The query asks here when
// the user named no proxy of their own; an empty answer means a direct
// connection, as when nothing is configured.
//
// Linux: the environment variables every Unix tool reads (http_proxy,
// https_proxy / HTTPS_PROXY, no_proxy / NO_PROXY). Windows: the proxy the
// user set in the system's Internet settings (the static proxy and its
// bypass list).

#include <string>
#include <string_view>

namespace dalvex {

struct SystemProxy {
  std::string hostPort;  // "host:port" or "host" (ASCII); empty: connect directly
  // A user name and password the setting carries ("http://user:pass@host:port"),
  // percent-decoded; both empty when it carries none.
  std::string userName;
  std::string password;
};

// `url` is an absolute http or https URL ("http://host[:port]/path...").
// Never throws; a setting that cannot be read or understood means direct.
SystemProxy SystemProxyFor(std::string_view url);

}  // namespace dalvex
