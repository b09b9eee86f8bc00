#pragma once
// Text crossing the terminal's edge: arguments arrive and output leaves in
// UTF-8, the program works in code page 936. Both directions go through the
// platform's code-page calls; a character that code page 936 lacks becomes "?".

#include <string>
#include <string_view>

#include "text/text_types.h"

namespace dalvex {

// An argument's UTF-8 text as Text.
Text FromTerminalText(std::string_view utf8);
// Text as UTF-8 for the terminal, a file or a pipe.
std::string ToTerminalText(const Text& text);

}  // namespace dalvex
