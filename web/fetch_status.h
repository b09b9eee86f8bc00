#pragma once
// What became of one request, as a value: the number a caller decides by
// and the words the user is shown. The number is never read back out of the
// words.

#include <cstdint>

#include "text/text_types.h"

namespace dalvex {

struct FetchStatus {
  // The HTTP status (100-599), one of FetchPage's numbered errors (700-713),
  // or 0 when there is neither (no readable answer, or an answer that was
  // wrong in itself: then `text` says what was wrong).
  std::int32_t code = 0;
  // FetchPage's status output as it shows it: "200 OK", "404 Not Found",
  // "712 服务器未响应!" (code page 936).
  Text text;
  // A few words on why the request failed, when they say more than the
  // number ("应答超过 64 MiB"); empty otherwise.
  Text cause;
  // No server answered at all: none at the address, its name not found, or
  // no byte within the time-out.
  bool noServerAnswered = false;
  // The request never went out: the call had already found the service
  // dead. Asking again would only be refused the same way.
  bool notSent = false;

  bool IsHttp() const { return code >= 100 && code <= 599; }
  bool IsSuccess() const { return code >= 200 && code <= 299; }
  // The service could not be reached or stopped answering: no connection,
  // the request or the answer broken off, the body cut short.
  bool IsConnectionFailure() const;

  bool operator==(const FetchStatus&) const = default;
};

// A status that is only words: what was wrong with an answer that arrived.
FetchStatus StatusWords(Text words);

// The status as the status line shows it: the text, then the cause in
// full-width brackets when there is one.
Text StatusLineText(const FetchStatus& status);

}  // namespace dalvex
