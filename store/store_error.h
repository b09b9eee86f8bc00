#pragma once
// What went wrong in an operation on the history store, as a value: no
// public operation of the store throws. The detail is a few words of cause
// for a person: SQLite's message, the path, the number that did not fit.

#include <string>
#include <string_view>

#include "base/status.h"

namespace dalvex {

enum class StoreErrorKind {
  kNone,             // the operation succeeded
  kCannotOpen,       // the file or its directory could not be made or opened
  kNotSqlite,        // the file exists but is no SQLite database
  kForeignDatabase,  // a SQLite database, but not a history store (another
                     // application's, or without the store's tables)
  kNewerVersion,     // a history store of a later schema than this program's
  kCorrupt,          // SQLite found the file damaged (quick_check, or a read)
  kDiskFull,         // a write found no room; what was stored before stays
  kBusy,             // another process held the file locked too long
  kBadRecord,        // a fund's stored row does not decode
  kInvalidInput,     // the caller's argument cannot be stored (an empty code)
  kFailed,           // any other SQLite or file-system failure
};

using StoreError = Status<StoreErrorKind>;

// The kind's name for messages and test output ("not a SQLite file", ...).
std::string_view StoreErrorKindName(StoreErrorKind kind);

// "<kind name>: <detail>", or the kind's name alone without a detail.
std::string StoreErrorText(const StoreError& error);

}  // namespace dalvex
