#pragma once
// Text between the window's controls (UTF-16) and Text (code page 936),
// converted by the text layer.

#include <string>

#include "text/text_types.h"

namespace dalvex {

// `text` as UTF-16, without a terminator; empty for empty text.
std::wstring ToWindowText(const Text& text);
// The UTF-16 text of a control as Text; characters code page 936 lacks
// become "?".
Text FromWindowText(const std::wstring& wide);

}  // namespace dalvex
