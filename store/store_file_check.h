#pragma once
// Whether an existing file is a history store this program may open for
// writing, found out without ever writing the file: a file that is refused
// is left byte for byte as it was. Its header is read first with plain
// reads, and only a file whose header names it a history store of this
// schema or an older one is opened by SQLite, through a read-only
// connection (which, the file being a WAL store, may make its -wal and
// -shm files). Internal to store/.

#include <string>

#include "store/store_error.h"

namespace dalvex {

// kNone for a store of this program's schema that passes SQLite's
// quick_check; else kNotSqlite, kForeignDatabase (another application_id,
// or ours without the store's tables), kNewerVersion, kCorrupt, kBusy or
// kCannotOpen, with the cause in the detail.
StoreError CheckStoreFile(const std::string& path);

}  // namespace dalvex
