/*
 * Converts text between FLTK's UTF-8 and the program's Text: inbound through Utf8ToAnsi, outbound
 * by widening to UTF-16 and then narrowing to code page 65001, which is UTF-8.
 */
#include "app/toolkit_text.h"

#include "text/encoding.h"

namespace dalvex {

Text FromToolkitText(const char* utf8) {
  // Null and empty both return an empty Text without calling the converters.
  if (utf8 == nullptr || *utf8 == '\0') return Text();
  return Utf8ToAnsi(Text(utf8));
}

std::string ToToolkitText(const Text& text) {
  if (text.empty()) return std::string();
  constexpr int kUtf8CodePage = 65001;
  const Text utf8 = Utf16ToCodePage(AnsiToUtf16(text), kUtf8CodePage);
  return std::string(utf8.data(), utf8.size());
}

}  // namespace dalvex
