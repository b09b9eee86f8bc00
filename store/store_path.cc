/*
 * Builds the default store path from the cache variable or the home directory.
 */
#include "store/store_path.h"

#include <cstdlib>

namespace dalvex {

std::filesystem::path StorePathFrom(const char* xdgCacheHome, const char* home) {
  std::filesystem::path cache;
  // An empty XDG_CACHE_HOME is not absolute, so it falls through to HOME.
  if (xdgCacheHome != nullptr && std::filesystem::path(xdgCacheHome).is_absolute()) {
    cache = xdgCacheHome;
  } else if (home != nullptr && *home != '\0') {
    cache = std::filesystem::path(home) / ".cache";
  } else {
    return {};
  }
  return cache / "dalvex" / "history.sqlite";
}

std::filesystem::path DefaultStorePath() {
  return StorePathFrom(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

}  // namespace dalvex
