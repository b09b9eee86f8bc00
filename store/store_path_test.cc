/*
 * Tests the store path rule twice: StorePathFrom over a table of variable values, and
 * DefaultStorePath against the real environment, which ScopedVariable sets for one block and
 * restores afterwards.
 */
#include "store/store_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace dalvex {
namespace {

struct PathCase {
  const char* xdgCacheHome;  // nullptr: unset
  const char* home;
  const char* expected;
};

TEST(StorePath, FollowsTheCacheDirectoryRules) {
  const PathCase cases[] = {
      {"/var/cache/u", "/home/u", "/var/cache/u/dalvex/history.sqlite"},
      {nullptr, "/home/u", "/home/u/.cache/dalvex/history.sqlite"},
      {"", "/home/u", "/home/u/.cache/dalvex/history.sqlite"},
      {"relative/cache", "/home/u", "/home/u/.cache/dalvex/history.sqlite"},
      {"/c", nullptr, "/c/dalvex/history.sqlite"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const PathCase& c : cases) {
    // Names the case, since all seven cases run under one test name.
    SCOPED_TRACE(std::string(c.xdgCacheHome ? c.xdgCacheHome : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    EXPECT_EQ(StorePathFrom(c.xdgCacheHome, c.home).string(), c.expected);
  }
}

// Sets an environment variable for one scope and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copies the old value, because setenv below may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    // A variable that was unset is put back as unset rather than empty, so later tests see the
    // environment as before.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Not copied, so the caller's name must outlive this object; the literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StorePath, ReadsTheEnvironment) {
  {
    ScopedVariable cache("XDG_CACHE_HOME", "/tmp/xdg-cache");
    ScopedVariable home("HOME", "/tmp/home");
    EXPECT_EQ(DefaultStorePath().string(), "/tmp/xdg-cache/dalvex/history.sqlite");
  }
  {
    // Unset so the HOME branch is taken even when the runner's environment sets XDG_CACHE_HOME.
    ScopedVariable cache("XDG_CACHE_HOME", nullptr);
    ScopedVariable home("HOME", "/tmp/home");
    EXPECT_EQ(DefaultStorePath().string(), "/tmp/home/.cache/dalvex/history.sqlite");
  }
}

}  // namespace
}  // namespace dalvex
