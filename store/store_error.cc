/*
 * Maps each StoreErrorKind to fixed English words and joins them with an error's detail, so every
 * message about the store starts with the same name for its kind.
 */
#include "store/store_error.h"

namespace dalvex {

std::string_view StoreErrorKindName(StoreErrorKind kind) {
  switch (kind) {
    case StoreErrorKind::kNone:
      return "no error";
    case StoreErrorKind::kCannotOpen:
      return "cannot open the history store";
    case StoreErrorKind::kNotSqlite:
      return "not a SQLite file";
    case StoreErrorKind::kForeignDatabase:
      return "a SQLite database that is not a Dalvex history store";
    case StoreErrorKind::kNewerVersion:
      return "a history store of a newer version";
    case StoreErrorKind::kCorrupt:
      return "the history store is corrupt";
    case StoreErrorKind::kDiskFull:
      return "the disk is full";
    case StoreErrorKind::kBusy:
      return "the history store is locked by another process";
    case StoreErrorKind::kBadRecord:
      return "a stored fund does not decode";
    case StoreErrorKind::kInvalidInput:
      return "the fund cannot be stored";
    case StoreErrorKind::kFailed:
      return "the history store failed";
  }
  // Reached only for a value outside the eleven enumerators, such as one cast from an integer.
  return "unknown store error";
}

std::string StoreErrorText(const StoreError& error) {
  std::string text(StoreErrorKindName(error.kind));
  // An empty detail gives the name alone; kBusy with detail "x" gives "the history store is locked
  // by another process: x".
  if (!error.detail.empty()) {
    text += ": ";
    text += error.detail;
  }
  return text;
}

}  // namespace dalvex
