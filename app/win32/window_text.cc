#include "app/win32/window_text.h"

#include <windows.h>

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

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

}  // namespace dalvex
