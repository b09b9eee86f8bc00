/*
 * True only when isatty reports that standard error is a terminal.
 */
#include "cli/terminal.h"

#include <unistd.h>

namespace dalvex {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace dalvex
