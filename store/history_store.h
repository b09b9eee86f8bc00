#pragma once
// The local history store: one SQLite file holding, per fund, the days last
// downloaded for it, so a scan over the whole market can skip what it
// already has. Linux only.
//
// One row per fund (code, source, fetched-at time, newest day, day count)
// with its days packed in one BLOB (store/day_packing.h). The file is in
// WAL mode with synchronous=NORMAL: each Save is one transaction, so a
// process killed at any moment leaves every fund either wholly saved (as of
// its last completed Save) or absent; a power cut may lose the last few
// Saves but leaves the file whole.
//
// Every public operation reports failure as a value; none throws. (Running
// out of memory is fatal, as everywhere in the program.)
//
// A HistoryStore is used from one thread at a time: it holds one SQLite
// connection and its prepared statements. Several processes may open the
// same file; SQLite's locks order their writes, and a writer that waits
// more than five seconds gets kBusy.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/history_day.h"
#include "query/query_result.h"
#include "store/store_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dalvex {

struct StoredFund {
  std::string code;  // the fund code ("000001"); never empty
  HistorySource source = HistorySource::kNone;
  std::int64_t fetchedAt = 0;  // when the days were downloaded, UTC seconds since 1970
  // Kept in the order given. Date, weekday, rise and fall come back as
  // given; the change to ten-thousandths of a percent (StoredChangePercent).
  HistoryDays days;
};

// One fund as a listing shows it, read without its days.
struct StoredFundSummary {
  std::string code;
  std::int32_t newestDay = HistoryDay::kUndated;  // the latest dated day (NewestDayOf)
  std::int64_t fetchedAt = 0;
  std::int64_t dayCount = 0;
};

struct StoreLoad {
  std::optional<StoredFund> fund;  // empty when the code is not stored, or on error
  StoreError error;
};

struct StoreList {
  std::vector<StoredFundSummary> funds;  // ordered by code
  StoreError error;
};

class HistoryStore;

struct StoreOpen {
  std::unique_ptr<HistoryStore> store;  // null on error
  StoreError error;
};

struct StoreOptions {
  // SQLite's max_page_count for this connection, 0 for SQLite's default:
  // a cap on the file's size (in pages of 4096 bytes), past which a Save
  // fails with kDiskFull as it would on a full disk.
  std::int64_t maxPageCount = 0;
};

// Opens the store at `path`, making the file (and its directories) when
// there is none. A file that exists is first read through a read-only
// connection and refused, untouched, when it is not a SQLite file, is
// another application's database, is a store of a newer schema, or fails
// SQLite's quick_check. A new store is built beside `path` under a
// temporary name and linked into place whole, so no process ever sees a
// half-made one; an empty (zero-byte) file at `path` is replaced the same
// way.
StoreOpen OpenHistoryStore(const std::filesystem::path& path, const StoreOptions& options = {});

class HistoryStore {
 public:
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Stores the fund in one transaction, replacing what was stored for its
  // code. On any error (kDiskFull among them) the store is as it was.
  StoreError Save(const StoredFund& fund);

  // The fund stored under `code`: no fund and no error when none is; a row
  // that does not decode (its days, its day count, its source) is
  // kBadRecord.
  StoreLoad Load(std::string_view code);

  // Every stored fund's summary, ordered by code, without reading its days.
  StoreList List();

  // Removes the fund stored under `code`; removing one that is not stored
  // is no error.
  StoreError Remove(std::string_view code);

  const std::filesystem::path& Path() const { return path_; }

 private:
  friend StoreOpen OpenHistoryStore(const std::filesystem::path&, const StoreOptions&);

  struct ConnectionCloser {
    void operator()(sqlite3* db) const;
  };
  struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

  HistoryStore(std::filesystem::path path, sqlite3* db);
  StoreError Prepare();

  std::filesystem::path path_;
  // Declared first, so it is closed after the statements are finalised.
  std::unique_ptr<sqlite3, ConnectionCloser> db_;
  Statement save_;
  Statement load_;
  Statement list_;
  Statement remove_;
};

}  // namespace dalvex
