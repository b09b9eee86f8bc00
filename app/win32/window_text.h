#pragma once
// Text between the window's controls (UTF-16) and Text (code page 936),
// converted by the text layer; and the program's own UTF-8 words (captions,
// chart texts) as UTF-16.

#include <string>
#include <string_view>

#include "text/text_types.h"

namespace dalvex {

// `text` as UTF-16, without a terminator; empty for empty text.
std::wstring ToWindowText(const Text& text);
// The UTF-16 text of a control as Text; characters code page 936 lacks
// become "?".
Text FromWindowText(const std::wstring& wide);
// UTF-8 as UTF-16, without a terminator; empty for empty or unconvertible
// text.
std::wstring WideFromUtf8(std::string_view utf8);

}  // namespace dalvex
