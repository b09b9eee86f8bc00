#include "query/fund_list_entry.h"

#include <array>
#include <string_view>

#include "text/text_cut.h"

namespace dalvex {

namespace {

constexpr std::size_t kFields = 5;  // code, abbreviation, name, type, pinyin

}  // namespace

std::optional<FundListEntry> FindFundListEntry(const Text& list, const Text& code) {
  if (code.empty()) return std::nullopt;
  // An entry opens with `["` and its code; a code that only appears inside
  // another field or entry does not match.
  const Text opening = ConcatText("[\"", code, "\"");
  const std::size_t start = list.find(opening);
  if (start == Text::npos) return std::nullopt;
  const std::size_t end = list.find(']', start + opening.size());
  if (end == Text::npos) return std::nullopt;
  // The fields are quoted texts separated by commas; none of the list's
  // fields holds a quote, so the quotes alone delimit them.
  const std::string_view entry(list.data() + start + 1, end - start - 1);
  std::array<std::string_view, kFields> fields{};
  std::size_t count = 0;
  std::size_t at = 0;
  while (count < kFields) {
    const std::size_t open = entry.find('"', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = entry.find('"', open + 1);
    if (close == std::string_view::npos) break;
    fields[count++] = entry.substr(open + 1, close - open - 1);
    at = close + 1;
  }
  if (count < 4) return std::nullopt;
  return FundListEntry{Text(fields[2]), Text(fields[3])};
}

}  // namespace dalvex
