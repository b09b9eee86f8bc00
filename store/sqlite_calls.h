#pragma once
// The few SQLite C calls the store makes, with owning handles and SQLite's
// result codes turned into the store's error values. Internal to store/.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/store_error.h"

namespace dalvex::sqlite {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// sqlite3_open_v2 with `flags` (SQLITE_OPEN_EXRESCODE added). `out` holds
// the connection whenever SQLite made one, even on failure, so its message
// can be read; the result is SQLite's code.
int Open(const std::string& path, int flags, Connection& out);

int Prepare(sqlite3* db, std::string_view sql, Statement& out);

// Runs `sql` (one or more statements, no rows wanted).
int Execute(sqlite3* db, const char* sql);

// Runs a statement of one row and one integer column (a pragma's value).
int QueryInteger(sqlite3* db, const char* sql, std::int64_t& value);

// Runs a statement of one row and one text column.
int QueryText(sqlite3* db, const char* sql, std::string& value);

// The store's kind for SQLite's code `rc`; `otherwise` for a code with no
// kind of its own (I/O errors, permissions, misuse).
StoreErrorKind KindOf(int rc, StoreErrorKind otherwise);

// An error of KindOf(rc, otherwise) whose detail says what was being done,
// SQLite's message and its extended code.
StoreError ErrorOf(sqlite3* db, int rc, std::string_view doing,
                   StoreErrorKind otherwise = StoreErrorKind::kFailed);

}  // namespace dalvex::sqlite
