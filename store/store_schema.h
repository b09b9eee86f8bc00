#pragma once
// The history store's tables and the marks that say a SQLite file is one:
// its application_id and its schema version in user_version. Internal to
// store/.
//
//   funds(code TEXT PRIMARY KEY, source INTEGER, fetched_at INTEGER,
//         newest_day INTEGER (NULL when no day is dated), day_count INTEGER,
//         days BLOB (store/day_packing.h))
//   funds_summary: an index on (code, newest_day, fetched_at, day_count)
//         that holds every column a listing reads, so a listing never
//         reads the rows with their days.

#include <cstdint>
#include <string>

#include <sqlite3.h>

namespace dalvex {

// "DLVX" in the database header's application_id field.
inline constexpr std::int32_t kStoreApplicationId = 0x444C5658;
// The schema this program reads and writes; a store with a higher number
// was written by a later program and is refused.
inline constexpr std::int32_t kStoreSchemaVersion = 1;

// Creates the tables and sets both marks in one transaction, on a
// connection to an empty database. SQLite's code.
int CreateStoreSchema(sqlite3* db);

// Whether the funds table has exactly the columns this version writes.
// SQLite's code; `matches` says the answer when it is SQLITE_OK.
int StoreTablesMatch(sqlite3* db, bool& matches);

}  // namespace dalvex
