#pragma once
// What went wrong with a file the program writes or reads beside its
// output: the plot, the table and JSON files, the scan's spill, a --codes
// file. The detail is the whole message the user is shown.

#include "base/status.h"

namespace dalvex {

enum class FileErrorKind {
  kNone,
  kBadTarget,     // the path cannot be the file asked for: a directory, an
                  // extension no plot has, more panels than the format holds
  kCannotCreate,  // no file could be made there (a missing directory, no right)
  kCannotRead,    // the file exists but could not be read
  kCannotWrite,   // writing, flushing or renaming failed (a full disk); the
                  // file that was there before stays as it was
  kBadContent,    // the file was read, but a line of it is not what it must be
};

using FileError = Status<FileErrorKind>;

}  // namespace dalvex
