#pragma once
// The whole fund list as the scan reads it: every entry's code, name and
// type, in UTF-8, from the list script
//
//   var r = [["000001","HXCZHH","华夏成长混合","混合型-灵活","HUAXIACHENGZHANGHUNHE"],...];
//
// and the choice of funds a scan asks for.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalvex {

struct FundListing {
  std::string code;
  std::string name;  // e.g. "华夏成长混合"
  std::string type;  // e.g. "混合型-灵活"; the part before "-" is the broad type
};

// Every entry of the list, in its order; nothing when the script is not a
// fund list (no "var r = [" ... "];" holding arrays of strings). Entries
// with fewer than four strings, or whose first is no code of 1 to 6
// characters, are skipped.
std::optional<std::vector<FundListing>> ReadFundListing(std::string_view script);

struct FundChoice {
  // The type field as a whole ("指数型-股票") or its part before "-"
  // ("指数型"); empty for every type.
  std::string type;
  // Only these codes, in this order (a code the list lacks is still asked
  // for, without a name); nothing for the whole list.
  std::optional<std::vector<std::string>> codes;
  std::size_t limit = 0;  // at most this many funds; 0 for no limit
};

// The chosen entries, taken out of `all`.
std::vector<FundListing> ChooseFunds(std::vector<FundListing> all, const FundChoice& choice);

// The codes of a --codes file: one a line, blanks around it trimmed, empty
// lines and lines starting with "#" skipped, repeats dropped. Nothing when a
// line is no code (1 to 6 letters or digits); `error` then names the line.
std::optional<std::vector<std::string>> ReadCodesText(std::string_view text, std::string& error);

}  // namespace dalvex
