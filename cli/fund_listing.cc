/*
 * Reads the fund list script into entries, narrows them to what a scan asks for, and reads a codes
 * file. ReadFundListing trims blanks and one fixed three-byte prefix, cuts the JSON array out of
 * "var r = ...;" and keeps each entry whose first, third and fourth elements are strings and whose
 * first is a valid code. ChooseFunds then picks from those entries, either in list order or in the
 * order of the asked codes, applying the type filter and the limit. ReadCodesText uses the same
 * IsCode and Trimmed helpers, so a codes file accepts exactly the codes the list parser keeps.
 */
#include "cli/fund_listing.h"

#include <nlohmann/json.hpp>

#include <unordered_map>
#include <unordered_set>

namespace dalvex {

namespace {

// Takes 1 to 6 ASCII letters or digits; the explicit ranges reject every byte of a multibyte UTF-8
// character, so "华夏" or a code with a space is refused.
bool IsCode(std::string_view code) {
  if (code.empty() || code.size() > 6) return false;
  for (const char c : code) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// An empty wanted type matches everything; otherwise the whole type or its part before the first
// '-' must equal it, e.g. "指数型-股票" matches "指数型" and "指数型-股票" but not "指数", and a type without '-'
// matches only as a whole.
bool TypeMatches(const std::string& type, const std::string& wanted) {
  if (wanted.empty() || type == wanted) return true;
  const std::size_t dash = type.find('-');
  return dash != std::string::npos && type.compare(0, dash, wanted) == 0;
}

}  // namespace

std::optional<std::vector<FundListing>> ReadFundListing(std::string_view script) {
  script = Trimmed(script);
  // Blanks after the three-byte prefix are trimmed again, so the opening check below still sees
  // "var r = " first.
  if (script.substr(0, 3) == "\xEF\xBB\xBF") script = Trimmed(script.substr(3));
  static constexpr std::string_view kOpening = "var r = ";
  // The minimum length leaves room for at least two characters and the final ';', e.g. "var r =
  // [];" is 11 characters, exactly kOpening.size() + 3.
  if (script.substr(0, kOpening.size()) != kOpening || script.size() < kOpening.size() + 3 ||
      script.back() != ';') {
    return std::nullopt;
  }
  // Drops the opening and the final ';', so "var r = [[...]];" leaves "[[...]]" for the parser.
  const std::string_view array =
      script.substr(kOpening.size(), script.size() - kOpening.size() - 1);
  // With exceptions off, malformed JSON yields a discarded value, which is not an array, so bad
  // input returns nothing instead of throwing.
  const nlohmann::json parsed = nlohmann::json::parse(array, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return std::nullopt;
  std::vector<FundListing> listing;
  listing.reserve(parsed.size());
  for (const nlohmann::json& entry : parsed) {
    // entry[1] is never read, so it may hold any type; only entries 0, 2 and 3 must be strings.
    if (!entry.is_array() || entry.size() < 4) continue;
    if (!entry[0].is_string() || !entry[2].is_string() || !entry[3].is_string()) continue;
    const auto& code = entry[0].get_ref<const std::string&>();
    if (!IsCode(code)) continue;
    listing.push_back({code, entry[2].get<std::string>(), entry[3].get<std::string>()});
  }
  return listing;
}

std::vector<FundListing> ChooseFunds(const std::vector<FundListing>& all,
                                     const FundChoice& choice) {
  std::vector<FundListing> chosen;
  // A limit of 0 never fills; the check runs before each push, so at most `limit` entries are
  // chosen.
  const auto full = [&] { return choice.limit > 0 && chosen.size() >= choice.limit; };
  if (choice.codes) {
    std::unordered_map<std::string, const FundListing*> byCode;
    // emplace keeps the first entry of a code the list repeats; the pointers stay valid because
    // `all` is not changed here.
    for (const FundListing& fund : all) byCode.emplace(fund.code, &fund);
    for (const std::string& code : *choice.codes) {
      if (full()) break;
      const auto found = byCode.find(code);
      if (found == byCode.end()) {
        // A code missing from the list is kept with empty name and type only when no type is asked
        // for, since an unknown type cannot be matched.
        if (choice.type.empty()) chosen.push_back({code, "", ""});
        continue;
      }
      if (TypeMatches(found->second->type, choice.type)) chosen.push_back(*found->second);
    }
    return chosen;
  }
  for (const FundListing& fund : all) {
    if (full()) break;
    if (TypeMatches(fund.type, choice.type)) chosen.push_back(fund);
  }
  return chosen;
}

std::optional<std::vector<std::string>> ReadCodesText(std::string_view text, std::string& error) {
  std::vector<std::string> codes;
  std::unordered_set<std::string> seen;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // The last line need not end in '\n': text then becomes empty and the loop ends after it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    // lineNumber also counts blank and comment lines, so it matches the file's own numbering; the
    // message quotes at most 40 bytes of the line.
    if (!IsCode(line)) {
      error = "line " + std::to_string(lineNumber) +
              " is no fund code: " + std::string(line.substr(0, 40));
      return std::nullopt;
    }
    // insert reports false for a repeat, so each code is kept once, at its first line, in file
    // order.
    if (seen.insert(std::string(line)).second) codes.emplace_back(line);
  }
  return codes;
}

}  // namespace dalvex
