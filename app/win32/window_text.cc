#include "app/win32/window_text.h"

#include <cstddef>
#include <cstdint>

#include "text/encoding.h"

namespace dalvex {

std::wstring ToWindowText(const Text& text) {
  const Bytes wide = AnsiToUtf16(text, /*dropTerminator=*/true);
  std::wstring out(wide.size() / 2, L'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<wchar_t>(wide[2 * i] | wide[2 * i + 1] << 8);
  }
  return out;
}

Text FromWindowText(const std::wstring& wide) {
  if (wide.empty()) return Text();
  Bytes bytes;
  bytes.reserve(wide.size() * 2);
  for (const wchar_t unit : wide) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
  }
  return Utf16ToAnsi(bytes);
}

}  // namespace dalvex
