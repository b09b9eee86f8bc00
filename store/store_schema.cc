/*
 * Writes the store's one table and its index with both marks, and later compares an opened file's
 * funds columns against the same list, so creation and checking agree on what a store holds.
 */
#include "store/store_schema.h"

#include <vector>

#include "store/sqlite_calls.h"

namespace dalvex {

int CreateStoreSchema(sqlite3* db) {
  // BEGIN IMMEDIATE and COMMIT make the table, the index and both header marks land together or
  // not at all.
  const std::string sql =
      "BEGIN IMMEDIATE;"
      "CREATE TABLE funds("
      "  code TEXT NOT NULL PRIMARY KEY,"
      "  source INTEGER NOT NULL,"
      "  fetched_at INTEGER NOT NULL,"
      "  newest_day INTEGER,"
      "  day_count INTEGER NOT NULL,"
      "  days BLOB NOT NULL);"
      "CREATE INDEX funds_summary ON funds(code, newest_day, fetched_at, day_count);"
      "PRAGMA application_id = " +
      std::to_string(kStoreApplicationId) +
      ";"
      "PRAGMA user_version = " +
      std::to_string(kStoreSchemaVersion) +
      ";"
      "COMMIT;";
  const int rc = sqlite::Execute(db, sql.c_str());
  // A failure partway through the script leaves the transaction open; autocommit being off shows
  // that, and ROLLBACK undoes what was done.
  if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) sqlite::Execute(db, "ROLLBACK");
  return rc;
}

int StoreTablesMatch(sqlite3* db, bool& matches) {
  static const std::vector<std::string> kColumns = {"code",       "source",    "fetched_at",
                                                    "newest_day", "day_count", "days"};
  sqlite::Statement statement;
  int rc =
      sqlite::Prepare(db, "SELECT name FROM pragma_table_info('funds') ORDER BY cid", statement);
  if (rc != SQLITE_OK) return rc;
  std::vector<std::string> columns;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(statement.get(), 0);
    columns.emplace_back(name == nullptr ? "" : reinterpret_cast<const char*>(name));
  }
  if (rc != SQLITE_DONE) return rc;
  // Count, order and names must all agree; no rows or an extra column make this false.
  matches = columns == kColumns;
  return SQLITE_OK;
}

}  // namespace dalvex
