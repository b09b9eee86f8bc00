#include "store/sqlite_calls.h"

namespace dalvex::sqlite {

int Open(const std::string& path, int flags, Connection& out) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  out.reset(db);
  return rc;
}

int Prepare(sqlite3* db, std::string_view sql, Statement& out) {
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  out.reset(statement);
  return rc;
}

int Execute(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int QueryInteger(sqlite3* db, const char* sql, std::int64_t& value) {
  Statement statement;
  int rc = Prepare(db, sql, statement);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_MISMATCH : rc;
  value = sqlite3_column_int64(statement.get(), 0);
  return SQLITE_OK;
}

int QueryText(sqlite3* db, const char* sql, std::string& value) {
  Statement statement;
  int rc = Prepare(db, sql, statement);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_MISMATCH : rc;
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
  value = text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
  return SQLITE_OK;
}

StoreErrorKind KindOf(int rc, StoreErrorKind otherwise) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return StoreErrorKind::kNone;
    case SQLITE_FULL:
      return StoreErrorKind::kDiskFull;
    case SQLITE_CORRUPT:
      return StoreErrorKind::kCorrupt;
    case SQLITE_NOTADB:
      return StoreErrorKind::kNotSqlite;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreErrorKind::kBusy;
    default:
      return otherwise;
  }
}

StoreError ErrorOf(sqlite3* db, int rc, std::string_view doing, StoreErrorKind otherwise) {
  StoreError error;
  error.kind = KindOf(rc, otherwise);
  error.detail = std::string(doing) + ": ";
  // The connection's message describes its last call; without one, the
  // code's own text.
  error.detail += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  error.detail += " (SQLite code " + std::to_string(rc) + ")";
  return error;
}

}  // namespace dalvex::sqlite
