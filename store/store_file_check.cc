#include "store/store_file_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

// The database header's first 100 bytes (SQLite's file format, section
// 1.3): the magic text, and big-endian fields among which user_version at
// offset 60 and application_id at offset 68.
constexpr std::size_t kHeaderBytes = 100;
constexpr char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes

std::int64_t BigEndian32(const std::array<unsigned char, kHeaderBytes>& header, std::size_t at) {
  const std::uint32_t value = (std::uint32_t{header[at]} << 24) |
                              (std::uint32_t{header[at + 1]} << 16) |
                              (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
  return static_cast<std::int32_t>(value);
}

// Refuses from the header alone, with plain reads, what is plainly not a
// store: no SQLite connection is opened on such a file, so none can leave
// a -wal or -shm file beside it or act on a journal it left. kNone means
// "a store by its header"; SQLite then reads it, since pages in a -wal
// file can hold a newer header than the file.
StoreError CheckHeader(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {StoreErrorKind::kCannotOpen, path + ": " + std::strerror(errno)};
  std::array<unsigned char, kHeaderBytes> header{};
  std::size_t got = 0;
  int readError = 0;
  while (got < header.size()) {
    const ssize_t n = ::read(fd, header.data() + got, header.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (readError != 0) return {StoreErrorKind::kCannotOpen, path + ": " + std::strerror(readError)};
  if (got < header.size() || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
    return Refused(StoreErrorKind::kNotSqlite,
                   path + " does not begin with a SQLite database header");
  }
  const std::int64_t applicationId = BigEndian32(header, 68);
  if (applicationId != kStoreApplicationId) {
    return Refused(StoreErrorKind::kForeignDatabase,
                   path + " has application_id " + Hex(applicationId) + " (a history store has " +
                       Hex(kStoreApplicationId) + ")");
  }
  const std::int64_t version = BigEndian32(header, 60);
  if (version > kStoreSchemaVersion) {
    return Refused(StoreErrorKind::kNewerVersion,
                   path + " has schema version " + std::to_string(version) +
                       "; this program reads version " + std::to_string(kStoreSchemaVersion));
  }
  return {};
}

}  // namespace

StoreError CheckStoreFile(const std::string& path) {
  if (StoreError byHeader = CheckHeader(path); !byHeader.ok()) return byHeader;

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
