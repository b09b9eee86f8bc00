#pragma once
// Where the history store lives unless the user names a file: the user's
// cache directory, as the XDG base directory rules place it.

#include <filesystem>

namespace dalvex {

// $XDG_CACHE_HOME/dalvex/history.sqlite when XDG_CACHE_HOME is an absolute
// path, else $HOME/.cache/dalvex/history.sqlite; empty when HOME is unset
// or empty too. A relative XDG_CACHE_HOME is ignored, as the rules say.
std::filesystem::path DefaultStorePath();

// The same rule over given values (nullptr for an unset variable).
std::filesystem::path StorePathFrom(const char* xdgCacheHome, const char* home);

}  // namespace dalvex
