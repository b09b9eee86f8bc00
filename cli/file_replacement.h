#pragma once
// Writing a file so that it is never seen half-written: the bytes go to a
// temporary file beside the target (same directory, so the final rename stays
// on one file system), and the temporary file is renamed over the target only
// after the writer reported success; on any failure it is removed and the
// target is left as it was.

#include <functional>
#include <string>

#include "base/file_error.h"

namespace dalvex {

// Writes to an open file descriptor; returns what went wrong, if anything
// (the detail for the user, UTF-8).
using FileWriter = std::function<FileError(int fd)>;

// Creates a new, empty temporary file beside `path` (its name starts with
// "." and the target's name), honouring the umask like any new file.
// Sets `fd` and `tempPath`, or returns why it could not.
FileError CreateFileBeside(const std::string& path, int& fd, std::string& tempPath);

// Whether a file can be created where `path` would go: creates a temporary
// file beside it and removes it again. Also refuses a `path` that is an
// existing directory (kBadTarget).
FileError CheckWritableTarget(const std::string& path);

// Runs `writer` on a temporary file beside `path`, flushes it to disk and
// renames it to `path`. On failure no temporary file is left and `path` is
// unchanged. Never throws.
FileError ReplaceFile(const std::string& path, const FileWriter& writer);

}  // namespace dalvex
