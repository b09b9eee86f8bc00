#pragma once
// Ctrl-C during a long run: the first SIGINT only raises a flag, so the run
// can stop taking new work, keep what it has and report it; a second one
// ends the program at once, as usual.

namespace dalvex {

// Installs the handler for the rest of the process.
void CatchInterrupt();
bool Interrupted();
// For tests: as if Ctrl-C had been pressed (or not).
void SetInterrupted(bool interrupted);

}  // namespace dalvex
