#include "store/store_file_check.h"

#include <cstdio>

#include "store/sqlite_calls.h"
#include "store/store_schema.h"

namespace dalvex {
namespace {

std::string Hex(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llx",
                static_cast<unsigned long long>(static_cast<std::uint32_t>(value)));
  return text;
}

StoreError Refused(StoreErrorKind kind, std::string detail) { return {kind, std::move(detail)}; }

}  // namespace

StoreError CheckStoreFile(const std::string& path) {
  sqlite::Connection db;
  int rc = sqlite::Open(path, SQLITE_OPEN_READONLY, db);
  if (rc != SQLITE_OK) {
    return sqlite::ErrorOf(db.get(), rc, "opening " + path + " to read",
                           StoreErrorKind::kCannotOpen);
  }
  // Closing the last connection to a WAL database may checkpoint it into
  // the file; this connection must not, whoever the file belongs to.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db.get(), 5000);

  // The first read of the header is where SQLite finds a file that is no
  // database at all.
  std::int64_t applicationId = 0;
  rc = sqlite::QueryInteger(db.get(), "PRAGMA application_id", applicationId);
  if (rc != SQLITE_OK) {
    return sqlite::ErrorOf(db.get(), rc, "reading " + path, StoreErrorKind::kCannotOpen);
  }
  if (applicationId != kStoreApplicationId) {
    std::int64_t tables = 0;
    sqlite::QueryInteger(db.get(), "SELECT count(*) FROM sqlite_schema WHERE type = 'table'",
                         tables);
    return Refused(StoreErrorKind::kForeignDatabase,
                   path + " has application_id " + Hex(applicationId) + " (a history store has " +
                       Hex(kStoreApplicationId) + ") and " + std::to_string(tables) + " tables");
  }

  std::int64_t version = 0;
  rc = sqlite::QueryInteger(db.get(), "PRAGMA user_version", version);
  if (rc != SQLITE_OK) {
    return sqlite::ErrorOf(db.get(), rc, "reading " + path, StoreErrorKind::kCannotOpen);
  }
  if (version > kStoreSchemaVersion) {
    return Refused(StoreErrorKind::kNewerVersion,
                   path + " has schema version " + std::to_string(version) +
                       "; this program reads version " + std::to_string(kStoreSchemaVersion));
  }

  bool tablesMatch = false;
  rc = StoreTablesMatch(db.get(), tablesMatch);
  if (rc != SQLITE_OK) {
    return sqlite::ErrorOf(db.get(), rc, "reading the tables of " + path,
                           StoreErrorKind::kCannotOpen);
  }
  if (version < kStoreSchemaVersion || !tablesMatch) {
    return Refused(StoreErrorKind::kForeignDatabase,
                   path + " has the history store's application_id but schema version " +
                       std::to_string(version) +
                       (tablesMatch ? "" : " and not the store's funds table"));
  }

  // quick_check reads every page and checks the b-trees' structure (not
  // the index contents against the rows, which integrity_check would).
  std::string verdict;
  rc = sqlite::QueryText(db.get(), "PRAGMA quick_check(1)", verdict);
  if (rc != SQLITE_OK) {
    StoreError error = sqlite::ErrorOf(db.get(), rc, "checking " + path);
    if (error.kind == StoreErrorKind::kNotSqlite) error.kind = StoreErrorKind::kCorrupt;
    return error;
  }
  if (verdict != "ok") {
    return Refused(StoreErrorKind::kCorrupt, path + " fails quick_check: " + verdict);
  }
  return {};
}

}  // namespace dalvex
