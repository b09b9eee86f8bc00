#pragma once
// Whether an existing file is a history store this program may open for
// writing, found out through a read-only connection that never writes the
// file: a file that is refused is left byte for byte as it was. Internal
// to store/.

#include <string>

#include "store/store_error.h"

namespace dalvex {

// kNone for a store of this program's schema that passes SQLite's
// quick_check; else kNotSqlite, kForeignDatabase (another application_id,
// or ours without the store's tables), kNewerVersion, kCorrupt, kBusy or
// kCannotOpen, with the cause in the detail.
StoreError CheckStoreFile(const std::string& path);

}  // namespace dalvex
