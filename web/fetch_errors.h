#pragma once
// The numbered error texts FetchPage leaves in its status output: a
// three-digit code, a blank and a message in code page 936.

#include <cstdint>

#include "text/text_types.h"

namespace dalvex {

enum class FetchError {
  kNoPlatform = 700,
  kCrackUrl = 701,
  kOpenSession = 702,
  kConnect = 703,
  kOpenRequest = 704,
  kSetTimeouts = 705,
  kSetCredentials = 707,
  kCookieOption = 708,
  kRedirectOption = 709,
  kAddHeaders = 710,
  kSendRequest = 711,
  kReceiveResponse = 712,
  kReadData = 713,
};

Text FetchErrorText(FetchError error);

// A few words on why an answer could not be taken, from the system's last
// error after the request was sent: too many redirects, a response head
// too long, an answer that is not HTTP. Empty for any other error, whose
// numbered text says enough.
Text AnswerFailureCause(std::uint32_t systemError);

// The server named and why no answer came from it, for the errors that
// leave a user asking "is it my network or theirs": no server at the
// address ("127.0.0.1:1：连接被拒绝"), a name not found, a time-out, a
// connection reset. Empty for any other error. `server` as ServerName or
// ProxyName gives it.
Text ConnectionFailureCause(std::uint32_t systemError, const Text& server);

// The server a URL names: its host (code page 936), and its port when that
// is not the scheme's default.
Text ServerName(const Text& host, std::uint16_t port, bool secure);
// A proxy as the caller named it ("代理 127.0.0.1:3128"): a request through
// it that found no server found no proxy.
Text ProxyName(const Text& proxy);

}  // namespace dalvex
