#pragma once
// Writing a file so that it is never seen half-written: the bytes go to a
// temporary file beside the target (same directory, so the final rename stays
// on one file system), and the temporary file is renamed over the target only
// after the writer reported success; on any failure it is removed and the
// target is left as it was.

#include <functional>
#include <string>

namespace dalvex {

// Writes to an open file descriptor; returns "" on success, otherwise what
// went wrong (for the user, UTF-8).
using FileWriter = std::function<std::string(int fd)>;

// Creates a new, empty temporary file beside `path` (its name starts with
// "." and the target's name), honouring the umask like any new file.
// Returns "" and sets `fd` and `tempPath`, or the reason it could not.
std::string CreateFileBeside(const std::string& path, int& fd, std::string& tempPath);

// Whether a file can be created where `path` would go: creates a temporary
// file beside it and removes it again. Also refuses a `path` that is an
// existing directory. Returns "" or the reason.
std::string CheckWritableTarget(const std::string& path);

// Runs `writer` on a temporary file beside `path`, flushes it to disk and
// renames it to `path`. Returns "" or the reason; on failure no temporary
// file is left and `path` is unchanged. Never throws.
std::string ReplaceFile(const std::string& path, const FileWriter& writer);

}  // namespace dalvex
