#pragma once
// Text typed by the user, made safe to stand as one value in a URL's query
// string.

#include "text/text_types.h"

namespace dalvex {

// Every byte but the unreserved ASCII characters (letters, digits, "-", ".",
// "_", "~") as "%XX" with upper-case hex digits; code page 936 characters
// become the escapes of their two bytes. "110020" and "2020-01-01" come back
// unchanged, while "#", "&", "=", "+", "%" and blanks can no longer cut or
// extend the query string.
Text PercentEncode(const Text& value);

}  // namespace dalvex
