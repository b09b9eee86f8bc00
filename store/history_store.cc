/*
 * Keeps each fund's history as one SQLite row, its days packed into one BLOB by PackDays, with the
 * newest dated day and the day count stored beside it. OpenHistoryStore makes or checks the file,
 * opens it read-write in WAL mode, then builds a HistoryStore whose Prepare compiles four
 * statements once. Save, Load, List and Remove reuse those statements, and each wraps its use in a
 * StatementUse so the statement is reset when the call returns. Load checks every row it reads:
 * the source number, the BLOB type, the day count through UnpackDays, and whether the stored
 * newest day matches the unpacked days.
 */
#include "store/history_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

#include "store/day_packing.h"
#include "store/sqlite_calls.h"
#include "store/store_creation.h"
#include "store/store_file_check.h"
#include "store/store_schema.h"

namespace dalvex {
namespace {

// sqlite3_busy_timeout takes milliseconds, so a statement waits up to 5 s on another connection's
// lock before it fails with SQLITE_BUSY.
constexpr int kBusyMilliseconds = 5000;

// The source as the file keeps it: fixed numbers, whatever the enum's
// order becomes.
std::int64_t SourceNumber(HistorySource source) {
  switch (source) {
    case HistorySource::kNone:
      return 0;
    case HistorySource::kTablePages:
      return 1;
    case HistorySource::kJsonHistory:
      return 2;
    case HistorySource::kDataScript:
      return 3;
  }
  // Reached only for a value outside the enum's named cases, which is then stored as 0, the same
  // number as kNone.
  return 0;
}

// The inverse of SourceNumber. Any other number read from the file gives nullopt, which Load
// reports as a bad record.
std::optional<HistorySource> SourceOfNumber(std::int64_t number) {
  switch (number) {
    case 0:
      return HistorySource::kNone;
    case 1:
      return HistorySource::kTablePages;
    case 2:
      return HistorySource::kJsonHistory;
    case 3:
      return HistorySource::kDataScript;
    default:
      return std::nullopt;
  }
}

// Resets a statement and clears its bindings when the operation ends, so
// no read transaction stays open between operations (it would hold back
// the WAL's checkpoints).
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// SQLITE_TRANSIENT makes SQLite copy the text, so the view's storage need not outlive the call.
// The int cast is sound because every caller first refuses codes over kMaxCodeBytes.
int BindCode(sqlite3_stmt* statement, int index, std::string_view code) {
  return sqlite3_bind_text(statement, index, code.data(), static_cast<int>(code.size()),
                           SQLITE_TRANSIENT);
}

// A NULL column gives an empty string. The length comes from sqlite3_column_bytes, read after the
// text, so embedded zero bytes are kept.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// For example, "fund ABC: its days are not a BLOB".
StoreError BadRecord(std::string_view code, const std::string& what) {
  return {StoreErrorKind::kBadRecord, "fund " + std::string(code) + ": " + what};
}

// A fund code longer than this is no fund code; it also keeps the length
// inside SQLite's int.
constexpr std::size_t kMaxCodeBytes = 256;

}  // namespace

void HistoryStore::ConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void HistoryStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

HistoryStore::HistoryStore(std::filesystem::path path, sqlite3* db)
    : path_(std::move(path)), db_(db) {}

HistoryStore::~HistoryStore() = default;

StoreError HistoryStore::Prepare() {
  struct Wanted {
    Statement* statement;
    std::string_view sql;
  };
  const Wanted wanted[] = {
      {&save_,
       "INSERT INTO funds(code, source, fetched_at, newest_day, day_count, days)"
       " VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
       " ON CONFLICT(code) DO UPDATE SET source = excluded.source,"
       " fetched_at = excluded.fetched_at, newest_day = excluded.newest_day,"
       " day_count = excluded.day_count, days = excluded.days"},
      {&load_, "SELECT source, fetched_at, day_count, days, newest_day FROM funds WHERE code = ?1"},
      {&list_, "SELECT code, newest_day, fetched_at, day_count FROM funds ORDER BY code"},
      {&remove_, "DELETE FROM funds WHERE code = ?1"},
  };
  for (const Wanted& one : wanted) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_.get(), one.sql.data(), static_cast<int>(one.sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    // The handle goes to its owner before rc is checked. Whatever was prepared is thus owned by
    // the store even when a later statement fails.
    one.statement->reset(statement);
    if (rc != SQLITE_OK) return sqlite::ErrorOf(db_.get(), rc, "preparing the store's statements");
  }
  return {};
}

StoreOpen OpenHistoryStore(const std::filesystem::path& path, const StoreOptions& options) {
  StoreOpen result;
  if (path.empty()) {
    result.error = {StoreErrorKind::kCannotOpen, "no path for the history store"};
    return result;
  }
  const std::string file = path.string();

  // At most: make the file, then find it made.
  for (int round = 0;; ++round) {
    // Round 0 may create the file and go round again; round 1 must find it. The loop therefore
    // runs at most twice.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
      const int number = errno;
      // A missing file is created once. Any other errno, or a file still missing after creation,
      // is an error.
      if (number != ENOENT || round > 0) {
        result.error = {StoreErrorKind::kCannotOpen, file + ": " + std::strerror(number)};
        return result;
      }
      result.error = CreateStoreFile(path, ExistingFile::kAbsent);
      if (!result.error.ok()) return result;
      continue;
    }
    if (!S_ISREG(status.st_mode)) {
      result.error = {StoreErrorKind::kCannotOpen, file + " is not a regular file"};
      return result;
    }
    // A zero-byte file is no one's data, unless it is a WAL database whose
    // pages are all still in its -wal file: that one is checked instead.
    struct stat wal {};
    // The -wal file counts only if it exists and has at least one byte.
    const bool walHoldsPages = ::stat((file + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
    if (status.st_size == 0 && !walHoldsPages && round == 0) {
      result.error = CreateStoreFile(path, ExistingFile::kEmpty);
      if (!result.error.ok()) return result;
      continue;
    }
    // On round 1, a file that is still empty falls through to CheckStoreFile instead of being
    // created again.
    break;
  }

  result.error = CheckStoreFile(file);
  if (!result.error.ok()) return result;

  sqlite::Connection db;
  // There is no SQLITE_OPEN_CREATE flag: the loop above has already made sure the file exists.
  int rc = sqlite::Open(file, SQLITE_OPEN_READWRITE, db);
  if (rc != SQLITE_OK) {
    result.error = sqlite::ErrorOf(db.get(), rc, "opening " + file, StoreErrorKind::kCannotOpen);
    return result;
  }
  sqlite3_busy_timeout(db.get(), kBusyMilliseconds);
  std::string mode;
  rc = sqlite::QueryText(db.get(), "PRAGMA journal_mode = WAL", mode);
  if (rc != SQLITE_OK || mode != "wal") {
    result.error =
        sqlite::ErrorOf(db.get(), rc == SQLITE_OK ? SQLITE_ERROR : rc,
                        "setting WAL mode (mode " + mode + ")", StoreErrorKind::kCannotOpen);
    return result;
  }
  // With WAL, NORMAL syncs at checkpoints only: a crash of the process
  // loses nothing committed, a power cut at most the last transactions.
  rc = sqlite::Execute(db.get(), "PRAGMA synchronous = NORMAL");
  // A maxPageCount of zero or less leaves SQLite's own page limit in place.
  if (rc == SQLITE_OK && options.maxPageCount > 0) {
    const std::string cap = "PRAGMA max_page_count = " + std::to_string(options.maxPageCount);
    rc = sqlite::Execute(db.get(), cap.c_str());
  }
  if (rc != SQLITE_OK) {
    result.error = sqlite::ErrorOf(db.get(), rc, "setting up " + file, StoreErrorKind::kCannotOpen);
    return result;
  }

  // The store now owns the connection. If Prepare fails, dropping the store closes it through
  // ConnectionCloser.
  std::unique_ptr<HistoryStore> store(new HistoryStore(path, db.release()));
  result.error = store->Prepare();
  if (result.error.ok()) result.store = std::move(store);
  return result;
}

StoreError HistoryStore::Save(const StoredFund& fund) {
  // Codes are checked before anything is bound, so BindCode's int cast cannot overflow.
  if (fund.code.empty() || fund.code.size() > kMaxCodeBytes) {
    return {StoreErrorKind::kInvalidInput,
            "a fund code of " + std::to_string(fund.code.size()) + " bytes"};
  }
  const PackedDays packed = PackDays(fund.days);
  // sqlite3_bind_blob takes the length as an int, so a larger BLOB cannot be bound.
  if (packed.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {StoreErrorKind::kInvalidInput,
            "fund " + fund.code + ": " + std::to_string(fund.days.size()) + " days is too many"};
  }
  // kUndated means no day is dated; it is stored as NULL in newest_day, not as a number.
  const std::int32_t newest = NewestDayOf(fund.days);

  sqlite3_stmt* statement = save_.get();
  // `packed` is declared before `use`, so the statement is reset and unbound before `packed` is
  // destroyed. SQLITE_STATIC below depends on that order.
  StatementUse use(statement);
  int rc = BindCode(statement, 1, fund.code);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(statement, 2, SourceNumber(fund.source));
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(statement, 3, fund.fetchedAt);
  if (rc == SQLITE_OK) {
    rc = newest == HistoryDay::kUndated ? sqlite3_bind_null(statement, 4)
                                        : sqlite3_bind_int64(statement, 4, newest);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_bind_int64(statement, 5, static_cast<std::int64_t>(fund.days.size()));
  }
  if (rc == SQLITE_OK) {
    // SQLITE_STATIC makes SQLite read packed's memory in place, without a copy.
    rc = sqlite3_bind_blob(statement, 6, packed.data(), static_cast<int>(packed.size()),
                           SQLITE_STATIC);
  }
  // One statement outside any explicit transaction is one transaction: the
  // row with its index entries is written whole or not at all.
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  // rc holds either the first failing bind or the step's result. Only SQLITE_DONE means the row
  // was written.
  if (rc != SQLITE_DONE) return sqlite::ErrorOf(db_.get(), rc, "saving fund " + fund.code);
  return {};
}

StoreLoad HistoryStore::Load(std::string_view code) {
  StoreLoad result;
  // An unusable code gives neither a fund nor an error, the same as a code with no row.
  if (code.empty() || code.size() > kMaxCodeBytes) return result;
  sqlite3_stmt* statement = load_.get();
  StatementUse use(statement);
  int rc = BindCode(statement, 1, code);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  // No row: the fund is not stored. The result has no fund and no error.
  if (rc == SQLITE_DONE) return result;
  if (rc != SQLITE_ROW) {
    result.error = sqlite::ErrorOf(db_.get(), rc, "loading fund " + std::string(code));
    return result;
  }

  StoredFund fund;
  fund.code = std::string(code);
  // The error message reads column 0 back as text, so the odd number itself is shown.
  const std::optional<HistorySource> source = SourceOfNumber(sqlite3_column_int64(statement, 0));
  if (!source) {
    result.error = BadRecord(code, "unknown source " + ColumnText(statement, 0));
    return result;
  }
  fund.source = *source;
  fund.fetchedAt = sqlite3_column_int64(statement, 1);
  // The stored count becomes UnpackDays' expected count. A negative count, or one that differs
  // from the records in the BLOB, is refused there.
  const std::int64_t dayCount = sqlite3_column_int64(statement, 2);
  if (sqlite3_column_type(statement, 3) != SQLITE_BLOB) {
    result.error = BadRecord(code, "its days are not a BLOB");
    return result;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 3));
  const int size = sqlite3_column_bytes(statement, 3);
  // A zero-length BLOB can give a null pointer. It becomes an empty span, which UnpackDays refuses
  // because it lacks the format byte.
  const std::span<const std::uint8_t> packed =
      bytes == nullptr ? std::span<const std::uint8_t>()
                       : std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size));
  UnpackedDays unpacked = UnpackDays(packed, dayCount);
  if (!unpacked.error.empty()) {
    result.error = BadRecord(code, unpacked.error);
    return result;
  }
  const std::int32_t newest = NewestDayOf(unpacked.days);
  const bool newestStored = sqlite3_column_type(statement, 4) != SQLITE_NULL;
  // NULL must go with no dated day, and a number must equal the newest one. For example, days
  // dated 5, undated and 9 need a stored 9.
  if (newestStored != (newest != HistoryDay::kUndated) ||
      (newestStored && sqlite3_column_int64(statement, 4) != newest)) {
    result.error = BadRecord(code, "its newest day does not match its days");
    return result;
  }
  fund.days = std::move(unpacked.days);
  result.fund = std::move(fund);
  return result;
}

