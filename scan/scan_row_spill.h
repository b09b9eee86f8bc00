#pragma once
// The scan's finished rows, kept in an anonymous temporary file instead of
// memory. A row with its weekday statistics is about 600 bytes; a scan of
// the whole market holds tens of thousands, and only their order and the
// summary need to stay in memory. The rows are read back one at a time
// when the results are written.
//
// The file has no name in its folder, so it is gone when the program ends,
// however it ends.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/file_error.h"
#include "scan/scan_result.h"

namespace dalvex {

class ScanRowSpill;

struct SpillOpen {
  std::unique_ptr<ScanRowSpill> spill;  // null on error
  FileError error;                      // kCannotCreate: no file could be made there
};

class ScanRowSpill {
 public:
  // The spill in the temporary folder ($TMPDIR, else /tmp).
  static SpillOpen Open();
  // The same in `directory`.
  static SpillOpen OpenIn(const std::filesystem::path& directory);

  // Where the row was kept, or nothing when it could not be written (the
  // disk is full); the rows kept before stay readable.
  std::optional<std::uint64_t> Append(const ScanRow& row);
  // The row kept at `record`, or nothing when it cannot be read back.
  std::optional<ScanRow> Read(std::uint64_t record);

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  explicit ScanRowSpill(std::FILE* file) : file_(file) {}

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::uint64_t end_ = 0;  // where the next row goes
  std::string buffer_;     // one row's bytes, reused
};

}  // namespace dalvex
