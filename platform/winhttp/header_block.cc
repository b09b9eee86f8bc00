/*
 * Turns a UTF-16 block of CRLF-separated "Name: value" lines into trimmed name/value pairs and
 * merges them into the stored header list under one of the WinHTTP add modifiers. Add works in two
 * phases. First it parses and checks every line into a temporary vector. Then it applies the merge
 * to a copy of lines_ and stores the copy only when every line succeeded, so a failure in either
 * phase leaves the list as it was. Names are matched ASCII case-insensitively through
 * HeaderNameEquals.
 */
#include "platform/winhttp/header_block.h"

#include "platform/winhttp/utf16_text.h"

namespace dalvex::platform::winhttp {
namespace {

// Splits at the first colon, so the value may hold colons: "Host: a:80" gives name "Host" and
// value "a:80".
bool ParseLine(std::string_view line, HeaderLine& out) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = TrimBlanks(line.substr(0, colon));
  std::string_view value = TrimBlanks(line.substr(colon + 1));
  // Checked after trimming, so " : v" fails like ": v".
  if (name.empty()) return false;
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Name bytes must be visible ASCII: 0x20 and below covers the blank and controls, and 0x7F and
    // up covers DEL and every byte of a UTF-8 sequence.
    if (byte <= 0x20 || byte >= 0x7F) return false;
  }
  for (char c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Tab and bytes 0x80 and above pass, so UTF-8 text is kept. A lone CR (0x0D) or LF (0x0A)
    // fails here, because the splitting in Add only breaks at a CR LF pair.
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return false;
  }
  out.name = std::string(name);
  out.value = std::string(value);
  return true;
}

}  // namespace

// Only A-Z are folded; bytes outside ASCII must match exactly.
bool HeaderNameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool HeaderBlock::Add(std::u16string_view block, DWORD modifiers) {
  constexpr DWORD kAdd = WINHTTP_ADDREQ_FLAG_ADD;
  constexpr DWORD kReplace = WINHTTP_ADDREQ_FLAG_REPLACE;
  constexpr DWORD kAddIfNew = WINHTTP_ADDREQ_FLAG_ADD_IF_NEW;
  // Exactly five values are accepted; any other bit combination fails before anything is parsed.
  if (modifiers != 0 && modifiers != kAdd && modifiers != (kAdd | kReplace) &&
      modifiers != kReplace && modifiers != kAddIfNew) {
    return false;
  }
  // Parse and check every line first, so a bad block adds nothing.
  std::string text = Utf16ToUtf8(block);
  std::vector<HeaderLine> parsed;
  std::size_t pos = 0;
  // "<=" also visits the piece after the last CRLF. For "A: 1\r\n" (6 bytes), the first pass takes
  // "A: 1" and moves pos to 6. The second pass finds no CRLF, sees an empty piece and moves pos to
  // 8. An empty block therefore succeeds and adds nothing.
  while (pos <= text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(pos, end - pos);
    if (!line.empty()) {
      HeaderLine header;
      if (!ParseLine(line, header)) return false;
      parsed.push_back(std::move(header));
    }
    pos = end + 2;
  }

  // Merging into a copy lets a late REPLACE or ADD_IF_NEW failure abandon lines already merged
  // from this block.
  std::vector<HeaderLine> result = lines_;
  // Returns result.size() as the "absent" marker. It searches result, not lines_, so earlier lines
  // of the same block count as present.
  auto find = [&](const std::string& name) {
    for (std::size_t i = 0; i < result.size(); ++i) {
      if (HeaderNameEquals(result[i].name, name)) return i;
    }
    return result.size();
  };
  for (HeaderLine& header : parsed) {
    std::size_t found = find(header.name);
    if (modifiers == kAddIfNew) {
      // A name repeated within one ADD_IF_NEW block fails too, since its first line was already
      // pushed.
      if (found != result.size()) return false;
      result.push_back(std::move(header));
    } else if (modifiers == kReplace) {
      if (found == result.size()) return false;
      if (header.value.empty()) {
        // Removes every line of that name, not just the first.
        std::erase_if(result, [&](const HeaderLine& line) {
          return HeaderNameEquals(line.name, header.name);
        });
      } else {
        result[found] = std::move(header);
      }
    } else if (modifiers == (kAdd | kReplace) && found != result.size()) {
      result[found] = std::move(header);
    } else {
      result.push_back(std::move(header));
    }
  }
  lines_ = std::move(result);
  return true;
}

}  // namespace dalvex::platform::winhttp
