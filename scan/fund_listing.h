#pragma once
// The whole fund list as the scan reads it: every entry's code, name and
// type, in UTF-8, from the list script
//
//   var r = [["000001","HXCZHH","华夏成长混合","混合型-灵活","HUAXIACHENGZHANGHUNHE"],...];
//
// and the choice of funds a scan asks for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_error.h"

namespace dalvex {

struct FundListing {
  std::string code;
  std::string name;  // e.g. "华夏成长混合"
  std::string type;  // e.g. "混合型-灵活"; the part before "-" is the broad type
};

// Entries packed: every text in one buffer and 12 bytes of offsets an
// entry, about 50 bytes a fund where a vector of FundListing takes about
// 160. A scan holds the whole market's entries while it runs.
class FundListings {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  void Add(std::string_view code, std::string_view name, std::string_view type);
  void Add(const FundListing& fund) { Add(fund.code, fund.name, fund.type); }

  std::string_view Code(std::size_t i) const { return Text(i, 0); }
  std::string_view Name(std::size_t i) const { return Text(i, 1); }
  std::string_view Type(std::size_t i) const { return Text(i, 2); }
  FundListing operator[](std::size_t i) const {
    return {std::string(Code(i)), std::string(Name(i)), std::string(Type(i))};
  }

 private:
  // Where the entry's code, name and type start in texts_; each ends where
  // the next text starts (the next entry's code, or the buffer's end).
  using Entry = std::array<std::uint32_t, 3>;
  std::string_view Text(std::size_t i, std::size_t field) const;

  std::string texts_;
  std::vector<Entry> entries_;
};

// Every entry of the list, in its order; nothing when the script is not a
// fund list (no "var r = [" ... "];" holding arrays of strings). Entries
// with fewer than four strings, or whose first is no code of 1 to 6
// characters, are skipped.
// The texts of a list larger than 4 GB are not kept; no service sends one.
std::optional<FundListings> ReadFundListing(std::string_view script);

struct FundChoice {
  // The type field as a whole ("指数型-股票") or its part before "-"
  // ("指数型"); empty for every type.
  std::string type;
  // Only these codes, in this order; nothing for the whole list.
  std::optional<std::vector<std::string>> codes;
  std::size_t limit = 0;  // at most this many funds; 0 for no limit
};

// The funds `choice` names, in its order. Codes of `choice.codes` that the
// list does not hold go to `notListed` (when given), in their order; they
// count towards the limit as funds do.
FundListings ChooseFunds(const FundListings& all, const FundChoice& choice,
                         std::vector<std::string>* notListed = nullptr);

// The types the list holds, each with its number of funds, by type.
std::vector<std::pair<std::string, std::size_t>> ListedTypes(const FundListings& all);

// The codes of a --codes file: one a line, blanks around it trimmed, empty
// lines and lines starting with "#" skipped, repeats dropped. Nothing when a
// line is no code (1 to 6 letters or digits): kBadContent, naming the line,
// and no codes.
struct CodesRead {
  std::vector<std::string> codes;
  FileError error;
};
CodesRead ReadCodesText(std::string_view text);

}  // namespace dalvex
