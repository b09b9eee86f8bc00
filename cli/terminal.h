#pragma once
// Whether the program's standard error is a terminal (the progress bar is
// drawn only then). The terminal program is a front end like the window, so
// it asks the system directly.

namespace dalvex {

bool StandardErrorIsTerminal();

}  // namespace dalvex
