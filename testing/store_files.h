#pragma once
// Reaching into a history store's file behind the store's back, for the
// store's tests (header-only; the tests link SQLite through dalvex_store):
// one statement on a connection of its own, as another program would.

#include <sqlite3.h>

#include <string>

namespace dalvex::testing_support {

// Runs `sql` on `path` (made when missing). The first column of the first
// row of its last statement, as text
// ("" for no row); "error: <message>" when a step fails.
inline std::string SqliteAnswer(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "no connection";
    sqlite3_close(db);
    return "error: " + message;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* statement = nullptr;
  std::string answer;
  const char* rest = sql.c_str();
  // Every statement runs; the answer is the first row of the last one.
  while (rest != nullptr && *rest != '\0') {
    if (sqlite3_prepare_v2(db, rest, -1, &statement, &rest) != SQLITE_OK) {
      answer = std::string("error: ") + sqlite3_errmsg(db);
      break;
    }
    if (statement == nullptr) break;  // only whitespace or a comment was left
    answer.clear();
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      answer = text ? reinterpret_cast<const char*>(text) : "NULL";
      while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    }
    if (rc != SQLITE_DONE) answer = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    statement = nullptr;
    if (answer.rfind("error: ", 0) == 0) break;
  }
  sqlite3_close(db);
  return answer;
}

}  // namespace dalvex::testing_support
