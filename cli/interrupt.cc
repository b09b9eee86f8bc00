#include "cli/interrupt.h"

#include <atomic>
#include <csignal>

namespace dalvex {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used from a signal handler");

extern "C" void OnInterrupt(int) {
  interrupted.store(true);
  // The next Ctrl-C ends the program the usual way.
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void CatchInterrupt() { std::signal(SIGINT, OnInterrupt); }
bool Interrupted() { return interrupted.load(); }
void SetInterrupted(bool value) { interrupted.store(value); }

}  // namespace dalvex
