#include "store/store_creation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/sqlite_calls.h"
#include "store/store_schema.h"

namespace dalvex {
namespace {

StoreError SystemError(const std::string& doing, int number) {
  return {StoreErrorKind::kCannotOpen, doing + ": " + std::strerror(number)};
}

// The temporary file and the side files SQLite may have left beside it.
void RemoveTemporary(const std::string& temporary) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    ::unlink((temporary + suffix).c_str());
  }
}

// Builds the empty store in `temporary` (an existing empty file).
StoreError BuildStore(const std::string& temporary) {
  sqlite::Connection db;
  int rc = sqlite::Open(temporary, SQLITE_OPEN_READWRITE, db);
  if (rc != SQLITE_OK) {
    return sqlite::ErrorOf(db.get(), rc, "opening " + temporary, StoreErrorKind::kCannotOpen);
  }
  rc = CreateStoreSchema(db.get());
  if (rc != SQLITE_OK) {
    return sqlite::ErrorOf(db.get(), rc, "creating the tables in " + temporary,
                           StoreErrorKind::kCannotOpen);
  }
  std::string mode;
  rc = sqlite::QueryText(db.get(), "PRAGMA journal_mode = WAL", mode);
  if (rc != SQLITE_OK || mode != "wal") {
    return sqlite::ErrorOf(db.get(), rc == SQLITE_OK ? SQLITE_ERROR : rc,
                           "setting WAL mode on " + temporary + " (mode " + mode + ")",
                           StoreErrorKind::kCannotOpen);
  }
  // Closing the only connection checkpoints the WAL into the file and
  // removes it, so the file alone is the whole store.
  rc = sqlite3_close(db.release());
  if (rc != SQLITE_OK) {
    return {StoreErrorKind::kCannotOpen, "closing " + temporary + ": " + sqlite3_errstr(rc)};
  }
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return {};
}

void SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

StoreError CreateStoreFile(const std::filesystem::path& path, ExistingFile existing) {
  const std::filesystem::path directory =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code made;
  std::filesystem::create_directories(directory, made);
  if (made) {
    return {StoreErrorKind::kCannotOpen,
            "making the directory " + directory.string() + ": " + made.message()};
  }

  std::string temporary = path.string() + ".new-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return SystemError("making a temporary file beside " + path.string(), errno);
  ::close(fd);

  if (StoreError built = BuildStore(temporary); !built.ok()) {
    RemoveTemporary(temporary);
    return built;
  }

  const std::string target = path.string();
  if (existing == ExistingFile::kEmpty) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      const int number = errno;
      RemoveTemporary(temporary);
      return SystemError("renaming " + temporary + " to " + target, number);
    }
  } else if (::link(temporary.c_str(), target.c_str()) != 0) {
    const int number = errno;
    if (number == EEXIST) {
      // Another process made the store first; the caller checks its file.
      RemoveTemporary(temporary);
      return {};
    }
    if (number != EPERM && number != ENOTSUP && number != EOPNOTSUPP && number != ENOSYS) {
      RemoveTemporary(temporary);
      return SystemError("linking " + temporary + " to " + target, number);
    }
    // A file system without hard links: rename, which replaces a file that
    // appeared since the caller looked; only a store made meanwhile can be.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      const int renameNumber = errno;
      RemoveTemporary(temporary);
      return SystemError("renaming " + temporary + " to " + target, renameNumber);
    }
  } else {
    RemoveTemporary(temporary);
  }
  SyncDirectory(directory);
  return {};
}

}  // namespace dalvex
