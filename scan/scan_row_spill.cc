/*
 * Keeps finished scan rows in an unnamed temporary file, so that memory holds only each row's
 * offset. Append serializes a row into the reused buffer as a 4-byte length followed by the row's
 * fields, writes it at the end of the file and returns where it began. Read seeks to such an
 * offset and parses the same fields in the same order, so the two field lists must match exactly,
 * and a record counts as whole only when Read uses up all its bytes. Both calls share the buffer
 * and the file position, so their calls must not overlap.
 */
#include "scan/scan_row_spill.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace dalvex {

namespace {

// A record is its length (4 bytes) and then the row: its numbers as they
// lie in memory (this process writes and reads them, so no byte order or
// layout question arises) and its four texts, each a 4-byte length and the
// bytes.
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// Appends the value's raw bytes. The static_assert keeps out types whose bytes are not their
// value, such as std::string.
template <typename T>
void Put(std::string& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A text is its size in 4 bytes, then its bytes. A text too long for that size would make the
// record far larger than 1 MiB, and Append refuses such a record.
void PutText(std::string& out, const std::string& text) {
  Put(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

// A bounded cursor over one record's bytes: each Get refuses to read past the end. It holds a
// reference, so the string must outlive it.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  template <typename T>
  bool Get(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // at_ never passes the size, so this subtraction cannot wrap: it is the number of bytes left.
    if (bytes_.size() - at_ < sizeof value) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  bool GetText(std::string& text) {
    std::uint32_t size = 0;
    // A size larger than what is left, as damaged bytes could give, is refused before anything is
    // copied.
    if (!Get(size) || bytes_.size() - at_ < size) return false;
    text.assign(bytes_, at_, size);
    at_ += size;
    return true;
  }
  // Read asks for this, so that a record with bytes left over is not taken as whole.
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

SpillOpen ScanRowSpill::Open() {
  // temp_directory_path reports trouble through the ignored error code and an empty path, and an
  // empty path falls back to /tmp.
  std::error_code ignored;
  std::filesystem::path directory = std::filesystem::temp_directory_path(ignored);
  if (directory.empty()) directory = "/tmp";
  return OpenIn(directory);
}

SpillOpen ScanRowSpill::OpenIn(const std::filesystem::path& directory) {
  // A file without a name where the file system allows it; elsewhere a named
  // one, unlinked at once.
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these errors lead to the named-file fallback. Any other error, such as that of a missing
  // folder, goes straight to the failure below.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = (directory / "dalvex-scan-XXXXXX").string();
    // mkostemp writes the name it chose over the XXXXXX in name, so name then holds the path to
    // unlink. Once unlinked, the open descriptor keeps the file alive while it has no name.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  // When fdopen fails the descriptor is still open, and it is closed below. On success the FILE
  // owns it.
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "w+b");
  if (file == nullptr) {
    SpillOpen failed;
    failed.error =
        Failure(FileErrorKind::kCannotCreate, "no temporary file for the results in " +
                                                  directory.string() + ": " + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return failed;
  }
  // end_ starts at 0 because the file is new and empty.
  return {std::unique_ptr<ScanRowSpill>(new ScanRowSpill(file)), {}};
}

std::optional<std::uint64_t> ScanRowSpill::Append(const ScanRow& row) {
  buffer_.clear();
  // This placeholder is written over once the record's size is known.
  Put(buffer_, std::uint32_t{0});  // the length, filled in below
  Put(buffer_, row.status);
  Put(buffer_, row.fromStore);
  Put(buffer_, row.tallies);
  Put(buffer_, row.statistics);
  Put(buffer_, row.countedDays);
  Put(buffer_, row.pValue);
  Put(buffer_, row.qValue);
  Put(buffer_, row.bestWeekday);
  Put(buffer_, row.worstWeekday);
  Put(buffer_, row.plan);
  PutText(buffer_, row.fund.code);
  PutText(buffer_, row.fund.name);
  PutText(buffer_, row.fund.type);
  PutText(buffer_, row.failure);
  // The check comes before any write, so an overlong row leaves the file as it was.
  if (buffer_.size() > kMaxRecordBytes) return std::nullopt;
  // The length counts only the bytes after itself. Read takes it first, then exactly that many
  // bytes.
  const auto length = static_cast<std::uint32_t>(buffer_.size() - sizeof(std::uint32_t));
  std::memcpy(buffer_.data(), &length, sizeof length);

  std::FILE* file = file_.get();
  // The seek to end_ is needed every time because Read moves the position. fflush makes a full
  // disk fail here instead of on some later write.
  if (std::fseek(file, static_cast<long>(end_), SEEK_SET) != 0 ||
      std::fwrite(buffer_.data(), 1, buffer_.size(), file) != buffer_.size() ||
      std::fflush(file) != 0) {
    // What was half written is overwritten by the next row, if any fits.
    std::clearerr(file);
    return std::nullopt;
  }
  // end_ moves only after a whole write, so a refused row leaves end_ and every earlier record as
  // they were.
  const std::uint64_t record = end_;
  end_ += buffer_.size();
  return record;
}

std::optional<ScanRow> ScanRowSpill::Read(std::uint64_t record) {
  std::FILE* file = file_.get();
  std::uint32_t length = 0;
  // An offset at or past end_ holds no record. The length gets the same bound as in Append, so
  // damaged bytes cannot ask for a huge buffer.
  if (record >= end_ || std::fseek(file, static_cast<long>(record), SEEK_SET) != 0 ||
      std::fread(&length, sizeof length, 1, file) != 1 || length > kMaxRecordBytes) {
    return std::nullopt;
  }
  buffer_.resize(length);
  if (std::fread(buffer_.data(), 1, length, file) != length) return std::nullopt;
  Reader reader(buffer_);
  ScanRow row;
  // The fields come in exactly Append's order. Any short field, or any byte left over, makes the
  // whole read fail.
  const bool whole =
      reader.Get(row.status) && reader.Get(row.fromStore) && reader.Get(row.tallies) &&
      reader.Get(row.statistics) && reader.Get(row.countedDays) && reader.Get(row.pValue) &&
      reader.Get(row.qValue) && reader.Get(row.bestWeekday) && reader.Get(row.worstWeekday) &&
      reader.Get(row.plan) && reader.GetText(row.fund.code) && reader.GetText(row.fund.name) &&
      reader.GetText(row.fund.type) && reader.GetText(row.failure) && reader.AtEnd();
  if (!whole) return std::nullopt;
  return row;
}

}  // namespace dalvex