StoreList HistoryStore::List() {
  StoreList result;
  sqlite3_stmt* statement = list_.get();
  StatementUse use(statement);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    StoredFundSummary summary;
    summary.code = ColumnText(statement, 0);
    if (sqlite3_column_type(statement, 1) != SQLITE_NULL) {
      const std::int64_t newest = sqlite3_column_int64(statement, 1);
      // kUndated is int32's minimum, so that value and everything below it are refused, along with
      // everything above int32's maximum.
      if (newest <= std::numeric_limits<std::int32_t>::min() ||
          newest > std::numeric_limits<std::int32_t>::max()) {
        result.error = BadRecord(summary.code, "newest day " + std::to_string(newest));
        // One bad row empties the whole list, so the caller gets all summaries or none.
        result.funds.clear();
        return result;
      }
      summary.newestDay = static_cast<std::int32_t>(newest);
    }
    summary.fetchedAt = sqlite3_column_int64(statement, 2);
    // This count is taken as stored; List does not open the BLOB to check it.
    summary.dayCount = sqlite3_column_int64(statement, 3);
    result.funds.push_back(std::move(summary));
  }
  if (rc != SQLITE_DONE) {
    result.error = sqlite::ErrorOf(db_.get(), rc, "listing the funds");
    result.funds.clear();
  }
  return result;
}

StoreError HistoryStore::Remove(std::string_view code) {
  // An unusable code cannot match a saved row, so it succeeds without a query. Removing an absent
  // code also succeeds, since the DELETE ends in SQLITE_DONE.
  if (code.empty() || code.size() > kMaxCodeBytes) return {};
  sqlite3_stmt* statement = remove_.get();
  StatementUse use(statement);
  int rc = BindCode(statement, 1, code);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc != SQLITE_DONE)
    return sqlite::ErrorOf(db_.get(), rc, "removing fund " + std::string(code));
  return {};
}

}  // namespace dalvex
