#include "cli/terminal_text.h"

#include "text/encoding.h"

namespace dalvex {

namespace {
constexpr int kUtf8CodePage = 65001;
}  // namespace

Text FromTerminalText(std::string_view utf8) {
  // Text holds no NUL byte; an argument cannot carry one either, but a
  // string_view could.
  const std::string_view untilNul = utf8.substr(0, utf8.find('\0'));
  if (untilNul.empty()) return Text();
  return Utf8ToAnsi(Text(untilNul));
}

std::string ToTerminalText(const Text& text) {
  if (text.empty()) return std::string();
  const Text utf8 = Utf16ToCodePage(AnsiToUtf16(text), kUtf8CodePage);
  return std::string(utf8.data(), utf8.size());
}

}  // namespace dalvex
