#pragma once
// How an operation tells that it failed, as a value: a kind a caller can
// branch on and a few words of cause for a person. Each area names its kinds
// in an enum whose kNone means success (StoreErrorKind, FileErrorKind). The
// service's own requests keep their status texts and numbers (FetchStatus):
// what they say is shown exactly as the service's error numbers make it.

#include <string>
#include <utility>

namespace dalvex {

template <typename Kind>
struct Status {
  Kind kind = Kind::kNone;
  // The cause as the user reads it: a path, the system's message, the line
  // that did not fit. Never parsed.
  std::string detail;

  bool ok() const { return kind == Kind::kNone; }
};

// A failure of `kind` with its cause.
template <typename Kind>
Status<Kind> Failure(Kind kind, std::string detail) {
  return Status<Kind>{kind, std::move(detail)};
}

}  // namespace dalvex
