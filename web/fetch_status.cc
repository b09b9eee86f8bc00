/*
 * Gives FetchStatus its connection-failure test, a status made only of words, and the status-line
 * text with its cause.
 */
#include "web/fetch_status.h"

#include <utility>

#include "text/text_cut.h"
#include "text/utf8_literal.h"
#include "web/fetch_errors.h"

namespace dalvex {

bool FetchStatus::IsConnectionFailure() const {
  // An HTTP code or 0 matches no case here and gives false.
  switch (static_cast<FetchError>(code)) {
    case FetchError::kConnect:
    case FetchError::kSendRequest:
    case FetchError::kReceiveResponse:
    case FetchError::kReadData:
      return true;
    default:
      return false;
  }
}

FetchStatus StatusWords(Text words) { return FetchStatus{0, std::move(words), Text()}; }

Text StatusLineText(const FetchStatus& status) {
  if (status.cause.empty()) return status.text;
  return ConcatText(status.text, Utf8Literal("（"), status.cause, Utf8Literal("）"));
}

}  // namespace dalvex
