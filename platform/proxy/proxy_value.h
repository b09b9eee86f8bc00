#pragma once
// One proxy's address as a setting writes it: "host", "host:port",
// "http://host:port/" or "http://user:password@host:port/", the user name and
// password percent-encoded.

#include <optional>
#include <string_view>

#include "platform/proxy/system_proxy.h"

namespace dalvex {

// The proxy the text names, or nothing when it names none we can use: empty
// or blank text, a scheme other than http:// (a SOCKS proxy or one spoken to
// over TLS is beyond our HTTP layer), or a host or port that is malformed. A
// host is letters, digits, "-", "_" and "."; an IPv6 literal keeps its
// brackets. A port is 1 to 65535 and is written back without leading zeros;
// without one the answer is the bare host. Blanks around the text are
// ignored; a path after the address is dropped.
std::optional<SystemProxy> ParseProxyValue(std::string_view text);

}  // namespace dalvex
