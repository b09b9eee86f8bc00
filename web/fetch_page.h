#pragma once
// FetchPage: the program's one road to the network. Fetches one URL through
// the WinHTTP-style call set and returns the body as Text in code page 936.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "text/text_types.h"

namespace dalvex {

namespace platform::winhttp {
class WinHttpApi;
}

// Which forms of the response body FetchPage hands back: the decoded Text
// (its return value) and the raw bytes (`responseBytes`). Both by default; a
// caller that reads only one form keeps the body in memory once, not twice.
// With kBytesOnly the body is not decoded at all (no charset step, and no
// pump after it) and FetchPage returns the empty Text.
enum class ResponseBodyUse { kTextAndBytes, kTextOnly, kBytesOnly };

// Optional inputs and outputs of FetchPage. Inputs keep their defaults when
// not set; outputs are written only on the paths that write them and keep
// their value otherwise.
struct FetchOptions {
  std::int32_t method = 0;          // in: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS,
                                    //     5 DELETE, 6 TRACE, 7 CONNECT; else GET
  Text body;                        // in
  std::optional<Text> cookies;      // in, and out after a merge; absent != empty
  Text newCookies;                  // out: must be empty on entry
  Text extraHeaders;                // in: lines separated by "\r\n", no trailing one
  Text responseHeaders;             // out
  bool noRedirects = false;         // in
  Text userName;                    // in
  Text password;                    // in
  Text proxy;                       // in: host[:port]; empty means direct
  Text proxyUserName;               // in
  Text proxyPassword;               // in
  std::int32_t timeoutSeconds = 0;  // in: 0 or less means 30 seconds
  Text location;                    // out
  Text status;                      // out: status text or a numbered error text
  std::int32_t statusCode = 0;      // out: the status as a number, the HTTP code
                                    //      or the FetchError; 0 when none
  Bytes responseBytes;              // out
  bool mergeCookies = true;         // in
  // in: when set, the body's bytes are handed to it as they arrive and kept
  // nowhere (FetchPage returns the empty Text and responseBytes stays
  // empty), so a caller that reads the body as it comes never holds it
  // whole. The 64 MiB cap still ends the body. The bytes come before the
  // status is known: the caller judges them by the status afterwards.
  std::function<void(std::string_view)> bodySink;
  // out: a few words on why the fetch failed, after the numbered error text,
  // when this side knows more than the number says ("应答超过 64 MiB").
  Text failureCause;
  // out: whether the fetch failed because no server answered at all: none
  // at the address, its name not found, or no byte within the time-out
  // (a stalled answer). A caller may stop asking a service that does this
  // again and again.
  bool noServerAnswered = false;
  ResponseBodyUse bodyUse = ResponseBodyUse::kTextAndBytes;  // in
};

Text FetchPage(const Text& url, FetchOptions& options);
// A GET with every option left at its default.
Text FetchPage(const Text& url);
// The same routine over a given call set (tests pass scripted calls).
Text FetchPageVia(platform::winhttp::WinHttpApi& api, const Text& url, FetchOptions& options);

}  // namespace dalvex
