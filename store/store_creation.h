#pragma once
// Making a new, empty history store at a path without any process ever
// seeing half of one: the store is built under a temporary name beside the
// path, closed (which folds its WAL into the file), and then linked into
// place. Internal to store/.

#include <filesystem>

#include "store/store_error.h"

namespace dalvex {

enum class ExistingFile {
  kAbsent,  // link the new store in; a file that appeared meanwhile wins
  kEmpty,   // rename the new store over the zero-byte file at the path
};

// Makes the path's directories, then the store. kNone when the path now
// holds a file: this call's store, or one another process made first.
StoreError CreateStoreFile(const std::filesystem::path& path, ExistingFile existing);

}  // namespace dalvex
