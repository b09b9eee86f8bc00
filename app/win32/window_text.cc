#include "app/win32/window_text.h"

#include "text/encoding.h"

namespace dalvex {

// wchar_t is a UTF-16 code unit on Windows: the text layer's pair, copied
// unit for unit.
std::wstring ToWindowText(const Text& text) {
  const std::u16string units = AnsiToWide(text);
  return std::wstring(units.begin(), units.end());
}

Text FromWindowText(const std::wstring& wide) {
  return WideToAnsi(std::u16string(wide.begin(), wide.end()));
}

}  // namespace dalvex
