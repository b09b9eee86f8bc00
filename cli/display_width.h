#pragma once
// How many terminal columns a UTF-8 text takes: East Asian wide and
// full-width characters (Chinese characters, full-width punctuation) take
// two, combining marks and format characters none, everything else one.
// The table output aligns its columns by this, not by bytes.

#include <string>
#include <string_view>

namespace dalvex {

int DisplayWidth(std::string_view utf8);

enum class Align { kLeft, kRight };

// `utf8` padded with spaces to `width` columns (unchanged when it is as wide
// or wider).
std::string PadToWidth(std::string_view utf8, int width, Align align);

}  // namespace dalvex
