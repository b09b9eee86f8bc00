/*
 * Turns the list script into packed entries, picks the funds a scan asks for, counts the types and
 * reads a codes file. ReadFundListing strips the script's wrapper and streams the array through
 * ListingReader, which passes each complete entry's code, name and type to FundListings::Add.
 * ChooseFunds and ListedTypes then read entries back through the offset accessors. Every text
 * lives in one string, and each text ends where the next one starts.
 */
#include "scan/fund_listing.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace dalvex {

namespace {

// Only ASCII letters and digits count, so any byte of a multi-byte UTF-8 character fails and a
// name can never pass as a code.
bool IsCode(std::string_view code) {
  if (code.empty() || code.size() > 6) return false;
  for (const char c : code) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

// Only space, tab, CR and LF are blanks, so a CRLF line of a codes file loses its CR here.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A type without a dash matches only exactly. The broad part is the text before the first dash, so
// "AB-C" matches "AB" but not "A".
bool TypeMatches(std::string_view type, const std::string& wanted) {
  if (wanted.empty() || type == wanted) return true;
  const std::size_t dash = type.find('-');
  return dash != std::string_view::npos && type.substr(0, dash) == wanted;
}

// Reads the list's entries as the parser meets them, without building the
// whole list as JSON values first (for the real list that would be ten
// times its 3 MB). Depth 1 is the list, depth 2 an entry; an entry's fields
// are counted whatever they are, and only its strings are kept.
class ListingReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The reader writes into `out` as entries close, so `out` must outlive the parse.
  explicit ListingReader(FundListings& out) : out_(out) {}

  // This stays false when the top value is a scalar, because Open is then never called.
  bool WasArray() const { return outerWasArray_; }

  bool null() override { return Field(); }
  bool boolean(bool) override { return Field(); }
  bool number_integer(number_integer_t) override { return Field(); }
  bool number_unsigned(number_unsigned_t) override { return Field(); }
  bool number_float(number_float_t, const string_t&) override { return Field(); }
  bool binary(binary_t&) override { return Field(); }
  // At entry level the first four values that are strings are swapped out of the parser's buffer
  // rather than copied, and flagged. Each string still advances the field count.
  bool string(string_t& value) override {
    if (depth_ == 2) {
      if (fields_ < kKept) {
        text_[fields_].swap(value);
        isText_[fields_] = true;
      }
      ++fields_;
    }
    return true;
  }
  bool start_object(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  // A depth of 2 before Close means an entry's own array is closing, not a nested one and not the
  // list. Entries that are objects end in end_object and so are never finished.
  bool end_array() override {
    if (depth_ == 2) FinishEntry();
    return Close();
  }
  bool key(string_t&) override { return true; }
  // Returning false makes sax_parse fail, and the caller then drops whatever entries were already
  // added.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  static constexpr std::size_t kKept = 4;  // code, short name, name, type

  // A value at an entry's own level is one more field of it.
  bool Field() {
    // Scalars count only at an entry's own level, so a null or number keeps the later strings at
    // their positions.
    if (depth_ == 2) ++fields_;
    return true;
  }
  // The nested value is counted as a field of its entry before descending. In ["c",["x"],"n","t"]
  // the inner array is field 1, so the name still lands at index 2.
  bool Open(bool array) {
    if (depth_ == 0) outerWasArray_ = array;
    if (depth_ == 2) ++fields_;  // a nested value is a field, and no string
    ++depth_;
    if (depth_ == 2) {
      inEntry_ = array;
      fields_ = 0;
      // The flags are reset for each new entry. text_ keeps stale strings, but only flagged slots
      // are read.
      isText_.fill(false);
    }
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }
  void FinishEntry() {
    // Entries need at least four fields; fields past the fourth are counted and ignored. Slot 1 is
    // never read, so it need not be a string.
    if (!inEntry_ || fields_ < kKept) return;
    if (!isText_[0] || !isText_[2] || !isText_[3] || !IsCode(text_[0])) return;
    out_.Add(text_[0], text_[2], text_[3]);
  }

  FundListings& out_;
  int depth_ = 0;
  bool outerWasArray_ = false;
  bool inEntry_ = false;
  std::size_t fields_ = 0;
  std::array<std::string, kKept> text_;
  std::array<bool, kKept> isText_{};
};

}  // namespace

// Dropping the whole entry when the buffer would pass 2^32-1 bytes keeps every offset within
// uint32. Example: on an empty buffer, Add("000001","N","T") stores {0,6,7} and leaves 8 bytes.
void FundListings::Add(std::string_view code, std::string_view name, std::string_view type) {
  constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
  if (texts_.size() + code.size() + name.size() + type.size() > kLimit) return;
  const auto at = [this] { return static_cast<std::uint32_t>(texts_.size()); };
  Entry entry{};
  entry[0] = at();
  texts_ += code;
  entry[1] = at();
  texts_ += name;
  entry[2] = at();
  texts_ += type;
  entries_.push_back(entry);
}

// `i` must be below size() and is not checked. With entries {0,6,7} and {8,14,15} in 16 bytes,
// Type(0) is [7,8) and Type(1) is [15,16).
std::string_view FundListings::Text(std::size_t i, std::size_t field) const {
  const std::size_t begin = entries_[i][field];
  const std::size_t end = field < 2                 ? entries_[i][field + 1]
                          : i + 1 < entries_.size() ? entries_[i + 1][0]
                                                    : texts_.size();
  return std::string_view(texts_).substr(begin, end - begin);
}

std::optional<FundListings> ReadFundListing(std::string_view script) {
  script = Trimmed(script);
  // These three leading bytes are dropped, along with any blanks after them.
  if (script.substr(0, 3) == "\xEF\xBB\xBF") script = Trimmed(script.substr(3));
  static constexpr std::string_view kOpening = "var r = ";
  // The three extra characters are the least an array and its closing ';' can take, as in "[];".
  if (script.substr(0, kOpening.size()) != kOpening || script.size() < kOpening.size() + 3 ||
      script.back() != ';') {
    return std::nullopt;
  }
  const std::string_view array =
      script.substr(kOpening.size(), script.size() - kOpening.size() - 1);
  FundListings listing;
  ListingReader reader(listing);
  // sax_parse rejects anything after the array, so "[] []" fails. A partly filled listing is
  // discarded.
  if (!nlohmann::json::sax_parse(array, &reader) || !reader.WasArray()) return std::nullopt;
  return listing;
}

FundListings ChooseFunds(const FundListings& all, const FundChoice& choice,
                         std::vector<std::string>* notListed) {
  FundListings chosen;
  std::size_t missing = 0;
  // Missing codes count towards the limit, as chosen funds do. With codes 999999, 161725, 000001
  // and limit 2: 999999 is missing (1), 161725 is chosen (2), and the loop stops.
  const auto full = [&] { return choice.limit > 0 && chosen.size() + missing >= choice.limit; };
  if (choice.codes) {
    std::unordered_map<std::string_view, std::size_t> byCode;
    // emplace keeps the first index for a code the list holds twice. The views point into `all`'s
    // buffer.
    for (std::size_t i = 0; i < all.size(); ++i) byCode.emplace(all.Code(i), i);
    for (const std::string& code : *choice.codes) {
      if (full()) break;
      const auto found = byCode.find(code);
      if (found == byCode.end()) {
        // A code the list lacks has no type: with --type it is simply not
        // chosen; without, it is told as not listed.
        if (choice.type.empty()) {
          ++missing;
          if (notListed != nullptr) notListed->push_back(code);
        }
        continue;
      }
      const std::size_t i = found->second;
      if (TypeMatches(all.Type(i), choice.type)) chosen.Add(all.Code(i), all.Name(i), all.Type(i));
    }
    return chosen;
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (full()) break;
    if (TypeMatches(all.Type(i), choice.type)) chosen.Add(all.Code(i), all.Name(i), all.Type(i));
  }
  return chosen;
}

std::vector<std::pair<std::string, std::size_t>> ListedTypes(const FundListings& all) {
  // std::less<> lets find take a string_view without building a string, and the map orders types
  // by byte.
  std::map<std::string, std::size_t, std::less<>> counts;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string_view type = all.Type(i);
    const auto found = counts.find(type);
    if (found == counts.end()) {
      counts.emplace(std::string(type), 1);
    } else {
      ++found->second;
    }
  }
  return {counts.begin(), counts.end()};
}

CodesRead ReadCodesText(std::string_view text) {
  CodesRead read;
  std::vector<std::string>& codes = read.codes;
  std::unordered_set<std::string> seen;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    // Skipped lines still advance lineNumber, so the error names the file's own line. A last line
    // without '\n' is read to the end.
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    if (!IsCode(line)) {
      // The first bad line ends the read with no codes at all, quoting at most 40 bytes of it.
      return {{},
              Failure(FileErrorKind::kBadContent,
                      "line " + std::to_string(lineNumber) +
                          " is no fund code: " + std::string(line.substr(0, 40)))};
    }
    // Only the first occurrence of a repeated code is kept, in file order.
    if (seen.insert(std::string(line)).second) codes.emplace_back(line);
  }
  return read;
}

}  // namespace dalvex
