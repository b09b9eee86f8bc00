#include "query/polite_wait.h"

#include <algorithm>
#include <thread>

#include "text/pump_events.h"

namespace dalvex {

void WaitPumping(std::chrono::milliseconds pause) {
  // Short slices keep the window as responsive as between rows without
  // spinning a core.
  constexpr std::chrono::milliseconds kSlice{15};
  const auto until = std::chrono::steady_clock::now() + pause;
  for (;;) {
    PumpEvents();
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kSlice));
  }
}

}  // namespace dalvex
