#pragma once
// Conversions between Text (code page 936), UTF-16LE and UTF-8, and percent
// decoding. Each conversion measures first, then converts into a zero-filled
// buffer sized from that measurement.

#include <string>
#include <string_view>

#include "text/text_types.h"

namespace dalvex {

// UTF-16LE with a terminating NUL unit unless dropTerminator; empty for empty text.
Bytes AnsiToUtf16(const Text& text, bool dropTerminator = false);
// Reads whole code units up to the first NUL unit (an odd last byte is ignored).
Text Utf16ToAnsi(const Bytes& wide);
Bytes CodePageToUtf16(const Text& text, int codePage = 65001);
Text Utf16ToCodePage(const Bytes& wide, int codePage = 0);

// The program's edges, one pair each: Text as the UTF-16 code units the
// system's wide calls and the Windows controls take (no terminator in the
// string; c_str() supplies one), and as the UTF-8 the toolkit, the terminal
// and files take; and back. A character code page 936 lacks becomes "?".
// The way back stops at a NUL, which Text never holds.
std::u16string AnsiToWide(const Text& text);
Text WideToAnsi(std::u16string_view units);
std::string AnsiToUtf8(const Text& text);
Text Utf8ToAnsi(std::string_view utf8);
// Byte-wise "%XX" decoding ("+" kept, a zero byte dropped), then optionally
// the result read as UTF-8 and converted to code page 936.
Text UrlDecode(const Text& text, bool decodeUtf8 = false);

}  // namespace dalvex
